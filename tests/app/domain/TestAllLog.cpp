// The operation log: entries stamped with the logged-in user, queries, deletion, lost writes.

#include "DomainTestEnv.h"
#include "UDebug.h"

#include <QFile>

using TAllLogTest = TDomainTest;

// The default query covers the clock's day from 00:00:00 to 23:59:59.
TEST_P(TAllLogTest, DefaultQueryIsTheCurrentDay)
{
    const RLogSQL &q = AllLog().QData();
    EXPECT_EQ(q.FrmTime, At(2024, 3, 15, 0, 0, 0));
    EXPECT_EQ(q.ToTime, At(2024, 3, 15, 23, 59, 59));
    EXPECT_TRUE(q.UserCode.isEmpty());
    // The day is not advanced later.
    Clock = At(2024, 3, 16, 1, 0, 0);
    EXPECT_EQ(AllLog().QData().FrmTime, At(2024, 3, 15, 0, 0, 0));
}

// Entries take the logged-in user's code, or an empty code before anyone logs in. The optional
// flag is the stored outcome, and the three-string form writes its first argument as the user
// code. Every add appends to the list, with `index` as the list position.
TEST_P(TAllLogTest, EntriesCarryTheUserAndQueriesFilterByRangeAndUser)
{
    AllLog().AddLog(QStringLiteral("before"), QStringLiteral("nobody logged in"));
    RUser op;
    op.UserID = 7;
    op.UserCode = QStringLiteral("op");
    SetLoginUser(&op);
    // One second before the day starts, so the default query leaves it out. The entries at
    // 00:00:00 and 23:59:59 show that both ends of the range are included.
    Clock = At(2024, 3, 14, 23, 59, 59); // the day before: outside the default range
    AllLog().AddLog(QStringLiteral("yesterday"), QString(), true);
    Clock = At(2024, 3, 15, 0, 0, 0);
    AllLog().AddLog(QStringLiteral("failed"), QStringLiteral("m"), false);
    Clock = At(2024, 3, 15, 23, 59, 59);
    AllLog().AddLog(QStringLiteral("System"), QStringLiteral("err"), QStringLiteral("text"));
    ASSERT_EQ(AllLog().Items().size(), 4);
    EXPECT_EQ(AllLog().Items().at(1).UserCode, QStringLiteral("op"));
    EXPECT_EQ(AllLog().Items().at(3).index, 3);
    EXPECT_EQ(LogRows(),
              (QStringList {QStringLiteral("|before|nobody logged in|1"), QStringLiteral("op|yesterday||1"),
                            QStringLiteral("op|failed|m|0"), QStringLiteral("System|err|text|1")}));

    // Querying replaces the list with the matching rows, re-indexed from 0, and sets `RecNum` to
    // their count.
    ASSERT_TRUE(AllLog().QLog(AllLog().QData()));
    QStringList titles;
    for (const RLog &r : AllLog().Items())
        titles << r.Title;
    EXPECT_EQ(titles,
              (QStringList {QStringLiteral("before"), QStringLiteral("failed"), QStringLiteral("err")}));
    EXPECT_EQ(AllLog().QData().RecNum, 3);
    const RLog &failed = AllLog().Items().at(1);
    EXPECT_EQ(failed.index, 1);
    EXPECT_GT(failed.LogID, 0);
    EXPECT_EQ(failed.LogTime, At(2024, 3, 15, 0, 0, 0));
    EXPECT_FALSE(failed.Return);

    RLogSQL byUser = AllLog().QData();
    byUser.UserCode = QStringLiteral("op");
    ASSERT_TRUE(AllLog().QLog(byUser));
    ASSERT_EQ(AllLog().Items().size(), 1);
    EXPECT_EQ(AllLog().Items().first().Title, QStringLiteral("failed"));
    // A value that would be SQL as text is only a value.
    byUser.UserCode = QStringLiteral("op' or '1'='1");
    ASSERT_TRUE(AllLog().QLog(byUser));
    EXPECT_TRUE(AllLog().Items().isEmpty());
    EXPECT_EQ(AllLog().QData().RecNum, 0);
}

// A delete removes the row from the table and from the list.
TEST_P(TAllLogTest, DeletingRemovesFromTableAndList)
{
    AllLog().AddLog(QStringLiteral("a"), QString());
    AllLog().AddLog(QStringLiteral("b"), QString());
    ASSERT_TRUE(AllLog().QLog(AllLog().QData()));
    ASSERT_EQ(AllLog().Items().size(), 2);
    const RLog first = AllLog().Items().first();
    ASSERT_TRUE(AllLog().DeleteLog(first));
    ASSERT_EQ(AllLog().Items().size(), 1);
    EXPECT_EQ(AllLog().Items().first().Title, QStringLiteral("b"));
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);
    // An id that is no longer in the table still succeeds.
    EXPECT_TRUE(AllLog().DeleteLog(first));
    EXPECT_EQ(AllLog().Items().size(), 1);
}

TEST_P(TAllLogTest, DatabaseErrorsAndDebugRecordsArriveThroughTheRegistry)
{
    // The log is created before the database error is reported, so the error shows up in its list.
    // With nobody logged in, the title is a space followed by class.method.
    AllLog();
    DataSystem().LogSoftInfo(QStringLiteral("broken"), QStringLiteral("TMDCard"), QStringLiteral("AddEmp"));
    ASSERT_EQ(AllLog().Items().size(), 1);
    EXPECT_EQ(AllLog().Items().first().UserCode, QStringLiteral("System"));
    EXPECT_EQ(AllLog().Items().first().Title, QStringLiteral(" TMDCard.AddEmp"));

    RUser op;
    op.UserID = 7;
    op.UserCode = QStringLiteral("op");
    SetLoginUser(&op);
    {
        // The debug queue is wired into the log. `Stop` writes what is still queued under the
        // logged-in user's code, with "debug" as the title.
        TDebug debug;
        WireDebugLog(debug);
        debug.AddDebug(false, QStringLiteral("queued"), QStringLiteral("debug"), true);
        debug.Stop(); // saves what is still queued
    }
    EXPECT_EQ(LogRows().last(), QStringLiteral("op|debug|queued|1"));
}

// The local file goes away under the connection: the write fails, the next one after the
// file is back reopens the connection.
using TAllLogFileTest = TDomainTest;

// With the connection closed and the database file moved away, the add fails and the list stays at
// one entry. Once the file is back, the next add reconnects, so the table ends with two rows and
// "lost" is never stored.
TEST_P(TAllLogFileTest, LostWriteLeavesTheListAndTheNextWriteReconnects)
{
    AllLog().AddLog(QStringLiteral("first"), QString());
    DataSystem().CloseConnection();
    const QString aside = DbFile + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(DbFile, aside));
    EXPECT_FALSE(AllLog().AddLog(QStringLiteral("lost"), QString()));
    EXPECT_EQ(AllLog().Items().size(), 1);
    ASSERT_TRUE(QFile::rename(aside, DbFile));
    EXPECT_TRUE(AllLog().AddLog(QStringLiteral("second"), QString()));
    EXPECT_EQ(AllLog().Items().size(), 2);
    EXPECT_EQ(Count(QStringLiteral("TLog")), 2);
}

LUMORA_DB_ENGINES(TAllLogTest);
// Only SQLite runs this suite, since it renames the database file on disk.
INSTANTIATE_TEST_SUITE_P(Engines, TAllLogFileTest, testing::Values(TEngine::SQLite), EngineName);
