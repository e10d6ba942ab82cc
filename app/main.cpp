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

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("lumora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
}

struct ROptions {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption smokeTest;
};

// Terminal texts stay in English: they are read before the language files are.
ROptions AddOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Manages an offline IC-card access-control and elevator installation."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption smokeTest(
        QStringLiteral("smoke-test"),
        QStringLiteral("Start up to the login window, close it and exit (status 0 when it was shown)."));
    parser.addOption(smokeTest);
    return {help, version, smokeTest};
}

// --help and --version answer on a terminal without a display: they are read before the
// window system is. Returns false when the program goes on.
bool AnsweredWithoutDisplay(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser first;
    const ROptions o = AddOptions(first);
    first.parse(arguments); // a wrong option is reported by the full run below
    if (!first.isSet(o.help) && !first.isSet(o.version) && !first.isSet(QStringLiteral("help-all")))
        return false;
    QCoreApplication core(argc, argv);
    SetApplicationNames();
    QCommandLineParser parser;
    AddOptions(parser);
    parser.process(core); // prints and ends the process
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (AnsweredWithoutDisplay(argc, argv))
        return 0;
    QApplication app(argc, argv);
    SetApplicationNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lumora.Lumora"));
    // The program ends through its shut-down sequence, not when a start-up window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const TFreeDataSystemAtEnd freeDataSystem;

    QCommandLineParser parser;
    const ROptions options = AddOptions(parser);
    parser.process(app);
    const bool smoke = parser.isSet(options.smokeTest);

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
