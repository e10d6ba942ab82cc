/*
 * Keeps one log registry, made on first use, whose list holds the TLog rows of the last query plus
 * the entries written since. Each AddLog overload builds an RLog stamped with Now() and hands it
 * to DoAddLog, which writes through DataSystem().DoLog and appends only when the write succeeds.
 * The constructor installs a sink on DataSystem that forwards to the registry while it exists and
 * otherwise writes through DataSystem().Log. Because of that, FreeAllLog can run at any time. QLog
 * replaces the list wholesale, and DeleteLog drops one matching entry once the database delete has
 * succeeded.
 */
#include "UAllLog.h"

#include "UAllUser.h"
#include "UClock.h"
#include "UDebug.h"

#include <memory>

namespace {

// The single slot that AllLog, FreeAllLog and the log sink all look up.
std::unique_ptr<TAllLog> &Instance()
{
    static std::unique_ptr<TAllLog> instance;
    return instance;
}

// An empty code while nobody is logged in, for example before the login.
QString CurrentUserCode()
{
    const TUser *user = LoginUser();
    return user ? user->Data().UserCode : QString();
}

// Matches on stored contents. index, save and Computer take no part, so an entry appended by
// DoAddLog can still match the same row read back by QLog.
bool SameEntry(const RLog &a, const RLog &b)
{
    return a.LogID == b.LogID && a.LogTime == b.LogTime && a.UserCode == b.UserCode && a.Title == b.Title
        && a.Msg == b.Msg && a.Return == b.Return;
}

} // namespace

TAllLog::TAllLog()
{
    // The default query spans the whole local day the registry was made, from 00:00:00 to
    // 23:59:59.
    const QDate today = Now().date();
    FQData.FrmTime = QDateTime(today, QTime(0, 0), Qt::LocalTime);
    FQData.ToTime = QDateTime(today, QTime(23, 59, 59), Qt::LocalTime);
    // The sink looks the registry up on every call, so it never outlives it.
    DataSystem().SetLogSink([](const QString &user, const QString &title, const QString &msg) {
        // Instance() is looked up on each call rather than captured. After FreeAllLog, a report
        // goes straight to DataSystem().Log.
        if (Instance())
            Instance()->AddLog(user, title, msg);
        else
            DataSystem().Log(user, title, msg, true);
    });
}

TAllLog::~TAllLog() = default;

bool TAllLog::AddLog(const QString &Title, const QString &Msg)
{
    return AddLog(Title, Msg, true);
}

bool TAllLog::AddLog(const QString &Title, const QString &Msg, bool Return)
{
    RLog entry;
    entry.LogTime = Now();
    entry.UserCode = CurrentUserCode();
    entry.Title = Title;
    entry.Msg = Msg;
    entry.Return = Return;
    entry.save = true;
    return DoAddLog(entry);
}

bool TAllLog::AddLog(const QString &UseCode, const QString &Title, const QString &Msg)
{
    RLog entry;
    entry.LogTime = Now();
    entry.UserCode = UseCode;
    entry.Title = Title;
    entry.Msg = Msg;
    entry.Return = true;
    entry.save = true;
    return DoAddLog(entry);
}

bool TAllLog::DoAddLog(const RLog &AData)
{
    // A refused write leaves the list untouched, and the entry is not kept anywhere.
    if (DataSystem().DoLog(AData) != RSI_M_OK)
        return false;
    RLog entry = AData;
    // The position at append time. With three entries listed, the new one gets index 3.
    entry.index = FItems.size();
    FItems.append(entry);
    return true;
}

bool TAllLog::DeleteLog(const RLog &AData)
{
    if (DataSystem().ClearLog(AData.LogID) != RSI_M_OK)
        return false;
    // Only the first equal entry is removed. If none matches, the result is still true, because
    // the row is already gone.
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (SameEntry(FItems.at(i), AData)) {
            FItems.removeAt(i);
            break;
        }
    }
    return true;
}

bool TAllLog::QLog(const RLogSQL &AQData)
{
    // Cleared before the read, so an unreadable table leaves an empty list with RecNum 0 and still
    // returns true.
    FItems.clear();
    FQData.RecNum = 0;
    TDataSetPtr ds = DataSystem().GetLogDataSet(AQData);
    if (!ds)
        return true;
    // Field positions are looked up once, before the row loop.
    const int fLogID = ds->FieldIndex(QStringLiteral("LogID"));
    const int fTime = ds->FieldIndex(QStringLiteral("LogDateTime"));
    const int fUser = ds->FieldIndex(QStringLiteral("UserCode"));
    const int fEvent = ds->FieldIndex(QStringLiteral("Event"));
    const int fMsg = ds->FieldIndex(QStringLiteral("msg"));
    const int fResult = ds->FieldIndex(QStringLiteral("Result"));
    const int fComputer = ds->FieldIndex(QStringLiteral("Computer"));
    while (ds->Next()) {
        RLog entry;
        entry.index = FItems.size();
        entry.LogID = ds->Int(fLogID);
        entry.LogTime = ds->DateTime(fTime);
        entry.UserCode = ds->String(fUser);
        entry.Title = ds->String(fEvent);
        entry.Msg = ds->String(fMsg);
        entry.Return = ds->Bool(fResult);
        entry.Computer = ds->String(fComputer);
        FItems.append(entry);
    }
    ds->Close();
    FQData.RecNum = FItems.size();
    return true;
}

TAllLog &AllLog()
{
    auto &instance = Instance();
    // The constructor runs here on first use, so the sink is installed at that point.
    if (!instance)
        instance = std::make_unique<TAllLog>();
    return *instance;
}

void FreeAllLog()
{
    Instance().reset();
}

void WireDebugLog(TDebug &debug)
{
    // Goes through AllLog(), so a saved record recreates the registry if it was freed.
    debug.SetSaveLog([](const RLog &record) { AllLog().DoAddLog(record); });
    debug.SetUserCode([] { return CurrentUserCode(); });
}

bool TAllLog::HasSucceeded(const QString &Title)
{
    auto q = DataSystem().Run(
        DataSystem().Dialect().SelectFirst(QStringLiteral("LogID"),
                                           QStringLiteral("TLog where Event = :Event and Result = :Result")),
        {{QStringLiteral("Event"), Title}, {QStringLiteral("Result"), true}});
    // False both when the query cannot run and when no row matches.
    return q && q.value().next();
}
