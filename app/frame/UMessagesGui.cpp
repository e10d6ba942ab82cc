/*
 * Shows the program's messages as modal Qt dialogs. Every box goes through ShowBox, which parents
 * it to the open modal dialog or the active window and shows the text as plain text. Info and
 * Error are captioned with the configured software name, the two questions have an empty caption,
 * and Choose uses an item picker instead of a box.
 */
#include "UMessagesGui.h"

#include "UAllConfig.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QWidget *BoxParent()
{
    // An open modal dialog wins, so the box stacks above it. Otherwise the active window is used,
    // which may be null.
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

// Texts are shown as they are: a controller name or a server's error with tags in it is
// never rendered as rich text.
int ShowBox(QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, BoxParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void TQtMessages::Info(const QString &text)
{
    ShowBox(QMessageBox::Information, Config().Software().SoftwareName, text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void TQtMessages::Error(const QString &text)
{
    ShowBox(QMessageBox::Critical, Config().Software().SoftwareName, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TQtMessages::Ask(const QString &text)
{
    return ShowBox(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No)
        == QMessageBox::Yes;
}

bool TQtMessages::AskOkCancel(const QString &text)
{
    return ShowBox(QMessageBox::Information, QString(), text, QMessageBox::Ok | QMessageBox::Cancel,
                   QMessageBox::Ok)
        == QMessageBox::Ok;
}

int TQtMessages::Choose(const QString &text, const QStringList &items)
{
    if (items.isEmpty())
        return -1;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(BoxParent(), QString(), text, items, 0, false, &ok);
    // A cancelled picker gives -1. With duplicate items, indexOf returns the first match.
    return ok ? int(items.indexOf(chosen)) : -1;
}

void InstallGuiMessages()
{
    // The function-local static outlives every caller, and repeated calls install the same object.
    static TQtMessages messages;
    SetMessages(&messages);
}
