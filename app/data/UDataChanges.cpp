/*
 * Splits a change payload at its last ':' into a lower-cased table name and integer key, rejecting
 * malformed text.
 */
#include "UDataChanges.h"

bool TDataChanges::ParsePayload(const QString &payload, QString &table, int &key)
{
    const qsizetype sep = payload.lastIndexOf(QLatin1Char(':'));
    if (sep <= 0)
        return false;
    bool ok = false;
    key = payload.mid(sep + 1).toInt(&ok);
    table = payload.left(sep).trimmed().toLower();
    return ok && !table.isEmpty();
}
