/*
 * These tests check the record tree model and the tree view that shows it. TRecordTreeModel keeps
 * each appended record under an integer node id and draws cell text and sort order from two
 * lambdas. QAbstractItemModelTester watches a model through appends, removal, sorting, checking
 * and bulk reloads. TListTree is driven with real mouse and key events on its header and body to
 * test sorting direction, selection kept across sorting, and the signals the screen receives.
 */
#include "UListTree.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The card number is kept as text so that the comparison below can order it as a number.
struct RCard {
    QString Name;
    QString CardNo; // compared as a number by the screen
};

using TCardModel = TRecordTreeModel<RCard>;

std::unique_ptr<TCardModel> MakeModel()
{
    // Column 1 compares card numbers as integers (a non-numeric string reads as 0), so "9" sorts
    // before "10". Every other column compares names without regard to case. Both results are
    // reduced to -1, 0 or 1.
    auto m
        = std::make_unique<TCardModel>([](const RCard &r, int col) { return col == 0 ? r.Name : r.CardNo; },
                                       [](const RCard &a, const RCard &b, int col) {
                                           if (col == 1) {
                                               const qlonglong x = a.CardNo.toLongLong(),
                                                               y = b.CardNo.toLongLong();
                                               return x > y ? 1 : x < y ? -1 : 0;
                                           }
                                           const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
                                           return c > 0 ? 1 : c < 0 ? -1 : 0;
                                       });
    m->SetColumns({{QStringLiteral("姓名"), 120}, {QStringLiteral("卡号"), 80}});
    return m;
}

// This returns one column's text in AllNodes() order, which is pre-order: each parent comes before
// its children, and siblings appear in their current sorted order.
QStringList Column(const TListTreeModel &m, int column)
{
    QStringList out;
    for (int n : m.AllNodes())
        out << m.CellText(n, column);
    return out;
}

TEST(ListTree, ModelPassesTesterThroughEditsSortAndChecks)
{
    auto m = MakeModel();
    // In Fatal mode, any inconsistent model signal ends the test at once.
    QAbstractItemModelTester tester(m.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int a = m->Append({QStringLiteral("b"), QStringLiteral("2")});
    m->Append({QStringLiteral("a1"), QStringLiteral("11")}, a);
    m->Append({QStringLiteral("a2"), QStringLiteral("9")}, a);
    const int c = m->Append({QStringLiteral("a"), QStringLiteral("10")});
    m->Append({QStringLiteral("c1"), QStringLiteral("1")}, c);
    m->SetCheckable(true);
    m->sort(1, Qt::AscendingOrder);
    // Sorting is per level. Top-level nodes: b (2) comes before a (10). Under b: a2 (9) comes
    // before a1 (11). Then c1 follows under a.
    EXPECT_EQ(Column(*m, 1), (QStringList {"2", "9", "11", "10", "1"}));
    m->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Column(*m, 0), (QStringList {"b", "a2", "a1", "a", "c1"}));
    m->SetCheckState(a, Qt::Checked);
    // After the name sort, the first child of a is a2, so removing it leaves one child. The live
    // count is then 5 appended minus 1.
    m->RemoveNode(m->Child(a, 0));
    EXPECT_EQ(m->ChildCount(a), 1);
    EXPECT_EQ(m->LiveCount(), 4);
    // Clear and the appends are bracketed so the tester sees one reset instead of many row
    // changes.
    m->BeginUpdate();
    m->Clear();
    for (int i = 0; i < 5; ++i)
        m->Append({QString::number(i), QString::number(i)});
    m->EndUpdate();
    EXPECT_EQ(m->rowCount(), 5);
    m->SetRecords({{QStringLiteral("x"), QStringLiteral("1")}});
    EXPECT_EQ(m->rowCount(), 1);
}

