#include "UIdleLock.h"

#include "UClock.h"

TIdleLock::TIdleLock(int minutes)
{
    SetMinutes(minutes);
    Activity();
}

void TIdleLock::SetMinutes(int minutes)
{
    FMinutes = minutes > 0 ? minutes : 0;
}

void TIdleLock::Activity()
{
    FLastActivity = Now();
}

bool TIdleLock::Due() const
{
    // A clock set back makes the idle time negative: it is not due then.
    return FMinutes > 0 && FLastActivity.secsTo(Now()) >= qint64(FMinutes) * 60;
}
