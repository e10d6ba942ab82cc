// The system data module on every engine: operators, login, the log, event deletions.

#include "DbTestEnv.h"
#include "UClock.h"
#include "UPassword.h"
#include "USqliteStatements.h"

#include <QSqlDriver>

using TDataSystemTest = TDbTest;

namespace {

// This is the administrator's power string from the schema. Login must return it verbatim.
const QString AllRights = QStringLiteral("07FE007E001E007E001E01FE0F3E00000000000000000000000000000000");

// The power string is "0210" followed by 56 zeros, 60 characters in all. The name is "Name of "
// followed by the code, so the checks after login can compare it exactly.
RUser MakeUser(const QString &code, const QString &password = QStringLiteral("pw"))
{
    RUser u;
    u.UserCode = code;
    u.UserName = QStringLiteral("Name of ") + code;
    u.PassWord = password;
    u.PowerStr = QStringLiteral("0210") + QString(56, QLatin1Char('0'));
    return u;
}

// Hour, minute and second default to 0, so At(y, mo, d) is local midnight of that day.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

} // namespace

TEST_P(TDataSystemTest, SchemaHoldsTheAdministrator)
{
    int id = 0;
    QString power, name;
    ASSERT_EQ(DataSystem().Login(QStringLiteral("admin"), QString(), id, power, name), RSI_M_OK);
    // The administrator is the schema's row with UserID 1 and an empty password.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(power, AllRights);
    // The empty legacy password was stored hashed by that login and still works.
    EXPECT_TRUE(IsPasswordHash(
        SqlValue(QStringLiteral("select UserPassWord from TUser where UserID = 1")).toString()));
    // The second login checks the empty password against the newly stored hash. A different
    // password then gives MSI_M_PasswordErr.
    EXPECT_EQ(DataSystem().Login(QStringLiteral("admin"), QString(), id, power, name), RSI_M_OK);
    EXPECT_EQ(DataSystem().Login(QStringLiteral("admin"), QStringLiteral("x"), id, power, name),
              MSI_M_PasswordErr);
}

TEST_P(TDataSystemTest, UsersAreUniqueByCodeAndMissingOnesAreReported)
{
    TDataSystem &ds = DataSystem();
    RUser a = MakeUser(QStringLiteral("anna"));
    ASSERT_EQ(ds.AddUser(a), RSI_M_OK);
    // Any added user must get an ID above the administrator's 1.
    EXPECT_GT(a.UserID, 1);
    RUser dup = MakeUser(QStringLiteral("anna"));
    // The duplicate is refused with RSI_M_Exist, and no second row is written. The count below
    // stays at 1.
    EXPECT_EQ(ds.AddUser(dup), RSI_M_Exist);
    EXPECT_EQ(
        Count(QStringLiteral("TUser where UserCode = :c"), {{QStringLiteral("c"), QStringLiteral("anna")}}),
        1);
    // MakeUser sets no UserKQPower, yet the stored row has this value, so it is filled in without
    // the caller.
    EXPECT_EQ(SqlValue(QStringLiteral("select UserKQPower from TUser where UserID = :id"),
                       {{QStringLiteral("id"), a.UserID}})
                  .toString(),
              QStringLiteral("11111111111111111111111111111111111000000000000000"));

    // Keeping its own code is fine; taking another user's is not.
    a.UserName = QStringLiteral("Anna B.");
    a.PassWord.clear();
    EXPECT_EQ(ds.EditUser(a), RSI_M_OK);
    RUser taken = a;
    taken.UserCode = QStringLiteral("admin");
    // EditUser refuses to give the user the administrator's code, which belongs to another row.
    EXPECT_EQ(ds.EditUser(taken), RSI_M_Exist);

    a.PowerStr = AllRights;
    EXPECT_EQ(ds.SetPower(a), RSI_M_OK);
    EXPECT_EQ(SqlValue(QStringLiteral("select ICPower from TUser where UserID = :id"),
                       {{QStringLiteral("id"), a.UserID}})
                  .toString(),
              AllRights);

    EXPECT_EQ(ds.DelUser(a), RSI_M_OK);
    // Member-function pointers run each of the three calls on the deleted user. Every one must
    // report RSI_M_NotExist.
    for (auto op : {&TDataSystem::EditUser, &TDataSystem::SetPower, &TDataSystem::DelUser})
        EXPECT_EQ((ds.*op)(a), RSI_M_NotExist);

    TDataSetPtr users = ds.GetUserDataSet();
    ASSERT_TRUE(users);
    int rows = 0;
    const int code = users->FieldIndex(QStringLiteral("UserCode"));
    // After the deletion only the administrator is listed, so every row's code is "admin" and the
    // loop sees exactly one row.
    while (users->Next()) {
        ++rows;
        EXPECT_EQ(users->String(code), QStringLiteral("admin"));
    }
    EXPECT_EQ(rows, 1);
}

