// Rules the schema itself keeps on every engine: the predefined permission 1 that every new
// person gets, and the unique values that two workstations must not both store.

#include "DbTestEnv.h"
#include "UAccess.h"
#include "UClock.h"

#include <QDir>

namespace {

class TSchemaRulesTest : public TDbTest {
protected:
    // A statement outside the prepared path (DDL, and what PostgreSQL cannot prepare).
    void Raw(const QString &sql)
    {
        QSqlQuery q(DataSystem().Connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }

    // Whether a statement of another workstation goes through.
    bool Stored(const QString &sql, const TBinds &binds = {})
    {
        auto q = DataSystem().Run(sql, binds);
        if (q)
            q.value().finish();
        return q.ok();
    }

    // Permission 1 as stored: name and access string; empty when there is no row 1.
    QPair<QString, QString> PermissionOne()
    {
        QSqlQuery q = Sql(QStringLiteral("select AccessName, AcsSrting from TACCESS where AccessID = 1"));
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString()};
    }

    // The table as a fresh script would have left it, without the permission 1: the state of
    // a database made before the scripts seeded it.
    void ForgetPermissionOne()
    {
        Raw(QStringLiteral("delete from TACCESS"));
        if (GetParam() == TEngine::SQLite)
            Raw(QStringLiteral("delete from sqlite_sequence where name = 'TACCESS'"));
        else
            Raw(QStringLiteral("alter table TACCESS alter column AccessID restart with 1"));
    }

    // A trigger that lets "another workstation" insert the same value just before this one
    // does, between the program's check and its insert.
    void RivalInserts(const QString &table, const QString &column, const QString &value)
    {
        const QString insert = QStringLiteral("insert into %1 (%2) values (new.%2)").arg(table, column);
        if (GetParam() == TEngine::SQLite) {
            Raw(QStringLiteral("create trigger Rival%1 before insert on %1 when new.%2 = '%3' begin %4; end")
                    .arg(table, column, value, insert));
        } else {
            Raw(QStringLiteral("create function rival_%1() returns trigger language plpgsql as $$ begin %2; "
                               "return new; end $$")
                    .arg(table, insert));
            Raw(QStringLiteral("create trigger rival_%1 before insert on %1 for each row when "
                               "(pg_trigger_depth() < 1 and new.%2 = '%3') execute function rival_%1()")
                    .arg(table, column, value));
        }
    }

    static REmpData Person(const QString &code, const QString &card)
    {
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = code;
        d.Emp.CardNo = card;
        d.Emp.TimeStamp = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::LocalTime);
        return d;
    }
};

} // namespace

TEST_P(TSchemaRulesTest, TheScriptHoldsPermissionOneThatGrantsNothing)
{
    const auto [name, acs] = PermissionOne();
    EXPECT_EQ(name, QStringLiteral("默认权限"));
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 1);
    ASSERT_EQ(acs.size(), 264);
    EXPECT_EQ(acs.left(246), QString(246, QLatin1Char('0'))); // no door, elevator, floor or count
    EXPECT_EQ(acs.right(4), QStringLiteral("0000")); // an ordinary card, not every elevator
    RAcsData decoded;
    ASSERT_TRUE(DecCode(decoded, acs).ok());
    RAcsData nothing;
    nothing.EndDate = decoded.EndDate;
    EXPECT_TRUE(decoded == nothing);
    // It ends 120 months after the script ran (in the database server's own time).
    const QDateTime expected = AddMonths(QDateTime::currentDateTime(), 120);
    EXPECT_LT(qAbs(decoded.EndDate.secsTo(expected)), 86400) << acs.mid(246, 14).toStdString();

    // The next permission an operator defines is another one.
    RAcsItem executive;
    executive.AccessName = QStringLiteral("Executive floors");
    executive.AcsSrting = QString(264, QLatin1Char('F'));
    ASSERT_EQ(MDHardware().AddAccess(executive), RSI_M_OK);
    EXPECT_EQ(executive.AccessID, 2);
}

