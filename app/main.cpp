// Lumora: one running copy per user, the start-up, then the main window's event loop.
#include "UFrmLogin.h"
#include "UMessagesGui.h"
#include "USingleInstance.h"
#include "UStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    // The program ends through its shut-down sequence, not when a start-up window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    TSingleInstance guard;
    if (guard.SendRaiseToRunning())
        return 0;
    guard.Listen();
    QObject::connect(&guard, &TSingleInstance::RaiseRequested, &RaiseLoginWindow);

    InstallGuiMessages();
    TStart start;
    if (!start.Run())
        return 0;
    return QApplication::exec();
}
