// Several workstations on one PostgreSQL server at once: bench_workstations starts a
// throwaway server and re-runs itself as --workers processes (default 8) that each make
// --changes changes (default 1,000) through the registries, no windows: add persons, issue
// them permissions and card numbers (every tenth from a small pool all workers draw from,
// so that some are refused as in use), blacklist and restore them, and edit the site's
// controllers, which every worker edits (stale edits are refused). Each worker reports what
// it stored and every refusal; afterwards the database must hold exactly what was reported,
// no staff or card number twice, a message for every refusal and a log entry for every
// logged change. Prints changes per second and the latency percentiles.
//
//   bench_workstations [--workers N] [--changes N]

#include "BenchPostgreSQL.h"
#include "UAllControl.h"
#include "UAllLog.h"
#include "UEmployee.h"
#include "ULiveChanges.h"
#include "UMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The folder of the run, which Fail passes to BenchAbort; in a worker process it stays empty,
// since workers fail through WorkerFail.
QString WorkDir;
// These controllers are added by the parent before the workers start; every kind 4 change picks
// among them.
constexpr int Controllers = 8;
// These numbers are drawn only when i % 10 == 1, so i is 1, 11, 21, ...; its value mod 40 is then
// always 1, 11, 21 or 31, and the workers contend for 900001, 900011, 900021 and 900031.
constexpr int SharedCards = 40; // card numbers 900000.. every worker tries now and then

[[noreturn]] void Fail(const QString &why)
{
    BenchAbort("bench_workstations", why, WorkDir);
}

// A worker exits with code 1; the parent forwards its stderr and treats any nonzero exit as a
// failure of the whole run.
[[noreturn]] void WorkerFail(const QString &why)
{
    std::fprintf(stderr, "worker: %s\n", qPrintable(why));
    std::exit(1);
}

// Every Info and Error raises count, and Ask answers yes to everything. The final count is written
// into the report as "messages", and the parent requires it to be at least the number of refusals.
class TCountedMessages : public TMessages {
public:
    void Info(const QString &) override { ++count; }
    void Error(const QString &) override { ++count; }
    bool Ask(const QString &) override { return true; }
    int count = 0;
};

