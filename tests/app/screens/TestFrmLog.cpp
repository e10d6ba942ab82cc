// The log screen, its query dialog and the batch deletion, on a throwaway database with the
// clock set to a Wednesday.

#include "ScreenFixture.h"
#include "UAllConfig.h"
#include "UBFrmSelectTime.h"
#include "UClock.h"
#include "UFrmLog.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// The fixed current time for the whole file: a Wednesday at 10:30, so presets and entry times come
// out the same on every run.
const QDateTime Wednesday(QDate(2026, 12, 16), QTime(10, 30, 0));

class FrmLog : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        // The clock is set before the log registry is freed, so the registry built next takes this
        // day for its default query.
        SetClockForTest([] { return Wednesday; });
        FreeAllLog(); // its default query is the day it is made
    }
    void TearDown() override
    {
        // The real clock is restored before the base teardown frees anything.
        ResetClock();
        TScreenFixture::TearDown();
    }
    // Writes one entry straight through DataSystem with the title as event and the title plus "
    // details" as message; a return of 0 counts as stored.
    static void Write(const QString &user, const QString &title, bool ok = true)
    {
        ASSERT_EQ(DataSystem().Log(user, title, title + QStringLiteral(" details"), ok), 0);
    }
    // Titles in the order the screen's model holds its nodes.
    static QStringList Titles(TFrmLog &frm)
    {
        QStringList out;
        for (int node : frm.Model().AllNodes())
            out << frm.Model().Record(node).Title;
        return out;
    }
    // Titles in the log registry's last query result, which does not depend on any screen.
    static QStringList ItemTitles()
    {
        QStringList out;
        for (const RLog &l : AllLog().Items())
            out << l.Title;
        return out;
    }
};

TEST_F(FrmLog, PresetsSpanWholeDaysAndWeeksBeginOnSunday)
{
    TFrmSelectLog dlg;
    // The dialog opens on today as a whole day, from 00:00:00 to 23:59:59.
    EXPECT_EQ(dlg.PDateFrm->date(), Wednesday.date());
    EXPECT_EQ(dlg.PTimeFrm->time(), QTime(0, 0, 0));
    EXPECT_EQ(dlg.PTimeTo->time(), QTime(23, 59, 59));
    struct RCase {
        TTimePreset Preset;
        QDate From, To;
    };
    const RCase cases[] = {
        {TTimePreset::Yesterday, {2026, 12, 15}, {2026, 12, 15}},
        {TTimePreset::Today, {2026, 12, 16}, {2026, 12, 16}},
        {TTimePreset::LastWeek, {2026, 12, 6}, {2026, 12, 12}},
        {TTimePreset::ThisWeek, {2026, 12, 13}, {2026, 12, 19}},
        {TTimePreset::LastMonth, {2026, 11, 1}, {2026, 11, 30}},
        {TTimePreset::ThisMonth, {2026, 12, 1}, {2026, 12, 31}},
        {TTimePreset::NextMonth, {2027, 1, 1}, {2027, 1, 31}},
    };
    // The times are moved off the day bounds before each preset, to show that a preset also resets
    // them to 00:00:00 and 23:59:59.
    for (const RCase &c : cases) {
        SCOPED_TRACE(int(c.Preset));
        dlg.PTimeFrm->setTime(QTime(8, 0));
        dlg.PTimeTo->setTime(QTime(9, 0));
        dlg.PresetAction(c.Preset)->trigger();
        EXPECT_EQ(dlg.FromTime(), QDateTime(c.From, QTime(0, 0, 0)));
        EXPECT_EQ(dlg.ToTime(), QDateTime(c.To, QTime(23, 59, 59)));
    }
    // Sunday is the first day of its own week, Saturday the last.
    EXPECT_EQ(TimePresetRange(TTimePreset::ThisWeek, QDate(2026, 12, 13)).From, QDate(2026, 12, 13));
    // Saturday still belongs to the week that began on the Sunday six days earlier.
    EXPECT_EQ(TimePresetRange(TTimePreset::ThisWeek, QDate(2026, 12, 19)).From, QDate(2026, 12, 13));
    // Last month from a 31st ends on the last day of a 28-day February, not on a 31st.
    EXPECT_EQ(TimePresetRange(TTimePreset::LastMonth, QDate(2027, 3, 31)).To, QDate(2027, 2, 28));
    EXPECT_EQ(dlg.PopupPreset->actions().size(), 9); // seven presets, two separators
}

