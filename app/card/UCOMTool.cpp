/*
 * Matches a card number read from the encoder against a person's stored decimal card-number text.
 */
#include "UCOMTool.h"

bool TCOMTool::CardNoMatches(int cardno, const QString &personCardNo)
{
    const QString text = personCardNo.trimmed();
    if (text.isEmpty())
        return cardno == 0;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value == cardno;
}
