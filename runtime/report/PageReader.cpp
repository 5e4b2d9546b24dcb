/*
 * Turns the bytes of a page image into a list of typed commands and plays them on a painter.
 * Page::read walks the bytes with a Cursor; the Decoder builds one Command at a time from it and
 * charges drawing to an InkBudget, which also yields the area each command may cover. A violated
 * limit throws Refused, which read turns into false, leaving the page empty. Page::replay sets a
 * known starting state, scales the page onto the target and sends the commands to a Player,
 * skipping those whose area lies outside what can be seen.
 */
#include "PageReader.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "PageFormat.h"

namespace rt {

namespace limit = pageformat::limit;
using pageformat::Op;

namespace {

// Thrown from any depth of the decoding and caught in Page::read, where its text becomes the
// reason given to the caller.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads operands, refusing any read past the end of the bytes.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : at_(bytes.constData()), end_(at_ + bytes.size()) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint8_t u8() { return raw<std::uint8_t>(); }
    std::uint16_t u16() { return qFromLittleEndian(raw<std::uint16_t>()); }
    std::uint32_t u32() { return qFromLittleEndian(raw<std::uint32_t>()); }
    double f64()
    {
        const std::uint64_t bits = qFromLittleEndian(raw<std::uint64_t>());
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN has to stop here: a later test such as fabs(v) > limit is false for it and would let
        // it through.
        if (!std::isfinite(v))
            throw Refused("a number that is not finite");
        return v;
    }
    double coordinate()
    {
        const double v = f64();
        if (std::fabs(v) > limit::coordinate)
            throw Refused("a coordinate far off the page");
        return v;
    }
    QPointF point()
    {
        const double x = coordinate();
        return {x, coordinate()};
    }
    QRectF rect()
    {
        const double x = coordinate(), y = coordinate(), w = coordinate();
        return {x, y, w, coordinate()};
    }
    // A count of items of `itemBytes` each that must all lie in what remains.
    std::uint32_t count(std::size_t itemBytes, std::uint32_t most)
    {
        const std::uint32_t n = u32();
        // Dividing what remains, rather than multiplying n, cannot overflow. It also ties the
        // vector a caller then allocates to bytes that exist: with 100 bytes left, a list of
        // 32-byte rectangles may claim 3 at most.
        if (n > most || n > remaining() / itemBytes)
            throw Refused("a count beyond the file");
        return n;
    }
    QString utf8(std::size_t n, std::size_t most)
    {
        if (n > most || n > remaining())
            throw Refused("a text beyond the file");
        const char* s = at_;
        at_ += n;
        return QString::fromUtf8(s, static_cast<qsizetype>(n));
    }

private:
    template <typename T>
    T raw()
    {
        if (remaining() < sizeof(T))
            throw Refused("the file ends inside a command");
        T v;
        // Operands follow one another without padding, so a value may start at an odd address;
        // copying its bytes avoids an unaligned read.
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }

    // at_ never passes end_, since each read compares its size with remaining() before it
    // advances. The bytes are not owned and must outlive the cursor.
    const char* at_;
    const char* end_;
};

struct SetPen { QPen pen; };
struct SetBrush { QBrush brush; };
struct SetFont { QFont font; };
struct SetTransform { QTransform transform; };
struct SetHints { QPainter::RenderHints hints; };
struct DrawRects { std::vector<QRectF> rects; };
struct DrawLines { std::vector<QLineF> lines; };
struct DrawPoints { std::vector<QPointF> points; };
struct DrawPolygon { QPaintEngine::PolygonDrawMode mode; std::vector<QPointF> points; };
struct DrawEllipse { QRectF rect; };
struct DrawPath { QPainterPath path; };
struct DrawText { QPointF at; QString text; };

using Command = std::variant<SetPen, SetBrush, SetFont, SetTransform, SetHints, DrawRects, DrawLines, DrawPoints,
                             DrawPolygon, DrawEllipse, DrawPath, DrawText>;

// Casts only values on the list, which may have gaps: 3 is refused as a pen join although 2 and 4
// are taken.
template <typename E>
E checkedEnum(std::uint8_t v, std::initializer_list<int> allowed, const char* what)
{
    for (int a : allowed)
        if (a == v)
            return static_cast<E>(v);
    throw Refused(std::string("an unknown ") + what);
}

// Keeps what replaying would cover within a bound, so a valid-looking file cannot replay for
// minutes: each shape costs the page area its bounds cover (its outline only when unfilled),
// each text its characters' squares at the size the transform draws them (its largest stretch,
// so a transform that squashes one way cannot hide a stretch the other way), in the font the
// page starts with until its first font. A text drawn larger than the largest font is refused:
// the font engines are not made for glyphs of that size.
class InkBudget {
public:
    // The budget is a number of page areas in square mils: a page of 8500 by 11000 starts with 64
    // × 93,500,000, or 5,984,000,000.
    explicit InkBudget(QSize page) : page_(QPointF(0, 0), QSizeF(page)), left_(limit::inkPages * page_.width() * page_.height()) {}