TEST_F(FrmLog, QueryChecksTheRangeAndBindsTheUser)
{
    // A code and name containing a quote; a query for that user must still return exactly its
    // entry.
    RUser odd;
    odd.UserCode = QStringLiteral("o'neil");
    odd.UserName = QStringLiteral("O'Neil");
    ASSERT_EQ(DataSystem().AddUser(odd), RSI_M_OK);
    AllUser().InitAllData();
    Write(QStringLiteral("admin"), QStringLiteral("by admin"));
    Write(QStringLiteral("o'neil"), QStringLiteral("by o'neil"));
    // Runs the registry's current query so that its items hold both entries before the dialog
    // changes anything.
    AllLog().QLog(AllLog().QData());
    ASSERT_EQ(ItemTitles().size(), 2);

    TFrmSelectLog dlg;
    dlg.show();
    ASSERT_EQ(dlg.CBox_User->count(), 3); // "all", admin, O'Neil
    // A start one day after the end is rejected with an error, the dialog stays open and the
    // registry keeps its old items.
    dlg.PDateFrm->setDate(Wednesday.date().addDays(1));
    Msgs.Clear();
    dlg.BitBtn_OK->click();
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>({{RRecordedMessage::Error, QStringLiteral("时间范围错误!")}}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ItemTitles().size(), 2); // no query ran

    dlg.PresetAction(TTimePreset::ThisWeek)->trigger();
    // The user is chosen by display name; the query then returns only that user's entry.
    dlg.CBox_User->setCurrentIndex(dlg.CBox_User->findText(QStringLiteral("O'Neil")));
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ItemTitles(), QStringList({QStringLiteral("by o'neil")}));

    // Through the screen: the result is shown; "all" finds both.
    TFrmLog frm;
    frm.show();
    // Answers the next modal dialog, the one QueryInfo opens: choosing index 0 (all users) returns
    // both entries.
    WhenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmSelectLog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("日志查询范围"));
        d->CBox_User->setCurrentIndex(0);
        d->BitBtn_OK->click();
    });
    frm.QueryInfo();
    EXPECT_EQ(Titles(frm), QStringList({QStringLiteral("by admin"), QStringLiteral("by o'neil")}));
}

TEST_F(FrmLog, BatchDeletionStopsAtTheSixthFailureAndLogsTheCount)
{
    const QStringList titles = {"ok1", "keep2", "ok3", "keep4", "keep5", "keep6", "keep7", "keep8", "ok9", "ok10"};
    for (const QString &t : titles)
        Write(QStringLiteral("admin"), t);
    // The trigger makes every delete of a keep entry fail. In list order the failures are keep2,
    // keep4, keep5, keep6, keep7 and keep8, the sixth, after which ok9 and ok10 are not tried;
    // only ok1 and ok3 go.
    ASSERT_TRUE(DataSystem()
                    .Run(QStringLiteral("create trigger KeepSome before delete on TLog when old.Event like 'keep%' "
                                        "begin select raise(abort, 'kept'); end"))
                    .ok());
    TFrmLog frm;
    frm.show();
    frm.RefreshInfo();
    ASSERT_EQ(Titles(frm), titles);
    for (int node : frm.Model().AllNodes())
        frm.MVTV->SelectNode(node);
    EXPECT_FALSE(AllBDelete().ShowsProgress()); // ten rows: no progress window

    frm.DelInfo(); // answered No
    // The question names the number of selected entries, 10.
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>({{RRecordedMessage::Ask, QStringLiteral("是否确认删除 日志 10?")}}));
    EXPECT_EQ(Titles(frm).size(), 10);

    Msgs.QueueAnswer(true);
    frm.DelInfo();
    // ok1 and ok3 deleted; keep8 is the sixth failure, so ok9 and ok10 were not tried.
    EXPECT_EQ(Titles(frm), QStringList({"keep2", "keep4", "keep5", "keep6", "keep7", "keep8", "ok9", "ok10"}));
    // Read straight from the table: eight entries left of the ten, then the closing entry, whose
    // message is the number deleted, 2.
    const QList<RLogRow> log = LogRows();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().Title, QStringLiteral("删除日志"));
    EXPECT_EQ(log.last().Msg, QStringLiteral("2"));
    EXPECT_TRUE(log.last().Return);
    EXPECT_EQ(log.size(), 9); // eight left of the ten, and the closing entry
}

