#include "reports/ReportRunner.h"

#include <atomic>
#include <memory>

#include "globals/Globals.h"
#include "globals/Handshake.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"
#include "fields/zavod001.h"
#include "fields/zavod007.h"
#include "preview/Preview.h"
#include "report/PageImage.h"
#include "report/Report.h"
#include "reports/Progress.h"

namespace zavo {

namespace {

// The runner drives every report's progress window by one set of numbers.
namespace envelope = fields::zavod001::PRINTENVELOPE_PROGRESSWINDOW;
namespace labels = fields::zavod007::TWOUPLABELS_PROGRESSWINDOW;
static_assert(envelope::PROGRESS_USERSTRING == ProgressWindow::PROGRESS_USERSTRING &&
              envelope::PROGRESS_THERMOMETER == ProgressWindow::PROGRESS_THERMOMETER &&
              envelope::PROGRESS_PCTTEXT == ProgressWindow::PROGRESS_PCTTEXT &&
              envelope::PROGRESS_CANCEL == ProgressWindow::PROGRESS_CANCEL);
static_assert(labels::PROGRESS_USERSTRING == ProgressWindow::PROGRESS_USERSTRING &&
              labels::PROGRESS_THERMOMETER == ProgressWindow::PROGRESS_THERMOMETER &&
              labels::PROGRESS_PCTTEXT == ProgressWindow::PROGRESS_PCTTEXT &&
              labels::PROGRESS_CANCEL == ProgressWindow::PROGRESS_CANCEL);

// The paper names a report's text may carry. "A4 Landscape" is the same paper as "A4 Portrait":
// the orientation comes from the report's definition.
struct PaperName {
    const char* text;
    int paper; // Windows paper code
};
constexpr PaperName PaperNames[] = {
    {"A4 Portrait", 9},
    {"A4 Landscape", 9},
    {"Envelope10", 20},
    {"Portrait Legal", 5},
};

// The trough the bar lies on, in dialog units of the progress window.
constexpr rt::Rect Trough{21, 18, 100, 6};

class ReportRun {
public:
    explicit ReportRun(const ReportPlan& plan) : plan_(plan) {}

    void run()
    {
        build();
        ExitPoint exitPoint([this] { exitSteps(); });
        if (!decidePreview())
            return; // Cancel in the preview question: nothing opened, the globals untouched
        takeOverRequest(state_);
        if (!takeFiles())
            return;
        startProgress();
        openProgressWindow();
        if (scans())
            peopleFile().send("QUICKSCAN=on");
        while (window_->accept())
            takeEvent();
        finish();
    }

private:
    enum class Phase { Starting, Running, Ended };

    bool scans() const { return plan_.source == RecordSource::PeopleScan; }

    // ---- start-up

    void build()
    {
        report_ = rt::Report::build(plan_.moduleKey, plan_.reportStructure,
                                    plan_.bindings ? plan_.bindings() : rt::Bindings{});
        window_ = rt::Window::build(plan_.moduleKey, plan_.progressStructure);
        pages_.free();
        preview_ = false;
    }

    // False when the user cancelled the question.
    bool decidePreview()
    {
        if (plan_.preview == PreviewChoice::MenuSwitch) {
            preview_ = GLO::PREVIEWREQ != 0;
            return true;
        }
        const int answer = rt::message("Do you wish to PREVIEW this Report?", "Preview", rt::Stock::Question,
                                       rt::Button::Yes | rt::Button::No | rt::Button::Cancel, rt::Button::Yes);
        if (answer == rt::Button::Cancel)
            return false;
        preview_ = answer == rt::Button::Yes;
        return true;
    }

    bool takeFiles()
    {
        for (const FileUse& file : plan_.files) {
            if (!file.use())
                return false;
            ++filesTaken_;
        }
        return true;
    }

    void startProgress()
    {
        if (!scans())
            return; // the envelope reads no records: its bar never moves
        rt::DataFile& people = peopleFile();
        progress_.start(plan_.measure == ProgressMeasure::Bytes ? people.bytes() : people.records());
    }

    void openProgressWindow()
    {
        window_->open();
        window_->setPosition(ProgressWindow::PROGRESS_THERMOMETER, barOfWidth(0));
        window_->setText(ProgressWindow::PROGRESS_PCTTEXT, Progress::StartText);
        window_->setTitle(preview_ ? "Generating Report" : "Printing Report");
        window_->setText(ProgressWindow::PROGRESS_USERSTRING, "");
    }

    static rt::Rect barOfWidth(int width) { return {Trough.x, Trough.y, width, Trough.h}; }

    // ---- the event loop

    void takeEvent()
    {
        switch (window_->event()) {
        case rt::Event::OpenWindow:
            windowOpened();
            break;
        case rt::Event::Timer:
            timerTick();
            break;
        case rt::Event::CloseWindow:
        case rt::Event::CloseDown:
            windowClosing();
            break;
        }
        if (window_->event() == rt::Event::Accepted && window_->field() == ProgressWindow::PROGRESS_CANCEL)
            cancel();
    }

    void windowOpened()
    {
        if (scans()) {
            plan_.setOrder();
            readAhead();
            if (state_.ownResponse != RESP::COMPLETED) {
                // No first record: the report is never opened and nothing prints.
                phase_ = Phase::Ended;
                window_->post(rt::Event::CloseWindow);
                window_->cycle();
                return;
            }
        }
        openReport();
    }

    void openReport()
    {
        report_->open();
        state_.windowOpened = true;
        report_->setCopies(plan_.copies);
        report_->setPageLimit(plan_.pageLimit);
        applyPaperName(*report_);
        if (preview_)
            report_->setPreview(&pages_);
        phase_ = Phase::Running;
    }

