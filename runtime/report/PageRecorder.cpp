/*
 * Turns the painting of one page into a byte stream of commands. A QPainter opened on the recorder
 * gets the nested paint engine, whose callbacks append an opcode and little-endian operands to a
 * growing buffer. State changes are commands too, so a drawing command relies on the pen, brush,
 * transform and font written before it. Whatever the stream cannot hold is noted as a reason while
 * recording goes on, so that reason has to be read before the bytes are used. The command count in
 * the header is filled in only when painting ends.
 */
#include "PageRecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QtEndian>
#include <cstring>

#include "PageFormat.h"

namespace rt {

using pageformat::Op;

namespace {

// Appends little-endian operands to a page's bytes.
class Writer {
public:
    QByteArray bytes;

    void u8(std::uint8_t v) { bytes.append(static_cast<char>(v)); }
    void u16(std::uint16_t v) { raw(qToLittleEndian(v)); }
    void u32(std::uint32_t v) { raw(qToLittleEndian(v)); }
    void f64(double v)
    {
        // Taking the bit pattern as an integer stores the value exactly, with no rounding through
        // text or a narrower type.
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    void op(Op o) { u8(static_cast<std::uint8_t>(o)); }
    void count(int n) { u32(static_cast<std::uint32_t>(n)); }
    // The length prefix counts UTF-8 bytes, not characters: "é" is written with length 2. A text
    // with the short prefix must stay below 65536 bytes.
    void utf8(const QByteArray& text, bool shortLength)
    {
        if (shortLength)
            u16(static_cast<std::uint16_t>(text.size()));
        else
            u32(static_cast<std::uint32_t>(text.size()));
        bytes.append(text);
    }
    void point(const QPointF& p) { f64(p.x()); f64(p.y()); }
    void rect(const QRectF& r) { f64(r.x()); f64(r.y()); f64(r.width()); f64(r.height()); }

private:
    template <typename T>
    void raw(T v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
};

// Qt gives a pixel size of -1 for a font set in points, so the point size is then converted: 9 pt
// becomes 9 * 1000 / 72 = 125 mils.
double pixelSizeOf(const QFont& font)
{
    // The recorder has 1000 dpi: a point is 1000/72 mils.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 1000.0 / 72.0;
}

} // namespace

class PageRecorder::Engine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating what an engine lacks, so transforms,
    // brushes and the like arrive in updateState() as they were set.
    explicit Engine(QSize pageMils) : QPaintEngine(AllFeatures)
    {
        out_.bytes.append(pageformat::magic, sizeof pageformat::magic);
        out_.u32(static_cast<std::uint32_t>(pageMils.width()));
        out_.u32(static_cast<std::uint32_t>(pageMils.height()));
        out_.u32(0); // the command count, filled in at the end
    }

    QByteArray bytes() const { return out_.bytes; }
    const std::string& unsupported() const { return unsupported_; }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override
    {
        // The count's place, byte 12, follows the magic, width and height; a change to the
        // header's layout must change this offset too.
        const std::uint32_t n = qToLittleEndian(commands_);
        std::memcpy(out_.bytes.data() + 12, &n, sizeof n);
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts flagged dirty are written; the rest still holds from earlier commands.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            pen(state.pen());
        if (dirty & DirtyBrush)
            brush(state.brush());
        if (dirty & DirtyTransform)
            transform(state.transform());
        if (dirty & DirtyHints) {
            start(Op::Hints);
            out_.u8(static_cast<std::uint8_t>(state.renderHints()));
        }
        // Removing a clip passes, as a page without a clip is what the stream describes.
        if ((dirty & (DirtyClipRegion | DirtyClipPath)) && state.clipOperation() != Qt::NoClip)
            refuse("a clip");
        if ((dirty & DirtyClipEnabled) && state.isClipEnabled())
            refuse("a clip");
        if ((dirty & DirtyOpacity) && state.opacity() < 1.0)
            refuse("transparency");
        if ((dirty & DirtyCompositionMode) && state.compositionMode() != QPainter::CompositionMode_SourceOver)
            refuse("a composition mode");
        if ((dirty & DirtyBackgroundMode) && state.backgroundMode() == Qt::OpaqueMode)
            refuse("an opaque background");
    }

