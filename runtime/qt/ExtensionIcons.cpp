#include "ExtensionIcons.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <utility>

namespace rt::qt {

namespace {
QIcon pngIcon(const QString& pattern, const QList<int>& sizes)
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

// The images are read the first time the icon is drawn or measured: a menu bar shows its
// extension button only when it is too narrow for its menus, and reading them as the menu bar
// is made would have Qt look through its image-format plugins before the first window shows.
class PngOnFirstUse : public QIconEngine {
public:
    PngOnFirstUse(QString pattern, QList<int> sizes) : pattern_(std::move(pattern)), sizes_(std::move(sizes)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new PngOnFirstUse(*this); }
    QString key() const override { return QStringLiteral("PngOnFirstUse"); }

private:
    const QIcon& icon()
    {
        if (!read_) {
            icon_ = pngIcon(pattern_, sizes_);
            read_ = true;
        }
        return icon_;
    }

    QString pattern_;
    QList<int> sizes_;
    QIcon icon_;
    bool read_ = false;
};

// Qt's images when this Qt has them where the common style keeps them, else a null icon.
QIcon extensionIcon(const QString& pattern, const QList<int>& sizes)
{
    if (!QFile::exists(pattern.arg(sizes.first())))
        return {};
    return QIcon(new PngOnFirstUse(pattern, sizes));
}
} // namespace

QIcon ExtensionIcons::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    const QString images = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    QIcon icon;
    if (which == SP_ToolBarHorizontalExtensionButton) {
        const bool rtl = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        icon = extensionIcon(images + (rtl ? "toolbar-ext-h-rtl-%1.png" : "toolbar-ext-h-%1.png"), {8, 16, 32});
    } else if (which == SP_ToolBarVerticalExtensionButton) {
        icon = extensionIcon(images + "toolbar-ext-v-%1.png", {5, 10, 20});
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
