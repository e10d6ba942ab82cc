// The list screen: column settings, menu, sorting, counts, find next, export from the menu.
#include "GuiFixture.h"

#include "UBFrmManager.h"
#include "UFormBroadcast.h"
#include "UIniFile.h"
#include "UListTree.h"
#include "UVTVHeadManager.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

struct RTestRow {
    int ID = 0;
    QString Name;
};

// A screen as later tasks write them: a record model, a comparison, a search.
class TFrmTestList : public TBFrmManager {
    Q_OBJECT

public:
    // Three designed columns; the third argument hides column 1 (姓名) from the start.
    TFrmTestList()
    {
        setWindowTitle(QStringLiteral("测试列表"));
        FModel.SetColumns({{QStringLiteral("编号"), 70},
                           {QStringLiteral("姓名"), 130, false},
                           {QStringLiteral("备注"), 90}});
        SetListModel(&FModel);
    }
    // Records get IDs 1..n and names "name1".."nameN". SetRecords replaces any earlier rows, so
    // node n-1 holds ID n.
    void Fill(int n)
    {
        std::vector<RTestRow> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({i, QStringLiteral("name%1").arg(i)});
        FModel.SetRecords(rows);
    }
    // The search walks forward from NodeFrm through NextNode until -1. The first name containing
    // QuryStr becomes NodeFrm and is selected. If nothing matches from there it returns false, and
    // the base SearchNext then starts again from the first row.
    bool SearchFrom() override
    {
        for (int n = NodeFrm; n != -1; n = FModel.NextNode(n))
            if (FModel.Record(n).Name.contains(QuryStr)) {
                NodeFrm = n;
                MVTV->SelectNode(n);
                return true;
            }
        return false;
    }
    // The base form uses this as SelectCaption for the focused node.
    QString GetNodeCaption(int node) override { return FModel.Record(node).Name; }
    // This exposes the protected AddSearchBox so the Delete-key test has a line edit to type in.
    // Its callback does nothing.
    QLineEdit *AddSearchBoxForTest() { return AddSearchBox(QStringLiteral("Edit_Search"), [] {}).Edit; }
    void EditInfo() override { ++Edits; }
    void AddInfo() override { ++Adds; }
    void DelInfo() override { ++Dels; }
    void RefreshInfo() override { ++Refreshes; }

    // Column 0 shows the ID, column 1 the name, and every other column is empty. The comparison
    // ignores the column and orders by ID only.
    TRecordTreeModel<RTestRow> FModel {
        [](const RTestRow &r, int c) { return c == 0 ? QString::number(r.ID)
                                           : c == 1  ? r.Name
                                                     : QString(); },
        [](const RTestRow &a, const RTestRow &b, int) { return a.ID > b.ID ? 1
                                                            : a.ID < b.ID  ? -1
                                                                           : 0; }};
    int Edits = 0;
    int Adds = 0;
    int Dels = 0;
    int Refreshes = 0;
};

class FrmManager : public TGuiFixture {
protected:
    QString TableFile() const { return Dir.File(QStringLiteral("icConfig/Table/ICTFrmTestList.ini")); }
};

TEST_F(FrmManager, FirstShowingWritesDesignedColumnsAndLaterShowingsApplyTheFile)
{
    {
        TFrmTestList frm;
        // The first InitForm finds no table file and writes every designed column: a width and a
        // visibility key per column, plus height 20.
        frm.InitForm();
        TIniFile ini(TableFile());
        EXPECT_EQ(ini.ReadSection(QStringLiteral("MVTVWide")), (QStringList {"W0", "W1", "W2"}));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("MVTVVisible")), (QStringList {"V0", "V1", "V2"}));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("MVTVWide"), QStringLiteral("W1"), 0), 130);
        EXPECT_FALSE(ini.ReadBool(QStringLiteral("MVTVVisible"), QStringLiteral("V1"), true));
        EXPECT_EQ(frm.MVTV->DefaultNodeHeight(), 20);
    }
    // Fewer keys than columns: the others stay as designed. A height above 200 reads 30.
    QFile::remove(TableFile());
    // Only column 0 gets stored settings, together with a height of 250.
    TIniFile ini(TableFile());
    ini.WriteInteger(QStringLiteral("MVTVWide"), QStringLiteral("W0"), 40);
    ini.WriteBool(QStringLiteral("MVTVVisible"), QStringLiteral("V0"), false);
    ini.WriteInteger(QStringLiteral("MVTV"), QStringLiteral("Heigh"), 250);
    TFrmTestList frm;
    frm.InitForm();
    EXPECT_EQ(frm.MVTV->ColumnWidth(0), 40);
    EXPECT_FALSE(frm.MVTV->ColumnVisible(0));
    // Column 2 has no key, so it keeps its designed width of 90. Column 1 stays hidden as
    // designed.
    EXPECT_EQ(frm.MVTV->ColumnWidth(2), 90);
    EXPECT_TRUE(frm.MVTV->ColumnVisible(2));
    EXPECT_FALSE(frm.MVTV->ColumnVisible(1));
    EXPECT_EQ(frm.MVTV->DefaultNodeHeight(), 30);
    // The manager reports the same clamped height as the tree.
    EXPECT_EQ(frm.VTVHeadManager().GetHeigh(QStringLiteral("MVTV")), 30);
}

