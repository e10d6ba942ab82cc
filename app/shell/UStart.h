#pragma once
// The program's start-up and shut-down: language and settings, the operation log, the
// database connection (asking for settings until it works or the operator gives up), the
// login, the registries and screens behind the splash, the main window; and on closing the
// same in reverse behind the splash.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TAutoBackupTask;
class TDebug;
class TFrmDataLink;
class TFrmMain;
class TFrmStart;

class TStart {
public:
    TStart();
    ~TStart();
    TStart(const TStart &) = delete;
    TStart &operator=(const TStart &) = delete;

    // Runs the start-up; true when the main window is shown, false when the program ends.
    bool Run();
    // The shut-down sequence, run by the main window once it may close.
    void ShutDown();

    TFrmMain *MainForm() const;
    TFrmDataLink *FrmDataLink() const;
    TFrmStart *Splash() const;
    bool ShutDownDone() const { return FShutDownDone; }

    // Tests answer the connection-settings window themselves (default: exec()).
    std::function<int(TFrmDataLink &)> FExecDataLink;
    // The pause before the splash closes.
    int SplashDelayMs = 100;

private:
    bool ConnectLoop();
    void StartAutoBackup();
    void AutoBackupDone(bool ok, const QString &text);
    void BackupAtClose();
    void FreeAfterFailedLogin();
    void Step(const QString &key, const QString &def);

    QPointer<TFrmDataLink> FDataLink;
    QPointer<TFrmStart> FSplash;
    QPointer<TFrmMain> FMain;
    std::unique_ptr<TDebug> FDebug;
    std::unique_ptr<TAutoBackupTask> FAutoBackup;
    bool FShutDownDone = false;
};