    // A pen of width 0 still draws a thin line, so it is charged as one unit wide; only NoPen
    // makes outlines free.
    void pen(const QPen& p) { stroke_ = p.style() == Qt::NoPen ? 0 : std::max(p.widthF(), 1.0); }
    void brush(const QBrush& b) { filled_ = b.style() != Qt::NoBrush; }
    void transform(const QTransform& t) { transform_ = t; }
    void font(const QFont& f) { fontPixels_ = f.pixelSize(); }

    void shape(const QRectF& bounds)
    {
        // Rectangles and lines may run backwards, with negative width or height, so they are
        // normalized first. Widening by the pen on each side gives even a single point an area:
        // with a pen of 1 it becomes 2 by 2.
        const QRectF drawn = transform_.mapRect(bounds.normalized().adjusted(-stroke_, -stroke_, stroke_, stroke_));
        covered_ |= drawn;
        // The cost counts only the part on the page, so a shape wholly off it is free, while
        // covered_ keeps the full area for the visibility test in Page::replay.
        const QRectF r = drawn & page_;
        double cost = filled_ ? r.width() * r.height() : 0;
        // The outline is priced as the perimeter times the drawn pen width. Bounds of 1000 by 500
        // with a pen of 10 and no transform widen to 1020 by 520 and cost 2 × 1540 × 10 = 30,800;
        // a brush adds 530,400.
        if (stroke_ > 0)
            cost += 2 * (r.width() + r.height()) * stroke_ * stretch();
        spend(cost);
    }
    void text(const QString& s)
    {
        const double side = fontPixels_ * stretch();
        if (side > limit::fontPixels)
            throw Refused("a text drawn larger than the largest font");
        // Text is charged in full wherever it lies, unlike shapes. Ten characters at 167 pixels
        // without a transform cost 10 × 167 × 167 = 278,890.
        spend(static_cast<double>(s.size()) * side * side);
    }
    // Where a text from `at` may put ink: no glyph is wider than one and a half of its size, nor
    // reaches further than twice it above the baseline or once below.
    void textAt(const QPointF& at, const QString& s)
    {
        const double size = fontPixels_;
        covered_ |= transform_.mapRect(QRectF(at.x() - size, at.y() - 2 * size, (s.size() + 2) * size * 1.5, 3 * size));
    }
    // What the last command may cover on the page, in page units (null: a change of state).
    QRectF takeCovered() { return std::exchange(covered_, QRectF()); }

private:
    // The most the transform stretches any direction: its matrix's largest singular value.
    double stretch() const
    {
        const double a = transform_.m11(), b = transform_.m12(), c = transform_.m21(), d = transform_.m22();
        // Half the sum of the squares and the determinant are enough to get the larger singular
        // value. Scales of 3 and 4 give half = 12.5 and det = 12, so sqrt(12.5 + sqrt(156.25 -
        // 144)) = sqrt(16) = 4. For an even scale the inner difference is zero and rounding may
        // push it below, hence the max with 0.0.
        const double half = (a * a + b * b + c * c + d * d) / 2;
        const double det = a * d - b * c;
        return std::sqrt(half + std::sqrt(std::max(0.0, half * half - det * det)));
    }
    void spend(double cost)
    {
        left_ -= cost;
        if (left_ < 0)
            throw Refused("more drawing than a page holds");
    }

