#pragma once
// The main window: toolbar with the six screens as one radio group, the "系统" menu, one
// hosted screen at a time in PanelClient, the status bar (clock, user, lock, counts,
// operation result, version), lock and unlock, language and style switching, the tray icon
// and the close guard.

#include "UBFrm.h"
#include "UFrmMainScreens.h"
#include "UIdleLock.h"
#include "UResultPanel.h"

#include <QList>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class TBFrmManager;
class TFrmDataLink;
class TListTree;
class TStypePanel;

// The kind of window a second copy looks for (the login window and the main window).
class TFrmBMain : public TBFrm {
    Q_OBJECT

public:
    explicit TFrmBMain(QWidget *parent = nullptr);
};

class TFrmMain : public TFrmBMain {
    Q_OBJECT

public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    TBFrmManager *NowFrmManager = nullptr;
    TListTree *CurSelVTV = nullptr;
    bool SoftCanColse = false;

    QToolBar *ToolBarMain;
    QActionGroup *ScreenGroup;
    QAction *Action_Home; // "首页"
    QAction *Action_Write;
    QAction *Action_Dev;
    QAction *Action_Access;
    QAction *Action_Cards;
    QAction *Action_Black;
    QAction *Action_Station; // "写卡工作站"
    QAction *Action_Log;
    QAction *Action_User;
    QAction *Action_ChangePassword;
    QAction *Action_Option;
    QAction *Action_Database;
    QAction *Action_DBMng;
    QAction *Action_ImportEmp; // "导入人员"
    QAction *Action_UIStyle;
    QAction *Action_ToolBar;
    QAction *Action_USB;
    QAction *Action_Lock;
    QAction *Action_Unlock;
    QAction *Action_About;
    QAction *Action_Exit;
    QAction *Action_Restore; // tray: "打开界面"
    QToolButton *ToolButton_System;
    QAction *ToolItem_System; // the toolbar's place of ToolButton_System
    QAction *ToolSpacer1; // the spacer after the screens
    QMenu *MenuSystem;
    QMenu *MenuItem_Stype;
    QMenu *MenuItem_Language;
    QAction *MenuLock; // the lock entry of the system menu (lock or unlock)

    TStypePanel *PanelClient;
    // Covers the hosted screen while the program is locked, so its data cannot be read.
    TStypePanel *PanelLocked;
    QLabel *Label_Locked;
    QPushButton *Button_Unlock;
    QStatusBar *StatusBar;
    QLabel *FieldStatusTime;
    QLabel *FieldStatusLogin;
    QLabel *FieldStatusEncoder; // what the program knows of the encoder
    QLabel *FieldStatusLockImage;
    QLabel *FieldStatusLoginStatus;
    QLabel *FieldStatusviewNum;
    QLabel *FieldStatusSel;
    TResultPanel *PanelResult;
    QLabel *FieldStatusVer;
    QSystemTrayIcon *TrayIcon;

    QTimer *TimerStart; // 1000 ms, one shot: closing allowed afterwards
    QTimer *TimerMsg; // the result bar's sweep (PanelResult's own timer)
    QTimer *TimerClock;
    QTimer *TimerIdle; // looks now and then whether the idle time is up
    TIdleLock IdleLock; // [RUNCONFIG] AutoLockMinutes, read when the window shows

    // Runs the shut-down sequence once the window may close (set by the start-up).
    std::function<void()> FOnShutDown;
    // Runs the login dialog for unlocking and for closing while locked; true when confirmed.
    std::function<bool()> FLoginDialog;
    // The connection-settings dialog created at start-up.
    TFrmDataLink *FrmDataLink = nullptr;

    // The hosting contract: lock test, then dock the screen into PanelClient.
    bool HostScreen(TBBFrm *screen);
    // Creates (first time) and hosts one of the screens; false when refused or not built.
    bool ShowScreen(TMainScreen which);
    // StartForm 0 to 4 selects the screen after card management; other values keep it.
    void ShowStartScreen(int startForm);

    // The result line; operation is the name of what was done, shown before the outcome.
    void Showresult(bool value, const QString &operation = QString());
    void ShowResultText(const QString &text, bool ok);
    void UpdateEncoderStatus();
    void ShowNumText(const QString &text);
    void ShowSelText(const QString &text);
    // User name, lock glyph and text, and which actions are enabled.
    void UpdateStatus();
    // Wires the count callbacks of every base form of the application to the status bar.
    void WireFormMessages();

    // The toolbar items the operator may hide (all but "系统"), in toolbar order.
    QList<QAction *> ToolBarItems() const { return FToolItems; }
    // Shows the items bttnConfig.ini ticks (missing: shown), hides the others.
    void ApplyToolBarConfig();

    // Ends the program whatever the lock and the close guard say: after a restore every list
    // in memory belongs to the replaced database and must not write into the new one.
    void EndProgram();

    void Lock();
    void Unlock();
    // Locks the program when it was idle for the configured minutes.
    void CheckIdle();
    void SearchUSB();
    void SwitchLanguage(int index);
    void SwitchStype(int index);
    void RestoreFromTray();

    bool Locked() const;
    QWidget *HostedScreen() const { return FHosted; }

    void loadImages() override;
    void loadLanguage() override;
    void loadStype() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *NewAction(const QString &name, const QString &caption);
    void BuildActions();
    void BuildToolBar();
    void BuildStatusBar();
    void FillLanguageMenu();
    void FillStypeMenu();
    void RunDialog(TMainDialog which);
    void DataBaseClick();
    void AboutClick();
    void TickClock();
    // The lock test of the actions that apply it; true (with its message) when locked.
    bool LockRefuses() const;
    QAction *ScreenAction(TMainScreen which) const;

    QStackedLayout *FStack;
    QList<QAction *> FToolItems;
    int FToolSystemAt = 0; // the place of "系统" among the toolbar's items
    QWidget *FHosted = nullptr;
    bool FFirstShow = true;
    bool FShuttingDown = false;
    bool FMustEnd = false; // EndProgram: no question, no guard
};