    void drawRects(const QRectF* rects, int n) override
    {
        start(Op::Rects);
        out_.count(n);
        for (int i = 0; i < n; ++i)
            out_.rect(rects[i]);
    }
    void drawLines(const QLineF* lines, int n) override
    {
        start(Op::Lines);
        out_.count(n);
        for (int i = 0; i < n; ++i) {
            out_.point(lines[i].p1());
            out_.point(lines[i].p2());
        }
    }
    void drawPoints(const QPointF* points, int n) override
    {
        start(Op::Points);
        out_.count(n);
        for (int i = 0; i < n; ++i)
            out_.point(points[i]);
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        // The mode is kept because the same points can mean an open line or a shape filled by one
        // of several rules.
        start(Op::Polygon);
        out_.u8(static_cast<std::uint8_t>(mode));
        out_.count(n);
        for (int i = 0; i < n; ++i)
            out_.point(points[i]);
    }
    void drawEllipse(const QRectF& r) override
    {
        start(Op::Ellipse);
        out_.rect(r);
    }
    void drawPath(const QPainterPath& path) override
    {
        start(Op::Path);
        out_.u8(static_cast<std::uint8_t>(path.fillRule()));
        out_.count(path.elementCount());
        // A curve takes three elements, its type and first control point and then two data
        // elements, so one moveTo and one cubicTo give a count of 4.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            out_.u8(static_cast<std::uint8_t>(e.type));
            out_.point(QPointF(e.x, e.y));
        }
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Underline, overline and strikeout may come with the text item instead of its font;
        // merging them lets the font command carry both.
        QFont f = item.font();
        const QTextItem::RenderFlags flags = item.renderFlags();
        f.setUnderline(f.underline() || flags.testFlag(QTextItem::Underline));
        f.setOverline(f.overline() || flags.testFlag(QTextItem::Overline));
        f.setStrikeOut(f.strikeOut() || flags.testFlag(QTextItem::StrikeOut));
        // Must come before the text command starts: it may write a command of its own, which would
        // otherwise land among the text's operands.
        font(f);
        start(Op::Text);
        out_.point(p);
        out_.utf8(item.text().toUtf8(), false);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { refuse("an image"); }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { refuse("an image"); }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        refuse("an image");
    }

private:
    // Each command has to begin here, or the count in the header no longer matches the stream.
    void start(Op o)
    {
        out_.op(o);
        ++commands_;
    }

    // Keeps the first reason only, and does not stop the recording.
    void refuse(const char* what)
    {
        if (unsupported_.empty())
            unsupported_ = what;
    }

    void pen(const QPen& p)
    {
        // A pen command has room for one colour and a style number, not for a dash list or a brush
        // pattern.
        if (p.style() == Qt::CustomDashLine || p.brush().style() > Qt::SolidPattern)
            refuse("a patterned pen");
        start(Op::Pen);
        out_.u32(p.color().rgba());
        out_.f64(p.widthF());
        out_.u8(static_cast<std::uint8_t>(p.style()));
        // Qt's cap values 0x00, 0x10 and 0x20 become 0, 1 and 2; the join values 0x00, 0x40 and
        // 0x80 below do likewise.
        out_.u8(static_cast<std::uint8_t>(p.capStyle() >> 4));
        out_.u8(static_cast<std::uint8_t>(p.joinStyle() >> 6));
        out_.u8(p.isCosmetic() ? 1 : 0);
    }

    void brush(const QBrush& b)
    {
        if (b.style() > Qt::DiagCrossPattern)
            refuse("a gradient or textured brush");
        start(Op::Brush);
        out_.u32(b.color().rgba());
        // A refused brush is written as solid, so the style byte stays within the plain patterns.
        out_.u8(static_cast<std::uint8_t>(b.style() > Qt::DiagCrossPattern ? Qt::SolidPattern : b.style()));
    }

    void transform(const QTransform& t)
    {
        if (t.type() == QTransform::TxProject)
            refuse("a perspective transform");
        start(Op::Transform);
        // Without perspective the third column is always 0, 0, 1, so six numbers are enough.
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
            out_.f64(v);
    }

    // Written only when it changes: a report draws many texts in few fonts.
    void font(const QFont& f)
    {
        // The flag matters for the first text: its font could equal the default-constructed one
        // and would then never be written.
        if (hasFont_ && f == font_)
            return;
        hasFont_ = true;
        font_ = f;
        start(Op::Font);
        out_.utf8(f.family().toUtf8().left(pageformat::limit::familyBytes), true);
        out_.f64(pixelSizeOf(f));
        out_.u16(static_cast<std::uint16_t>(f.weight()));
        out_.u8((f.italic() ? pageformat::fontItalic : 0) | (f.underline() ? pageformat::fontUnderline : 0) |
                (f.strikeOut() ? pageformat::fontStrikeOut : 0) | (f.overline() ? pageformat::fontOverline : 0));
        out_.u8(static_cast<std::uint8_t>(f.hintingPreference()));
    }

    Writer out_;
    std::uint32_t commands_ = 0;
    std::string unsupported_;
    QFont font_;
    bool hasFont_ = false;
};

PageRecorder::PageRecorder(QSize pageMils) : pageMils_(pageMils), engine_(std::make_unique<Engine>(pageMils)) {}

// Defined here because destroying the engine needs its full type, which the header only declares.
PageRecorder::~PageRecorder() = default;

QPaintEngine* PageRecorder::paintEngine() const
{
    return engine_.get();
}

QByteArray PageRecorder::bytes() const
{
    return engine_->bytes();
}

std::string PageRecorder::unsupported() const
{
    return engine_->unsupported();
}

int PageRecorder::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return pageMils_.width();
    case PdmHeight: return pageMils_.height();
    // A mil is 0.0254 mm: a width of 8500 gives 215.9, reported as 216.
    case PdmWidthMM: return qRound(pageMils_.width() * 0.0254);
    case PdmHeightMM: return qRound(pageMils_.height() * 0.0254);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    // QPainter sizes point fonts by the logical resolution, so it has to agree with the 1000 used
    // in pixelSizeOf().
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 1000;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return QPaintDevice::metric(m);
    }
}

} // namespace rt
