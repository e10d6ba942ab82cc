// A workstation on a primary PostgreSQL server and its synchronous streaming standby (both
// named in the connection settings) goes on after the primary dies hard and the standby is
// promoted, and every person it reported as stored is on the new primary.

#include "DbTestEnv.h"
#include "UAllLog.h"
#include "UEmployee.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

QMap<QString, QString> PairConn()
{
    QMap<QString, QString> keys;
    QFile f(QStringLiteral(LUMORA_PAIR_DIR "/pair.conn"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
        }
    return keys;
}

int Pair(const char *command)
{
    return QProcess::execute(QStringLiteral(LUMORA_PAIR_SCRIPT),
                             {QString::fromLatin1(command), QStringLiteral(LUMORA_PAIR_DIR)});
}

} // namespace

TEST(Failover, TheWorkstationGoesOnOnThePromotedStandbyAndLosesNothingItStored)
{
    static int argc = 1;
    static char name[] = "test_failover";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    TTempProgramDir dir;
    TRecordedMessages messages;
    ResetDataModules();
    const auto keys = PairConn();
    ASSERT_FALSE(keys.value(QStringLiteral("standby")).isEmpty())
        << "the server pair is not running; ctest starts it through failover_pair_start";

    RDBConfig config;
    config.DBType = DBTYPE_POSTGRESQL;
    config.SQLServerName = QStringLiteral("%1:%2,%1:%3")
                               .arg(keys.value(QStringLiteral("host")), keys.value(QStringLiteral("standby")),
                                    keys.value(QStringLiteral("primary")));
    config.SQLDataBase = keys.value(QStringLiteral("database"));
    config.SQLUserCode = keys.value(QStringLiteral("user"));
    config.SQLindentify = true;
    ASSERT_TRUE(GetDBLink().SaveConfig(config));
    ResetDBLinkForTest();
    ASSERT_TRUE(DataSystem().TestDBLink());
    // The standby is named first but takes no writes: the connection is on the primary.
    {
        auto port = DataSystem().Run(QStringLiteral("select inet_server_port()"));
        ASSERT_TRUE(port.ok() && port.value().next());
        EXPECT_EQ(port.value().value(0).toString(), keys.value(QStringLiteral("primary")));
    }

    QStringList stored;
    int number = 0;
    const auto addOne = [&] {
        REmpData p;
        p.Emp.EmployeeCode = QStringLiteral("F%1").arg(++number);
        p.Emp.EmployeeName = QStringLiteral("Person %1").arg(number);
        if (AllEmployee().AddEmployee(p)) {
            stored << p.Emp.EmployeeCode;
            return true;
        }
        QThread::msleep(20); // no server takes writes at this moment
        return false;
    };
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(addOne());

    ASSERT_EQ(Pair("kill-primary"), 0);
    // Writes fail while no server takes them; nothing of those is reported as stored.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(addOne());
    const int beforePromotion = int(stored.size());
    ASSERT_EQ(Pair("promote"), 0);

    // Bounded: the loop ends after 30 more persons or 30 s, whichever comes first.
    QElapsedTimer clock;
    clock.start();
    int afterPromotion = 0;
    while (afterPromotion < 30 && clock.elapsed() < 30000)
        afterPromotion += addOne() ? 1 : 0;
    EXPECT_EQ(afterPromotion, 30) << "the workstation did not go on on the promoted standby";

    // Read on the new primary through a connection of its own.
    QStringList present;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
        db.setHostName(keys.value(QStringLiteral("host")));
        db.setPort(keys.value(QStringLiteral("standby")).toInt());
        db.setUserName(config.SQLUserCode);
        db.setDatabaseName(config.SQLDataBase);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select EmployeeCode from TEmployee where not Deleted")));
        while (q.next())
            present << q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    EXPECT_EQ(beforePromotion, 30);
    for (const QString &code : stored)
        EXPECT_TRUE(present.contains(code)) << code.toStdString() << " was reported stored but is lost";
    FreeAllEmployee();
    FreeAllLog();
    ResetDataModules();
}
