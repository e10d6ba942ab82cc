#include "UMessagesGui.h"

#include "UAllConfig.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QWidget *BoxParent()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

} // namespace

void TQtMessages::Info(const QString &text)
{
    QMessageBox::information(BoxParent(), Config().Software().SoftwareName, text);
}

void TQtMessages::Error(const QString &text)
{
    QMessageBox::critical(BoxParent(), Config().Software().SoftwareName, text);
}

bool TQtMessages::Ask(const QString &text)
{
    return QMessageBox::question(BoxParent(), QString(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void InstallGuiMessages()
{
    static TQtMessages messages;
    SetMessages(&messages);
}
