#pragma once
// The laid-out pages of a report: which bands went where, with the texts they showed when they
// were printed. The page renderer draws a PageLayout; tests read it as a user reads the page.
//
// Pagination, as the Paginator runs it:
//
//   (no page) --detail/group footer--> start page: form, header --> place band
//   place band: beside the last band of the row when it fits across the detail area,
//               else below the row; below the detail area → finish page, start page, place
//   finish page: page footer; the page goes to the sink
//
// A band taller than the whole detail area still gets a page of its own (cut at the page's
// edge) rather than paging forever.

#include <QRect>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

#include "ReportDefinition.h"

namespace rt {

struct PlacedControl {
    const ReportControl* control = nullptr;
    QRect at;                 // on the page
    std::string text;         // what it shows (strings, fields, counts), trailing blanks removed
};

struct PlacedBand {
    const BandDefinition* band = nullptr;
    QRect at;                 // on the page
    std::vector<PlacedControl> controls;
};

struct PageLayout {
    int number = 0;           // 1..
    QSize pageMils;           // the whole page, in the report's orientation
    std::vector<PlacedBand> bands;   // in drawing order: form first, then as printed

    // Placed bands of `kind` (and use name `use`, when given), in order.
    std::vector<const PlacedBand*> bandsOf(BandKind kind, std::string_view use = {}) const;
    // A readable listing of the page ("page 1 11000x8500", then one line per band and control),
    // for tests and for looking at layouts without a printer.
    std::string describe() const;
};

// The texts controls show: called when a band is placed, so fields show the record buffer's
// values at that moment.
using ControlText = std::function<std::string(const ReportControl&)>;

class Paginator {
public:
    Paginator(const ReportDefinition& definition, ControlText text, std::function<void(PageLayout&&)> pageDone);

    // Places a detail or group-footer band in the flow, starting pages as needed. `pageMils`
    // is the page size used for a page this starts.
    void place(const BandDefinition& band, QSize pageMils);
    // Finishes the current page, if any (page footer last). Returns whether there was one.
    bool finishPage();
    bool pageOpen() const { return open_; }
    int pagesDone() const { return pagesDone_; }

private:
    void startPage(QSize pageMils);
    PlacedBand placed(const BandDefinition& band, QPoint at) const;
    void placePageBand(BandKind kind);
    bool fitsBeside(const BandDefinition& band) const;

    const ReportDefinition& definition_;
    ControlText text_;
    std::function<void(PageLayout&&)> pageDone_;
    PageLayout page_;
    bool open_ = false;
    int pagesDone_ = 0;
    // The flow: the current row's top, its height, and where its next band would go across.
    int rowTop_ = 0;
    int rowHeight_ = 0;
    int rowRight_ = 0;
    bool rowStarted_ = false;
};

} // namespace rt
