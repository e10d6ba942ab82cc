/*
 * Creates a label or push button with a parent and an object name; the button is kept from
 * becoming a dialog's auto-default.
 */
#include "UNamedControls.h"

#include <QLabel>
#include <QPushButton>

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
