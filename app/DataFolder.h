#pragma once
// The folder of this run's SQLite files: the current folder for a start from a shell, the
// user's own data folder for a start from the menu (`--user-data`), where the working folder
// is whatever the desktop had, often "/".

#include <string>

#include "app/CommandLine.h"

namespace zavo {

// $XDG_DATA_HOME/zavodemo, ~/.local/share/zavodemo when it is not set.
std::string userDataFolder();

// Points the data files at the folder the command line asks for, making the user's data folder
// when it is missing. A folder that cannot be made is still used: the file check then says
// which file could not be created there.
void chooseDataFolder(const CommandLine& line);

} // namespace zavo
