/*
 * Decides whether a form right is held: a check installed by SetFormPowrCheckForTest takes
 * precedence, then the linked user-rights model, else every key passes.
 */
#include "UFormPower.h"

#ifdef LUMORA_HAVE_USER_RIGHTS
#include "UAllUser.h"
#endif

namespace {
std::function<bool(const QString &)> &TestCheck()
{
    static std::function<bool(const QString &)> check;
    return check;
}
} // namespace

bool FormHasPowr(const QString &key)
{
    if (TestCheck())
        return TestCheck()(key);
#ifdef LUMORA_HAVE_USER_RIGHTS
    return UserHasPowr(key, true);
#else
    return true; // no user model linked into this build
#endif
}

void SetFormPowrCheckForTest(std::function<bool(const QString &key)> check)
{
    TestCheck() = std::move(check);
}
