// The maintenance dialog on a throwaway local database: event deletion before a day, the
// right DBMng, compaction, backup and restore through the dialogs' seams, and which groups
// a server database shows.

#include "ScreenFixture.h"
#include "UClock.h"
#include "UFrmDataMG.h"
#include "ULocalBackup.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// Fixed as the clock's "now", so "today" and the dates in the dialog's messages are the same on
// every run.
const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 0, 0));

class FrmDataMG : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        // Installed after the base SetUp, so the dialogs created in each test read the fixed time.
        SetClockForTest([] { return Noon; });
    }
    // Inserts rows that set only EventTime; a failed insert stops this helper through ASSERT.
    static void AddEvents(const QString &table, const QList<QDateTime> &times)
    {
        for (const QDateTime &t : times)
            ASSERT_TRUE(DataSystem()
                            .Run(QStringLiteral("insert into ") + table + QStringLiteral(" (EventTime) values (:t)"),
                                 {{QStringLiteral("t"), t}})
                            .ok());
    }
    // The table argument may carry a where clause, as the TLog checks do; -1 means the query
    // failed or returned no row.
    static int Count(const QString &table)
    {
        auto q = DataSystem().Run(QStringLiteral("select count(*) from ") + table);
        return q && q.value().next() ? q.value().value(0).toInt() : -1;
    }
};

TEST_F(FrmDataMG, DeletingBeforeTodayKeepsTodaysEvents)
{
    // Three days back, the last second of yesterday, midnight today and noon today: deleting
    // before today removes the first two and keeps two of the four.
    const QList<QDateTime> times = {Noon.addDays(-3), QDateTime(Noon.date().addDays(-1), QTime(23, 59, 59)),
                                    QDateTime(Noon.date(), QTime(0, 0, 0)), Noon};
    AddEvents(QStringLiteral("TEvent"), times);
    AddEvents(QStringLiteral("TAlarm"), times);
    TFrmDataMG dlg;
    dlg.show();
    // A year back at first: a click without a look at the date keeps a year of history.
    EXPECT_EQ(dlg.TimePicker_Brush->date(), Noon.date().addYears(-1));
    EXPECT_EQ(dlg.DateTimePicker_Alarm->date(), Noon.date().addYears(-1));
    // Both pickers are moved to today so the boundary between yesterday and today is what the test
    // exercises.
    dlg.TimePicker_Brush->setDate(Noon.date());
    dlg.DateTimePicker_Alarm->setDate(Noon.date());

    struct RCase {
        QPushButton *Button;
        QString Table, Question, Done, Logged;
    };
    // The question names the day and the rows that go; the deletion is logged with both.
    const RCase cases[] = {
        {dlg.Button_Brush, QStringLiteral("TEvent"), QStringLiteral("是否确认删除 刷卡数据 (2026-12-16之前的 2 条记录)?"),
         QStringLiteral("删除完成!"), QStringLiteral("刷卡数据: 2026-12-16之前, 2 条")},
        {dlg.Button_Alarm, QStringLiteral("TAlarm"), QStringLiteral("是否确认删除 报警数据 (2026-12-16之前的 2 条记录)?"),
         QStringLiteral("删除完成!"), QStringLiteral("报警数据: 2026-12-16之前, 2 条")},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Table.toStdString());
        Msgs.Clear();
        RightsAsked.clear();
        // The first click is answered No: it asks only for DBMng, shows one question and deletes
        // nothing.
        c.Button->click(); // answered No
        EXPECT_EQ(RightsAsked, QStringList {QStringLiteral("DBMng")});
        EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>({{RRecordedMessage::Ask, c.Question}}));
        EXPECT_EQ(Count(c.Table), 4);
        Msgs.Clear();
        Msgs.QueueAnswer(true);
        // After a Yes, the two rows before today are gone and a completion message follows.
        c.Button->click();
        EXPECT_EQ(Msgs.Records.last(), (RRecordedMessage {RRecordedMessage::Info, c.Done}));
        EXPECT_EQ(Count(c.Table), 2);
        // Counts log rows that match the event name, the message with the day and the row count,
        // and Result 1; exactly one is expected.
        EXPECT_EQ(Count(QStringLiteral("TLog where Event = '删除事件数据' and msg = '") + c.Logged
                        + QStringLiteral("' and Result = 1")),
                  1);
        // Nothing left before the day: nothing is asked.
        Msgs.Clear();
        // With no rows left before the day, the click shows a single Info message and asks no
        // question.
        c.Button->click();
        ASSERT_EQ(Msgs.Records.size(), 1);
        EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Info);
    }
    // A failing deletion says so.
    ASSERT_TRUE(DataSystem().Run(QStringLiteral("drop table TAlarm")).ok());
    // With TAlarm dropped, the deletion fails and the last message is the error text.
    Msgs.QueueAnswer(true);
    dlg.Button_Alarm->click();
    EXPECT_EQ(Msgs.Records.last(), (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("删除报警数据发生错误!")}));
}

