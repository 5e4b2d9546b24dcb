// The people list's cost in the real widgets, for a screenful of 11 rows of 4 columns: showing a
// new page (the rows handed over, then painted) and a screen reader reading the whole page
// cell by cell through the accessible table. The hand-painted list control, which exposes its
// rows through an accessible interface, beside the same page in a QTableView over a table
// model, the item-view rebuild it was measured against.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <string>
#include <vector>

#include "qt/Accessibility.h"
#include "qt/ListControl.h"

namespace {

constexpr int Rows = 11;
constexpr int Columns = 4;
constexpr char Format[] = "100L(1)|~NAME~@s25@100L(1)|~ADDR1~@s25@100L(1)|~ADDR2~@s25@100L(1)|~ADDR3~@s25@";

std::string cellText(int page, int row, int column)
{
    static const char* names[] = {"Adams, Donna Y.", "701 Orchard Drive", "Bristol", "NY 52522"};
    return std::string(names[column]) + " " + std::to_string(page * Rows + row);
}

// One page of the browse: what the procedure's page hands the list.
struct Page : rt::ListSource {
    int number = 0;
    int rowCount() const override { return Rows; }
    std::vector<std::string> cells(int row) const override
    {
        std::vector<std::string> out;
        for (int c = 0; c < Columns; ++c)
            out.push_back(cellText(number, row, c));
        return out;
    }
};

// The same page as an item model, reset whenever the procedure refills the page.
class PageModel : public QAbstractTableModel {
public:
    int number = 0;
    int rowCount(const QModelIndex& = {}) const override { return Rows; }
    int columnCount(const QModelIndex& = {}) const override { return Columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QString::fromStdString(cellText(number, index.row() + 1, index.column()));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const char* heads[] = {"NAME", "ADDR1", "ADDR2", "ADDR3"};
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(heads[section]) : QVariant();
    }
    void refill(int page)
    {
        beginResetModel();
        number = page;
        endResetModel();
    }
};

QApplication& app()
{
    static int argc = 1;
    static char name[] = "list_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* qt = new QApplication(argc, argv);
        rt::qt::installAccessibility(); // the Qt front end does this when it starts
        return qt;
    }();
    return *instance;
}

// Reads every cell of the shown page as a reader does; returns the characters read.
qsizetype readPage(QWidget* widget)
{
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(widget)->tableInterface();
    qsizetype read = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            read += table->cellAt(r, c)->text(QAccessible::Name).size();
    return read;
}

// A list shown with no window behind it: what it hands on goes nowhere, as under no front end.
struct NoWindow final : rt::qt::ControlSink {
    void deliver(int, std::function<void(rt::Window&)>, rt::qt::WhileSyncing) override {}
    void reportRows(int, int, int) override {}
};

struct ListFixture {
    QApplication& qt = app(); // before any widget
    Page page;
    rt::Control control;
    NoWindow noWindow;
    rt::qt::ListControl list{rt::qt::ControlLink(noWindow, 0, 1), rt::qt::DialogUnits(7, 13.5), nullptr};
    QImage target{820, 260, QImage::Format_ARGB32_Premultiplied};
    ListFixture()
    {
        control.type = rt::ControlType::List;
        control.format = Format;
        control.source = &page;
        control.selection = 3;
        control.vscroll = true;
        list.resize(target.size());
    }
    void show(int number)
    {
        page.number = number;
        list.showModel(control);
        list.render(&target);
    }
};

struct ViewFixture {
    QApplication& qt = app();
    PageModel model;
    QTableView view;
    QImage target{820, 260, QImage::Format_ARGB32_Premultiplied};
    ViewFixture()
    {
        view.setModel(&model);
        view.verticalHeader()->hide();
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(target.size());
    }
    void show(int number)
    {
        model.refill(number);
        view.selectRow(2);
        view.render(&target);
    }
};

void BM_ListShowPage(benchmark::State& state)
{
    ListFixture f;
    int n = 0;
    for (auto _ : state)
        f.show(++n % 2);
}

void BM_ListShowPage_ItemView(benchmark::State& state)
{
    ViewFixture f;
    int n = 0;
    for (auto _ : state)
        f.show(++n % 2);
}

void BM_ListReaderReadsPage(benchmark::State& state)
{
    ListFixture f;
    f.show(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readPage(&f.list));
}

void BM_ListReaderReadsPage_ItemView(benchmark::State& state)
{
    ViewFixture f;
    f.show(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readPage(&f.view));
}

} // namespace

BENCHMARK(BM_ListShowPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListShowPage_ItemView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListReaderReadsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListReaderReadsPage_ItemView)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