TEST_P(TDataSystemTest, LoginChecksCodeAndExactPasswordAndStoresOnlyHashes)
{
    TDataSystem &ds = DataSystem();
    // The quote in the password shows that it is handled as a value. The stored text must be a
    // hash and must not contain the plain password.
    RUser u = MakeUser(QStringLiteral("li"), QStringLiteral("Secret'1"));
    ASSERT_EQ(ds.AddUser(u), RSI_M_OK);
    const QString stored = SqlValue(QStringLiteral("select UserPassWord from TUser where UserID = :id"),
                                    {{QStringLiteral("id"), u.UserID}})
                               .toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret")));

    int id = 0;
    QString power, name;
    // An unknown code gives RSI_M_NoUser. A password differing only in case gives
    // MSI_M_PasswordErr, so comparison is exact.
    EXPECT_EQ(ds.Login(QStringLiteral("nobody"), QStringLiteral("Secret'1"), id, power, name), RSI_M_NoUser);
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("secret'1"), id, power, name), MSI_M_PasswordErr);
    ASSERT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("Secret'1"), id, power, name), RSI_M_OK);
    EXPECT_EQ(id, u.UserID);
    EXPECT_EQ(name, u.UserName);
    EXPECT_EQ(power, u.PowerStr);

    // Handing back the stored value (as read from the user list) keeps the password;
    // a new one replaces it.
    u.PassWord = stored;
    ASSERT_EQ(ds.EditUser(u), RSI_M_OK);
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("Secret'1"), id, power, name), RSI_M_OK);
    u.PassWord = QStringLiteral("new");
    ASSERT_EQ(ds.EditUser(u), RSI_M_OK);
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("Secret'1"), id, power, name), MSI_M_PasswordErr);
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("new"), id, power, name), RSI_M_OK);

    // A plain-text password from an earlier installation works once and is then hashed.
    Sql(QStringLiteral("update TUser set UserPassWord = :p where UserID = :id"),
        {{QStringLiteral("p"), QStringLiteral("plain")}, {QStringLiteral("id"), u.UserID}});
    // The plain-text check is case-sensitive as well. After the first correct login the column
    // holds a hash, and the same password still logs in against it.
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("Plain"), id, power, name), MSI_M_PasswordErr);
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("plain"), id, power, name), RSI_M_OK);
    EXPECT_TRUE(IsPasswordHash(SqlValue(QStringLiteral("select UserPassWord from TUser where UserID = :id"),
                                        {{QStringLiteral("id"), u.UserID}})
                                   .toString()));
    EXPECT_EQ(ds.Login(QStringLiteral("li"), QStringLiteral("plain"), id, power, name), RSI_M_OK);
}

