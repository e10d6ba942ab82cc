#pragma once
// A generated site for the timing programs: persons with photos written straight into
// TEmployee, and the plain read of the registry's columns that other readers are measured
// against. Failures end the program through the caller's fail function.

#include "UDataConn.h"
#include "UMDDataCard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <vector>

using TBenchFail = std::function<void(const QString &why)>;

inline double BenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double BenchMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Heap bytes in use, after returning what is free to the system.
inline std::size_t BenchHeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // large blocks are mapped apart from the heap
}

// Pseudo-random bytes that start like a JPEG.
inline QByteArray BenchPhoto(quint32 seed, int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < bytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    if (bytes >= 2) {
        b[0] = char(0xFF);
        b[1] = char(0xD8);
    }
    return b;
}

// Fills TEmployee with persons 1..persons in one transaction with prepared inserts; every
// photoEvery-th person has a photo.
inline void BenchGenerateSite(int persons, int photoBytes, const TBenchFail &fail, int photoEvery = 1)
{
    QSqlDatabase db = DataSystem().Connection();
    if (!db.transaction())
        fail(db.lastError().text());
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "insert into TEmployee (EmployeeCode, EmployeeName, CardNo, PIN, EmpEnable, Sex, Birthday, "
            "PersonCode, "
            "Home, Phone, Email, Car, JobID, DeptID, RegDate, EndDate, ACCESSID, AcsString, isBlackCard, "
            "Deleted, "
            "Note1, Note2, Note3, Note4, TimeStamp, Photo) values (:c, :n, :card, 7395, :t, :sex, :b, :pc, "
            ":h, :ph, "
            ":e, :car, 1, 2, :r, :end, 1, :acs, :f, :f, 'n1', 'n2', 'n3', 'n4', :ts, :photo)")))
        fail(q.lastError().text());
    const TSqlDialect &d = DataSystem().Dialect();
    const QDateTime birth(QDate(1980, 5, 6), QTime(0, 0), Qt::LocalTime);
    const QDateTime reg(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    const QString acs = QString(264, QLatin1Char('0'));
    for (int i = 1; i <= persons; ++i) {
        q.bindValue(QStringLiteral(":c"), QStringLiteral("E%1").arg(i, 6, 10, QLatin1Char('0')));
        q.bindValue(QStringLiteral(":n"), QStringLiteral("人员%1").arg(i));
        q.bindValue(QStringLiteral(":card"), QString::number(1000000 + i));
        q.bindValue(QStringLiteral(":t"), true);
        q.bindValue(QStringLiteral(":sex"), (i & 1) != 0);
        q.bindValue(QStringLiteral(":b"), d.Bind(birth.addDays(i % 9000)));
        q.bindValue(QStringLiteral(":pc"), QStringLiteral("1101051980%1").arg(i, 8, 10, QLatin1Char('0')));
        q.bindValue(QStringLiteral(":h"), QStringLiteral("北京市海淀区某路%1号").arg(i));
        q.bindValue(QStringLiteral(":ph"), QStringLiteral("010-%1").arg(i));
        q.bindValue(QStringLiteral(":e"), QStringLiteral("p%1@site.example").arg(i));
        q.bindValue(QStringLiteral(":car"), QStringLiteral("京A%1").arg(i));
        q.bindValue(QStringLiteral(":r"), d.Bind(reg));
        q.bindValue(QStringLiteral(":end"), d.Bind(reg.addYears(10)));
        q.bindValue(QStringLiteral(":acs"), acs);
        q.bindValue(QStringLiteral(":f"), false);
        q.bindValue(QStringLiteral(":ts"), d.Bind(reg));
        q.bindValue(QStringLiteral(":photo"), i % photoEvery == 0 ? QVariant(BenchPhoto(quint32(i), photoBytes))
                                                                  : QVariant(QMetaType::fromType<QByteArray>()));
        if (!q.exec())
            fail(q.lastError().text());
    }
    q.clear();
    if (!db.commit())
        fail(db.lastError().text());
}

// Every column of every row, as QVariant: the work every reader of the rows shares.
template<class Next, class Value> qint64 BenchReadAll(int columns, Next next, Value value)
{
    qint64 rows = 0;
    while (next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = value(c);
            (void)v;
        }
        ++rows;
    }
    return rows;
}

// The plain read: a forward-only SELECT of the registry's columns through the same driver,
// every value of every row fetched. Returns the row count.
inline qint64 BenchPlainRead(const TBenchFail &fail)
{
    QSqlQuery q(DataSystem().Connection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select ") + TMDCard::ListColumns()
                + QStringLiteral(" from TEmployee order by EmployeeID")))
        fail(q.lastError().text());
    const int columns = q.record().count();
    const qint64 rows = BenchReadAll(
        columns, [&] { return q.next(); }, [&](int c) { return q.value(c); });
    q.clear();
    return rows;
}
