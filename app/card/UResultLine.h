#pragma once
// Texts of the main window's result line and encoder field: the operation's name before the
// outcome, and for encoder statuses that puzzle operators a hint after the status text.

#include "UICWrite.h"

#include <QString>

// A hint for an encoder status (a language text); empty when the status text says enough.
QString USBResultHint(int code);

// The operation's name as a caption shows it, without its mnemonic ("确定(&O)" -> "确定").
QString OperationName(const QString &caption);

// Success: "<operation>：操作成功！". Failure: "<operation>：", the encoder's status text and
// two spaces when usbResult is not 0, "操作失败！", then two spaces and the hint when there
// is one. Without an operation the name and its colon are left out.
QString ResultLineText(const QString &operation, bool ok, int usbResult);

// The encoder's state in a word ("已授权"), and as the status bar's field ("发卡器：已授权").
QString EncoderStateWord(TEncoderState state);
QString EncoderStateText(TEncoderState state);

// What the "USB" action reports after a search.
QString USBSearchText(bool found);