TEST_P(TSchemaRulesTest, ConnectingAddsAMissingPermissionOneAndKeysStayPastIt)
{
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
    SetClockForTest([now] { return now; });
    ForgetPermissionOne();
    // The name comes from the language resources.
    QDir().mkpath(Dir.File(QStringLiteral("icLanguage/Language0")));
    {
        QFile f(Dir.File(QStringLiteral("icLanguage/Language0/Quillon.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Quillon]\nDefaultAccess=Nothing yet\n");
    }
    ResetDataModules();
    Dir.Reset();
    SetClockForTest([now] { return now; });
    ASSERT_TRUE(DataSystem().TestDBLink());

    const auto [name, acs] = PermissionOne();
    EXPECT_EQ(name, QStringLiteral("Nothing yet"));
    RAcsData nothing;
    nothing.EndDate = AddMonths(now, 120);
    EXPECT_EQ(acs, MakeAcsString(nothing));

    RAcsItem executive;
    executive.AccessName = QStringLiteral("Executive floors");
    ASSERT_EQ(MDHardware().AddAccess(executive), RSI_M_OK);
    EXPECT_EQ(executive.AccessID, 2);

    // A database that has its permission 1 keeps it as it is.
    Sql(QStringLiteral("update TACCESS set AccessName = 'Renamed' where AccessID = 1"));
    ResetDataModules();
    ASSERT_TRUE(DataSystem().TestDBLink());
    EXPECT_EQ(PermissionOne().first, QStringLiteral("Renamed"));
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 2);
}

TEST_P(TSchemaRulesTest, TheSchemaRefusesATakenUserCodeSerialOrCardInUse)
{
    EXPECT_FALSE(Stored(QStringLiteral("insert into TUser (UserCode, UserName) values ('admin', 'twin')")));
    EXPECT_TRUE(Stored(QStringLiteral("insert into TControl (Name, Serial) values ('a', 'S1')")));
    EXPECT_FALSE(Stored(QStringLiteral("insert into TControl (Name, Serial) values ('b', 'S1')")));

    const QString person
        = QStringLiteral("insert into TEmployee (EmployeeCode, CardNo, Deleted) values (:c, :card, :d)");
    const auto add = [&](const char *code, const char *card, bool deleted) {
        return Stored(person,
                      {{QStringLiteral("c"), QString::fromLatin1(code)},
                       {QStringLiteral("card"), QString::fromLatin1(card)},
                       {QStringLiteral("d"), deleted}});
    };
    EXPECT_TRUE(add("a", "1001", false));
    EXPECT_FALSE(add("b", "1001", false)); // a card in use
    EXPECT_TRUE(add("c", "1001", true)); // deleted persons keep what they had
    EXPECT_TRUE(add("d", "0", false)); // "0" and empty: no card, as often as wanted
    EXPECT_TRUE(add("e", "0", false));
    EXPECT_TRUE(add("f", "", false));
    EXPECT_TRUE(add("g", "", false));
    EXPECT_EQ(Count(QStringLiteral("TEmployee where CardNo = '1001'")), 2);
}

TEST_P(TSchemaRulesTest, AValueAnotherWorkstationTookMeanwhileIsRefusedLikeTheCheck)
{
    // Operators: the same code as the check's refusal.
    RivalInserts(QStringLiteral("TUser"), QStringLiteral("UserCode"), QStringLiteral("rival"));
    RUser user;
    user.UserCode = QStringLiteral("rival");
    EXPECT_EQ(DataSystem().AddUser(user), RSI_M_Exist);
    EXPECT_EQ(Count(QStringLiteral("TUser")), 1);

    // Controllers: the same code and the same log entry as the check's refusal.
    RivalInserts(QStringLiteral("TControl"), QStringLiteral("Serial"), QStringLiteral("S9"));
    RICControl controller;
    controller.SerialNo = QStringLiteral("S9");
    EXPECT_EQ(MDHardware().AddControl(controller), RSI_M_Exist);
    EXPECT_EQ(Count(QStringLiteral("TControl")), 0);
    EXPECT_EQ(Count(QStringLiteral("TLog where UserCode = 'System' and msg = 'Serial is same!'")), 1);

    // Persons: both workstations checked the card before either wrote it.
    REmpData first = Person(QStringLiteral("A"), QStringLiteral("1001"));
    REmpData second = Person(QStringLiteral("B"), QStringLiteral("2002"));
    ASSERT_EQ(MDCard().AddEmployee(first), RSI_M_OK);
    ASSERT_EQ(MDCard().AddEmployee(second), RSI_M_OK);
    ASSERT_EQ(MDCard().EditEmpCardAcs(first, false), RSI_M_OK);
    second.Emp.CardNo = QStringLiteral("1001");
    EXPECT_EQ(MDCard().EditEmpCardAcs(second, false), RSI_M_Exist);
    EXPECT_EQ(MDCard().EditEmployee(second), RSI_M_Exist);
    // A deleted row taken over by a person with a card in use.
    ASSERT_EQ(MDCard().DelEmployee(second), RSI_M_OK);
    REmpData third = Person(QStringLiteral("C"), QStringLiteral("1001"));
    EXPECT_EQ(MDCard().AddEmployee(third), RSI_M_Exist);
    EXPECT_EQ(Count(QStringLiteral("TEmployee where CardNo = '1001'")), 1);
    // Refusals are no database errors: nothing but the controller's entry was logged.
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);
}

LUMORA_DB_ENGINES(TSchemaRulesTest);
