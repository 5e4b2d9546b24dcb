#include "ExtensionIcons.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <initializer_list>

namespace rt::qt {

namespace {
QIcon pngIcon(const QString& pattern, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        QImageReader reader(pattern.arg(size), "png");
        reader.setAutoDetectImageFormat(false); // else it asks every plugin first
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
} // namespace

QIcon ExtensionIcons::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    const QString images = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    QIcon icon;
    if (which == SP_ToolBarHorizontalExtensionButton) {
        const bool rtl = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        icon = pngIcon(images + (rtl ? "toolbar-ext-h-rtl-%1.png" : "toolbar-ext-h-%1.png"), {8, 16, 32});
    } else if (which == SP_ToolBarVerticalExtensionButton) {
        icon = pngIcon(images + "toolbar-ext-v-%1.png", {5, 10, 20});
    }
    // Another Qt may keep its images elsewhere: then its own way.
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
}

void useExtensionIcons()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || dynamic_cast<ExtensionIcons*>(QApplication::style()))
        return;
    QApplication::setStyle(new ExtensionIcons); // over the style the application has; the application owns it
}

} // namespace rt::qt
