#include "UAllCardWrite.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UEmployee.h"

#include <memory>

namespace {

std::unique_ptr<TAllCardWrite> &Instance()
{
    static std::unique_ptr<TAllCardWrite> instance;
    return instance;
}

// The card number a person's text names, as the card carries it; -1 when it names none.
qint64 CardValue(QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? qint64(quint32(quint64(value))) : -1;
}

} // namespace

QString CardStateText(TCardState state)
{
    switch (state) {
    case TCardState::NotWritten:
        return LangStr(QStringLiteral("CardStateNotWritten"), QStringLiteral("未写卡"));
    case TCardState::ToWrite:
        return LangStr(QStringLiteral("CardStateToWrite"), QStringLiteral("待写卡"));
    case TCardState::Expired:
        return LangStr(QStringLiteral("CardStateExpired"), QStringLiteral("已过期"));
    case TCardState::Normal:
        break;
    }
    return LangStr(QStringLiteral("CardStateNormal"), QStringLiteral("正常"));
}

TAllCardWrite::TAllCardWrite()
{
    Refresh();
}

void TAllCardWrite::Refresh()
{
    FLast.clear();
    FStrings.clear();
    TDataSetPtr ds = MDCard().GetLastCardWrites();
    if (!ds)
        return;
    while (ds->Next()) {
        const RCardWrite w = TMDCard::GetCardWriteObj(*ds);
        if (w.CardNo.isEmpty())
            continue; // closed by a deletion
        Remember(w.EmployeeID, w.AcsString, CardValue(w.CardNo), w.WriteTime, w.Complete);
    }
    ds->Close();
}

void TAllCardWrite::Remember(int EmployeeID, const QString &AcsString, qint64 CardNo, const QDateTime &WriteTime,
                             bool Complete)
{
    auto shared = FStrings.constFind(AcsString);
    if (shared == FStrings.constEnd())
        shared = FStrings.insert(AcsString, AcsString);
    FLast.insert(EmployeeID, RLast {shared.value(), CardNo, WriteTime, Complete});
}

namespace {

// Stores a write now, by the logged-in operator.
bool StoreWrite(RCardWrite &w)
{
    w.WriteTime = Now();
    if (const TUser *user = LoginUser())
        w.UserCode = user->Data().UserCode;
    return MDCard().AddCardWrite(w) == RSI_M_OK;
}

} // namespace

bool TAllCardWrite::Record(int EmployeeID, qint64 CardNo, const QString &AcsString, bool Complete)
{
    RCardWrite w;
    w.EmployeeID = EmployeeID;
    w.CardNo = QString::number(CardNo);
    w.AcsString = AcsString;
    w.Complete = Complete;
    if (!StoreWrite(w))
        return false;
    Remember(EmployeeID, AcsString, CardNo, w.WriteTime, Complete);
    return true;
}

bool TAllCardWrite::Forget(int EmployeeID)
{
    if (!FLast.contains(EmployeeID))
        return true;
    RCardWrite w;
    w.EmployeeID = EmployeeID;
    if (!StoreWrite(w))
        return false;
    FLast.remove(EmployeeID);
    return true;
}

std::vector<TCardState> TAllCardWrite::States(const std::vector<int> &ids) const
{
    // The predefined permissions once: their strings and end dates by AccessID.
    struct RPredefined {
        QString AcsString;
        QDateTime EndDate;
    };
    QHash<int, RPredefined> predefined;
    for (const RAcsItem &item : AllAccess().Items())
        predefined.insert(item.AccessID, {item.AcsSrting, item.AcsData.EndDate});
    const QDateTime now = Now();
    const TAllEmployee &emps = AllEmployee();

    std::vector<TCardState> states;
    states.reserve(ids.size());
    for (const int id : ids) {
        const auto last = FLast.constFind(id);
        if (last == FLast.constEnd()) {
            states.push_back(TCardState::NotWritten);
            continue;
        }
        const int slot = emps.IndexOfID(id);
        const int accessID = emps.AccessIDAt(slot);
        const QString *acs = nullptr;
        QDateTime endDate;
        if (accessID > 0) {
            const auto p = predefined.constFind(accessID);
            if (p != predefined.constEnd()) {
                acs = &p->AcsString;
                endDate = p->EndDate;
            }
        } else if (accessID < 0) {
            if (const TAllEmployee::RAcsShared *own = emps.AcsAt(slot)) {
                acs = &own->AcsString;
                endDate = own->AcsData.EndDate;
            }
        }
        const QString none;
        const bool sameAcs = last->AcsString == (acs ? *acs : none);
        const bool sameCard = last->CardNo == CardValue(emps.Text(slot, TEmpText::CardNo));
        if (!last->Complete || !sameAcs || !sameCard)
            states.push_back(TCardState::ToWrite);
        else if (endDate.isValid() && endDate < now)
            states.push_back(TCardState::Expired);
        else
            states.push_back(TCardState::Normal);
    }
    return states;
}

TCardState TAllCardWrite::State(int EmployeeID) const
{
    return States({EmployeeID}).front();
}

std::vector<RCardWrite> TAllCardWrite::History(int EmployeeID) const
{
    std::vector<RCardWrite> writes;
    TDataSetPtr ds = MDCard().GetCardWriteHistory(EmployeeID);
    if (!ds)
        return writes;
    while (ds->Next())
        writes.push_back(TMDCard::GetCardWriteObj(*ds));
    ds->Close();
    return writes;
}

bool TAllCardWrite::LastWrite(int EmployeeID, RCardWrite &Value) const
{
    const auto last = FLast.constFind(EmployeeID);
    if (last == FLast.constEnd())
        return false;
    Value = RCardWrite {};
    Value.EmployeeID = EmployeeID;
    Value.CardNo = QString::number(last->CardNo);
    Value.AcsString = last->AcsString;
    Value.WriteTime = last->WriteTime;
    Value.Complete = last->Complete;
    return true;
}

TAllCardWrite &AllCardWrite()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllCardWrite>();
    return *instance;
}

void FreeAllCardWrite()
{
    Instance().reset();
}