TEST_P(TDataSystemTest, LogRowsAreStampedByTheClockAndQueriedWithBothBoundsIncluded)
{
    TDataSystem &ds = DataSystem();
    // now is captured by reference, so each assignment below moves the clock that DoLog reads for
    // the next entry.
    QDateTime now = At(2024, 5, 6, 0, 0, 0);
    SetClockForTest([&] { return now; });
    RLog entry;
    entry.UserCode = QStringLiteral("anna");
    entry.Title = QStringLiteral("增加人员");
    // The quote and the percent sign must come back unchanged in the query below.
    entry.Msg = QStringLiteral("100 E'1 50%");
    entry.Return = true;
    entry.LogTime = At(2000, 1, 1); // not what is stored
    ASSERT_EQ(ds.DoLog(entry), RSI_M_OK);
    now = At(2024, 5, 6, 23, 59, 59);
    entry.UserCode = QStringLiteral("bob");
    entry.Return = false;
    ASSERT_EQ(ds.DoLog(entry), RSI_M_OK);
    // The third entry falls at the next midnight, one second past the day's range. That is how the
    // test shows the upper bound is exact.
    now = At(2024, 5, 7, 0, 0, 0);
    ASSERT_EQ(ds.DoLog(entry), RSI_M_OK);

    // Both bounds are inclusive. The range 00:00:00 to 23:59:59 returns the first entry (Return
    // true) and the second (Return false), in that order.
    RLogSQL day;
    day.FrmTime = At(2024, 5, 6, 0, 0, 0);
    day.ToTime = At(2024, 5, 6, 23, 59, 59);
    TDataSetPtr rows = ds.GetLogDataSet(day);
    ASSERT_TRUE(rows);
    QList<QDateTime> times;
    QList<bool> results;
    const int t = rows->FieldIndex(QStringLiteral("LogDateTime"));
    const int r = rows->FieldIndex(QStringLiteral("Result"));
    const int m = rows->FieldIndex(QStringLiteral("Msg"));
    const int e = rows->FieldIndex(QStringLiteral("Event"));
    while (rows->Next()) {
        times << rows->DateTime(t);
        results << rows->Bool(r);
        EXPECT_EQ(rows->String(m), QStringLiteral("100 E'1 50%"));
        EXPECT_EQ(rows->String(e), QStringLiteral("增加人员"));
    }
    EXPECT_EQ(times, (QList<QDateTime> {At(2024, 5, 6, 0, 0, 0), At(2024, 5, 6, 23, 59, 59)}));
    EXPECT_EQ(results, (QList<bool> {true, false}));

    // The user condition is a value: quotes in it select nothing and break nothing.
    for (const QString &user :
         {QStringLiteral("anna"), QStringLiteral("x' or '1'='1"), QStringLiteral("bob')--")}) {
        RLogSQL q = day;
        q.UserCode = user;
        TDataSetPtr only = ds.GetLogDataSet(q);
        ASSERT_TRUE(only) << user.toStdString();
        int n = 0;
        while (only->Next())
            ++n;
        EXPECT_EQ(n, user == QStringLiteral("anna") ? 1 : 0) << user.toStdString();
    }
}

TEST_P(TDataSystemTest, ClearLogAndSoftErrorReport)
{
    TDataSystem &ds = DataSystem();
    // LogSoftInfo writes UserCode "System" with Result true. The Event is the log user name, a
    // space, and the class and function joined by a dot. Before SetLogUserName the name is empty,
    // which gives the leading space in the first event.
    ds.LogSoftInfo(QStringLiteral("no such column"), QStringLiteral("TMDCard"), QStringLiteral("AddEmp"));
    ds.SetLogUserName(QStringLiteral("Anna"));
    ds.LogSoftInfo(QStringLiteral("boom"), QStringLiteral("TMDHardware"), QStringLiteral("DelControl"));
    QSqlQuery q = Sql(QStringLiteral("select LogID, UserCode, Event, msg, Result from TLog order by LogID"));
    QStringList events;
    int firstId = 0;
    while (q.next()) {
        if (!firstId)
            firstId = q.value(0).toInt();
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("System"));
        EXPECT_TRUE(q.value(4).toBool());
        events << q.value(2).toString() + QLatin1Char('|') + q.value(3).toString();
    }
    EXPECT_EQ(events,
              (QStringList {QStringLiteral(" TMDCard.AddEmp|no such column"),
                            QStringLiteral("Anna TMDHardware.DelControl|boom")}));
    // ClearLog removes the row with that ID. Calling it again for the missing row still returns
    // RSI_M_OK, and the other entry remains.
    EXPECT_EQ(ds.ClearLog(firstId), RSI_M_OK);
    EXPECT_EQ(ds.ClearLog(firstId), RSI_M_OK); // already gone: still success
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);

    // The log registry can take the entries over.
    QStringList seen;
    // Once a sink is set, entries go to it instead of the table. Here the sink receives "System",
    // "Anna C.F" and "x", joined as "SystemAnna C.Fx". The TLog count stays at 1.
    ds.SetLogSink([&](const QString &u, const QString &e, const QString &m) { seen << u + e + m; });
    ds.LogSoftInfo(QStringLiteral("x"), QStringLiteral("C"), QStringLiteral("F"));
    EXPECT_EQ(seen, QStringList {QStringLiteral("SystemAnna C.Fx")});
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);
}

