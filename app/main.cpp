// Lumora: one running copy per user, the start-up, then the main window's event loop.
#include "UDataConn.h"
#include "UFrmDataLink.h"
#include "UFrmLogin.h"
#include "UMessagesGui.h"
#include "UProgramDir.h"
#include "USingleInstance.h"
#include "UStart.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

namespace {

// The database connection goes before the application object, however main ends.
struct TFreeDataSystemAtEnd {
    ~TFreeDataSystemAtEnd() { FreeDataSystem(); }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lumora.Lumora"));
    // The program ends through its shut-down sequence, not when a start-up window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const TFreeDataSystemAtEnd freeDataSystem;

    // Terminal texts stay in English: they are read before the language files are.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Manages an offline IC-card access-control and elevator installation."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption smokeTest(
        QStringLiteral("smoke-test"),
        QStringLiteral("Start up to the login window, close it and exit (status 0 when it was shown)."));
    parser.addOption(smokeTest);
    parser.process(app);
    const bool smoke = parser.isSet(smokeTest);

    TSingleInstance guard;
    if (guard.SendRaiseToRunning()) {
        if (smoke)
            std::fputs("lumora: another copy is running\n", stderr);
        return smoke ? 1 : 0;
    }
    guard.Listen();
    QObject::connect(&guard, &TSingleInstance::RaiseRequested, &RaiseLoginWindow);

    InstallGuiMessages();
    TStart start;
    bool loginShown = false;
    QTimer watch;
    if (smoke) {
        // The start-up runs as usual; the login window is closed once it is on screen, and a
        // failed connection ends the run instead of asking for settings.
        start.FExecDataLink = [](TFrmDataLink &) { return int(QDialog::Rejected); };
        QObject::connect(&watch, &QTimer::timeout, [&loginShown] {
            TFrmLogin *login = OpenLoginWindow();
            if (login && login->isVisible()) {
                loginShown = true;
                static_cast<QDialog *>(login)->reject(); // as its Cancel does
            }
        });
        watch.start(100);
    }
    if (!start.Run()) {
        if (smoke)
            std::printf("lumora: data folder %s; login window %s\n", qUtf8Printable(DataDir()),
                        loginShown ? "shown" : "not shown");
        return smoke && !loginShown ? 1 : 0;
    }
    return QApplication::exec();
}
