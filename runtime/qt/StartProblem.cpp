#include "StartProblem.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "FontWarmUp.h"

namespace rt::qt {

namespace {
bool displayNamed()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

void tellStartProblem(int argc, char** argv, const QString& caption, const QString& text,
                      const ProgramIdentity& identity)
{
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
    std::fprintf(stderr, "%s: %s\n", program.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!displayNamed())
        return;
    // A display that is named but cannot be reached must not abort the process (Qt ends a
    // program whose platform cannot start): offscreen is tried after it, and then nothing is shown.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", (platform.isEmpty() ? QByteArray("xcb") : platform) + ";offscreen");
    QApplication app(argc, argv);
    awaitFontWarmUp();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    takeIdentity(identity);
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ZavoMessage"));
    box.exec(); // no procedure runs yet: the start itself waits for the user
}

} // namespace rt::qt
