// Every control the preview refers to by number is where its definition puts it.
#include <gtest/gtest.h>

#include "core/Window.h"
#include "preview/Fields.h"
#include "testing/Headless.h"

namespace {

// Pairs the name a control is looked up by with the number the preview's code uses for it.
struct FieldCase {
    const char* use;
    int field;
};

// One row for each numbered control of the window. The test compares the size of this table with
// the window's own count, so a control that gains a number needs a row here too.
const FieldCase Fields[] = {
    {"?FULLWIDTH", PreviewFields::FULLWIDTH},
    {"?FULLHEIGHT", PreviewFields::FULLHEIGHT},
    {"?ZOOMPCTVAL", PreviewFields::ZOOMPCTVAL},
    {"?FIRSTPAGE", PreviewFields::FIRSTPAGE},
    {"?PREVPAGE", PreviewFields::PREVPAGE},
    {"?NEXTPAGE", PreviewFields::NEXTPAGE},
    {"?LASTPAGE", PreviewFields::LASTPAGE},
    {"?VISIBLEPAGENUMBER", PreviewFields::VISIBLEPAGENUMBER},
    {"?PAGECOUNT", PreviewFields::PAGECOUNT},
    {"?PGSTOPRINT", PreviewFields::PGSTOPRINT},
    {"?STRING3", PreviewFields::STRING3},
    {"?PRINT", PreviewFields::PRINT},
    {"?CLOSE", PreviewFields::CLOSE},
    {"?STRING5", PreviewFields::STRING5},
    {"?STRING4", PreviewFields::STRING4},
    {"?IMAGEREGION", PreviewFields::IMAGEREGION},
    {"?BORDER", PreviewFields::BORDER},
    {"?ZOOMEDIMAGE", PreviewFields::ZOOMEDIMAGE},
};

} // namespace

TEST(PreviewDefinitions, EveryFieldTheCodeUsesHasItsNumberAndNoOtherIsNumbered)
{
    rt::testing::Headless ui;
    auto window = rt::Window::build("ZAVODEMO$zavod009", "PRINTPREVIEW$PREVIEWWINDOW");
    for (const FieldCase& c : Fields)
        EXPECT_EQ(window->fieldOf(c.use), c.field) << c.use;
    int numbered = 0;
    // The comparison adds 1 for a number above 0 and nothing otherwise, so controls without a
    // number may be in the window freely.
    for (const rt::Control& control : window->controls())
        numbered += control.field > 0;
    // The lookups above can't notice a numbered control that has no row; the count does, since a
    // nineteenth one would give 19 against 18 rows.
    EXPECT_EQ(numbered, static_cast<int>(std::size(Fields)));
}