TEST_F(FrmDataMG, WithoutTheRightNothingIsDeleted)
{
    AddEvents(QStringLiteral("TEvent"), {Noon.addDays(-5)});
    RUser clerk;
    clerk.UserID = 7;
    clerk.UserCode = QStringLiteral("clerk");
    // A power string of 60 '0' characters gives this user no rights.
    clerk.PowerStr = QString(60, QLatin1Char('0'));
    SetLoginUser(&clerk);
    SetFormPowrCheckForTest({}); // the user model's own check and message
    TFrmDataMG dlg;
    dlg.show();
    // Every question would be answered Yes, so only the right check can keep the row.
    Msgs.DefaultAnswer = true;
    dlg.Button_Brush->click();
    // The only message is the refusal; no question is asked.
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>({{RRecordedMessage::Error, QStringLiteral("您没有该操作的权限!")}}));
    EXPECT_EQ(Count(QStringLiteral("TEvent")), 1);
}

TEST_F(FrmDataMG, CommandsAgainstTheirRights)
{
    AddEvents(QStringLiteral("TEvent"), {Noon.addDays(-5)});
    TFrmDataMG dlg;
    dlg.show();
    Msgs.DefaultAnswer = true;
    // If the backup ran despite the refusal, it would create never.db.
    Dialogs.setNextFileName(Dir.File(QStringLiteral("never.db")));
    QList<RCommandRight> table;
    for (QPushButton *b : {dlg.Button_Alarm, dlg.Button_Brush, dlg.Button_Pack, dlg.Button_Backup, dlg.Button_Restore})
        table.append({b->objectName(), [b] { b->click(); }, QStringLiteral("DBMng")});
    // The predicate holds while no command has had an effect: the event row is still there,
    // never.db is absent and nothing was restored.
    CheckCommandRights(table, [&] {
        return Count(QStringLiteral("TEvent")) == 1 && !QFileInfo::exists(Dir.File(QStringLiteral("never.db")))
            && !dlg.Restored;
    });
}

TEST_F(FrmDataMG, CompactionAsksAndReports)
{
    TFrmDataMG dlg;
    dlg.show();
    // On the local database the compaction group is visible, unlike on a server database.
    EXPECT_TRUE(dlg.GroupBox4->isVisible());
    dlg.Button_Pack->click(); // answered No
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>({{RRecordedMessage::Ask, QStringLiteral("是否压缩数据库 ?")}}));
    Msgs.Clear();
    Msgs.QueueAnswer(true);
    dlg.Button_Pack->click();
    EXPECT_EQ(Msgs.Records.last(), (RRecordedMessage {RRecordedMessage::Info, QStringLiteral("压缩数据完成")}));
    // The database is still open after compaction.
    EXPECT_TRUE(DataSystem().IsOpen());
}

