#include "Report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <map>
#include <stdexcept>

#include "PageLayout.h"
#include "PageRenderer.h"
#include "PrintJob.h"
#include "ReportDefinition.h"
#include "core/Definitions.h"
#include "core/Picture.h"

namespace rt {

// The job's life:
//
//   built --open--> open --print/endPage...--> open --close--> closed (printed, or dropped)
//
// Every finished page is recorded as a page image in the run's folder: appended to the
// attached list when previewing, kept for the printer otherwise. Printing always replays
// those files, so the printer gets exactly what the preview showed.
struct Report::Private {
    enum class State { Built, Open, Closed };

    ReportDefinition definition;
    Bindings bindings;
    State state = State::Built;
    int copies = 1;
    int paper = 0;
    std::string text;
    std::string device;
    PageImageList* list = nullptr;
    bool printPreviewed = false;

    std::unique_ptr<Paginator> paginator;
    QSize pageMils;                           // fixed when the first page starts
    std::vector<PageLayout> pages;           // only with PageLayouts::Keep
    int pagesFinished = 0;
    int pageLimit = 0;
    Report::PageLayouts keepLayouts = Report::PageLayouts::Drop;
    std::unique_ptr<pageimage::Folder> folder;
    // The job, when printing directly. After the folder: it is ended (its printing thread
    // joined) before the folder and the pages still queued go.
    std::unique_ptr<printing::PrintStream> stream;

    // The group: detail bands printed in it, by band and in all.
    std::map<std::string, int, std::less<>> groupCounts;
    int groupTotal = 0;

    std::string where() const { return definition.moduleKey + " " + definition.structure; }

    const Binding* binding(const std::string& use) const
    {
        for (const auto& [name, b] : bindings)
            if (name == use)
                return &b;
        return nullptr;
    }

    std::string controlText(const ReportControl& c) const
    {
        switch (c.type) {
        case ReportControlType::String:
            return c.text;
        case ReportControlType::Field:
            return clip(fieldText(c));
        case ReportControlType::Count:
            return countText(c.counts.empty() ? groupTotal : countOf(c.counts), c.picture);
        case ReportControlType::Box:
            break;
        }
        return {};
    }

    std::string fieldText(const ReportControl& c) const
    {
        const Binding* b = binding(c.use);
        const std::string value = b && *b ? b->get() : std::string();
        if (Picture::parse(c.picture).kind == Picture::Kind::Number)
            return trimmed(format(deformat(value), c.picture));
        return formatText(value, c.picture);
    }

    // A count is shown in full even when it has more digits than its picture gives it (the
    // labels' three digits with thousands of labels): '#'s would hide how many were printed.
    static std::string countText(int n, const std::string& picture)
    {
        const std::string shown = trimmed(format(Dec(n), picture));
        return shown.find('#') == std::string::npos ? shown : std::to_string(n);
    }

    int countOf(std::string_view band) const
    {
        auto it = groupCounts.find(band);
        return it == groupCounts.end() ? 0 : it->second;
    }

    // Numbers are right-aligned in their picture's positions; on the page they start where the
    // control starts.
    static std::string trimmed(const std::string& s)
    {
        const auto first = s.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : s.substr(first);
    }

    QSize pageSize()
    {
        if (pageMils.isEmpty())
            pageMils = printing::pageSize(paper, definition.orientation, device);
        return pageMils;
    }

    void pageFinished(PageLayout&& page)
    {
        if (!folder)
            folder = std::make_unique<pageimage::Folder>();
        const std::string file = folder->write(page.number, page.pageMils, [&page](QPainter& p) { drawPage(p, page); });
        ++pagesFinished;
        if (keepLayouts == Report::PageLayouts::Keep)
            pages.push_back(std::move(page));
        if (list) {
            list->add(pageimage::entryFor(file));
            return;
        }
        // Printed directly: the page goes to the printer now, while the report runs.
        if (!stream)
            stream = std::make_unique<printing::PrintStream>(jobHeader(), printing::PrintStream::SentPages::Delete);
        stream->add(file);
    }

    printing::PrintJob jobHeader() const
    {
        printing::PrintJob job;
        job.title = definition.title.empty() ? "Report" : definition.title;
        job.device = device;
        job.orientation = definition.orientation;
        job.paper = paper;
        job.copies = copies;
        return job;
    }