TEST_P(TDataSystemTest, EventsBeforeTheDayAreDeletedAndTheDayItselfKept)
{
    // The times are one second before midnight, midnight itself, and the afternoon of the cut-off
    // day.
    const QList<QDateTime> times {At(2024, 3, 9, 23, 59, 59), At(2024, 3, 10, 0, 0, 0),
                                  At(2024, 3, 10, 16, 0, 0)};
    for (const QString &table : {QStringLiteral("TEvent"), QStringLiteral("TAlarm")})
        for (const QDateTime &t : times)
            Sql(QStringLiteral("insert into ") + table + QStringLiteral(" (EventTime) values (:t)"),
                {{QStringLiteral("t"), t}});
    // The cut-off is the start of the given day, not its time. 15:30 on the 10th removes only the
    // 9th's event and keeps the 16:00 one. Alarms are untouched.
    EXPECT_TRUE(DataSystem().DeleteCardEvent(At(2024, 3, 10, 15, 30)));
    EXPECT_EQ(Count(QStringLiteral("TEvent")), 2);
    EXPECT_EQ(Count(QStringLiteral("TAlarm")), 3);
    // DeleteAlarmEvent with the 11th removes all three alarms, and leaves TEvent as it was.
    EXPECT_TRUE(DataSystem().DeleteAlarmEvent(At(2024, 3, 11, 8, 0)));
    EXPECT_EQ(Count(QStringLiteral("TAlarm")), 0);
    EXPECT_EQ(Count(QStringLiteral("TEvent")), 2);
}

TEST_P(TDataSystemTest, ALogWriteReopensAClosedConnection)
{
    TDataSystem &ds = DataSystem();
    // Log must open the connection itself, since nothing else reopens it before the call.
    ds.CloseConnection();
    ASSERT_FALSE(ds.IsOpen());
    EXPECT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("m"), true), RSI_M_OK);
    EXPECT_TRUE(ds.IsOpen());
    EXPECT_EQ(Count(QStringLiteral("TLog")), 1);
}

TEST_P(TDataSystemTest, ALostServerConnectionIsDroppedAndTheNextStatementReconnects)
{
    TDataSystem &ds = DataSystem();
    // A statement the server refuses leaves a working connection as it is.
    EXPECT_FALSE(ds.Run(QStringLiteral("select * from NoSuchTable")).ok());
    EXPECT_TRUE(ds.IsOpen());
    if (GetParam() != TEngine::PostgreSQL)
        return;
    const QString pid = SqlValue(QStringLiteral("select pg_backend_pid()")).toString();
    // Terminating this session's backend makes the next Run fail and close the connection. The
    // following statement reconnects, on a different backend pid.
    ASSERT_EQ(PgAdmin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)), QString());
    EXPECT_FALSE(ds.Run(QStringLiteral("select 1")).ok());
    EXPECT_FALSE(ds.IsOpen());
    EXPECT_EQ(SqlValue(QStringLiteral("select 1")).toInt(), 1);
    EXPECT_NE(SqlValue(QStringLiteral("select pg_backend_pid()")).toString(), pid);

    // Several servers: the first that answers and takes writes is used.
    const RPgServer server = PgServer();
    RDBConfig config = ds.SessionConfig();
    // Port 1 on the local host is unreachable, so the list succeeds only by moving on to the real
    // server. A list of two unreachable ports fails.
    config.SQLServerName = QStringLiteral("127.0.0.1:1,%1:%2").arg(server.host).arg(server.port);
    EXPECT_TRUE(TDataSystem::TestConnection(config).ok());
    config.SQLServerName = QStringLiteral("127.0.0.1:1,127.0.0.1:2");
    EXPECT_FALSE(TDataSystem::TestConnection(config).ok());
}

