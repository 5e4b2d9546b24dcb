#pragma once
// Field numbers of the preview window: the controls in the order its definition gives them
// (resources/definitions/zavod009.json).

// PRINTPREVIEW$PREVIEWWINDOW
namespace PreviewFields {
constexpr int FULLWIDTH = 1;
constexpr int FULLHEIGHT = 2;
constexpr int ZOOMPCTVAL = 3;
constexpr int FIRSTPAGE = 4;
constexpr int PREVPAGE = 5;
constexpr int NEXTPAGE = 6;
constexpr int LASTPAGE = 7;
constexpr int VISIBLEPAGENUMBER = 8;
constexpr int PAGECOUNT = 9;
constexpr int PGSTOPRINT = 10;
constexpr int STRING3 = 11;
constexpr int PRINT = 12;
constexpr int CLOSE = 13;
constexpr int STRING5 = 14;
constexpr int STRING4 = 15;
constexpr int IMAGEREGION = 16;
constexpr int BORDER = 17;
constexpr int ZOOMEDIMAGE = 18;
} // namespace PreviewFields
