#pragma once
// What the preview's tests share: a headless user who also notes every page the image control
// was given, and PRINTPREVIEW started on a logical thread as a report would call it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PageImages.h"
#include "core/Window.h"
#include "testing/Headless.h"

namespace preview_test {

inline constexpr char PreviewStructure[] = "PRINTPREVIEW$PREVIEWWINDOW";

// The headless front end, noting each picture the preview's image control was given.
class Screen : public rt::testing::Headless {
public:
    void windowChanged(rt::Window& window) override;
    const std::vector<std::string>& picturesShown() const { return pictures_; }

private:
    std::vector<std::string> pictures_;
};

class PreviewTest : public ::testing::Test {
protected:
    // Calls PRINTPREVIEW(pages, zoom) on a logical thread; returns its window (null when none
    // opened).
    rt::Window* open(PageImages& pages, std::int16_t zoom = 150);
    // The result PRINTPREVIEW returned, once it has.
    std::optional<std::int32_t> result() const { return result_; }

    // ---- what the user sees
    rt::Window& preview() const;
    int field(const char* use) const { return preview().fieldOf(use); }
    std::string text(const char* use) const { return preview().text(field(use)); }
    bool enabled(const char* use) const { return preview().enabled(field(use)); }
    rt::Rect at(const char* use) const { return preview().position(field(use)); }
    // The page the image control shows, by its file (0: none of `pages`).
    int shownPage(const PageImages& pages) const;
    // The four navigation buttons' states: first, previous, next, last.
    std::vector<bool> navigation() const;
    int thumb(int bar) const { return preview().scrollPos(bar); }
    // The client area the region covers as the window opens: the definition's size, which the
    // fits divide by (the region grows with a zoomed page afterwards).
    static rt::Rect clientArea();

    // ---- what the user does
    void press(const char* use) { ui.press(preview(), field(use)); }
    void type(const char* use, const std::string& text) { ui.type(preview(), field(use), text); }
    void clickPage(int x, int y) { ui.click(preview(), field("?IMAGEREGION"), x, y); }

    Screen ui;

private:
    std::optional<std::int32_t> result_;
};

} // namespace preview_test
