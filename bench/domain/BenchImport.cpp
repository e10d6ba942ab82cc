// Timing program of the person import (not a test; figures only).
//
//   bench_import [--persons N] [--engine sqlite|postgresql|both]
//
// N generated persons (staff number, name, sex, birthday, phone, identity number, card number,
// address, note, permission name) written once as .xlsx and once as .csv, then imported into
// an empty personnel table: reading the file, mapping, checking every row and storing it
// through the personnel registry, the registry reloaded at the end. Measured against a plain
// prepared-statement insert of the same rows in one transaction through the same connection.
// The peak resident size of each import is printed (the peak is reset before it, so that
// making the files does not count), with the heap in use after reading, checking and storing.

#include "BenchPostgreSQL.h"
#include "UAllLostCard.h"
#include "BenchSite.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllLog.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"
#include "UPersonImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

int Persons = 100000;
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_import", why, WorkDir);
}

// Peak resident size since the last ResetPeak (VmHWM).
double PeakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak()
{
    BenchHeapInUse(); // gives back what is free first
    std::ofstream("/proc/self/clear_refs") << "5";
}

double HeapMB()
{
    return BenchHeapInUse() / (1024.0 * 1024.0);
}

struct RPerson {
    QString code, name, sex, birthday, phone, personCode, card, home, note;
};

RPerson Person(int i)
{
    return {QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("人员%1").arg(i),
            (i & 1) ? QStringLiteral("女") : QStringLiteral("男"),
            QDate(1970, 1, 1).addDays(i % 15000).toString(QStringLiteral("yyyy-MM-dd")),
            QStringLiteral("138%1").arg(10000000 + i),
            QStringLiteral("1101051980%1").arg(i, 8, 10, QLatin1Char('0')),
            QString::number(1000000 + i),
            QStringLiteral("北京市海淀区某路%1号").arg(i),
            QStringLiteral("备注%1").arg(i % 10)};
}

const QStringList Header {QStringLiteral("工号"), QStringLiteral("姓名"),   QStringLiteral("性别"),
                          QStringLiteral("出生日期"), QStringLiteral("电话"), QStringLiteral("身份证号"),
                          QStringLiteral("卡号"), QStringLiteral("地址"),   QStringLiteral("备注1"),
                          QStringLiteral("权限")};

void WriteFiles(const QString &xlsx, const QString &csv, const QString &access)
{
    std::vector<RXlsxColumn> columns;
    for (const QString &h : Header)
        columns.push_back({h, 12});
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(std::size_t(Persons));
    QFile text(csv);
    if (!text.open(QIODevice::WriteOnly))
        Fail(csv);
    text.write(TCsvFile::Record(Header).toUtf8());
    for (int i = 1; i <= Persons; ++i) {
        const RPerson p = Person(i);
        const QStringList cells {p.code,       p.name, p.sex,  p.birthday, p.phone,
                                 p.personCode, p.card, p.home, p.note,     access};
        text.write(TCsvFile::Record(cells).toUtf8());
        rows.push_back({p.code, p.name, p.sex, QDate::fromString(p.birthday, QStringLiteral("yyyy-MM-dd")), p.phone,
                        p.personCode, p.card, p.home, p.note, access});
    }
    text.close();
    const TStatus written = TXlsxWriter::Write(xlsx, QStringLiteral("人员"), columns, rows);
    if (!written)
        Fail(written.error());
}

void Empty()
{
    QSqlQuery q(DataSystem().Connection());
    if (!q.exec(QStringLiteral("delete from TEmployee")) || !q.exec(QStringLiteral("delete from TLog")))
        Fail(q.lastError().text());
    FreeAllEmployee();
    FreeAllCardWrite();
    FreeAllLostCard();
}

// The same rows, the same columns, one prepared insert each, one transaction.
double PlainInsert()
{
    Empty();
    const QString acs = AllAccess().GetAccessAcsStr(1);
    const TSqlDialect &d = DataSystem().Dialect();
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = DataSystem().Connection();
    if (!db.transaction())
        Fail(db.lastError().text());
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("insert into TEmployee (EmployeeCode, EmployeeName, CardNo, EmpEnable, Sex, "
                                  "Birthday, PersonCode, Home, Phone, Note1, ACCESSID, AcsString, EndDate, "
                                  "isBlackCard, Deleted, Leave, TimeStamp) values (:c, :n, :card, :t, :sex, :b, "
                                  ":pc, :h, :ph, :n1, 1, :acs, :end, :f, :f, :f, :ts)")))
        Fail(q.lastError().text());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 1; i <= Persons; ++i) {
        const RPerson p = Person(i);
        q.bindValue(QStringLiteral(":c"), p.code);
        q.bindValue(QStringLiteral(":n"), p.name);
        q.bindValue(QStringLiteral(":card"), p.card);
        q.bindValue(QStringLiteral(":t"), true);
        q.bindValue(QStringLiteral(":sex"), (i & 1) != 0);
        q.bindValue(QStringLiteral(":b"), d.Bind(QDate::fromString(p.birthday, QStringLiteral("yyyy-MM-dd")).startOfDay()));
        q.bindValue(QStringLiteral(":pc"), p.personCode);
        q.bindValue(QStringLiteral(":h"), p.home);
        q.bindValue(QStringLiteral(":ph"), p.phone);
        q.bindValue(QStringLiteral(":n1"), p.note);
        q.bindValue(QStringLiteral(":acs"), acs);
        q.bindValue(QStringLiteral(":end"), d.Bind(now.addYears(10)));
        q.bindValue(QStringLiteral(":f"), false);
        q.bindValue(QStringLiteral(":ts"), d.Bind(now));
        if (!q.exec())
            Fail(q.lastError().text());
    }
    q.clear();
    if (!db.commit())
        Fail(db.lastError().text());
    return BenchMs(t);
}

