#pragma once
// Controls the administration dialogs make alike: named labels and date pickers that start
// at today.

#include "UClock.h"

#include <QDateEdit>
#include <QLabel>

inline QLabel *NewNamedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

inline QDateEdit *NewDatePicker(const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(Now().date(), parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
