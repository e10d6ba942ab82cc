/*
 * Checks operator input and data-layer result codes; each check that fails shows a localized error
 * through Messages() and returns false, so callers stop at the first bad field. PublicObject()
 * hands out one shared instance.
 */
#include "UPublicObject.h"

#include "UAllLanguage.h"
#include "UMessages.h"

namespace {

// Blanks around the text are dropped; true only for a base-10 integer that fits in 64 bits and is
// 0 or more, so " 42 " gives 42 while "-1" or "1.5" give false and leave *value untouched.
bool NonNegativeInt64(const QString &text, std::int64_t *value)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < 0)
        return false;
    *value = v;
    return true;
}

// Fallback texts indexed by TRSI code 0 to 8, used when the language has no RSI_STR<code> entry;
// their order must match the enum.
const char *const RsiDefaults[] = {
    "操作完成！",
    "没有找到该操作对象！",
    "没有操作的权限！",
    "数据不存在！已经被删除或修改了！",
    "数据库错误！",
    "有相同的数据存在！请检查重新输入！",
    "登录用户错误",
    "密码错误！",
    "操作发生其它错误！请检查软件日志！",
};

} // namespace

bool TPublicObject::CheckStrIsNill(const QString &vStr, const QString &vName)
{
    if (!vStr.isEmpty())
        return false;
    Messages().Error(vName);
    return true;
}

bool TPublicObject::VarIsNumeric(const QString &Value, const QString &vName)
{
    std::int64_t v = 0;
    if (NonNegativeInt64(Value, &v))
        return true;
    Messages().Error(vName + QLatin1Char(' ')
                     + LangStr(QStringLiteral("NumMust"), QStringLiteral("必须是数字!")));
    return false;
}

bool TPublicObject::VarIsNumeric(const QString &Value, const QString &AName, std::int64_t MaxNum)
{
    std::int64_t v = 0;
    if (NonNegativeInt64(Value, &v) && v <= MaxNum)
        return true;
    Messages().Error(AName + QLatin1Char(' ')
                     + LangStr(QStringLiteral("NumMustAMax"), QStringLiteral("必须是数字，且小于"))
                     + QString::number(MaxNum));
    return false;
}

// Only a minimum is checked: with Long 4, "12345" passes and "123" fails.
bool TPublicObject::VarSLong(int Long, const QString &Value, const QString &vName)
{
    if (Value.size() >= Long)
        return true;
    Messages().Error(vName + QLatin1Char(' ')
                     + LangStr(QStringLiteral("NumToLong"), QStringLiteral("的长度不正确，必须为 "))
                     + QString::number(Long));
    return false;
}

bool TPublicObject::CheckTime(const QDateTime &FrmTime, const QDateTime &ToTime)
{
    if (FrmTime <= ToTime)
        return true;
    Messages().Error(LangStr(QStringLiteral("TimeEer"), QStringLiteral("时间范围错误!")));
    return false;
}

bool TPublicObject::IsReadDelete(const QString &str)
{
    return Messages().Ask(str);
}

bool TPublicObject::DoTRSI(int ARSI)
{
    if (ARSI == RSI_M_OK)
        return true;
    // Only the low 7 bits count: 0x85 gives 5, the RSI_M_Exist text. Code 9 is past the table, so
    // its key RSI_STR9 falls back to the "other error" default.
    const int code = ARSI & 0x7F;
    // Codes outside the table are not expected; they still say that something failed.
    const int text = code <= RSI_M_Other ? code : RSI_M_Other;
    Messages().Error(
        LangStr(QStringLiteral("RSI_STR") + QString::number(code), QString::fromUtf8(RsiDefaults[text])));
    return false;
}

QString TPublicObject::Sex(int i) const
{
    return SexText(i);
}

QString TPublicObject::AllStr() const
{
    return LangStr(QStringLiteral("All"), QStringLiteral("全部"));
}

QStringList TPublicObject::CardLevels() const
{
    return {CardTypeText(0), CardTypeText(1), CardTypeText(2)};
}

TPublicObject &PublicObject()
{
    // A function-local static, built on the first call and shared afterwards.
    static TPublicObject instance;
    return instance;
}