// Changes and single-value reads run through statements kept prepared: they keep working
// after a refused value, after the connection was closed, and after the server dropped it.
TEST_P(TDataSystemTest, KeptStatementsOutliveFailuresAndReconnects)
{
    TDataSystem &ds = DataSystem();
    const QString insert = QStringLiteral("insert into TUser (UserCode, UserName) values (:Code, :Name)");
    // The same statement texts are used on every call, so the kept prepared statements are reused
    // across the closes and reconnects below.
    const auto add = [&](const char *code) {
        return ds.ExecCount(insert, {{QStringLiteral("Code"), QString::fromLatin1(code)},
                                     {QStringLiteral("Name"), QStringLiteral("K")}});
    };
    const auto name = [&](const char *code) {
        return ds.SelectValue(QStringLiteral("select UserName from TUser where UserCode = :Code"),
                              {{QStringLiteral("Code"), QString::fromLatin1(code)}});
    };
    // ExecCount returns the number of rows changed. The repeated code is refused as
    // TErrorKind::Duplicate rather than as a general error.
    ASSERT_EQ(add("k1").value(), 1);
    const TResult<int> twice = add("k1");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.errorKind(), TErrorKind::Duplicate);
    EXPECT_EQ(add("k2").value(), 1);
    EXPECT_EQ(name("k2").value().toString(), QStringLiteral("K"));
    // A select that finds no row still succeeds, with a null value.
    EXPECT_TRUE(name("nobody").value().isNull());
    EXPECT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("m"), true), RSI_M_OK);

    ds.CloseConnection();
    EXPECT_EQ(add("k3").value(), 1);
    EXPECT_EQ(name("k3").value().toString(), QStringLiteral("K"));
    EXPECT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("m"), true), RSI_M_OK);
    if (GetParam() == TEngine::PostgreSQL) {
        const QString pid = SqlValue(QStringLiteral("select pg_backend_pid()")).toString();
        ASSERT_EQ(PgAdmin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)), QString());
        EXPECT_FALSE(add("k4").ok()); // the dropped connection is noticed here
        EXPECT_EQ(add("k4").value(), 1);
        EXPECT_EQ(name("k4").value().toString(), QStringLiteral("K"));
    }
    // k1, k2 and k3 were stored, plus k4 on PostgreSQL. The refused k1 and the failed first k4 add
    // no rows.
    EXPECT_EQ(Count(QStringLiteral("TUser where UserCode like 'k%'")), GetParam() == TEngine::PostgreSQL ? 4 : 3);
    EXPECT_EQ(Count(QStringLiteral("TLog where UserCode = 'anna'")), 2);
}

