// The installed program's command line, run as a user runs it: help and the version are printed
// and the program ends; what it cannot read is refused with a short usage and status 2; the
// database option reaches the store. None of them writes a file or shows a window.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Ended {
    int status = -1;
    QString out, err;
};

struct CommandLineCase {
    const char* what;
    QStringList arguments;
    int status;
    const char* expectedOut;  // a part of standard output; "" when it must be empty
    const char* expectedErr;  // a part of standard error; "" when it must be empty
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.what; }

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {
protected:
    Ended run(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("ZAVODEMO_DATABASE");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.path());
        program.start(QStringLiteral(ZAVODEMO_PROGRAM), arguments);
        Ended result;
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
            ADD_FAILURE() << "the program did not end: " << program.readAllStandardError().toStdString();
            return result;
        }
        result.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        result.out = QString::fromLocal8Bit(program.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(program.readAllStandardError());
        return result;
    }

    QTemporaryDir home, work;
};

TEST_P(CommandLineTest, AnswersAndEnds)
{
    const CommandLineCase& c = GetParam();
    const Ended result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    const auto expectPart = [](const QString& text, const char* part, const char* where) {
        if (*part)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << where << ": " << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << where << " is not empty: " << text.toStdString();
    };
    expectPart(result.out, c.expectedOut, "standard output");
    expectPart(result.err, c.expectedErr, "standard error");
    EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "a file was written in the working folder";
}

const CommandLineCase Cases[] = {
    {"help", {"--help"}, 0, "Usage: zavodemo [options]", ""},
    {"help names the database option", {"-h"}, 0, "--database <URL>", ""},
    {"version", {"--version"}, 0, "zavodemo " ZAVO_VERSION "\n", ""},
    {"a window-system option with the version", {"-platform", "offscreen", "-v"}, 0, "zavodemo " ZAVO_VERSION, ""},
    {"unknown option", {"--bogus"}, 2, "", "zavodemo: Unknown option 'bogus'.\nUsage: zavodemo"},
    {"unknown short option", {"-x"}, 2, "", "Unknown option 'x'."},
    {"database without its URL", {"--database"}, 2, "", "Missing value after '--database'."},
    {"a stray word", {"people.db"}, 2, "", "Unexpected argument 'people.db'."},
    {"database given apart", {"--database", "postgresql://zavo@127.0.0.1/zavo?nosuch=1"}, 1, "",
     "The database URL is not valid"},
    {"database given joined", {"--database=postgresql://zavo@127.0.0.1/zavo?nosuch=1"}, 1, "",
     "The database URL is not valid"},
};

INSTANTIATE_TEST_SUITE_P(Program, CommandLineTest, testing::ValuesIn(Cases));

TEST_F(CommandLineTest, HelpOnlyWhenAskedAlone)
{
    // Help wins over the other options; the help of a refused line is the short usage only.
    const Ended help = run({"--database", "postgresql://zavo@127.0.0.1/zavo", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("--version")) << help.out.toStdString();
    const Ended refused = run({"--help", "--bogus"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(refused.err.contains("--version")) << refused.err.toStdString();
}

} // namespace
