// Timing program for the blacklist with the register of lost cards (not a test; figures only).
//
//   bench_blacklist [--persons N] [--lost N] [--black N] [--engine sqlite|postgresql|both]
//
// The site: N persons, `black` of them blacklisted, and `lost` numbers in the register of lost
// cards (every card written once); half of all these numbers were carried on blacklist cards.
// 1. The delivery state of every number (what "批量写入黑名单卡" and the home screen ask).
// 2. Filling the blacklist screen (persons and the register).

#include "BenchPostgreSQL.h"
#include "BenchSite.h"
#include "UAllAccess.h"
#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UAllUser.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UFrmBlakCards.h"
#include "UMDDataCard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Site sizes, overridden by the command-line flags in main; Black + Lost may not exceed Persons.
int Persons = 100000;
int Lost = 5000;
int Black = 1000;
// Folder handed to BenchAbort whenever a step fails.
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_blacklist", why, WorkDir);
}

// Any failed statement ends the run through Fail with the database's error text.
void Exec(QSqlQuery &q)
{
    if (!q.exec())
        Fail(q.lastError().text());
}

// Blacklisted persons are the first `Black`, the register holds the numbers of the next
// `Lost` (their holders since renumbered); every one of these cards was written, and every
// other number was carried on a blacklist card.
void MakeLostCards()
{
    // Every update and insert below runs in one transaction that is committed at the end.
    QSqlDatabase db = DataSystem().Connection();
    db.transaction();
    const QVariant at = DataSystem().Dialect().Bind(QDateTime(QDate(2026, 5, 3), QTime(9, 0), Qt::LocalTime));
    const QVariant end = DataSystem().Dialect().Bind(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::LocalTime));
    const QString acs = AllAccess().GetAccessAcsStr(1);
    QSqlQuery q(db);
    // Persons with EmployeeID 1 to Black are flagged as blacklisted.
    q.prepare(QStringLiteral("update TEmployee set isBlackCard = :b where EmployeeID <= :n"));
    q.bindValue(QStringLiteral(":b"), true);
    q.bindValue(QStringLiteral(":n"), Black);
    Exec(q);
    // Each blacklisted person gets one completed card write, with card number 1000000 + id and the
    // access string of permission 1.
    q.prepare(QStringLiteral("insert into TCardWrite (EmployeeID, CardNo, AcsString, WriteTime, UserCode, Complete) "
                             "values (:id, :card, :acs, :t, 'admin', :c)"));
    for (int i = 1; i <= Black; ++i) {
        q.bindValue(QStringLiteral(":id"), i);
        q.bindValue(QStringLiteral(":card"), QString::number(1000000 + i));
        q.bindValue(QStringLiteral(":acs"), acs);
        q.bindValue(QStringLiteral(":t"), at);
        q.bindValue(QStringLiteral(":c"), true);
        Exec(q);
    }
    q.prepare(QStringLiteral("insert into TLostCard (CardNo, EmployeeID, EmployeeCode, EmployeeName, Reason, "
                             "LostTime, UserCode, CardEnd, CardLevel, Restored) values (:card, :id, :code, :name, "
                             "3, :t, 'admin', :end, 0, :r)"));
    // Register entries cover persons Black+1 to Black+Lost with card number 5000000 + id. With
    // Black 1000, the first entry is person 1001 with card 5001001, and none is restored.
    for (int i = 0; i < Lost; ++i) {
        const int id = Black + 1 + i;
        q.bindValue(QStringLiteral(":card"), QString::number(5000000 + id));
        q.bindValue(QStringLiteral(":id"), id);
        q.bindValue(QStringLiteral(":code"), QStringLiteral("L%1").arg(id));
        q.bindValue(QStringLiteral(":name"), QStringLiteral("人员%1").arg(id));
        q.bindValue(QStringLiteral(":t"), at);
        q.bindValue(QStringLiteral(":end"), end);
        q.bindValue(QStringLiteral(":r"), false);
        Exec(q);
    }
    q.prepare(QStringLiteral("insert into TBlackCardWrite (Act, Card1, Card2, Card3, Card4, Card5, WriteTime, "
                             "UserCode) values (11, :a, :b, :c, :d, :e, :t, 'admin')"));
    // Every second number of each group counts as delivered: the odd blacklisted ids and every
    // other register entry. With Black 1000 and Lost 5000, that gives 500 + 2500 = 3000 numbers.
    std::vector<qint64> delivered;
    for (int i = 1; i <= Black; i += 2)
        delivered.push_back(1000000 + i);
    for (int i = 0; i < Lost; i += 2)
        delivered.push_back(5000000 + Black + 1 + i);
    // The delivered numbers are stored five per blacklist card row, and a short last group is
    // padded with 0. For example, 3001 numbers make 600 full rows plus one row holding a single
    // number and four zeros.
    for (std::size_t i = 0; i < delivered.size(); i += 5) {
        const char *names[] = {":a", ":b", ":c", ":d", ":e"};
        for (std::size_t k = 0; k < 5; ++k)
            q.bindValue(QLatin1String(names[k]), i + k < delivered.size() ? delivered[i + k] : 0);
        q.bindValue(QStringLiteral(":t"), at);
        Exec(q);
    }
    q.clear();
    db.commit();
}