    QRectF page_;
    QTransform transform_;
    double left_;
    // The starting pen width, font size and brush state must match what Page::replay sets before
    // the first command, or shapes drawn before any state command would be charged for the wrong
    // look.
    double stroke_ = 1;
    double fontPixels_ = pageformat::startFontPixels;
    bool filled_ = false;
    QRectF covered_;
};

// Reads the operands of one command after another. State commands also update the budget, so the
// order of the file matters: a shape is charged under the pen, brush and transform read before it.
class Decoder {
public:
    Decoder(Cursor& in, QSize page) : in_(in), ink_(page) {}

    Command next(Op op)
    {
        // The caller casts an unchecked byte to Op, so the value may match no case; it then falls
        // out of the switch to the throw.
        switch (op) {
        case Op::Pen: return pen();
        case Op::Brush: return brush();
        case Op::Font: return font();
        case Op::Transform: return transform();
        // Bits above the low four are dropped rather than refused. Player clears the same four
        // bits before it sets these.
        case Op::Hints: return SetHints{QPainter::RenderHints(in_.u8() & 0x0F)};
        case Op::Rects: return rects();
        case Op::Lines: return lines();
        case Op::Points: return points();
        case Op::Polygon: return polygon();
        case Op::Ellipse: return ellipse();
        case Op::Path: return path();
        case Op::Text: return text();
        }
        throw Refused("an unknown command");
    }

private:
    SetPen pen()
    {
        QPen p(QColor::fromRgba(in_.u32()));
        const double width = in_.f64();
        if (width < 0 || width > limit::penWidth)
            throw Refused("a pen too wide");
        p.setWidthF(width);
        p.setStyle(checkedEnum<Qt::PenStyle>(in_.u8(), {0, 1, 2, 3, 4, 5}, "pen style"));
        // The file holds small numbers while Qt keeps caps in bits from 4 up and joins from 6 up:
        // cap 2 becomes 0x20, RoundCap, and join 4 becomes 0x100, SvgMiterJoin.
        p.setCapStyle(static_cast<Qt::PenCapStyle>(checkedEnum<int>(in_.u8(), {0, 1, 2}, "pen cap") << 4));
        p.setJoinStyle(static_cast<Qt::PenJoinStyle>(checkedEnum<int>(in_.u8(), {0, 1, 2, 4}, "pen join") << 6));
        p.setCosmetic(in_.u8() != 0);
        ink_.pen(p);
        return {p};
    }

    SetBrush brush()
    {
        const QColor c = QColor::fromRgba(in_.u32());
        const std::uint8_t style = in_.u8();
        // DiagCrossPattern is the last of the plain patterns. Gradients and textures have higher
        // numbers and need data that the command does not carry.
        if (style > Qt::DiagCrossPattern)
            throw Refused("an unknown brush");
        QBrush b(c, static_cast<Qt::BrushStyle>(style));
        ink_.brush(b);
        return {b};
    }

    SetFont font()
    {
        const QString family = in_.utf8(in_.u16(), limit::familyBytes);
        const double pixels = in_.f64();
        const std::uint16_t weight = in_.u16();
        const std::uint8_t flags = in_.u8();
        const std::uint8_t hinting = in_.u8();
        if (pixels < 1 || pixels > limit::fontPixels || weight < 1 || weight > 1000 || hinting > 3)
            throw Refused("an unreasonable font");
        QFont f(family);
        // Sizes are rounded to whole pixels, 12.5 to 13, and the budget takes the size back from
        // the font, so it charges for what is drawn.
        f.setPixelSize(static_cast<int>(std::lround(pixels)));
        f.setWeight(static_cast<QFont::Weight>(weight));
        f.setItalic(flags & pageformat::fontItalic);
        f.setUnderline(flags & pageformat::fontUnderline);
        f.setStrikeOut(flags & pageformat::fontStrikeOut);
        f.setOverline(flags & pageformat::fontOverline);
        f.setHintingPreference(static_cast<QFont::HintingPreference>(hinting));
        ink_.font(f);
        return {f};
    }

