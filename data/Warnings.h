#pragma once
// The standard warnings and the standard file check (module zavod_sf).

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {
class DataFile;
}

namespace zavo {

// Shows warning `number` (1..33) as the catalogue gives it, with texts t1..t3 (t4 is accepted
// and never shown) and the description of the calling thread's current error; returns the
// button pressed. Where the catalogue says so, ends the program (rt::halt) after the box.
// Call it right after the failing operation, on the same thread.
std::int32_t standardWarning(std::int32_t number, std::string_view t1 = "", std::string_view t2 = "",
                             std::string_view t3 = "", std::string_view t4 = "");

// The current error described in at most 150 characters, trailing blanks removed: the driver's
// text and code for error 90, the runtime's text and the number otherwise.
std::string errorDescription();

// Warning 2 naming the file ("… key file is invalid.  Do you want to rebuild the key?"); on Yes
// the file's keys are rebuilt. Returns true once they are; No, or a rebuild that fails (warning
// 3), ends the program. The file check's answer to damaged keys, and a read's that meets them.
bool rebuildDamagedKeys(rt::DataFile& file);

// Opens `file` shared read/write, creating it when missing and offering to rebuild broken
// keys; returns true with the file open, otherwise the program has ended. A server that cannot
// be reached just now is no fault of the file: warning 30 says so, and the check returns false
// without ending the program, so that the same action can work once the server is back.
bool standardFileCheck(rt::DataFile& file);

} // namespace zavo