// One worker: its own program folder, the shared server, its report in <dir>/report<N>.
int RunWorker(int worker, const QString &dir, int port, int changes)
{
    // Each worker gets its own program folder w<N>, so its saved connection setup doesn't clash
    // with another worker's.
    const QString home = dir + QStringLiteral("/w%1").arg(worker);
    QDir().mkpath(home);
    SetProgramDirForTest(home);
    ResetDBLinkForTest();
    RDBConfig config;
    config.DBType = DBTYPE_POSTGRESQL;
    // Host and port are joined by a comma, the same form the parent reads back with section(',',
    // 1).
    config.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(port);
    config.SQLDataBase = QStringLiteral("lumora_template");
    config.SQLUserCode = QStringLiteral("postgres");
    config.SQLindentify = true;
    GetDBLink().SaveConfig(config);
    TCountedMessages messages;
    SetMessages(&messages);
    if (!DataSystem().TestDBLink())
        WorkerFail(QStringLiteral("cannot connect"));
    // The registries are made before the loop, so the first timed change doesn't include loading
    // them.
    LiveChanges();
    AllEmployee();
    AllControl();

    // Report lines come in this order: for each change "person CODE", "card CODE CARD", "black
    // CODE 0|1", "control ID NAME" or "refused KIND"; then one "latency" line per change; then the
    // totals "refusals" and "messages".
    QFile report(dir + QStringLiteral("/report%1").arg(worker));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        WorkerFail(QStringLiteral("cannot write the report"));
    QTextStream out(&report);
    std::vector<qint64> latencies;
    latencies.reserve(std::size_t(changes));
    std::vector<int> mine; // own persons' identities
    int refusals = 0;
    QElapsedTimer op;
    for (int i = 0; i < changes; ++i) {
        QCoreApplication::processEvents(); // other workers' changes reach the registries
        // Until the worker has added a person, every change is an add. After that, i % 5 picks 0
        // add, 1 card and permission, 2 blacklist, 3 restore, 4 controller name; for example i = 7
        // gives kind 2.
        const int kind = mine.empty() ? 0 : i % 5;
        op.start();
        bool ok = false;
        QString line;
        if (kind == 0) {
            REmpData p;
            // Staff numbers W<worker>-<i> are unique across workers, and the "W%" filter of the
            // parent's checks relies on the leading W.
            p.Emp.EmployeeCode = QStringLiteral("W%1-%2").arg(worker).arg(i);
            p.Emp.EmployeeName = QStringLiteral("Worker %1 person %2").arg(worker).arg(i);
            ok = AllEmployee().AddEmployee(p);
            if (ok) {
                AllEmployee().RefreshPerson(p.Emp.EmployeeID); // into the list at once
                mine.push_back(p.Emp.EmployeeID);
                line = QStringLiteral("person %1").arg(p.Emp.EmployeeCode);
            }
        } else {
            // The person is chosen by i modulo the number this worker owns, so a worker only ever
            // changes persons it added itself.
            const int id = mine[std::size_t(i) % mine.size()];
            REmpData p = AllEmployee().GeREmpDataByID(id);
            if (kind == 1) {
                // Worked example: worker 3 at i = 6 gets 300007 from its own range, while at i =
                // 11 it gets 900011 from the shared pool, which another worker may already hold.
                const qint64 card = i % 10 == 1 ? 900000 + i % SharedCards : qint64(worker) * 100000 + i + 1;
                p.Emp.CardNo = QString::number(card);
                p.Emp.AccessID = 1;
                ok = AllEmployee().EditEmpCardAcs(p, false);
                if (ok)
                    line = QStringLiteral("card %1 %2").arg(p.Emp.EmployeeCode, p.Emp.CardNo);
            } else if (kind == 2 || kind == 3) {
                // The second argument is true for kind 2 and false for kind 3, and the report
                // records 1 or 0 to match.
                ok = AllEmployee().SetBlack(p, kind == 2);
                if (ok)
                    line = QStringLiteral("black %1 %2").arg(p.Emp.EmployeeCode).arg(kind == 2 ? 1 : 0);
            } else {
                const QVector<RICControl> &items = AllControl().Items();
                // A copy is edited rather than the registry's entry. The new name carries the
                // worker and i, so every stored name is distinct and can be traced to its report
                // line.
                RICControl c = items.at(i % items.size());
                c.ControlName = QStringLiteral("C%1 by W%2 #%3").arg(c.ControlID).arg(worker).arg(i);
                ok = AllControl().EditControl(c);
                if (ok)
                    line = QStringLiteral("control %1 %2").arg(c.ControlID).arg(c.ControlName);
            }
        }
        // Latency is kept in microseconds and is measured for refused changes too.
        latencies.push_back(op.nsecsElapsed() / 1000);
        if (ok)
            out << line << '\n';
        else {
            ++refusals;
            // Only the kind is written; the parent takes refusals from the "refusals" total, not
            // from these lines.
            out << "refused " << kind << '\n';
        }
    }
    for (const qint64 us : latencies)
        out << "latency " << us << '\n';
    out << "refusals " << refusals << '\n' << "messages " << messages.count << '\n';
    out.flush();
    report.close();
    FreeLiveChanges();
    FreeAllEmployee();
    FreeAllControl();
    FreeAllLog();
    // The sink is cleared because messages is destroyed when this function returns.
    SetMessages(nullptr);
    FreeDataSystem();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int workers = 8;
    int changes = 1000;
    int worker = -1;
    int port = 0;
    QString dirArg;
    const QStringList args = QCoreApplication::arguments();
    // Arguments are read in pairs, and a trailing argument without a value is ignored; counts
    // below 1 become 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--workers"))
            workers = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--changes"))
            changes = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--worker"))
            worker = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            dirArg = args[i + 1];
        else if (args[i] == QLatin1String("--port"))
            port = args[i + 1].toInt();
    }
    // With --worker the same program runs as one worker and returns that worker's exit code.
    if (worker >= 0)
        return RunWorker(worker, dirArg, port, changes);

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_workstations_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    BenchConnectPostgreSQL(WorkDir, Fail);
    // The port is the part of the server name after the comma, and it is passed to every worker.
    const int serverPort = DataSystem().SessionConfig().SQLServerName.section(QLatin1Char(','), 1).toInt();
    // The site: the controllers every worker edits.
    for (int c = 1; c <= Controllers; ++c) {
        RICControl control;
        control.ControlName = QStringLiteral("Controller %1").arg(c);
        control.SerialNo = QStringLiteral("SN%1").arg(c);
        control.Address = c;
        if (AllControl().AddControl(control) == false)
            Fail(QStringLiteral("cannot add the controllers"));
    }
    // The parent releases its registries before the workers start; the checks below query the
    // tables directly through DataSystem().Run.
    FreeAllControl();
    FreeAllLog();

    // Wall time covers starting the processes as well as their changes.
    QElapsedTimer wall;
    wall.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workers; ++w) {
        auto p = std::make_unique<QProcess>();
        // Worker stderr goes to this process's stderr, so WorkerFail messages stay visible.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), QString::number(w), QStringLiteral("--dir"), WorkDir,
                  QStringLiteral("--port"), QString::number(serverPort), QStringLiteral("--changes"),
                  QString::number(changes)});
        processes.push_back(std::move(p));
    }
    // Waits with no time limit; any worker that crashes or exits nonzero aborts the run before a
    // single report is read.
    for (auto &p : processes)
        if (!p->waitForFinished(-1) || p->exitCode() != 0)
            Fail(QStringLiteral("a worker failed"));
    const double seconds = wall.nsecsElapsed() / 1e9;

    // What the workers reported.
    QSet<QString> persons;
    std::map<QString, QString> cardOf, blackOf;
    std::map<int, QSet<QString>> controlNames;
    std::vector<qint64> latencies;
    int stored = 0, refusals = 0, messages = 0, cardsStored = 0, controlsStored = 0;
    for (int w = 0; w < workers; ++w) {
        QFile f(WorkDir + QStringLiteral("/report%1").arg(w));
        if (!f.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("no report of worker %1").arg(w));
        // The piece after the final '\n' is empty and matches no keyword, and "refused" lines are
        // also passed over here.
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char(' '));
            const QString &what = parts.first();
            if (what == QLatin1String("person")) {
                persons.insert(parts.at(1));
                ++stored;
            } else if (what == QLatin1String("card")) {
                // Each staff number belongs to one worker, whose report is in order, so the map
                // ends with the last card stored for that person.
                cardOf[parts.at(1)] = parts.at(2);
                ++stored;
                ++cardsStored;
            } else if (what == QLatin1String("black")) {
                blackOf[parts.at(1)] = parts.at(2);
                ++stored;
            } else if (what == QLatin1String("control")) {
                // Names contain spaces, so everything after the ID is joined back together. Every
                // reported name is kept, since the database may hold any worker's last edit.
                controlNames[parts.at(1).toInt()].insert(parts.mid(2).join(QLatin1Char(' ')));
                ++stored;
                ++controlsStored;
            } else if (what == QLatin1String("latency")) {
                latencies.push_back(parts.at(1).toLongLong());
            } else if (what == QLatin1String("refusals")) {
                refusals += parts.at(1).toInt();
            } else if (what == QLatin1String("messages")) {
                messages += parts.at(1).toInt();
            }
        }
    }

    // The database against the reports.
    const auto rows = [](const QString &sql) {
        // Returns each result row as a list of strings and aborts the run on a failed query.
        std::vector<QStringList> out;
        auto q = DataSystem().Run(sql);
        if (!q)
            Fail(q.error());
        while (q.value().next()) {
            QStringList row;
            for (int i = 0; i < q.value().record().count(); ++i)
                row << q.value().value(i).toString();
            out.push_back(row);
        }
        return out;
    };
    QStringList problems;
    QSet<QString> inDb;
    for (const QStringList &r : rows(QStringLiteral("select EmployeeCode, CardNo, isBlackCard from TEmployee "
                                                    "where not Deleted and EmployeeCode like 'W%'"))) {
        // Within the "W%" rows, a staff number seen twice means one add was stored twice.
        if (inDb.contains(r[0]))
            problems << QStringLiteral("staff number %1 twice").arg(r[0]);
        inDb.insert(r[0]);
        const auto card = cardOf.find(r[0]);
        // A person never reported with a card is expected to still hold "0" in CardNo.
        if ((card == cardOf.end() ? QStringLiteral("0") : card->second) != r[1])
            problems << QStringLiteral("%1 holds card %2, reported %3")
                            .arg(r[0], r[1], card == cardOf.end() ? QStringLiteral("none") : card->second);
        const auto black = blackOf.find(r[0]);
        // Both "true" and "1" are accepted as the text of a set flag.
        const bool isBlack = r[2] == QLatin1String("true") || r[2] == QLatin1String("1");
        // Only persons whose report shows at least one blacklist or restore are checked.
        if (black != blackOf.end() && (black->second == QLatin1String("1")) != isBlack)
            problems << QStringLiteral("%1 blacklist flag differs from the last one stored").arg(r[0]);
    }
    // The sets are compared as a whole, which catches a reported person missing from the table as
    // well as a stored person who was never reported.
    if (inDb != persons)
        problems << QStringLiteral("persons: %1 in the database, %2 reported")
                        .arg(inDb.size())
                        .arg(persons.size());
    // This query covers every row that is not deleted, not only the workers' rows, and treats "0"
    // as no card.
    if (!rows(QStringLiteral("select CardNo from TEmployee where not Deleted and CardNo <> '0' "
                             "group by CardNo having count(*) > 1"))
             .empty())
        problems << QStringLiteral("a card number twice");
    // count() is tested first so operator[] doesn't add an entry; controllers that no worker
    // reported are skipped.
    for (const QStringList &r : rows(QStringLiteral("select ControlID, Name from TControl")))
        if (controlNames.count(r[0].toInt()) && !controlNames[r[0].toInt()].contains(r[1]))
            problems << QStringLiteral("controller %1 holds %2, never reported stored").arg(r[0], r[1]);
    // Every refusal must have raised at least one message.
    if (messages < refusals)
        problems << QStringLiteral("%1 refusals, only %2 messages").arg(refusals).arg(messages);
    // Counts successful log entries of one event name. The counts are compared with added persons,
    // stored card edits and stored controller edits; blacklist changes are not checked against the
    // log.
    const auto logged = [&](const char *event) {
        return rows(QStringLiteral("select count(*) from TLog where Result and Event = '%1'")
                        .arg(QString::fromUtf8(event)))
            .front()
            .front()
            .toInt();
    };
    if (logged("增加人员") != persons.size() || logged("修改卡权限") != cardsStored
        || logged("修改控制器") != controlsStored)
        problems << QStringLiteral("the log lacks changes: %1/%2 persons, %3/%4 cards, %5/%6 controllers")
                        .arg(logged("增加人员"))
                        .arg(persons.size())
                        .arg(logged("修改卡权限"))
                        .arg(cardsStored)
                        .arg(logged("修改控制器"))
                        .arg(controlsStored);

    // Sorted so pct takes the value at rank p × size, clamped to the last. With 8,000 latencies, p
    // = 0.99 gives index 7920 and p = 1.0 gives the maximum at 7999; values are divided by 1000 to
    // give ms.
    std::sort(latencies.begin(), latencies.end());
    const auto pct = [&](double p) {
        return latencies.empty()
            ? 0.0
            : latencies[std::min(latencies.size() - 1, std::size_t(p * latencies.size()))] / 1000.0;
    };
    std::printf("workers %d x %d changes: %d stored, %d refused (%d messages), %.1f s\n", workers, changes,
                stored, refusals, messages, seconds);
    // Every attempted change counts here, stored or refused, over the whole wall time.
    std::printf("changes per second %.0f; latency median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                (stored + refusals) / seconds, pct(0.5), pct(0.99), pct(1.0));
    if (!problems.isEmpty()) {
        // At most 20 differences are printed, while the failure message carries the count of all
        // of them.
        for (const QString &p : problems.mid(0, 20))
            std::fprintf(stderr, "bench_workstations: %s\n", qPrintable(p));
        Fail(QStringLiteral("%1 differences between the database and the reports").arg(problems.size()));
    }
    std::printf("database holds exactly the reported changes\n");
    // Reached only when the database matched every report; the server is stopped last.
    FreeAllLog();
    FreeDataSystem();
    BenchStopPostgreSQL(WorkDir);
    return 0;
}
