/*
 * Keeps one TLiveChanges, made on first use, that turns the shared connection's change
 * announcements into registry refreshes and signals. Apply picks the registry by table name and
 * refreshes the one entry only if that registry is loaded, but it emits the table's signal either
 * way. ReloadAll reads every loaded registry again after a reconnect and then emits Reloaded.
 * FreeLiveChanges destroys the instance, and the next LiveChanges call makes a new one that
 * connects afresh.
 */
#include "ULiveChanges.h"

#include "UAllAccess.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UDataConn.h"
#include "UEmployee.h"

#include <memory>

namespace {

std::unique_ptr<TLiveChanges> &Instance()
{
    // A function-local static, so the holder exists on first use and FreeLiveChanges can empty it
    // without racing static initialisation.
    static std::unique_ptr<TLiveChanges> instance;
    return instance;
}

} // namespace

TLiveChanges::TLiveChanges()
{
    TDataChanges &changes = DataSystem().Changes();
    connect(&changes, &TDataChanges::Changed, this, &TLiveChanges::Apply);
    // Queued: the reconnect happens inside whatever statement found the connection closed,
    // perhaps in the middle of a load.
    connect(&changes, &TDataChanges::Reconnected, this, &TLiveChanges::ReloadAll, Qt::QueuedConnection);
}

void TLiveChanges::Apply(const QString &table, int key)
{
    if (table == QLatin1String("temployee")) {
        if (TAllEmployee *persons = LoadedAllEmployee())
            persons->RefreshPerson(key);
        emit PersonChanged(key);
    } else if (table == QLatin1String("tcontrol")) {
        if (TAllControl *controls = LoadedAllControl())
            controls->RefreshControl(key);
        emit ControlChanged(key);
    } else if (table == QLatin1String("taccess")) {
        if (TAllAccess *access = LoadedAllAccess())
            access->RefreshAccess(key);
        emit AccessChanged(key);
    } else if (table == QLatin1String("tuser")) {
        if (TAllUser *users = LoadedAllUser())
            users->RefreshUser(key);
        // Any other table name is ignored and emits nothing.
        emit UserChanged(key);
    }
}

void TLiveChanges::ReloadAll()
{
    if (TAllEmployee *persons = LoadedAllEmployee())
        persons->Refresh();
    if (TAllControl *controls = LoadedAllControl())
        controls->InitAllData();
    if (TAllAccess *access = LoadedAllAccess())
        access->InitAllData();
    if (TAllUser *users = LoadedAllUser()) {
        // Users are refreshed one by one by their IDs, where the other registries are read whole.
        for (int i = 0; i < users->Count(); ++i)
            users->RefreshUser(users->Item(i)->Data().UserID);
    }
    emit Reloaded();
}

TLiveChanges &LiveChanges()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TLiveChanges>();
    return *instance;
}

void FreeLiveChanges()
{
    Instance().reset();
}

QString RecordChangedText()
{
    return LangStr(QStringLiteral("RecordChangedElsewhere"),
                   QStringLiteral("该记录已被其他工作站修改，已重新载入"));
}
