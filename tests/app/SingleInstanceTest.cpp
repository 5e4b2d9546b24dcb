// Two real copies of the program: the second one brings the first one's frame forward and
// ends at once, leaving nothing behind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "app/SingleInstance.h"

namespace {
// The running copy's answer to "state", as name → value; empty while it does not answer.
QMap<QString, int> askState()
{
    QMap<QString, int> state;
    QLocalSocket socket;
    socket.connectToServer(zavo::SingleInstance::socketPath());
    if (!socket.waitForConnected(500))
        return state;
    socket.write("state\n");
    socket.waitForBytesWritten(500);
    while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
    }
    for (const QString& pair : QString::fromUtf8(socket.readLine()).trimmed().split(' ', Qt::SkipEmptyParts))
        state.insert(pair.section('=', 0, 0), pair.section('=', 1).toInt());
    return state;
}

void tell(const char* command)
{
    QLocalSocket socket;
    socket.connectToServer(zavo::SingleInstance::socketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(command);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

// Polls the other process (the only waiting a two-process test does) until `holds` is true.
bool eventually(const std::function<bool(const QMap<QString, int>&)>& holds, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (holds(askState()))
            return true;
        QThread::msleep(20);
    }
    return false;
}

QProcess* startCopy(const QString& workingDir, QObject* owner)
{
    auto* copy = new QProcess(owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR"));
    copy->setProcessEnvironment(env);
    copy->setWorkingDirectory(workingDir);
    copy->start(QStringLiteral(ZAVODEMO_PATH), {});
    return copy;
}
} // namespace

TEST(SingleInstance, SecondCopyRestoresAndActivatesTheFirstAndEnds)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // A runtime folder of the test's own, so that a copy the developer has running is never met.
    QTemporaryDir runtime, firstDir, secondDir;
    ASSERT_TRUE(runtime.isValid() && firstDir.isValid() && secondDir.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QObject owner;

    QProcess* first = startCopy(firstDir.path(), &owner);
    ASSERT_TRUE(first->waitForStarted(5000));
    struct Kill {
        QProcess* p;
        ~Kill()
        {
            p->kill();
            p->waitForFinished(5000);
        }
    } killFirst{first};
    ASSERT_TRUE(eventually([](const auto& s) { return s.value("frame") == 1; })) << "the first copy shows no frame";
    tell("minimise\n");
    ASSERT_TRUE(eventually([](const auto& s) { return s.value("minimised") == 1; }));

    QProcess* second = startCopy(secondDir.path(), &owner);
    ASSERT_TRUE(second->waitForFinished(5000)) << "the second copy did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardOutput(), "");
    EXPECT_EQ(second->readAllStandardError(), "");
    EXPECT_TRUE(QDir(secondDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    EXPECT_TRUE(eventually([](const auto& s) {
        return s.value("activations") == 1 && s.value("minimised") == 0 && s.value("active") == 1;
    })) << "the first copy's frame was not restored and activated";
    EXPECT_EQ(first->state(), QProcess::Running);
}
