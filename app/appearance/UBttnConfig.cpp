/*
 * Loads the MainButton section of bttnConfig.ini into Items once and answers visibility lookups
 * from that list case-insensitively. Save writes each given item to the file, then updates or
 * appends it in Items.
 */
#include "UBttnConfig.h"

#include "UProgramDir.h"

namespace {
const QString SMainButton = QStringLiteral("MainButton");
}

TBttnConfig::TBttnConfig()
    : FIni(DataDir() + QStringLiteral("icConfig/bttnConfig.ini"))
{
    for (const QString &key : FIni.ReadSection(SMainButton))
        Items.append({key, FIni.ReadBool(SMainButton, key, true)});
}

bool TBttnConfig::Shown(const QString &key) const
{
    for (const RBttnValue &v : Items)
        if (v.Key.compare(key, Qt::CaseInsensitive) == 0)
            return v.Value;
    return true;
}

TStatus TBttnConfig::Save(const QList<RBttnValue> &items)
{
    for (const RBttnValue &v : items) {
        // A failed write returns at once, so later items stay unwritten and Items keeps their old
        // ticks.
        if (TStatus s = FIni.WriteBool(SMainButton, v.Key, v.Value); !s)
            return s;
        bool known = false;
        for (RBttnValue &own : Items)
            if (own.Key.compare(v.Key, Qt::CaseInsensitive) == 0) {
                own.Value = v.Value;
                known = true;
            }
        if (!known)
            Items.append(v);
    }
    return {};
}
