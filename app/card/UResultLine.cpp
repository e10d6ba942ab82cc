/*
 * Builds the localised texts of the main window's result line and encoder field, each looked up by
 * key through LangStr with a built-in Chinese text as fallback. ResultLineText joins three pieces:
 * the caption cleaned by OperationName, the outcome, and on failure the encoder's status text from
 * TICWrite::USBResultText with the hint from USBResultHint. Only statuses 1, 11, 13, 15 and 16
 * carry a hint.
 */
#include "UResultLine.h"

#include "UAllLanguage.h"

#include <QRegularExpression>

QString USBResultHint(int code)
{
    switch (code) {
    case 1:
        return LangStr(QStringLiteral("USBCmdHint1"), QStringLiteral("发卡器上没有卡片？"));
    case 11:
        return LangStr(QStringLiteral("USBCmdHint11"), QStringLiteral("卡片不是空白卡？"));
    case 13:
        return LangStr(QStringLiteral("USBCmdHint13"), QStringLiteral("请先用母卡给发卡器授权"));
    case 15:
        return LangStr(QStringLiteral("USBCmdHint15"), QStringLiteral("发卡器无法写入，请检查连接"));
    case 16:
        return LangStr(QStringLiteral("USBCmdHint16"), QStringLiteral("发卡器无应答，请检查连接"));
    default:
        return {};
    }
}

QString OperationName(const QString &caption)
{
    // Static, so the pattern is compiled once. The parenthesised "(&X)" form goes first so that no
    // stray "()" is left behind, then any bare '&' goes: "&Open" becomes "Open".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    QString name = caption;
    name.remove(mnemonic);
    name.remove(QLatin1Char('&'));
    return name.trimmed();
}

QString ResultLineText(const QString &operation, bool ok, int usbResult)
{
    QString text;
    if (ok) {
        text = LangStr(QStringLiteral("DothingOK"), QStringLiteral("操作成功！"));
    } else {
        text = LangStr(QStringLiteral("DothingErr"), QStringLiteral("操作失败！"));
        // A usbResult of 0 means no encoder status, so such a failure shows only the failure text.
        // Refused operations (-1) and the program's own stops (-2, -3) still get a status text.
        if (usbResult != 0) {
            text = TICWrite::USBResultText(usbResult) + QStringLiteral("  ") + text;
            const QString hint = USBResultHint(usbResult);
            if (!hint.isEmpty())
                text += QStringLiteral("  ") + hint;
        }
    }
    const QString name = OperationName(operation);
    return name.isEmpty() ? text : name + QStringLiteral("：") + text;
}

QString EncoderStateWord(TEncoderState state)
{
    switch (state) {
    case esAuthorised:
        return LangStr(QStringLiteral("EncoderAuthorised"), QStringLiteral("已授权"));
    case esFound:
        return LangStr(QStringLiteral("EncoderFound"), QStringLiteral("已连接"));
    // esNotFound breaks out to the shared return after the switch, which also serves any value
    // outside the enum.
    case esNotFound:
        break;
    }
    return LangStr(QStringLiteral("EncoderNotFound"), QStringLiteral("未找到"));
}

QString EncoderStateText(TEncoderState state)
{
    return LangStr(QStringLiteral("EncoderCaption"), QStringLiteral("发卡器：")) + EncoderStateWord(state);
}

QString USBSearchText(bool found)
{
    return found
        ? LangStr(QStringLiteral("USBFound"), QStringLiteral("USB：已找到发卡器"))
        : LangStr(QStringLiteral("USBNotFound"), QStringLiteral("USB：未找到发卡器，请连接后再点“USB”"));
}
