/*
 * Gives each domain test a throwaway database through TDbTest, plus user registry, log and power
 * tree reset before and after every test and a clock fixed at the fixture's Clock member.
 * SetUpTestSuite creates one QCoreApplication for the whole process. SetUp resets the domain after
 * the database exists and then installs the clock, while TearDown resets before the database is
 * removed. The helpers add users through DataSystem, read TLog as "UserCode|Event|msg|Result"
 * strings in LogID order, and list the texts of recorded messages.
 */
#pragma once
// A throwaway database per test (SQLite and PostgreSQL, see DbTestEnv.h) with fresh
// registries, no logged-in user and a fixed clock.

#include "DbTestEnv.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UUserPower.h"

#include <QCoreApplication>

#include <ostream>

// gtest uses this overload to print QString values in failure output, instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline const QString AllRights
    = QStringLiteral("07FE007E001E007E001E01FE0F3E00000000000000000000000000000000");

inline QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

inline void ResetDomain()
{
    ResetUsersForTest();
    FreeAllLog();
    FreePowerTree();
}

class TDomainTest : public TDbTest {
protected:
    static void SetUpTestSuite()
    {
        // The arguments are static because QCoreApplication keeps a reference to argc and a
        // pointer to argv for its whole lifetime.
        static int argc = 1;
        static char name[] = "test_domain";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override
    {
        TDbTest::SetUp();
        ResetDomain();
        // The lambda reads Clock through this on every call, so a test that changes Clock moves
        // the clock for later calls.
        SetClockForTest([this] { return Clock; });
    }
    void TearDown() override
    {
        ResetDomain();
        TDbTest::TearDown();
    }

    // A user stored in the table (not through the registry).
    RUser StoreUser(const QString &code, const QString &power, const QString &password = QStringLiteral("pw"))
    {
        RUser u;
        u.UserCode = code;
        u.UserName = QStringLiteral("Name ") + code;
        u.PassWord = password;
        u.PowerStr = power;
        EXPECT_EQ(DataSystem().AddUser(u), RSI_M_OK);
        return u;
    }

    // Log rows as "UserCode|Event|msg|Result", by LogID.
    QStringList LogRows(const QString &where = QString())
    {
        QStringList rows;
        QSqlQuery q = Sql(QStringLiteral("select UserCode, Event, msg, Result from TLog ")
                          + (where.isEmpty() ? QString() : QStringLiteral("where ") + where)
                          + QStringLiteral(" order by LogID"));
        // Result is printed as 1 or 0, so boolean columns compare the same on every engine.
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                    + q.value(2).toString() + QLatin1Char('|') + QString::number(q.value(3).toBool() ? 1 : 0);
        return rows;
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const RRecordedMessage &m : Messages.Records)
            texts << m.text;
        return texts;
    }

    // Default time for every test: 2024-03-15 10:20:30 local time.
    QDateTime Clock = At(2024, 3, 15, 10, 20, 30);
};