TEST(ListTree, TriStateFollowsChildrenInTwoLevelTree)
{
    auto m = MakeModel();
    m->SetCheckable(true);
    const int p = m->Append({QStringLiteral("p"), {}});
    const int c1 = m->Append({QStringLiteral("c1"), {}}, p);
    const int c2 = m->Append({QStringLiteral("c2"), {}}, p);

    // Checking through setData, as the view does, updates the parent just like SetCheckState. One
    // ticked child out of two makes the parent partial.
    m->setData(m->IndexOf(c1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(m->CheckState(p), Qt::PartiallyChecked);
    m->SetCheckState(c2, Qt::Checked);
    EXPECT_EQ(m->CheckState(p), Qt::Checked);
    m->SetCheckState(p, Qt::Unchecked);
    EXPECT_EQ(m->CheckState(c1), Qt::Unchecked);
    EXPECT_EQ(m->CheckState(c2), Qt::Unchecked);
    m->SetAllChecked(true);
    EXPECT_EQ(m->CheckedNodes(), (QList<int> {p, c1, c2}));
    // Only column 0 is checkable.
    EXPECT_TRUE(m->flags(m->IndexOf(p)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m->flags(m->IndexOf(p, 1)) & Qt::ItemIsUserCheckable);

    m->SetAutoTristate(false); // rights editor style: rows tick on their own
    m->SetCheckState(c1, Qt::Unchecked);
    // With auto tristate off, unticking a child leaves its parent Checked.
    EXPECT_EQ(m->CheckState(p), Qt::Checked);
}

TEST(ListTree, HeaderClickSortsDescendingFirstWithScreenComparison)
{
    auto m = MakeModel();
    // Names are "n9", "n10", "n100" and "n2". The card numbers hold the same digits, so text order
    // and number order differ.
    for (const char *n : {"9", "10", "100", "2"})
        m->Append({QStringLiteral("n") + QLatin1String(n), QLatin1String(n)});
    TListTree tree;
    tree.SetListModel(m.get());
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    auto clickHeader = [&](int section) {
        // The click lands on the centre of the section inside the header's viewport, which is
        // where mouse events are delivered.
        const QRect r(tree.header()->sectionViewportPosition(section), 0, tree.header()->sectionSize(section),
                      tree.header()->height());
        QTest::mouseClick(tree.header()->viewport(), Qt::LeftButton, {}, r.center());
    };
    clickHeader(1);
    EXPECT_EQ(tree.SortColumn(), 1);
    // The first click on a column sorts descending, and the second click flips it to ascending.
    EXPECT_EQ(Column(*m, 1), (QStringList {"100", "10", "9", "2"})); // numbers, not text
    clickHeader(1);
    EXPECT_EQ(Column(*m, 1), (QStringList {"2", "9", "10", "100"}));
    clickHeader(0); // the direction is the tree's: it flips again
    EXPECT_EQ(tree.SortDirection(), Qt::DescendingOrder);
    // Names compare as text, so "n9" > "n2" > "n100" > "n10".
    EXPECT_EQ(Column(*m, 0), (QStringList {"n9", "n2", "n100", "n10"}));

    QTest::mouseClick(tree.header()->viewport(), Qt::RightButton, {},
                      QPoint(tree.header()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(tree.SortColumn(), 0); // only the left button sorts
    EXPECT_TRUE(tree.header()->isSortIndicatorShown());

    // The last column reaches the right edge: there is no empty strip beside the columns.
    const int last = tree.header()->count() - 1;
    EXPECT_EQ(tree.header()->sectionViewportPosition(last) + tree.header()->sectionSize(last),
              tree.header()->viewport()->width());

    // A reload restores the stored order, so the sort marker goes.
    m->BeginUpdate();
    m->EndUpdate();
    EXPECT_EQ(tree.SortColumn(), -1);
    EXPECT_FALSE(tree.header()->isSortIndicatorShown());
    clickHeader(0); // and the next click starts afresh, descending
    EXPECT_EQ(tree.SortDirection(), Qt::DescendingOrder);
}

TEST(ListTree, SelectionSurvivesSortingAndKeysReachTheScreen)
{
    auto m = MakeModel();
    QList<int> nodes;
    for (int i = 0; i < 5; ++i)
        nodes << m->Append({QString::number(i), QString::number(i)});
    TListTree tree;
    tree.SetListModel(m.get());
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy edit(&tree, &TListTree::EditRequested);
    QSignalSpy find(&tree, &TListTree::FindNextRequested);
    QSignalSpy count(&tree, &TListTree::SelectionCountChanged);

    EXPECT_EQ(tree.SelectedCount(), 0);
    // Each SelectNode call adds to the selection, so two nodes are selected and the count signal
    // carries 2.
    tree.SelectNode(nodes[1]);
    tree.SelectNode(nodes[3]);
    tree.SetFocusedNode(nodes[3]);
    EXPECT_EQ(count.last().first().toInt(), 2);
    // Sorting on the text "0".."4" descending puts nodes[3] before nodes[1]. The selection keeps
    // its node ids and is reported in display order.
    tree.SortTree(0, Qt::DescendingOrder);
    EXPECT_EQ(tree.SelectedNodes(), (QList<int> {nodes[3], nodes[1]}));
    EXPECT_EQ(tree.FocusedNode(), nodes[3]);

    // Return emits EditRequested and F3 emits FindNextRequested, one signal each.
    QTest::keyClick(&tree, Qt::Key_Return);
    QTest::keyClick(&tree, Qt::Key_F3);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_EQ(find.count(), 1);
    tree.ClearSelected();
    EXPECT_EQ(tree.SelectedCount(), 0);

    // Every row takes the default height, node 0 included.
    tree.SetDefaultNodeHeight(30);
    EXPECT_EQ(tree.visualRect(m->IndexOf(nodes[0])).height(), 30);
}

} // namespace