    SetTransform transform()
    {
        // The four scale and shear values have a limit of their own; the offsets are held to the
        // coordinate limit instead.
        double m[4];
        for (double& v : m) {
            v = in_.f64();
            if (std::fabs(v) > limit::scale)
                throw Refused("a transform that magnifies too far");
        }
        const double dx = in_.coordinate();
        const QTransform t(m[0], m[1], m[2], m[3], dx, in_.coordinate());
        ink_.transform(t);
        return {t};
    }

    DrawRects rects()
    {
        DrawRects d;
        // Two checks run before the memory is taken: count holds n to the bytes left, at 32 for
        // four doubles, and shapes holds the total of the whole page.
        d.rects.resize(shapes(in_.count(32, limit::shapes)));
        for (QRectF& r : d.rects) {
            r = in_.rect();
            ink_.shape(r);
        }
        return d;
    }

    DrawLines lines()
    {
        DrawLines d;
        d.lines.resize(shapes(in_.count(32, limit::shapes)));
        for (QLineF& l : d.lines) {
            // The first point is read into a variable because the order in which call arguments
            // are evaluated is unspecified; two reads in one call could swap the ends.
            const QPointF a = in_.point();
            l = QLineF(a, in_.point());
            ink_.shape(QRectF(l.p1(), l.p2()));
        }
        return d;
    }

    // Counts the points against the page's total but charges no ink; the callers do, since points
    // are priced one by one and a polygon by its bounds.
    std::vector<QPointF> vertices()
    {
        std::vector<QPointF> points(shapes(in_.count(16, limit::shapes)));
        for (QPointF& p : points)
            p = in_.point();
        return points;
    }

    DrawPoints points()
    {
        DrawPoints d{vertices()};
        for (const QPointF& p : d.points)
            ink_.shape(QRectF(p, QSizeF(0, 0)));
        return d;
    }

    DrawPolygon polygon()
    {
        const auto mode = checkedEnum<QPaintEngine::PolygonDrawMode>(in_.u8(), {0, 1, 2, 3}, "polygon mode");
        DrawPolygon d{mode, vertices()};
        ink_.shape(boundsOf(d.points));
        return d;
    }

    DrawEllipse ellipse()
    {
        DrawEllipse d{in_.rect()};
        ink_.shape(d.rect);
        return d;
    }

    DrawPath path()
    {
        const std::uint8_t rule = in_.u8();
        if (rule > Qt::WindingFill)
            throw Refused("an unknown fill rule");
        // Each element takes 17 bytes: a type and two doubles.
        const std::uint32_t n = shapes(in_.count(17, limit::shapes));
        DrawPath d;
        d.path.setFillRule(static_cast<Qt::FillRule>(rule));
        d.path.reserve(static_cast<int>(n));
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t type = in_.u8();
            const QPointF p = in_.point();
            // A path has to begin with a move, so lines and curves are refused at element 0. A
            // curve needs itself and two more elements: with n = 4 it may start at element 1,
            // where 3 are left, but not at 2.
            if (type == QPainterPath::MoveToElement)
                d.path.moveTo(p);
            else if (type == QPainterPath::LineToElement && i > 0)
                d.path.lineTo(p);
            else if (type == QPainterPath::CurveToElement && i > 0 && n - i >= 3)
                curve(d.path, p, i);
            else
                throw Refused("a broken path");
        }
        ink_.shape(d.path.boundingRect());
        return d;
    }

    // A curve is its element and two data elements that follow it.
    void curve(QPainterPath& path, QPointF c1, std::uint32_t& i)
    {
        QPointF data[2];
        for (QPointF& p : data) {
            if (in_.u8() != QPainterPath::CurveToDataElement)
                throw Refused("a broken path");
            p = in_.point();
        }
        path.cubicTo(c1, data[0], data[1]);
        // Steps over the two data elements; the caller's loop adds the third step. A curve at
        // element 1 is thus followed by element 4.
        i += 2;
    }

