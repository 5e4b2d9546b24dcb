#pragma once
// The application style as it is, but for the icons of the menu bar's and tool bars' extension
// buttons: Qt's menu bar asks for them as it is made (so at every start), and the common style
// reads them by file name alone, which makes Qt's image reader load every image-format plugin
// (WebP, TIFF, MNG, JPEG … and their libraries) to guess a format it could have been told: a
// good part of the start-up. Here they are the same images, read as the PNGs they are, and only
// once they are drawn.

#include <QProxyStyle>

namespace rt::qt {

class ExtensionIcons : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;
};

// Makes the application's style an ExtensionIcons over the style it has (once).
void useExtensionIcons();

} // namespace rt::qt
