#pragma once
// Reads a page-image file back (PageFormat.h) and replays it. A file is untrusted input: every
// count and size is checked against the bytes that remain and against the format's limits, and
// what replaying would cover is bounded, before anything is drawn. A file that fails is no page.

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <memory>
#include <string>

class QPainter;

namespace rt {

class Page {
public:
    Page();
    ~Page();
    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;

    // Checks and decodes a page; false, with the reason in `why` (when given), for anything
    // that is not a whole, sane page.
    bool read(const QByteArray& bytes, std::string* why = nullptr);

    // The whole page in thousandths of an inch; empty until a page was read.
    QSize mils() const;

    // Draws the page so that it fills `target` (in the painter's coordinates), one page unit a
    // thousandth of an inch scaled to the target, cut at the page's edges.
    void replay(QPainter& painter, const QRectF& target) const;

private:
    struct Commands;
    std::unique_ptr<Commands> commands_;
    QSize mils_;
};

} // namespace rt
