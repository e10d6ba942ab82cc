#pragma once
// Which toolbar items of the main window are shown: icConfig/bttnConfig.ini, section
// MainButton, one key per item (its object name), 1 shown, 0 hidden; a missing key is shown.

#include "UIniFile.h"

#include <QList>
#include <QString>

struct RBttnValue {
    QString Key;
    bool Value = true;
};

class TBttnConfig {
public:
    TBttnConfig(); // reads bttnConfig.ini of the program folder

    QList<RBttnValue> Items;

    // The stored tick of an item; true when the file has no key for it.
    bool Shown(const QString &key) const;
    // Stores every item of the list (replacing the ticks in memory as well).
    TStatus Save(const QList<RBttnValue> &items);

    QString FileName() const { return FIni.fileName(); }

private:
    TIniFile FIni;
};