    void timerTick()
    {
        // A tick still queued behind a Cancel must not print on: the run has ended.
        if (phase_ != Phase::Running)
            return;
        if (scans())
            runBatch();
        else
            printTheBuffer();
    }

    void runBatch()
    {
        // The batch's reads (the people read ahead, each person's relations) share one read of
        // the files: the files are taken once a tick, not once a read.
        const rt::ReadTogether reads;
        for (int i = 0; i < BatchSize; ++i) {
            if (!printRecord())
                return;
            readAhead();
            if (state_.ownResponse == RESP::CANCELLED) {
                complete();
                window_->post(rt::Event::CloseWindow);
                return;
            }
            state_.ownResponse = RESP::CANCELLED;
        }
    }

    // Prints the record in the buffer; false when the run has ended at its page limit.
    bool printRecord()
    {
        try {
            plan_.printRecord(*report_);
            return true;
        } catch (const rt::PageLimitReached&) {
            stopAtPageLimit();
            return false;
        }
    }

    // Ends the run as cancelled (nothing printed, no preview), after saying why.
    void stopAtPageLimit()
    {
        endCancelled();
        rt::message("The report stopped after " + std::to_string(plan_.pageLimit) +
                        " pages, more than the files can fill.  Nothing was printed.",
                    "Report Stopped", rt::Stock::Exclamation, rt::Button::Ok, rt::Button::Ok);
        window_->post(rt::Event::CloseWindow);
    }

    void printTheBuffer()
    {
        if (!printRecord())
            return;
        complete();
        window_->breakLoop();
    }

    void complete()
    {
        state_.ownResponse = RESP::COMPLETED;
        phase_ = Phase::Ended;
    }

    // After this step the people record buffer holds the record the next batch prints; the own
    // response tells whether there was one.
    void readAhead()
    {
        state_.ownResponse = RESP::CANCELLED;
        rt::DataFile& people = peopleFile();
        people.next();
        if (rt::errorCode() != rt::Error::NoError)
            return;
        const std::int64_t amount = plan_.measure == ProgressMeasure::Bytes ? people.bytes() : 1;
        if (progress_.add(amount))
            showProgress();
        state_.ownResponse = RESP::COMPLETED;
    }

    void showProgress()
    {
        window_->setPosition(ProgressWindow::PROGRESS_THERMOMETER, barOfWidth(progress_.barWidth()));
        window_->setText(ProgressWindow::PROGRESS_PCTTEXT, progress_.text());
    }

    void cancel()
    {
        endCancelled();
        window_->post(rt::Event::CloseWindow);
    }

    // A close the run did not ask for (the close box) ends it as cancelled, even between the
    // first read and the first tick, when the own response still says "completed".
    void windowClosing()
    {
        if (phase_ != Phase::Ended)
            endCancelled();
    }

    void endCancelled()
    {
        state_.ownResponse = RESP::CANCELLED;
        phase_ = Phase::Ended;
    }

    // ---- the way out

    void finish()
    {
        if (scans())
            peopleFile().send("QUICKSCAN=off");
        if (state_.windowOpened) {
            if (preview_ && state_.ownResponse == RESP::COMPLETED)
                offerPreview();
            report_->close(state_.ownResponse == RESP::COMPLETED ? rt::Report::Ending::Completed
                                                                 : rt::Report::Ending::Cancelled);
            state_.windowOpened = false;
        }
        pages_.free();
        releaseFiles();
        handBackResponse(state_);
    }

    void offerPreview()
    {
        report_->endPage();
        // The envelope's run leaves its loop with the progress window still up: it goes now,
        // so it neither covers the page nor keeps the keyboard from the preview.
        window_->close();
        GLO::RESPONSE = PRINTPREVIEW(pages_, plan_.zoom);
        if (GLO::RESPONSE == RESP::COMPLETED)
            report_->setPrintPreviewed(true);
    }

    void releaseFiles()
    {
        for (; filesTaken_ > 0; --filesTaken_)
            plan_.files[plan_.files.size() - filesTaken_].release();
    }

    // Every way out passes here, also an unwinding one: files still taken are given back, the
    // page-image list is emptied, and the structures go (the report takes its page-image
    // folder with it).
    void exitSteps()
    {
        releaseFiles();
        pages_.free();
        report_.reset();
        window_.reset();
    }

    const ReportPlan& plan_;
    ProcedureState state_;
    bool preview_ = false;
    Phase phase_ = Phase::Starting;
    Progress progress_;
    rt::PageImageList pages_;
    std::unique_ptr<rt::Report> report_;
    std::unique_ptr<rt::Window> window_;
    std::size_t filesTaken_ = 0;
};

} // namespace

void applyPaperName(rt::Report& report)
{
    const std::string text = report.text();
    for (const PaperName& name : PaperNames)
        if (text == name.text) {
            report.setPaper(name.paper);
            report.setText("Report");
            return;
        }
}

void runReport(const ReportPlan& plan) { ReportRun(plan).run(); }

namespace {
std::atomic<int> gPageLimit{DefaultPageLimit};
}

int reportPageLimit() { return gPageLimit.load(); }
void setReportPageLimit(int pages) { gPageLimit = pages; }

rt::Bindings personBindings()
{
    return {{"?NPD:NAME", rt::bindText(NPD.NAME)},
            {"?NPD:ADDR1", rt::bindText(NPD.ADDR1)},
            {"?NPD:ADDR2", rt::bindText(NPD.ADDR2)},
            {"?NPD:ADDR3", rt::bindText(NPD.ADDR3)}};
}

} // namespace zavo
