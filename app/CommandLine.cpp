/*
 * Turns the program's arguments into a CommandLine and answers the requests that need no run.
 * readCommandLine copies argv into Qt strings and hands them to a Parser, which knows the
 * program's own options and the window-system ones. The result is a run with its settings, a help
 * or version text, or a refusal carrying the complaint; answerCommandLine prints the text and
 * gives the exit status. Nothing here creates a Qt application or changes argv, so the
 * window-system options are still in it when QApplication reads them.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace zavo {

namespace {
const QString ProgramName = QStringLiteral("zavodemo");

// QApplication's own options: they are read and taken out of argv when it is created.
// Each is either a flag or takes the next word as its value.
struct WindowSystemOption {
    const char* name;
    bool takesValue;
};
constexpr WindowSystemOption WindowSystemOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},    {"qwindowtitle", true},  {"display", true},
    {"geometry", true},    {"style", true},              {"stylesheet", true},    {"session", true},
    {"name", true},        {"title", true},              {"reverse", false},      {"widgetcount", false},
    {"nograb", false},     {"dograb", false},            {"sync", false},
};

class Parser {
public:
    Parser()
    {
        parser_.setApplicationDescription(
            QStringLiteral("ZAVO Printing Support Tools Demo: browse people by name, change them and their\n"
                           "relations in forms, and preview and print a name and address listing, two-up\n"
                           "labels and envelopes. The data files ZAVODEM1.db and ZAVODEM2.db are kept in\n"
                           "the current folder, or with --user-data in your data folder, unless\n"
                           "--database names a PostgreSQL server."));
        // Qt's single-dash words (-platform xcb) are long options, as QApplication reads them.
        parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The option members are already built here: members are initialised before the
        // constructor's body runs, wherever they stand in the class.
        parser_.addOption(help_);
        parser_.addOption(version_);
        parser_.addOption(database_);
        parser_.addOption(userData_);
        for (const WindowSystemOption& option : WindowSystemOptions) {
            QCommandLineOption passed(QString::fromLatin1(option.name));
            // Only an option with a value name takes the next word as its value. Without one, the
            // `xcb` of `-platform xcb` would count as a positional argument and read() would
            // refuse it.
            if (option.takesValue)
                passed.setValueName(QStringLiteral("value"));
            passed.setFlags(QCommandLineOption::HiddenFromHelp);
            parser_.addOption(passed);
        }
    }

    CommandLine read(const QStringList& words)
    {
        CommandLine line;
        // parse() reports an error by returning false, where process() would print it and end the
        // program itself.
        if (!parser_.parse(words))
            return refused(parser_.errorText());
        if (!parser_.positionalArguments().isEmpty())
            return refused(QStringLiteral("Unexpected argument '%1'.").arg(parser_.positionalArguments().first()));
        // Help wins when both help and version are given, and either one leaves the database and
        // folder choices unread.
        if (parser_.isSet(help_)) {
            line.request = CommandLine::Request::Help;
            // With no QCoreApplication yet, helpText() puts this placeholder where the program's
            // name belongs.
            line.output = parser_.helpText().replace(QStringLiteral("<executable_name>"), ProgramName);
        } else if (parser_.isSet(version_)) {
            line.request = CommandLine::Request::Version;
            line.output = ProgramName + QLatin1Char(' ') + QStringLiteral(ZAVO_VERSION) + QLatin1Char('\n');
        } else {
            if (parser_.isSet(database_))
                line.databaseUrl = parser_.value(database_).toStdString();
            line.userDataFolder = parser_.isSet(userData_);
        }
        return line;
    }

private:
    static CommandLine refused(const QString& complaint)
    {
        CommandLine line;
        line.request = CommandLine::Request::Refused;
        // The two-argument arg() fills both places in one pass, so a `%1` in the user's own words,
        // repeated in the complaint, stays as typed.
        line.output = QStringLiteral("%1: %2\nUsage: %1 [--database URL] [--user-data]\nTry '%1 --help' for more information.\n")
                          .arg(ProgramName, complaint);
        return line;
    }

    QCommandLineParser parser_;
    const QCommandLineOption help_{{QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Show this help and end.")};
    const QCommandLineOption version_{{QStringLiteral("v"), QStringLiteral("version")},
                                      QStringLiteral("Show the program's version and end.")};
    const QCommandLineOption database_{
        QStringLiteral("database"),
        QStringLiteral("Keep the data on the PostgreSQL server at URL (postgresql://USER@HOST[:PORT]/DATABASE)."),
        QStringLiteral("URL")};
    const QCommandLineOption userData_{
        QStringLiteral("user-data"),
        QStringLiteral("Keep the data files in your data folder, $XDG_DATA_HOME/zavodemo "
                       "(~/.local/share/zavodemo), made when missing. The menu entry starts the program so.")};
};
} // namespace

CommandLine readCommandLine(int argc, char** argv)
{
    // These are copies, so hidePasswords() can overwrite argv afterwards without changing the URL
    // read here. The program's name is kept because parse() skips the first word.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return Parser().read(words);
}

int answerCommandLine(const CommandLine& line)
{
    const QByteArray text = line.output.toLocal8Bit();
    const bool refused = line.request == CommandLine::Request::Refused;
    std::fputs(text.constData(), refused ? stderr : stdout);
    return refused ? 2 : 0;
}

} // namespace zavo