void Run(const char *engine)
{
    RUser admin;
    admin.UserID = 1;
    admin.UserCode = QStringLiteral("admin");
    // A logged-in user is set before the data is made and loaded; its code matches the 'admin'
    // stored by the inserts.
    SetLoginUser(&admin);
    MakeLostCards();
    // The employee and card-write registries are loaded before the timer starts, so the load
    // figure covers only the lost-card register and the blacklist cards.
    AllEmployee();
    AllCardWrite();
    QElapsedTimer load;
    load.start();
    AllLostCard();
    AllBlackWrite();
    const double loadMs = BenchMs(load);

    std::vector<double> states;
    std::size_t owed = 0;
    // Eleven runs of the delivery-state query: the median is reported, and the count from the last
    // run is checked.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        owed = AllBlackWrite().NumbersToDeliver().size();
        states.push_back(BenchMs(t));
    }
    // The delivered half of each group takes the odd one, so the rest rounds down. For example,
    // Black 1001 delivers ids 1, 3, …, 1001 (501 numbers) and leaves 500 owed.
    const std::size_t expected = std::size_t(Black / 2 + Lost / 2);
    if (owed != expected)
        Fail(QStringLiteral("%1 numbers to deliver, %2 expected").arg(owed).arg(expected));
    std::printf("%-10s read the register (%d numbers) and the blacklist cards: %.0f ms\n", engine, Lost, loadMs);
    std::printf("%-10s delivery state of %d numbers (%zu still to travel): %.1f ms (median of 11)\n", engine,
                Black + Lost, owed, BenchMedian(states));

    // The screen is shown and its events processed first, so construction and first show fall
    // outside the fill timings.
    auto frm = std::make_unique<TFrmBlakCards>();
    frm->resize(1024, 700);
    frm->show();
    QCoreApplication::processEvents();
    std::vector<double> fill;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        frm->RefreshQury();
        fill.push_back(BenchMs(t));
    }
    // The screen must list each blacklisted person and each register entry, which is Black + Lost
    // rows.
    if (frm->Model().TopLevelCount() != Black + Lost)
        Fail(QStringLiteral("the blacklist shows %1 rows").arg(frm->Model().TopLevelCount()));
    std::printf("%-10s fill the blacklist screen, %d rows: %.0f ms (median of 5)\n", engine, Black + Lost,
                BenchMedian(fill));
    // The screen is destroyed first, then each registry it read.
    frm.reset();
    FreeAllBlackWrite();
    FreeAllLostCard();
    FreeAllCardWrite();
    FreeAllEmployee();
    FreeAllAccess();
    FreeAllLog();
}

void RunSQLite(const QString &dir)
{
    BenchConnectSQLite(dir, Fail);
    BenchGenerateSite(Persons, 0, Fail, Persons + 1);
    Run("sqlite");
    ResetMDCardForTest();
    ResetDataSystemForTest();
}

void RunPostgreSQL(const QString &dir)
{
    BenchConnectPostgreSQL(dir, Fail);
    BenchGenerateSite(Persons, 0, Fail, Persons + 1);
    // vacuum analyze refreshes PostgreSQL's planner statistics after the bulk generation and
    // before anything is timed.
    QSqlQuery(DataSystem().Connection()).exec(QStringLiteral("vacuum analyze"));
    Run("postgresql");
    ResetMDCardForTest();
    ResetDataSystemForTest();
    // Stopping comes last, after the data system has been reset.
    BenchStopPostgreSQL(dir);
}

} // namespace

int main(int argc, char **argv)
{
    // Always uses the offscreen platform here, so the screens can be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString engine = QStringLiteral("both");
    const QStringList args = QCoreApplication::arguments();
    // Flags are read in name/value pairs. A trailing flag without a value is ignored, and unknown
    // names are skipped together with their value. Non-numbers read as 0 and are then clamped: at
    // least 1 person, and at least 0 lost or black.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--persons"))
            Persons = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--lost"))
            Lost = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--black"))
            Black = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    // Blacklisted and register persons take distinct ids 1 to Black+Lost, so together they must
    // fit within Persons.
    if (Black + Lost > Persons)
        Fail(QStringLiteral("--black and --lost exceed --persons"));
    // The work folder is created under the current directory, and QTemporaryDir removes it when
    // dir leaves scope at the end of main.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_blacklist_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    // Any engine value other than the two names runs both engines.
    if (engine != QLatin1String("postgresql"))
        RunSQLite(dir.path());
    if (engine != QLatin1String("sqlite"))
        RunPostgreSQL(dir.path());
    return 0;
}