    DrawText text()
    {
        const QPointF at = in_.point();
        DrawText d{at, in_.utf8(in_.u32(), limit::textBytes)};
        // The charge comes first, so an oversized text is refused before its area is worked out.
        // Texts do not count as shapes; the ink and the number of commands bound them.
        ink_.text(d.text);
        ink_.textAt(at, d.text);
        return d;
    }

public:
    // What the command just read may cover (see InkBudget::takeCovered).
    QRectF covered() { return ink_.takeCovered(); }

private:
    std::uint32_t shapes(std::uint32_t n)
    {
        // The sum cannot wrap: both the total so far and n are at most 200,000 here, so it stays
        // within 400,000.
        shapes_ += n;
        if (shapes_ > limit::shapes)
            throw Refused("more shapes than a page holds");
        return n;
    }

    static QRectF boundsOf(const std::vector<QPointF>& points)
    {
        if (points.empty())
            return {};
        // Starts from the first point rather than from zero, which would stretch the bounds to the
        // page's corner.
        double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
        for (const QPointF& p : points) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }

    // The same cursor that Page::read takes the op bytes from, so each command must consume
    // exactly its own operands or the next op is read from the wrong place.
    Cursor& in_;
    InkBudget ink_;
    std::uint32_t shapes_ = 0;
};

// Replays one command; transforms are relative to the page's place on the target.
class Player {
public:
    Player(QPainter& painter, const QTransform& base) : p_(painter), base_(base) {}

    void operator()(const SetPen& c) { p_.setPen(c.pen); }
    void operator()(const SetBrush& c) { p_.setBrush(c.brush); }
    void operator()(const SetFont& c) { p_.setFont(c.font); }
    // Each transform replaces the one before instead of adding to it. In Qt's order the left
    // matrix applies first: the page's own transform, then the page's place on the target.
    void operator()(const SetTransform& c) { p_.setWorldTransform(c.transform * base_); }
    void operator()(const SetHints& c)
    {
        // setRenderHints with true only adds hints, so those of an earlier command or of the
        // target are cleared first.
        p_.setRenderHints(QPainter::RenderHints(0x0F), false);
        p_.setRenderHints(c.hints, true);
    }
    void operator()(const DrawRects& c) { p_.drawRects(c.rects.data(), static_cast<int>(c.rects.size())); }
    void operator()(const DrawLines& c) { p_.drawLines(c.lines.data(), static_cast<int>(c.lines.size())); }
    void operator()(const DrawPoints& c) { p_.drawPoints(c.points.data(), static_cast<int>(c.points.size())); }
    void operator()(const DrawPolygon& c)
    {
        const int n = static_cast<int>(c.points.size());
        switch (c.mode) {
        case QPaintEngine::OddEvenMode: p_.drawPolygon(c.points.data(), n, Qt::OddEvenFill); break;
        case QPaintEngine::WindingMode: p_.drawPolygon(c.points.data(), n, Qt::WindingFill); break;
        case QPaintEngine::ConvexMode: p_.drawConvexPolygon(c.points.data(), n); break;
        case QPaintEngine::PolylineMode: p_.drawPolyline(c.points.data(), n); break;
        }
    }
    void operator()(const DrawEllipse& c) { p_.drawEllipse(c.rect); }
    void operator()(const DrawPath& c) { p_.drawPath(c.path); }
    void operator()(const DrawText& c) { p_.drawText(c.at, c.text); }

private:
    QPainter& p_;
    QTransform base_;
};

} // namespace

// The two lists run in parallel: covers[i] belongs to list[i], and replay indexes both with one
// counter, so they must grow together.
struct Page::Commands {
    std::vector<Command> list;
    std::vector<QRectF> covers; // each command's, in page units; null for a change of state
};

namespace {
// The part of the page the painter can show, in its current (page) units: its clip and its
// device. Null when it cannot be told.
QRectF visiblePart(const QPainter& painter)
{
    bool invertible = false;
    // The inverse takes device pixels back to the painter's current units. These are page units
    // only after replay has scaled the painter and before a SetTransform is played, so the call
    // belongs between the two. Under a rotation mapRect gives the enclosing box, which shows too
    // much rather than too little.
    const QTransform toPage = painter.deviceTransform().inverted(&invertible);
    if (!invertible || !painter.device())
        return {};
    QRectF visible = toPage.mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    return visible;
}
} // namespace

