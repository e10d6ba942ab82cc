#include "UHomeSummary.h"

#include "UAllAccess.h"
#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UEmployee.h"

#include <algorithm>

namespace {

bool HasCard(const REmployee &e)
{
    const QString card = e.CardNo.trimmed();
    return !card.isEmpty() && card != QStringLiteral("0");
}

// A permission that opens at least one door or elevator.
bool OpensSomething(const RAcsData &acs)
{
    const auto nonZero = [](quint8 b) { return b != 0; };
    return acs.AllST || std::any_of(acs.AcsDoorAddr.begin(), acs.AcsDoorAddr.end(), nonZero)
        || std::any_of(acs.AcsSTAddr.begin(), acs.AcsSTAddr.end(), nonZero);
}

bool EndsWithin(const RAcsData &acs, const QDateTime &now, int days)
{
    if (acs.CardLevel == 2 || !acs.EndDate.isValid() || acs.EndDate <= ZeroDateTime())
        return false; // no end date
    return acs.EndDate >= now && acs.EndDate <= now.addDays(days);
}

} // namespace

RHomeSummary HomeSummary(const QDateTime &now)
{
    RHomeSummary s;
    s.Encoder = ICWrite().EncoderState();
    s.EncoderAuthorised = s.Encoder == esAuthorised;

    s.Controllers = int(AllControl().Items().size());
    s.ControllersDefined = s.Controllers > 0;

    const TAllEmployee &persons = AllEmployee();
    for (int i = 0; i < persons.Count(); ++i) {
        const REmployee e = persons.Item(i).Emp;
        if (e.EmployeeID <= 0 || e.Deleted)
            continue;
        ++s.Persons;
        if (e.isBlackCard)
            ++s.BlackCards;
        if (!HasCard(e))
            continue;
        // Issued: the card has carried a permission; a number typed in is not a card yet.
        if (AllCardWrite().EverWritten(e.EmployeeID))
            ++s.IssuedCards;
        RAcsData acs = e.AcsData;
        RAcsItem shared;
        if (e.AccessID > 0 && AllAccess().GetAccessByID(e.AccessID, shared))
            acs = shared.AcsData;
        if (!e.isBlackCard && EndsWithin(acs, now, EndingSoonDays))
            ++s.EndingSoon;
    }

    // Cards of people not on the blacklist that do not carry what the database says (no
    // card and an ended permission are states of their own).
    const std::vector<int> holders = persons.ShowInVTVX(QString(), false);
    const std::vector<TCardState> states = AllCardWrite().States(holders);
    s.CardsToWrite = int(std::count_if(states.begin(), states.end(), [](TCardState state) {
        return state == TCardState::NotWritten || state == TCardState::ToWrite;
    }));

    // Every number still to travel: blacklisted people's and the register's.
    s.BlackCardsToWrite = int(AllBlackWrite().NumbersToDeliver().size());

    for (const RAcsItem &item : AllAccess().Items())
        if (OpensSomething(item.AcsData))
            s.PermissionDefined = true;

    s.MasterCardMade
        = TAllLog::HasSucceeded(LangStr(QStringLiteral("RegMastCard"), QStringLiteral("注册母卡")));
    return s;
}