// Entries logged inside a group go in with its commit (several to a statement), in their
// order and stamped when they were logged; a rolled-back group leaves none.
TEST_P(TDataSystemTest, LogEntriesOfAGroupAreWrittenWithItsCommit)
{
    TDataSystem &ds = DataSystem();
    QDateTime now = At(2024, 5, 6, 8, 0, 0);
    SetClockForTest([&] { return now; });
    ASSERT_TRUE(ds.BeginBatch().ok());
    // Seconds wrap at 60, so entries 0 and 60 share a timestamp. The check below therefore relies
    // on insertion order, not time, for the order of rows. Result is false for every third entry,
    // starting with entry 0.
    for (int i = 0; i < 70; ++i) { // 32 + 32 + 4 + 2
        now = At(2024, 5, 6, 8, 0, i % 60);
        ASSERT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("m%1").arg(i), i % 3 != 0),
                  RSI_M_OK);
    }
    ASSERT_TRUE(ds.CommitBatch().ok());
    ASSERT_TRUE(ds.BeginBatch().ok());
    ASSERT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("gone"), true), RSI_M_OK);
    // The rolled-back "gone" entry never appears. m70 is logged outside any group and becomes the
    // 71st row, whose message continues the m-numbering.
    ds.RollbackBatch();
    ASSERT_EQ(ds.Log(QStringLiteral("anna"), QStringLiteral("t"), QStringLiteral("m70"), true), RSI_M_OK);

    RLogSQL all;
    all.FrmTime = At(2024, 5, 6);
    // The range covers the whole of the 6th, so all 71 entries are returned.
    all.ToTime = At(2024, 5, 7);
    TDataSetPtr rows = ds.GetLogDataSet(all);
    ASSERT_TRUE(rows);
    const int t = rows->FieldIndex(QStringLiteral("LogDateTime"));
    const int r = rows->FieldIndex(QStringLiteral("Result"));
    const int m = rows->FieldIndex(QStringLiteral("Msg"));
    int n = 0;
    while (rows->Next()) {
        EXPECT_EQ(rows->String(m), QStringLiteral("m%1").arg(n));
        if (n < 70) {
            EXPECT_EQ(rows->DateTime(t), At(2024, 5, 6, 8, 0, n % 60)) << n;
            EXPECT_EQ(rows->Bool(r), n % 3 != 0) << n;
        }
        ++n;
    }
    EXPECT_EQ(n, 71);
}

