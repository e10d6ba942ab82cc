/*
 * Answers a right check through the test hook when one is installed, otherwise through UserHasPowr
 * with its second argument true.
 */
#include "UFormPower.h"

#include "UAllUser.h"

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
    return UserHasPowr(key, true);
}

void SetFormPowrCheckForTest(std::function<bool(const QString &key)> check)
{
    TestCheck() = std::move(check);
}