// These are defined here because the header knows Commands by name only, and destroying or moving
// its owner needs the full type.
Page::Page() = default;
Page::~Page() = default;
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;

bool Page::read(const QByteArray& bytes, std::string* why)
{
    // Emptying the page first means a failed read leaves nothing of an earlier page behind; replay
    // then draws nothing.
    commands_.reset();
    mils_ = QSize();
    try {
        if (static_cast<std::size_t>(bytes.size()) > limit::fileBytes)
            throw Refused("too big for a page");
        if (static_cast<std::size_t>(bytes.size()) < pageformat::headerSize ||
            std::memcmp(bytes.constData(), pageformat::magic, sizeof pageformat::magic) != 0)
            throw Refused("not a page image");
        Cursor in(bytes);
        // Steps over the four magic bytes compared above.
        in.u32();
        // The declarators are evaluated from left to right, so the values are read in the header's
        // order.
        const std::uint32_t w = in.u32(), h = in.u32(), n = in.u32();
        if (w == 0 || h == 0 || w > limit::pageMils || h > limit::pageMils)
            throw Refused("an unreasonable page size");
        // Every command takes at least its op byte.
        if (n > limit::commands || n > in.remaining())
            throw Refused("more commands than the file holds");
        auto commands = std::make_unique<Commands>();
        commands->list.reserve(n);
        Decoder decode(in, QSize(static_cast<int>(w), static_cast<int>(h)));
        commands->covers.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The op is decoded before its area is taken, and taking it clears the budget's
            // record, so no command inherits the area of the one before.
            commands->list.push_back(decode.next(static_cast<Op>(in.u8())));
            commands->covers.push_back(decode.covered());
        }
        if (in.remaining() != 0)
            throw Refused("bytes after the last command");
        // The page changes only once the whole file has passed, so a reader never sees half a
        // list.
        commands_ = std::move(commands);
        mils_ = QSize(static_cast<int>(w), static_cast<int>(h));
        return true;
    } catch (const Refused& e) {
        // Only Refused ends here; any other exception, such as a failed allocation, goes on to the
        // caller.
        if (why)
            *why = e.what();
        return false;
    }
}

QSize Page::mils() const
{
    return mils_;
}

void Page::replay(QPainter& painter, const QRectF& target) const
{
    if (!commands_ || mils_.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // On a target 850 wide a page of 8500 mils is scaled by 0.1, so a box 1000 mils wide takes 100
    // units there. Width and height scale separately, so a target of other proportions distorts
    // the page.
    painter.scale(target.width() / mils_.width(), target.height() / mils_.height());
    // A page draws only on itself, inside whatever clip the target already has.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(mils_)), Qt::IntersectClip);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    QFont start;
    start.setPixelSize(static_cast<int>(pageformat::startFontPixels));
    painter.setFont(start); // not the target's: its size would not be the page's
    // The transform has to be taken after the translate and scale above: Player puts it behind
    // each of the page's own transforms, which would otherwise lose the place on the target.
    Player play(painter, painter.worldTransform());
    // Only what can be seen is drawn: a zoomed page in a small window draws a corner of it.
    const QRectF visible = visiblePart(painter);
    const double margin = 16; // mils: antialiasing and rounding at the edges
    const QRectF shown = visible.isNull() ? QRectF() : visible.adjusted(-margin, -margin, margin, margin);
    for (std::size_t i = 0; i < commands_->list.size(); ++i) {
        const QRectF& covers = commands_->covers[i];
        // Commands without an area run regardless, since skipping a pen or transform would change
        // what follows. If the visible part is unknown, nothing is skipped.
        if (!shown.isNull() && !covers.isNull() && !covers.intersects(shown))
            continue;
        std::visit(play, commands_->list[i]);
    }
    // Gives the caller back its pen, font, clip and transform, which the page's commands have
    // changed.
    painter.restore();
}

} // namespace rt