TEST_F(FrmDataMG, BackupAndRestoreThroughTheDialog)
{
    AddEvents(QStringLiteral("TEvent"), {Noon.addDays(-5)});
    TFrmDataMG dlg;
    dlg.show();
    const QString copy = Dir.File(QStringLiteral("copy.db"));
    Dialogs.setNextFileName(copy);
    // The success message ends with the chosen path, and the copy passes CheckLocalBackup.
    dlg.Button_Backup->click();
    EXPECT_EQ(Msgs.Records.last(), (RRecordedMessage {RRecordedMessage::Info, QStringLiteral("备份数据库完成: ") + copy}));
    EXPECT_TRUE(CheckLocalBackup(copy).ok());

    // A second event is added after the backup, so a restore shows up as the count going from 2
    // back to 1.
    AddEvents(QStringLiteral("TEvent"), {Noon});
    // A file that is no database is refused; the database in use stays.
    const QString junk = Dir.File(QStringLiteral("junk.db"));
    {
        // The scope closes the file before the dialog reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    }
    Dialogs.setNextFileName(junk);
    Msgs.QueueAnswer(true);
    dlg.Button_Restore->click();
    // The refusal leaves Restored false and keeps the current data with both events.
    EXPECT_EQ(Msgs.Records.last().kind, RRecordedMessage::Error);
    EXPECT_FALSE(dlg.Restored);
    EXPECT_EQ(Count(QStringLiteral("TEvent")), 2);

    Dialogs.setNextFileName(copy);
    Msgs.QueueAnswer(true);
    // Restoring the good copy sets Restored, closes the dialog with Accepted and brings back the
    // single event.
    dlg.Button_Restore->click();
    EXPECT_EQ(Msgs.Records.last().kind, RRecordedMessage::Info);
    EXPECT_TRUE(dlg.Restored);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("TEvent")), 1);
    // The restored database tells where it came from.
    EXPECT_EQ(Count(QStringLiteral("TLog where Event = '恢复数据库' and Result = 1")), 1);
}

TEST_F(FrmDataMG, RestoreRefusesAFifoAndNamesNoWorkingFile)
{
    TFrmDataMG dlg;
    dlg.show();
    const QString fifo = Dir.File(QStringLiteral("pipe.db"));
    // Creates a named pipe with owner read and write permissions; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Neither a pipe nor /dev/zero is a regular file, and both are refused.
    for (const QString &chosen : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(chosen.toStdString());
        Dialogs.setNextFileName(chosen);
        Msgs.QueueAnswer(true);
        dlg.Button_Restore->click(); // would wait for a writer, or never end, if it were read
        ASSERT_EQ(Msgs.Records.last().kind, RRecordedMessage::Error);
        // The error names the chosen file and no temporary ".restore" file; each failure adds a
        // log row with Result 0.
        EXPECT_TRUE(Msgs.Records.last().text.contains(chosen)) << Msgs.Records.last().text.toStdString();
        EXPECT_FALSE(Msgs.Records.last().text.contains(QStringLiteral(".restore")));
        EXPECT_FALSE(dlg.Restored);
        EXPECT_GE(Count(QStringLiteral("TLog where Event = '恢复数据库' and Result = 0")), 1);
    }
    // The database in use stays open after both refusals.
    EXPECT_TRUE(DataSystem().IsOpen());
}

TEST_F(FrmDataMG, ServerDatabasesShowOnlyTheDeleteGroups)
{
    for (const int type : {DBTYPE_SQLSERVER, DBTYPE_POSTGRESQL}) {
        SCOPED_TRACE(type);
        // Each type starts from a fresh data system, with the configuration saved and the link
        // reloaded so the session reports that type.
        ResetDataSystemForTest();
        RDBConfig cfg = GetDBLink().DBConif();
        cfg.DBType = type;
        cfg.SQLServerName = QStringLiteral("server1");
        cfg.SQLDataBase = QStringLiteral("site");
        ASSERT_TRUE(GetDBLink().SaveConfig(cfg));
        ResetDBLinkForTest();
        ASSERT_EQ(DataSystem().SessionDBType(), type);
        TFrmDataMG dlg;
        dlg.show();
        // Only the two delete groups stay; compaction and backup are hidden for server databases.
        EXPECT_TRUE(dlg.GroupBox1->isVisible());
        EXPECT_TRUE(dlg.GroupBox2->isVisible());
        EXPECT_FALSE(dlg.GroupBox4->isVisible());
        EXPECT_FALSE(dlg.GroupBox_Backup->isVisible());
    }
}

} // namespace