    void endGroup()
    {
        if (groupTotal > 0)
            for (const BandDefinition* footer : definition.groupFooters())
                paginator->place(*footer, pageSize());
        groupCounts.clear();
        groupTotal = 0;
    }

    std::vector<std::string> pagesToPrint() const
    {
        std::vector<std::string> files;
        if (!list)
            return files;
        if (printPreviewed)
            for (int i = 1; i <= list->count(); ++i)
                files.push_back(pageimage::pathOf(list->at(i)));
        return files;
    }

    void requireOpen(const char* what) const
    {
        if (state != State::Open)
            throw std::logic_error(where() + ": " + what + " on a report that is not open");
    }
};

Report::Report() : d(std::make_unique<Private>()) {}

Report::~Report() = default;

std::unique_ptr<Report> Report::build(std::string_view moduleKey, std::string_view structure, Bindings bindings)
{
    std::unique_ptr<Report> report(new Report);
    Private& d = *report->d;
    const QJsonObject stored = QJsonDocument::fromJson(reportDefinitionText(moduleKey, structure)).object();
    d.definition = parseReportDefinition(stored, moduleKey, structure);
    for (const auto& [use, binding] : bindings) {
        bool known = false;
        for (const BandDefinition& band : d.definition.bands)
            for (const ReportControl& c : band.controls)
                known = known || (c.use == use && c.type == ReportControlType::Field);
        if (!known)
            throw DefinitionError(d.where() + ": binding for unknown field " + use);
    }
    d.bindings = std::move(bindings);
    d.text = d.definition.text;
    d.paginator = std::make_unique<Paginator>(
        d.definition, [&d](const ReportControl& c) { return d.controlText(c); },
        [&d](PageLayout&& page) { d.pageFinished(std::move(page)); });
    return report;
}

void Report::open()
{
    if (d->state == Private::State::Built)
        d->state = Private::State::Open;
}

void Report::print(std::string_view band)
{
    d->requireOpen("print");
    const BandDefinition* detail = d->definition.detailBand(band);
    if (!detail)
        throw DefinitionError(d->where() + ": no detail band " + std::string(band));
    if (d->pageLimit > 0 && d->pagesFinished >= d->pageLimit)
        throw PageLimitReached(d->where() + ": " + std::to_string(d->pageLimit) + " pages finished");
    ++d->groupTotal;
    ++d->groupCounts[detail->use];
    d->paginator->place(*detail, d->pageSize());
}

void Report::endPage()
{
    d->requireOpen("endPage");
    if (!d->paginator->pageOpen())
        return;
    d->endGroup();
    d->paginator->finishPage();
}

void Report::close(Ending ending)
{
    if (d->state != Private::State::Open)
        return;
    d->state = Private::State::Closed;
    if (ending == Ending::Cancelled) {
        if (d->stream)
            d->stream->cancel();
        return;
    }
    d->endGroup();
    d->paginator->finishPage();
    if (d->stream) {
        d->stream->end();
        return;
    }
    printing::PrintJob job = d->jobHeader();
    job.pages = d->pagesToPrint();
    printing::print(job);
}

int Report::copies() const { return d->copies; }
void Report::setCopies(int n) { d->copies = std::max(1, n); }
int Report::paper() const { return d->paper; }
void Report::setPaper(int windowsPaperCode) { d->paper = windowsPaperCode; }
std::string Report::text() const { return d->text; }
void Report::setText(std::string_view text) { d->text = text; }
void Report::setDevice(std::string_view printerName) { d->device = clip(printerName); }
void Report::setPreview(PageImageList* list) { d->list = list; }
void Report::setPrintPreviewed(bool on) { d->printPreviewed = on; }
int Report::pageCount() const { return d->pagesFinished; }
void Report::setPageLimit(int pages) { d->pageLimit = std::max(0, pages); }
void Report::setPageLayouts(PageLayouts keep) { d->keepLayouts = keep; }
const ReportDefinition& Report::definition() const { return d->definition; }

const PageLayout& Report::page(int number) const
{
    return d->pages.at(static_cast<std::size_t>(number - 1));
}

} // namespace rt
