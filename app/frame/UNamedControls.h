#pragma once
// Controls made with the object name that keys their caption in the caption file.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text);
// A button that never becomes the dialog's default (Enter keeps meaning OK).
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text);
