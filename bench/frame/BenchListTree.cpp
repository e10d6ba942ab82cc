// Filling and sorting a list tree of 100,000 person rows, and scrolling through it.
#include "UListTree.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// One list row; the model shows its four fields as columns 0 to 3.
struct RPerson {
    int ID = 0;
    QString Name;
    QString CardNo;
    QString Dept;
};

constexpr int Rows = 100000;

// Builds Rows persons from a linear congruential generator with a fixed seed, so every run sorts
// the same data. The quint32 arithmetic wraps modulo 2^32. Names take a fixed prefix plus the seed
// in base 36, and departments cycle through 37 values by index.
std::vector<RPerson> MakePeople()
{
    std::vector<RPerson> out;
    out.reserve(Rows);
    quint32 seed = 12345;
    for (int i = 0; i < Rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back({i + 1, QStringLiteral("张") + QString::number(seed % 1000003, 36),
                       QString::number(seed % 16777215), QStringLiteral("部门") + QString::number(i % 37)});
    }
    return out;
}

using TPersonModel = TRecordTreeModel<RPerson>;

std::unique_ptr<TPersonModel> MakeModel()
{
    // The first lambda gives each column's cell text; every column past 2 falls to Dept.
    auto m = std::make_unique<TPersonModel>(
        [](const RPerson &r, int c) {
            switch (c) {
            case 0:
                return QString::number(r.ID);
            case 1:
                return r.Name;
            case 2:
                return r.CardNo;
            default:
                return r.Dept;
            }
        },
        [](const RPerson &a, const RPerson &b, int c) {
            int v = 0;
            switch (c) {
            case 0:
                // IDs run from 1 to Rows, so this difference stays far inside int range.
                v = a.ID - b.ID;
                break;
            case 1:
                v = a.Name.compare(b.Name, Qt::CaseInsensitive);
                break;
            case 2:
                // "Less" is decided numerically, and otherwise any textual difference counts as
                // greater. For example, "9" against "10" gives -1, while "10" against "9" fails
                // the numeric test, differs in text and gives 1.
                v = a.CardNo.toLongLong() < b.CardNo.toLongLong() ? -1 : a.CardNo != b.CardNo;
                break;
            default:
                v = a.Dept.compare(b.Dept, Qt::CaseInsensitive);
            }
            // Folds each raw result to its sign, so a string compare returning 5 becomes 1.
            return v > 0 ? 1 : v < 0 ? -1 : 0;
        });
    m->SetColumns({{QStringLiteral("ID"), 60},
                   {QStringLiteral("姓名"), 120},
                   {QStringLiteral("卡号"), 100},
                   {QStringLiteral("部门"), 120}});
    return m;
}

void BM_FillModel(benchmark::State &state)
{
    const auto people = MakePeople();
    auto m = MakeModel();
    TListTree tree;
    tree.SetListModel(m.get());
    for (auto _ : state) {
        // Each iteration measures a full refill: clearing, appending 100,000 rows and ending the
        // update while the tree is attached to the model.
        m->BeginUpdate();
        m->Clear();
        for (const RPerson &p : people)
            m->Append(p);
        m->EndUpdate();
        benchmark::DoNotOptimize(m->rowCount());
    }
}
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

void BM_SortByTextColumn(benchmark::State &state)
{
    auto m = MakeModel();
    m->SetRecords(MakePeople());
    TListTree tree;
    tree.SetListModel(m.get());
    // Starting descending and flipping after each sort makes every iteration reverse the previous
    // order instead of re-sorting rows that are already in order.
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        tree.SortTree(1, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SortByTextColumn)->Unit(benchmark::kMillisecond);

// The default comparison: cell texts, made once per row for the sort.
void BM_SortByCellText(benchmark::State &state)
{
    auto people = MakePeople();
    // Only the cell-text lambda is given, so sort works on the Name texts without the custom
    // comparator used above.
    TPersonModel m([](const RPerson &r, int) { return r.Name; });
    m.SetColumns({{QStringLiteral("姓名"), 120}});
    m.SetRecords(people);
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        m.sort(0, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SortByCellText)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State &state)
{
    auto m = MakeModel();
    m->SetRecords(MakePeople());
    TListTree tree;
    tree.SetListModel(m.get());
    // Sizing, showing and processing events give the scroll bar a real page step and maximum
    // before timing starts.
    tree.resize(800, 600);
    tree.show();
    QApplication::processEvents();
    int value = 0;
    const int childrenBefore = int(tree.viewport()->children().size());
    for (auto _ : state) {
        // Advances one page per iteration and wraps around at the scroll bar's maximum.
        value = (value + tree.verticalScrollBar()->pageStep()) % tree.verticalScrollBar()->maximum();
        tree.verticalScrollBar()->setValue(value);
        // repaint paints synchronously, so each iteration includes drawing the newly visible rows.
        tree.viewport()->repaint();
    }
    // Rows never get widgets of their own.
    if (int(tree.viewport()->children().size()) != childrenBefore)
        state.SkipWithError("scrolling created widgets");
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Chooses Qt's offscreen platform unless the caller already set one; the QApplication must
    // exist before any benchmark builds a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
