#include "Report.h"
#include "ReportDefinition.h"
namespace rt {
struct Report::Private { ReportDefinition def; };
Report::Report() : d(std::make_unique<Private>()) {}
Report::~Report() = default;
std::unique_ptr<Report> Report::build(std::string_view, std::string_view, Bindings) { return std::unique_ptr<Report>(new Report); }
void Report::open() {}
void Report::print(std::string_view) {}
void Report::endPage() {}
void Report::close() {}
int Report::copies() const { return 1; }
void Report::setCopies(int) {}
int Report::paper() const { return 0; }
void Report::setPaper(int) {}
std::string Report::text() const { return {}; }
void Report::setText(std::string_view) {}
void Report::setDevice(std::string_view) {}
void Report::setPreview(PageImageList*) {}
void Report::setPrintPreviewed(bool) {}
int Report::pageCount() const { return 0; }
const ReportDefinition& Report::definition() const { return d->def; }
}
