#pragma once
// A report: its definition (bands, controls, fonts, page layout) built from the "reports"
// section of a module's definitions, and the job that lays bands out onto pages and either
// prints them or renders them as page images for the preview.
//
//   build → [setCopies / setPaper / setText / setDevice / setPreview] → open
//         → print(band)… [endPage]… → close
//
// Pages are painted on the calling (procedure) thread; no widget is touched.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Binding.h"
#include "PageImage.h"

namespace rt {

struct ReportDefinition;
struct PageLayout;

// Thrown by Report::print when the band would begin a page beyond the report's page limit: a
// run that never ends stops before its pages fill the disk.
class PageLimitReached : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Report {
public:
    // Builds structure `structure` of the "reports" section of the module's definitions;
    // `bindings` bind field controls by use name ("?NPD:NAME") to record-buffer fields.
    // An unknown property, band or use name → rt::DefinitionError.
    static std::unique_ptr<Report> build(std::string_view moduleKey, std::string_view structure,
                                         Bindings bindings = {});
    ~Report();

    // Starts the job: printing directly, or rendering page images when a list is attached.
    void open();
    // Prints one detail band by its use name (e.g. "?DETAIL1"), laying it out down the detail
    // area (or across, for labels). Field values are read now, when the band is printed.
    void print(std::string_view band);
    // Finishes the current page (its page image complete and listed). The group ends with it:
    // its footer prints first, below the last band, and a band printed afterwards starts the
    // group and its counts anew. Without a current page it does nothing.
    void endPage();
    // Finishes the last page (group footers print first). Then prints: directly, or when
    // previewing only if setPrintPreviewed(true) was called, the pages the list then holds,
    // in list order, from their files. Page-image files stay until the Report is destroyed;
    // a Report destroyed without close prints nothing. Closing twice does nothing.
    // A cancelled report finishes no page and prints nothing more: a job printed directly
    // is cancelled (PrintStream::cancel).
    enum class Ending { Completed, Cancelled };
    void close(Ending ending = Ending::Completed);

    int copies() const;
    void setCopies(int n);
    // Windows paper codes: 9 A4, 20 Envelope #10, 5 Legal; 0 = the printer's default.
    int paper() const;
    void setPaper(int windowsPaperCode);
    // The definition's "text" (the paper name).
    std::string text() const;
    void setText(std::string_view text);
    // Blank = the chosen or default printer.
    void setDevice(std::string_view printerName);
    // Attach a page-image list: each finished page becomes a page image appended to it.
    void setPreview(PageImageList* list);
    void setPrintPreviewed(bool on);
    // Pages finished so far.
    int pageCount() const;
    // The most pages the report finishes; a band printed once that many are finished throws
    // PageLimitReached. 0 (the default): no limit.
    void setPageLimit(int pages);

    const ReportDefinition& definition() const;
    // Finished pages live on disk as page images; their layouts are kept in memory only when
    // asked for (tests that inspect them), so a long report does not grow with its pages.
    enum class PageLayouts { Drop, Keep };
    void setPageLayouts(PageLayouts keep);
    // Finished page `number` (1..pageCount()) as laid out: bands, positions, texts; only
    // with PageLayouts::Keep.
    const PageLayout& page(int number) const;

private:
    Report();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace rt
