#include "Resources.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "Text.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/FontFamilies.h"
#include "report/PageImage.h"

namespace rt::qt {

namespace {

// "~ZoomOn.CUR" → "ZoomOn"; "PREVPAGE.ICO" → "PREVPAGE".
QString baseName(std::string_view designator)
{
    QString name = toQString(clip(designator)).trimmed();
    if (name.startsWith('~'))
        name.remove(0, 1);
    const int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

// A stock designator, also when a definition file spelt its bytes as characters (UTF-8).
std::string stockBytes(std::string_view d)
{
    if (d.size() == 4 && static_cast<unsigned char>(d[0]) == 0xFF)
        return std::string(d);
    const QString text = QString::fromUtf8(d.data(), static_cast<int>(d.size()));
    if (text.size() != 4 || text.at(0).unicode() != 0xFF)
        return {};
    std::string bytes;
    for (const QChar ch : text)
        bytes += static_cast<char>(ch.unicode() & 0xFF);
    return bytes;
}

bool isStock(std::string_view d) { return !stockBytes(d).empty(); }

QString firstExisting(std::initializer_list<QString> paths)
{
    for (const QString& p : paths)
        if (QFile::exists(p))
            return p;
    return {};
}

// A bitmap kept as a resource: a 32-bit little-endian length followed by the Windows BMP.
QImage bitmapResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 4)
        return {};
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
    if (length > static_cast<quint32>(bytes.size() - 4))
        return {};
    QByteArray bitmap = bytes.mid(4, static_cast<qsizetype>(length));
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::ReadOnly);
    // A bitmap it is: asked to guess, Qt would load every image-format plug-in to ask each.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
} // namespace

QFont windowFont(const Font& def)
{
    QFont font = QApplication::font();
    const std::string name = clip(def.name);
    if (!name.empty() && name != "System")
        font.setFamily(toQString(installedFamily(name)));
    if (def.size > 0)
        font.setPointSize(def.size);
    if (def.weight > 0)
        font.setWeight(def.weight >= 600 ? QFont::Bold : QFont::Normal);
    return font;
}

QFont controlFont(const Font& def, const QFont& windowFont)
{
    QFont font = windowFont;
    const std::string name = clip(def.name);
    if (name == "System")
        font.setFamily(QApplication::font().family());
    else if (!name.empty())
        font.setFamily(toQString(installedFamily(name)));
    if (def.size > 0)
        font.setPointSize(def.size);
    if (def.weight > 0)
        font.setWeight(def.weight >= 600 ? QFont::Bold : QFont::Normal);
    return font;
}

DialogUnits DialogUnits::of(const QFont& font)
{
    // The average width of the letters, as the desktop's dialog boxes measure it.
    const QFontMetricsF fm(font);
    const double average = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    return DialogUnits(std::max(1.0, average / 4.0), std::max(1.0, fm.height() / 8.0));
}

bool isIconName(std::string_view d)
{
    if (isStock(d))
        return true;
    const std::string name = clip(d);
    return name.size() > 4 && (name.ends_with(".ICO") || name.ends_with(".ico"));
}

QIcon iconFor(std::string_view designator)
{
    QString path;
    const std::string stock = stockBytes(designator);
    if (stock == Stock::FirstIcon)
        path = ":/icons/STOCK_FIRST.svg";
    else if (stock == Stock::LastIcon)
        path = ":/icons/STOCK_LAST.svg";
    else if (isIconName(designator)) {
        const QString base = baseName(designator);
        path = firstExisting({":/icons/" + base + ".svg", ":/icons/" + base.toUpper() + ".svg",
                              ":/icons/" + base + ".png", ":/icons/" + base.toUpper() + ".png"});
    }
    return path.isEmpty() ? QIcon() : iconAt(path);
}

namespace {
QHash<QString, QIcon>& readIcons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

// With the application: an icon's engine is one of Qt's plug-ins.
void forgetIcons() { readIcons().clear(); }
} // namespace

QIcon iconAt(const QString& path)
{
    QHash<QString, QIcon>& icons = readIcons();
    if (icons.isEmpty())
        qAddPostRoutine(&forgetIcons);
    auto it = icons.constFind(path);
    if (it == icons.constEnd())
        it = icons.insert(path, QFile::exists(path) ? QIcon(path) : QIcon());
    return *it;
}

std::optional<QCursor> cursorFor(std::string_view designator)
{
    if (designator.empty())
        return std::nullopt;
    if (stockBytes(designator) == Stock::WaitCursor)
        return QCursor(Qt::WaitCursor);
    const QString path = ":/cursors/" + baseName(designator).toUpper() + ".svg";
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return std::nullopt;
    // Drawn for the densest screen, so a scaled display shows a sharp 32-point cursor.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(32, 32) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter, QRectF(0, 0, 32, 32));
    painter.end();
    return QCursor(pixmap, 16, 16);
}

ShownPicture ShownPicture::load(std::string_view name)
{
    ShownPicture shown;
    const QString file = toQString(clip(name)).trimmed();
    if (file.isEmpty())
        return shown;
    if (file.endsWith(".BMP", Qt::CaseInsensitive) && !QFileInfo::exists(file)) {
        const QString base = baseName(name).toUpper();
        shown.image_ = bitmapResource(":/splash/" + base + "_BMP.res");
        if (shown.image_.isNull())
            shown.image_.load(":/icons/" + base + ".png");
        return shown;
    }
    // A page image (the painter commands of one page), else any image file.
    auto page = std::make_shared<Page>();
    if (pageimage::load(file.toStdString(), *page)) {
        shown.page_ = page;
        return shown;
    }
    // A page of this run that fails its check is an unreadable page, never handed to the
    // image decoders as some other picture.
    if (pageimage::isPageImage(file.toStdString()))
        return shown;
    shown.image_.load(file);
    return shown;
}

QSize ShownPicture::size() const
{
    if (!page_)
        return image_.size();
    // A page's own size on this screen.
    const double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0;
    const QSize mils = page_->mils();
    return QSize(qRound(mils.width() * dpi / 1000.0), qRound(mils.height() * dpi / 1000.0));
}

void ShownPicture::paint(QPainter& painter, const QRect& target) const
{
    if (page_) {
        // A page is shown as paper: white under whatever the report drew on it.
        painter.fillRect(target, Qt::white);
        pageimage::replay(painter, *page_, QRectF(target));
        return;
    }
    if (!image_.isNull())
        painter.drawImage(target, image_);
}

} // namespace rt::qt