struct RPhases {
    double readMs = 0, checkMs = 0, storeMs = 0;
    double readHeap = 0, checkHeap = 0, storeHeap = 0; // MB in use after each phase
    double readPeak = 0, checkPeak = 0, storePeak = 0; // MB resident at most during each phase
    double peak() const { return std::max({readPeak, checkPeak, storePeak}); }
};

double Import(const QString &file, RPhases &phases)
{
    Empty();
    AllEmployee(); // the registry of the (empty) table, as the running program has it
    ResetPeak();
    QElapsedTimer t;
    t.start();
    QElapsedTimer phase;
    phase.start();
    double paused = 0; // time spent measuring the heap, not counted
    const auto mark = [&](double &ms, double &heap, double &peak) {
        ms = BenchMs(phase);
        QElapsedTimer h;
        h.start();
        peak = PeakMB();
        heap = HeapMB();
        ResetPeak();
        paused += BenchMs(h);
        phase.restart();
    };
    TResult<RTable> table = ReadTableFile(file);
    if (!table)
        Fail(table.error());
    TPersonImport import(std::move(table.value()));
    mark(phases.readMs, phases.readHeap, phases.readPeak);
    const std::vector<RImportRow> rows = import.Validate();
    for (const RImportRow &row : rows)
        if (!row.valid())
            Fail(QStringLiteral("row %1: %2").arg(row.line).arg(row.problems.join(QLatin1String("; "))));
    mark(phases.checkMs, phases.checkHeap, phases.checkPeak);
    // Events flow after each group, as the wizard's progress window lets them (on PostgreSQL
    // the workstation's own change notices arrive and are dropped there).
    const RImportOutcome outcome = import.Store(rows, file, [](int, int) {
        QCoreApplication::processEvents();
        return true;
    });
    mark(phases.storeMs, phases.storeHeap, phases.storePeak);
    const double ms = BenchMs(t) - paused;
    if (outcome.added != Persons)
        Fail(QStringLiteral("stored %1 of %2").arg(outcome.added).arg(Persons));
    return ms;
}

void Run(const char *engine)
{
    const QString xlsx = WorkDir + QStringLiteral("/persons.xlsx");
    const QString csv = WorkDir + QStringLiteral("/persons.csv");
    WriteFiles(xlsx, csv, AllAccess().GetAccessName(1));
    const double plain = PlainInsert();
    std::printf("%-10s plain prepared insert of %d persons: %8.0f ms\n", engine, Persons, plain);
    for (const QString &file : {xlsx, csv}) {
        RPhases p;
        const double ms = Import(file, p);
        std::printf("%-10s import %-5s %d persons: %8.0f ms  (%.2f x the plain insert)  peak resident %.0f MB\n",
                    engine, qPrintable(QFileInfo(file).suffix()), Persons, ms, ms / plain, p.peak());
        std::printf("%-10s   read %.0f ms (peak %.0f MB, heap after %.0f MB), check %.0f ms (peak %.0f, heap %.0f), "
                    "store %.0f ms (peak %.0f, heap %.0f)\n",
                    engine, p.readMs, p.readPeak, p.readHeap, p.checkMs, p.checkPeak, p.checkHeap, p.storeMs,
                    p.storePeak, p.storeHeap);
        std::fflush(stdout);
    }
    Empty();
    // Every module that holds the connection goes with it, or the next engine's run would
    // reach the freed one.
    FreeAllAccess();
    FreeAllLog();
    ResetMDCardForTest();
    ResetMDHardwareForTest();
    ResetDataSystemForTest();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString engine = QStringLiteral("both");
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--persons"))
            Persons = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_import_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    if (engine != QLatin1String("postgresql")) {
        BenchConnectSQLite(WorkDir, Fail);
        Run("sqlite");
    }
    if (engine != QLatin1String("sqlite")) {
        BenchConnectPostgreSQL(WorkDir, Fail);
        Run("postgresql");
        BenchStopPostgreSQL(WorkDir);
    }
    return 0;
}