TEST_F(FrmManager, MenuOrderShortcutsAndEditDeleteGreyedWithoutSelection)
{
    TFrmTestList frm;
    frm.Fill(3);
    frm.InitForm();
    QStringList texts;
    for (QAction *a : frm.PopupMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // "-" stands for a separator. Edit is also the menu's default action.
    EXPECT_EQ(
        texts,
        (QStringList {"增加...", "编辑 &E ...", "删除", "-", "配置列...", "-", "打印", "查询...", "刷新"}));
    EXPECT_EQ(frm.PopupMenu->defaultAction(), frm.MenuItem_Edit);
    EXPECT_FALSE(frm.MenuItem_Query->isVisible());
    EXPECT_EQ(frm.MenuItem_Add->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    EXPECT_EQ(frm.MenuItem_Refresh->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QStringList prints;
    for (QAction *a : frm.MenuItem_Print->actions())
        prints << a->text();
    EXPECT_EQ(prints, (QStringList {"打印机", "制表符文本 (*.txt)", "Excel 工作簿 (*.xlsx)", "Word", "TXT", "Html"}));

    // With no selected row, Edit and Delete are disabled. Selecting a row enables both, and
    // clearing the selection greys them again.
    EXPECT_FALSE(frm.MenuItem_Edit->isEnabled());
    EXPECT_FALSE(frm.MenuItem_Del->isEnabled());
    frm.MVTV->SelectNode(0);
    EXPECT_TRUE(frm.MenuItem_Edit->isEnabled());
    EXPECT_TRUE(frm.MenuItem_Del->isEnabled());
    frm.MVTV->ClearSelected();
    EXPECT_FALSE(frm.MenuItem_Edit->isEnabled());
    // Enter on an empty selection edits nothing.
    frm.MVTV->SetFocusedNode(1);
    QTest::keyClick(frm.MVTV, Qt::Key_Return);
    EXPECT_EQ(frm.Edits, 0);
    frm.MVTV->SelectNode(1);
    QTest::keyClick(frm.MVTV, Qt::Key_Return);
    EXPECT_EQ(frm.Edits, 1);
}

// The button row above the list runs the menu's commands under the menu's rules; the
// Delete key in the list deletes, in a search box it edits the text.
TEST_F(FrmManager, ButtonRowAndDeleteKeyRunTheMenuCommands)
{
    TFrmTestList frm;
    // The search box is added before InitForm; its focus matters later for the Delete key.
    QLineEdit *search = frm.AddSearchBoxForTest();
    frm.Fill(3);
    frm.InitForm();
    frm.resize(640, 400);
    frm.show();
    // Key clicks need an active window to reach the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));

    const QList<QToolButton *> buttons = {frm.Button_Add, frm.Button_Edit, frm.Button_Del, frm.Button_Refresh};
    QStringList texts;
    for (QToolButton *b : buttons) {
        texts << b->text();
        // Every button's top edge lies above the list's top edge.
        EXPECT_LT(b->mapTo(&frm, QPoint(0, 0)).y(), frm.MVTV->mapTo(&frm, QPoint(0, 0)).y());
    }
    EXPECT_EQ(texts, (QStringList {"增加", "编辑", "删除", "刷新"}));

    struct RCase {
        QToolButton *Button;
        bool NeedsSelection;
        int *Counter;
    };
    // Add and Refresh need no selection: they are enabled and run with nothing selected, so their
    // counter reaches 1 and then 2. Edit and Delete are disabled without a selection, so the first
    // click is ignored (0) and the click after SelectNode counts 1.
    const RCase cases[] = {{frm.Button_Add, false, &frm.Adds},
                           {frm.Button_Edit, true, &frm.Edits},
                           {frm.Button_Del, true, &frm.Dels},
                           {frm.Button_Refresh, false, &frm.Refreshes}};
    for (const RCase &c : cases) {
        frm.MVTV->ClearSelected();
        EXPECT_EQ(c.Button->isEnabled(), !c.NeedsSelection) << c.Button->objectName().toStdString();
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(*c.Counter, c.NeedsSelection ? 0 : 1) << c.Button->objectName().toStdString();
        frm.MVTV->SelectNode(0);
        EXPECT_TRUE(c.Button->isEnabled());
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(*c.Counter, c.NeedsSelection ? 1 : 2) << c.Button->objectName().toStdString();
    }
    // A command a screen hides is hidden in the row as well.
    frm.MenuItem_Add->setVisible(false);
    EXPECT_TRUE(frm.Button_Add->isHidden());
    frm.MenuItem_Add->setVisible(true);
    EXPECT_FALSE(frm.Button_Add->isHidden());

    frm.Dels = 0;
    frm.MVTV->setFocus();
    frm.MVTV->ClearSelected();
    QTest::keyClick(frm.MVTV, Qt::Key_Delete); // nothing selected
    EXPECT_EQ(frm.Dels, 0);
    frm.MVTV->SelectNode(1);
    QTest::keyClick(frm.MVTV, Qt::Key_Delete);
    EXPECT_EQ(frm.Dels, 1);
    search->setFocus();
    search->setText(QStringLiteral("ab"));
    search->setCursorPosition(0);
    // With the cursor at 0, Delete removes the "a" of "ab". The list's delete command does not
    // run, so Dels stays 1.
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(frm.Dels, 1);
    EXPECT_EQ(search->text(), QStringLiteral("b"));
}

TEST_F(FrmManager, CountsGoThroughCallbacksAndFindNextWraps)
{
    TFrmTestList frm;
    QStringList first, second;
    // The first callback gets the total row count and the second gets the selected count.
    frm.FOnShowMessage = [&](const QString &t) { first << t; };
    frm.FOnShowMessage2 = [&](const QString &t) { second << t; };
    frm.Fill(5);
    frm.InitForm();
    // Node 3 holds ID 4, so the focused caption is "name4".
    frm.MVTV->SelectNode(3);
    frm.MVTV->SetFocusedNode(3);
    EXPECT_EQ(first.last(), QStringLiteral("数量：5"));
    EXPECT_EQ(second.last(), QStringLiteral("选中数量：1"));
    EXPECT_EQ(frm.SelectCaption, QStringLiteral("name4"));

    // Rows 0..4 are named name1..name5. Searching from after row 3 tries row 4 (name5) and fails,
    // then starts over, where row 1 (name2) matches.
    frm.QuryStr = QStringLiteral("name2");
    frm.NodeFrm = 3;
    frm.SearchNext(); // from the row after 3: no match, then from the first row
    EXPECT_EQ(frm.NodeFrm, 1);
    EXPECT_EQ(frm.MVTV->SelectedNodes(), QList<int> {1});
}

TEST_F(FrmManager, ExportFromTheMenuNeedsPrintRightAndStopsOnCancel)
{
    TFrmTestList frm;
    frm.Fill(2);
    frm.InitForm();
    QList<bool> results;
    frm.fOnshowResult = [&](bool r) { results << r; };

    // With the right denied, only "Print" is asked for and no file dialog opens.
    Allow = false;
    frm.MenuItem_Html->trigger();
    EXPECT_EQ(RightsAsked, QStringList {"Print"});
    EXPECT_TRUE(Dialogs.Filters.isEmpty());

    Allow = true;
    // The fake dialog returns no file name by default, which counts as cancel. The result callback
    // is not called.
    frm.MenuItem_Html->trigger(); // cancelled dialog: nothing
    EXPECT_EQ(Dialogs.Filters, QStringList {"(*.Html) (*.Html)"});
    EXPECT_TRUE(results.isEmpty());

    // The chosen name has no extension, so ".txt" from the filter is added. The hidden 姓名 column
    // is left out, column 2 is empty for every row, and lines end in CR LF.
    Dialogs.setNextFileName(Dir.File(QStringLiteral("list")));
    frm.MenuItem_TabText->trigger();
    EXPECT_EQ(results, QList<bool> {true});
    EXPECT_EQ(Dialogs.Filters.last(), QStringLiteral("制表符文本 (*.txt)"));
    EXPECT_EQ(ReadAll(Dir.File(QStringLiteral("list.txt"))), QByteArray("\xEF\xBB\xBF编号\t备注\r\n1\t\r\n2\t\r\n"));

    // Writing into a folder that does not exist reports false to the callback and records one
    // error message.
    Dialogs.setNextFileName(Dir.File(QStringLiteral("missing/folder/list.txt")));
    frm.MenuItem_Txt->trigger();
    EXPECT_EQ(results.last(), false);
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);

    Allow = false;
    // The column dialog asks for a different right, "ChangeColumn".
    frm.MenuItem_Column->trigger();
    EXPECT_EQ(RightsAsked.last(), QStringLiteral("ChangeColumn"));
}

TEST_F(FrmManager, BroadcastReloadsCaptionsOfOpenForms)
{
    TFrmTestList frm;
    frm.InitForm();
    EXPECT_EQ(frm.MVTV->ListModel()->ColumnCaption(0), QStringLiteral("编号"));
    // The new column caption goes under the key MVTV0, and the menu text under the action's object
    // name.
    CaptionLang().WriteStr(QStringLiteral("TFrmTestList"), QStringLiteral("MVTV0"), QStringLiteral("No."));
    CaptionLang().WriteStr(QStringLiteral("TFrmTestList"), QStringLiteral("MenuItem_Refresh"),
                           QStringLiteral("Refresh"));
    BroadcastLanguage();
    EXPECT_EQ(frm.MVTV->ListModel()->ColumnCaption(0), QStringLiteral("No."));
    EXPECT_EQ(frm.MenuItem_Refresh->text(), QStringLiteral("Refresh"));
}

#include "TestFrmManager.moc"