// The local database's changes may skip Qt's binding: every kind of value is stored exactly
// as through Qt (type and value), a refused one is a duplicate, and the key comes back.
TEST_P(TDataSystemTest, ChangesStoreValuesAsQtBindsThem)
{
    TDataSystem &ds = DataSystem();
    const QDateTime withMs(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::LocalTime);
    // The values cover quotes, a null string next to an empty one, both bools, an int, a datetime
    // with milliseconds, the date 1899-12-30, a null datetime and bytes containing NUL. CardNo
    // marks this row as 77.
    TBinds values {{QStringLiteral("EmployeeCode"), QStringLiteral("员工 'x\"")},
                         {QStringLiteral("EmployeeName"), QString()},
                         {QStringLiteral("Home"), QStringLiteral("")},
                         {QStringLiteral("EmpEnable"), true},
                         {QStringLiteral("Sex"), false},
                         {QStringLiteral("JobID"), 42},
                         {QStringLiteral("Birthday"), withMs},
                         {QStringLiteral("RegDate"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
                         {QStringLiteral("LeaveDate"), QDateTime()},
                         {QStringLiteral("Photo"), QByteArray("\0\1\2", 3)},
                         {QStringLiteral("CardNo"), QStringLiteral("77")}};
    if (GetParam() == TEngine::SQLite) // the server's columns take neither
        values.append({{QStringLiteral("DeptID"), qint64(1) << 40}, {QStringLiteral("XPoint"), 2.5}});
    const TResult<int> key = ds.InsertReturningKey(QStringLiteral("TEmployee"), QStringLiteral("EmployeeID"), values);
    ASSERT_TRUE(key.ok()) << key.error().toStdString();
    QString columns;
    QString params;
    for (const RBind &b : values) {
        columns += (columns.isEmpty() ? QString() : QStringLiteral(",")) + b.Name;
        params += (params.isEmpty() ? QStringLiteral(":") : QStringLiteral(",:")) + b.Name;
    }
    // The same values are inserted again through Qt's own binding, changing only CardNo to 78. The
    // two rows can then be compared column by column.
    TBinds viaQt = values;
    for (RBind &b : viaQt)
        if (b.Name == QLatin1String("CardNo"))
            b.Value = QStringLiteral("78");
    ASSERT_TRUE(TDataSystemConfig::Exec(ds.Connection(), ds.Dialect(),
                                        QStringLiteral("insert into TEmployee (%1) values (%2)").arg(columns, params),
                                        viaQt)
                    .ok());
    for (const RBind &b : values) {
        if (b.Name == QLatin1String("CardNo"))
            continue;
        // On SQLite the storage class from typeof is prepended, so type as well as text must
        // match. coalesce turns NULL into 'NULL', which keeps a null apart from an empty string.
        // The unfilled %4 is replaced later with 77 or 78.
        const QString typed = GetParam() == TEngine::SQLite ? QStringLiteral("typeof(%1) || ':' || ").arg(b.Name)
                                                           : QString();
        const QString sql = QStringLiteral("select %1coalesce(cast(%2 as %3), 'NULL') from TEmployee where CardNo = '%4'")
                                .arg(typed, b.Name,
                                     GetParam() == TEngine::SQLite ? QStringLiteral("text") : QStringLiteral("varchar"));
        EXPECT_EQ(SqlValue(sql.arg(QStringLiteral("77"))), SqlValue(sql.arg(QStringLiteral("78")))) << b.Name.toStdString();
    }
    // The key InsertReturningKey returned is the EmployeeID of the row it stored.
    EXPECT_EQ(SqlValue(QStringLiteral("select EmployeeID from TEmployee where CardNo = '77'")).toInt(), key.value());

    const TResult<int> again = ds.InsertReturningKey(QStringLiteral("TEmployee"), QStringLiteral("EmployeeID"),
                                                     {{QStringLiteral("CardNo"), QStringLiteral("77")},
                                                      {QStringLiteral("Deleted"), false}});
    // A second row with CardNo 77 is refused as a duplicate. The update below then finds exactly
    // the two rows, 77 and 78.
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.errorKind(), TErrorKind::Duplicate);
    EXPECT_EQ(ds.ExecCount(QStringLiteral("update TEmployee set Note1 = :n where CardNo in ('77', '78')"),
                           {{QStringLiteral("n"), QStringLiteral("both")}})
                  .value(),
              2);
}

// SQLite's own statements on a connection Qt opened: the key of a table whose key is not the
// row number comes from RETURNING, a select changes nothing, and after Clear the connection
// closes and opens again (no statement left unfinished).
TEST(SqliteStatements, KeysChangesAndClosing)
{
    // The inner block makes every QSqlDatabase copy go out of scope before removeDatabase, as Qt
    // requires for a named connection.
    const QString name = QStringLiteral("sqlite-statements");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table Plain (Id integer primary key, Code text unique)"));
        QSqlQuery(db).exec(QStringLiteral("create table Counted (Id integer primary key autoincrement, Code text)"));
        TSqliteStatements statements;
        ASSERT_TRUE(statements.Attach(db));
        EXPECT_TRUE(statements.Owns(db.driver()->handle()));
        // On the tables created above, KeyIsRowNumber answers false for Plain, true for Counted,
        // and false for a table that does not exist.
        EXPECT_FALSE(statements.KeyIsRowNumber(QStringLiteral("Plain"), QStringLiteral("Id")));
        EXPECT_TRUE(statements.KeyIsRowNumber(QStringLiteral("Counted"), QStringLiteral("Id")));
        EXPECT_FALSE(statements.KeyIsRowNumber(QStringLiteral("Missing"), QStringLiteral("Id")));

        const QString returning = QStringLiteral("insert into Plain (Id, Code) values (:Id, :Code) returning Id");
        // Returned yields the RETURNING column, here 7. Reusing the unique Code gives Duplicate,
        // and a select with no row is not ok.
        EXPECT_EQ(statements.Returned(returning, {{QStringLiteral("Id"), 7}, {QStringLiteral("Code"), QStringLiteral("a")}})
                      .value(),
                  7);
        const TResult<qint64> twice =
            statements.Returned(returning, {{QStringLiteral("Id"), 8}, {QStringLiteral("Code"), QStringLiteral("a")}});
        ASSERT_FALSE(twice.ok());
        EXPECT_EQ(twice.errorKind(), TErrorKind::Duplicate);
        EXPECT_FALSE(statements.Returned(QStringLiteral("select Id from Plain where Code = :Code"),
                                         {{QStringLiteral("Code"), QStringLiteral("none")}})
                         .ok()); // no row
        // Insert returns the new key, which is 1 for the first row of Counted.
        EXPECT_EQ(statements.Insert(QStringLiteral("insert into Counted (Code) values (:Code)"),
                                    {{QStringLiteral("Code"), QStringLiteral("b")}})
                      .value(),
                  1);
        // A select changes 0 rows. Plain has one row, so each update changes 1.
        EXPECT_EQ(statements.Changes(QStringLiteral("select Id from Plain"), {}).value(), 0);
        EXPECT_EQ(statements.Changes(QStringLiteral("update Plain set Code = :Code"), {{QStringLiteral("Code"), QStringLiteral("c")}})
                      .value(),
                  1);
        // A value for a placeholder the text does not have is left out, as Qt leaves it.
        EXPECT_EQ(statements.Changes(QStringLiteral("update Plain set Code = :Code"),
                                     {{QStringLiteral("Code"), QStringLiteral("d")}, {QStringLiteral("Other"), 1}})
                      .value(),
                  1);
        EXPECT_FALSE(statements.Changes(QStringLiteral("update Nowhere set x = 1"), {}).ok());

        // Clear detaches the statements, so closing leaves no error. The reopened connection has a
        // new handle, which the statements do not own.
        statements.Clear();
        EXPECT_FALSE(statements.Attached());
        db.close();
        EXPECT_FALSE(db.lastError().isValid()) << db.lastError().text().toStdString();
        ASSERT_TRUE(db.open());
        EXPECT_FALSE(statements.Owns(db.driver()->handle()));
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(SqlDialect, DateTimeTextIsQtsFormat)
{
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 5, 6), QTime(8, 5, 9), Qt::LocalTime),
        QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 999), Qt::LocalTime),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime),
        QDateTime(QDate(9999, 12, 31), QTime(0, 0, 0, 1), Qt::LocalTime),
        QDateTime(QDate(1, 1, 1), QTime(12, 0), Qt::LocalTime),
        QDateTime(QDate(10000, 1, 1), QTime(12, 0), Qt::LocalTime), // beyond four digits: Qt's text
        QDateTime(QDate(2024, 5, 6), QTime(8, 5, 9, 50), Qt::UTC),
    };
    for (const QDateTime &c : cases) {
        // Qt's text includes milliseconds only when they are non-zero. DateTimeText must match it
        // for every case, including year 1, year 10000 and a UTC time.
        const QString qt = c.toString(c.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(TSqlDialect::DateTimeText(c), qt) << qt.toStdString();
    }
}

TEST(PgServers, ServerTextsInLibpqMultiHostForm)
{
    struct RCase {
        const char *server, *hosts, *ports;
    };
    // A port-less host gets 5432 once any other host has a port, as in "db1:5433,db2". With no
    // ports at all, Ports stays empty. Spaces after commas are dropped.
    const RCase cases[] = {
        {"db1", "db1", ""},
        {"db1,5433", "db1", "5433"}, // the single-server form "host,port"
        {"db1:5433", "db1", "5433"},
        {"db1,db2", "db1,db2", ""},
        {"db1:5433, db2:5434", "db1,db2", "5433,5434"},
        {"db1:5433,db2", "db1,db2", "5433,5432"},
        {"db1,db2,db3", "db1,db2,db3", ""},
    };
    for (const RCase &c : cases) {
        const RPgHosts got = SplitPgServers(QString::fromLatin1(c.server));
        EXPECT_EQ(got.Hosts, QString::fromLatin1(c.hosts)) << c.server;
        EXPECT_EQ(got.Ports, QString::fromLatin1(c.ports)) << c.server;
    }
}

LUMORA_DB_ENGINES(TDataSystemTest);
