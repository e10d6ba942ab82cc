#pragma once
// TPublicObject: checks of user input with their standard messages, the data layer's
// result-code messages and small shared texts. Messages go through the message seam.

#include "UTRSI.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

class TPublicObject {
public:
    // True when vStr is empty; then the text vName itself is shown as an error.
    bool CheckStrIsNill(const QString &vStr, const QString &vName);
    // True when Value is a 64-bit integer of 0 or more (and, with a maximum, at most MaxNum).
    bool VarIsNumeric(const QString &Value, const QString &vName);
    bool VarIsNumeric(const QString &Value, const QString &AName, std::int64_t MaxNum);
    // True when Value has at least Long characters.
    bool VarSLong(int Long, const QString &Value, const QString &vName);
    // True when FrmTime is not later than ToTime.
    bool CheckTime(const QDateTime &FrmTime, const QDateTime &ToTime);
    // A Yes/No question; true on Yes.
    bool IsReadDelete(const QString &str);

    // Code 0: true, no message. Any other: the code's text as an error, false.
    bool DoTRSI(int ARSI);

    QString Sex(int i) const; // language keys Sex0, Sex1
    QString AllStr() const; // the entry that stands for "all" in filter lists
    // The three card levels, Cardtype0..2, for the card-level lists (item data 0 to 2).
    QStringList CardLevels() const;
};

TPublicObject &PublicObject();