TEST_F(FrmLog, ColumnsColoursAndTheEntryDialog)
{
    // Colours are stored with red in the low byte. 0x0000FF shows as QColor(0xFF, 0, 0), and the
    // background 0xC0FFFF as QColor(0xFF, 0xFF, 0xC0).
    ASSERT_TRUE(Config().SetLogRecColor({0x008000, 0xFFFFFF}).ok());
    ASSERT_TRUE(Config().SetLogErrRecColor({0x0000FF, 0xC0FFFF}).ok());
    Write(QStringLiteral("admin"), QStringLiteral("good"), true);
    // The failed entry is written one minute later, at 10:31, so the two entry times differ.
    SetClockForTest([] { return Wednesday.addSecs(60); });
    Write(QStringLiteral("admin"), QStringLiteral("bad"), false);
    TFrmLog frm;
    frm.show();
    frm.RefreshInfo();
    EXPECT_FALSE(frm.MenuItem_Add->isVisible());
    EXPECT_TRUE(frm.MenuItem_Query->isVisible());
    const int good = frm.Model().Child(TListTreeModel::NoNode, 0);
    const int bad = frm.Model().Child(TListTreeModel::NoNode, 1);
    // Column 2 shows the time, and column 5 the result as the message table's OK or fail text.
    EXPECT_EQ(frm.Model().CellText(good, 2), QStringLiteral("2026-12-16 10:30:00"));
    EXPECT_EQ(frm.Model().CellText(good, 5), MsgLang().GetOKFailStr(true));
    EXPECT_EQ(frm.Model().CellText(bad, 5), MsgLang().GetOKFailStr(false));
    EXPECT_EQ(frm.Model().CellData(good, 0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0x80, 0));
    EXPECT_EQ(frm.Model().CellData(bad, 3, Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0, 0));
    EXPECT_EQ(frm.Model().CellData(bad, 3, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xC0));
    // The time column puts the later entry first.
    EXPECT_LT(frm.Model().CompareNodes(bad, good, 2), 0);

    // Only the failed entry is selected, so the entry dialog opens on it.
    frm.MVTV->ClearSelected();
    frm.MVTV->SelectNode(bad);
    RightsAsked.clear();
    WhenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmLogInfo *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Edit_Title->text(), QStringLiteral("bad"));
        EXPECT_EQ(d->Memo_Msg->toPlainText(), QStringLiteral("bad details"));
        EXPECT_EQ(d->Edit_Time->text(), QStringLiteral("2026-12-16 10:31:00"));
        EXPECT_TRUE(d->Edit_Result->isReadOnly());
        EXPECT_FALSE(d->BitBtn_OK->isVisible());
        d->BitBtn_Cancel->click();
    });
    frm.MenuItem_Edit->trigger();
    EXPECT_TRUE(RightsAsked.isEmpty()); // reading an entry needs no right
}

TEST_F(FrmLog, CommandsAgainstTheirRights)
{
    Write(QStringLiteral("admin"), QStringLiteral("one"));
    TFrmLog frm;
    frm.show();
    frm.RefreshInfo();
    frm.MVTV->SelectNode(frm.Model().Child(TListTreeModel::NoNode, 0));
    // Written after the refresh, so a refresh or a query run by a command would change the row
    // count.
    Write(QStringLiteral("admin"), QStringLiteral("two")); // a refresh would show it
    const int rows = frm.Model().TopLevelCount();
    // Both query and refresh need QueryLog. The condition holds only if no command acted: the same
    // rows are shown and both entries remain in the table.
    CheckCommandRights({{QStringLiteral("delete"), [&] { frm.MenuItem_Del->trigger(); }, QStringLiteral("DelLog")},
                        {QStringLiteral("query"), [&] { frm.MenuItem_Query->trigger(); }, QStringLiteral("QueryLog")},
                        {QStringLiteral("refresh"), [&] { frm.MenuItem_Refresh->trigger(); },
                         QStringLiteral("QueryLog")}},
                       [&] { return frm.Model().TopLevelCount() == rows && LogRows().size() == 2; });
}

} // namespace
