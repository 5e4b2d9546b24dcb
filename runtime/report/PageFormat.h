#pragma once
// The page-image file format, shared by the recorder that writes it and the reader that checks
// and replays it. Pages are written only by this program, so the format is ours and small: a
// header, then painter commands, every count bounded by the bytes that follow it.
//
//   header   "ZPG1"  u32 width mils  u32 height mils  u32 command count
//   command  u8 op, then its operands (little-endian; f64 is an IEEE double):
//     Pen        u32 argb  f64 width  u8 style  u8 cap  u8 join  u8 cosmetic
//     Brush      u32 argb  u8 style
//     Font       u16 n  n bytes family (UTF-8)  f64 pixel size  u16 weight  u8 flags  u8 hinting
//     Transform  f64 m11 m12 m21 m22 dx dy
//     Hints      u8 render hints
//     Rects      u32 n  n × (f64 x y w h)
//     Lines      u32 n  n × (f64 x1 y1 x2 y2)
//     Points     u32 n  n × (f64 x y)
//     Polygon    u8 mode  u32 n  n × (f64 x y)
//     Ellipse    f64 x y w h
//     Path       u8 fill rule  u32 n  n × (u8 element type  f64 x y)
//     Text       f64 x y (the baseline's start)  u32 n  n bytes (UTF-8)

#include <cstddef>
#include <cstdint>

namespace rt::pageformat {

inline constexpr char magic[4] = {'Z', 'P', 'G', '1'};
inline constexpr std::size_t headerSize = 16;

enum class Op : std::uint8_t {
    Pen = 1,
    Brush,
    Font,
    Transform,
    Hints,
    Rects,
    Lines,
    Points,
    Polygon,
    Ellipse,
    Path,
    Text,
};

// The font a page's texts are drawn in until its first Font command: 12 points.
inline constexpr double startFontPixels = 167;

// Font flags.
inline constexpr std::uint8_t fontItalic = 1, fontUnderline = 2, fontStrikeOut = 4, fontOverline = 8;

// Sane limits for a page a report can draw; a file beyond them is not a page of ours.
namespace limit {
inline constexpr std::size_t fileBytes = 16u << 20;
inline constexpr std::uint32_t pageMils = 100000;       // 100 inches
inline constexpr std::uint32_t commands = 200000;
inline constexpr std::uint32_t shapes = 200000;         // rectangles, lines, points, vertices
inline constexpr double coordinate = 1e6;               // mils either way of the page
inline constexpr double penWidth = 1000;                // an inch
inline constexpr double fontPixels = 10000;             // ten inches
inline constexpr std::size_t familyBytes = 255;
inline constexpr std::size_t textBytes = 4096;
inline constexpr double scale = 1000;                   // a transform's scale and shear
// What replaying may cover, in pages' worth of area: a full page of text and boxes is about one.
inline constexpr double inkPages = 64;
} // namespace limit

} // namespace rt::pageformat
