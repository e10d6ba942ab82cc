/*
 * Builds the program's main window and hosts one work screen at a time in a stacked layout.
 * Toolbar and menu actions call ShowScreen, which checks the lock and hands the built screen to
 * HostScreen. HostScreen docks the screen and wires its callbacks so that results, counts and
 * selections reach the status bar. The logged-in user's lock flag, read through LoginUser, is
 * shared state: UpdateStatus derives every enabled and visible state from it, Lock and the idle
 * check set it, and Unlock clears it only after a login through FLoginDialog succeeds. closeEvent
 * guards closing until the start delay passes or EndProgram forces it, then shuts down once.
 */
#include "UFrmMain.h"
#include "UPublicFun.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UBFrmManager.h"
#include "UBttnConfig.h"
#include "UClock.h"
#include "UFormBroadcast.h"
#include "UFormLangGui.h"
#include "UFormPower.h"
#include "UFrmCardStation.h"
#include "UFrmDataLink.h"
#include "UFrmHome.h"
#include "UFrmStart.h"
#include "UFrmWriter.h"
#include "UICWrite.h"
#include "UListTree.h"
#include "UMessages.h"
#include "UPublicObjectGui.h"
#include "UResultLine.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A status field whose text changes keeps room for all of it (the result bar gives way).
void FitStatusField(QLabel *field, int minWidth)
{
    // The width is the larger of the minimum and the text's advance plus margins: 90 px of text
    // with 4 + 4 margins gives 98, so a minimum of 100 wins; 120 px of text gives 128.
    field->setMinimumWidth(qMax(minWidth, field->fontMetrics().horizontalAdvance(field->text())
                                              + field->contentsMargins().left()
                                              + field->contentsMargins().right()));
}

// The logged-in user carries the lock flag.
bool SessionLocked()
{
    // Without a logged-in user the session counts as unlocked.
    const TUser *user = LoginUser();
    return user && user->Locked();
}

bool SessionLockRefuses()
{
    // Unlike SessionLocked this asks HasLock(true); screen changes, dialogs, database setup,
    // language switch and exit are refused when it is true, and without a user nothing is refused.
    const TUser *user = LoginUser();
    return user && user->HasLock(true);
}

QString SessionUserName()
{
    const TUser *user = LoginUser();
    return user ? user->Data().UserName : QString();
}

void SetSessionLocked(bool locked)
{
    // Without a logged-in user there is nothing to lock and the call does nothing.
    if (TUser *user = LoginUser())
        user->SetLock(locked);
}

// Image 0 of the lock glyph is the open lock, image 1 the closed one.
QPixmap LockGlyph(bool locked, int size = 16)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen width scales with the size: 2 px at 16, 8 px at 64.
    const QColor body = locked ? QColor(200, 40, 40) : QColor(60, 140, 60);
    p.setPen(QPen(body, size / 8.0));
    const qreal w = size * 0.5;
    const QRectF shackle(size * 0.25, size * 0.08, w, size * 0.6);
    // Qt arc angles are in sixteenths of a degree, so 180 * 16 is a closed half-circle shackle.
    // The open one is shifted right and up and drawn over only 160 degrees from 20, leaving a gap
    // on one side.
    if (locked)
        p.drawArc(shackle, 0, 180 * 16);
    else
        p.drawArc(shackle.translated(size * 0.18, -size * 0.04), 20 * 16, 160 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The body covers 70 % of the width and 42 % to 92 % of the height, overlapping the lower end
    // of the shackle.
    p.drawRoundedRect(QRectF(size * 0.15, size * 0.42, size * 0.7, size * 0.5), 2, 2);
    return pm;
}

QIcon StandardIcon(QStyle::StandardPixmap which)
{
    // Some built-in icons come only in 16 pixels: bring them to the toolbar's size so the
    // captions line up.
    const QIcon icon = QApplication::style()->standardIcon(which);
    // A 16-px icon comes back as a 16-px pixmap, which is scaled to 32. If the pixmap is null, the
    // icon is returned unchanged.
    QPixmap pm = icon.pixmap(32);
    if (!pm.isNull() && pm.width() < 32)
        pm = pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pm.isNull() ? icon : QIcon(pm);
}

// The toolbar's own pictures when the style set names none.
QIcon FallbackIcon(int n)
{
    // The number matches the ICOn entry in loadImages: 7 and 8 are drawn lock glyphs for Lock and
    // Unlock, and 11 (USB) and any other number fall to the default.
    switch (n) {
    case 1:
        return StandardIcon(QStyle::SP_DialogSaveButton);
    case 2:
        return StandardIcon(QStyle::SP_ComputerIcon);
    case 3:
        return StandardIcon(QStyle::SP_FileDialogListView);
    case 4:
        return StandardIcon(QStyle::SP_FileDialogDetailedView);
    case 5:
        return StandardIcon(QStyle::SP_MessageBoxCritical);
    case 6:
        return StandardIcon(QStyle::SP_FileIcon);
    case 7:
        return QIcon(LockGlyph(true, 32));
    case 8:
        return QIcon(LockGlyph(false, 32));
    case 9:
        return StandardIcon(QStyle::SP_DirHomeIcon);
    case 10:
        return StandardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return StandardIcon(QStyle::SP_BrowserReload);
    }
}

} // namespace

TFrmBMain::TFrmBMain(QWidget *parent)
    : TBFrm(parent)
{
}

// ---- main window ----------------------------------------------------------------------

TFrmMain::TFrmMain(QWidget *parent)
    : TFrmBMain(parent)
{
    // setSizeGripEnabled and reject are QDialog members, so the base is a dialog; the Window flag
    // makes this an ordinary top-level window.
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(false);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    // Actions and the system menu must exist before the toolbar, which adds them, and before the
    // tray menu further down, which reuses Restore and Exit.
    BuildActions();
    BuildToolBar();
    box->addWidget(ToolBarMain);

    PanelClient = new TStypePanel(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    // The stack holds the lock panel and each hosted screen, and shows one at a time.
    FStack = new QStackedLayout(PanelClient);
    FStack->setContentsMargins(0, 0, 0, 0);
    box->addWidget(PanelClient, 1);

    PanelLocked = new TStypePanel(PanelClient);
    PanelLocked->setObjectName(QStringLiteral("PanelLocked"));
    {
        auto *lockBox = new QVBoxLayout(PanelLocked);
        lockBox->addStretch(1);
        auto *glyph = new QLabel(PanelLocked);
        glyph->setPixmap(LockGlyph(true, 64));
        glyph->setAlignment(Qt::AlignCenter);
        lockBox->addWidget(glyph);
        Label_Locked = new QLabel(QStringLiteral("系统已锁定。点击“解锁”，登录后继续工作。"), PanelLocked);
        Label_Locked->setObjectName(QStringLiteral("Label_Locked"));
        Label_Locked->setAlignment(Qt::AlignCenter);
        Label_Locked->setWordWrap(true);
        lockBox->addWidget(Label_Locked);
        Button_Unlock = new QPushButton(QStringLiteral("解锁"), PanelLocked);
        Button_Unlock->setObjectName(QStringLiteral("Button_Unlock"));
        Button_Unlock->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(Button_Unlock);
        row->addStretch(1);
        lockBox->addLayout(row);
        lockBox->addStretch(2);
    }
    FStack->addWidget(PanelLocked);
    // The lock panel stays hidden until Lock puts it in front.
    PanelLocked->hide();
    connect(Button_Unlock, &QPushButton::clicked, this, [this] { Unlock(); });

    BuildStatusBar();
    box->addWidget(StatusBar);

    TimerStart = new QTimer(this);
    TimerStart->setObjectName(QStringLiteral("TimerStart"));
    TimerStart->setSingleShot(true);
    TimerStart->setInterval(1000);
    connect(TimerStart, &QTimer::timeout, this, [this] {
        // Until this fires, closeEvent ignores ordinary close requests; EndProgram bypasses the
        // wait.
        SoftCanColse = true;
        update();
    });
    TimerClock = new QTimer(this);
    TimerClock->setInterval(1000);
    connect(TimerClock, &QTimer::timeout, this, [this] { TickClock(); });
    TimerIdle = new QTimer(this);
    TimerIdle->setObjectName(QStringLiteral("TimerIdle"));
    // Idle time is checked every ten seconds, so a lock can come up to ten seconds after it is
    // due.
    TimerIdle->setInterval(10000);
    connect(TimerIdle, &QTimer::timeout, this, [this] { CheckIdle(); });
    // Any input anywhere in the program counts as activity.
    qApp->installEventFilter(this);

    TrayIcon = new QSystemTrayIcon(this);
    auto *trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("PopupMenuTray"));
    trayMenu->addAction(Action_Restore);
    trayMenu->addAction(Action_Exit);
    TrayIcon->setContextMenu(trayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });

    // With OnlyOneLang the language submenu is hidden from the system menu.
    MenuItem_Language->menuAction()->setVisible(!Config().RunConfig().OnlyOneLang);
    FillLanguageMenu();
    FillStypeMenu();
    resize(1200, 760);
}

TFrmMain::~TFrmMain()
{
    // The filter was installed on the whole application, so it must be removed before this object
    // goes away.
    qApp->removeEventFilter(this);
    // Screens that report to the status bar must not call into a window that is gone.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *f = qobject_cast<TBBFrm *>(w)) {
            if (f == this)
                continue;
            if (auto *m = qobject_cast<TBFrmManager *>(f)) {
                // These are the callbacks HostScreen and WireFormMessages set on other screens;
                // each is cleared so a later report from that screen calls nothing.
                m->fOnshowResult = nullptr;
                m->FOnShowCurSelVTV = nullptr;
            }
            if (auto *w = qobject_cast<TFrmWriter *>(f))
                w->fOnshowResult = nullptr;
            f->FOnShowMessage = nullptr;
            f->FOnShowMessage2 = nullptr;
        }
    }
}

QAction *TFrmMain::NewAction(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    // The object name is the key ApplyToolBarConfig passes to TBttnConfig::Shown.
    a->setObjectName(name);
    return a;
}

void TFrmMain::BuildActions()
{
    Action_Home = NewAction(QStringLiteral("Action_Home"), QStringLiteral("首页"));
    Action_Write = NewAction(QStringLiteral("Action_Write"), QStringLiteral("系统卡"));
    Action_Dev = NewAction(QStringLiteral("Action_Dev"), QStringLiteral("控制器"));
    Action_Access = NewAction(QStringLiteral("Action_Access"), QStringLiteral("预定义权限"));
    Action_Cards = NewAction(QStringLiteral("Action_Cards"), QStringLiteral("卡片管理"));
    Action_Black = NewAction(QStringLiteral("Action_Black"), QStringLiteral("黑名单"));
    Action_Station = NewAction(QStringLiteral("Action_Station"), QStringLiteral("写卡工作站"));
    Action_Log = NewAction(QStringLiteral("Action_Log"), QStringLiteral("日志"));
    Action_User = NewAction(QStringLiteral("Action_User"), QStringLiteral("用户"));
    Action_ChangePassword = NewAction(QStringLiteral("Action_ChangePassword"), QStringLiteral("修改密码"));
    Action_Option = NewAction(QStringLiteral("Action_Option"), QStringLiteral("选项"));
    Action_Database = NewAction(QStringLiteral("Action_Database"), QStringLiteral("数据库配置"));
    Action_DBMng = NewAction(QStringLiteral("Action_DBMng"), QStringLiteral("数据库维护"));
    Action_ImportEmp = NewAction(QStringLiteral("Action_ImportEmp"), QStringLiteral("导入人员"));
    Action_UIStyle = NewAction(QStringLiteral("Action_UIStyle"), QStringLiteral("界面风格配置"));
    Action_ToolBar = NewAction(QStringLiteral("Action_ToolBar"), QStringLiteral("定制工具栏"));
    Action_USB = NewAction(QStringLiteral("Action_USB"), QStringLiteral("USB"));
    Action_Lock = NewAction(QStringLiteral("Action_Lock"), QStringLiteral("锁定"));
    Action_Unlock = NewAction(QStringLiteral("Action_Unlock"), QStringLiteral("解锁"));
    Action_About = NewAction(QStringLiteral("Action_About"), QStringLiteral("关于"));
    Action_Exit = NewAction(QStringLiteral("Action_Exit"), QStringLiteral("退出"));
    Action_Restore = NewAction(QStringLiteral("Action_Restore"), QStringLiteral("打开界面"));
    Action_Unlock->setVisible(false);

    ScreenGroup = new QActionGroup(this);
    ScreenGroup->setExclusive(true);
    // Each action's position in this list is passed as TMainScreen(i), so the order follows the
    // enum's first six values that ScreenAction maps back to these same actions.
    const QList<QAction *> screens {Action_Write, Action_Dev,   Action_Access,
                                    Action_Cards, Action_Black, Action_Log};
    for (int i = 0; i < screens.size(); ++i) {
        QAction *a = screens[i];
        a->setCheckable(true);
        ScreenGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { ShowScreen(TMainScreen(i)); });
    }
    Action_Home->setCheckable(true);
    ScreenGroup->addAction(Action_Home);
    connect(Action_Home, &QAction::triggered, this, [this] { ShowScreen(msHome); });
    Action_Station->setCheckable(true);
    ScreenGroup->addAction(Action_Station);
    connect(Action_Station, &QAction::triggered, this, [this] {
        if (FormHasPowr(QStringLiteral("CardStation")))
            ShowScreen(msStation);
        else
            ShowScreen(msCount); // (refused: the radio group shows the screen in front again)
    });
    // User management is not in the radio group; without the ManageUser right the click does
    // nothing.
    connect(Action_User, &QAction::triggered, this, [this] {
        if (FormHasPowr(QStringLiteral("ManageUser")))
            ShowScreen(msUser);
    });
    connect(Action_ChangePassword, &QAction::triggered, this, [this] { RunDialog(mdChangePassword); });
    connect(Action_Option, &QAction::triggered, this, [this] { RunDialog(mdOption); });
    connect(Action_Database, &QAction::triggered, this, [this] { DataBaseClick(); });
    connect(Action_DBMng, &QAction::triggered, this, [this] { RunDialog(mdDBMng); });
    connect(Action_ImportEmp, &QAction::triggered, this, [this] { RunDialog(mdImportEmp); });
    connect(Action_UIStyle, &QAction::triggered, this, [this] { RunDialog(mdUIStyle); });
    connect(Action_ToolBar, &QAction::triggered, this, [this] { RunDialog(mdToolBar); });
    connect(Action_USB, &QAction::triggered, this, [this] { SearchUSB(); });
    connect(Action_Lock, &QAction::triggered, this, [this] { Lock(); });
    connect(Action_Unlock, &QAction::triggered, this, [this] { Unlock(); });
    connect(Action_About, &QAction::triggered, this, [this] { AboutClick(); });
    connect(Action_Exit, &QAction::triggered, this, [this] {
        // Exit is refused while the lock refuses; otherwise close still goes through closeEvent's
        // guards.
        if (!LockRefuses())
            close();
    });
    connect(Action_Restore, &QAction::triggered, this, [this] { RestoreFromTray(); });

    MenuSystem = new QMenu(this);
    MenuSystem->setObjectName(QStringLiteral("MenuSystem"));
    MenuSystem->addAction(Action_Lock);
    MenuSystem->addAction(Action_Unlock);
    MenuSystem->addAction(Action_ChangePassword);
    MenuSystem->addAction(Action_User);
    MenuSystem->addAction(Action_Option);
    MenuSystem->addAction(Action_Database);
    MenuSystem->addAction(Action_DBMng);
    MenuSystem->addAction(Action_ImportEmp);
    MenuSystem->addSeparator();
    MenuItem_Stype = MenuSystem->addMenu(QStringLiteral("界面风格"));
    MenuItem_Stype->setObjectName(QStringLiteral("MenuItem_Stype"));
    MenuSystem->addAction(Action_UIStyle);
    MenuSystem->addAction(Action_ToolBar);
    MenuSystem->addSeparator();
    MenuItem_Language = MenuSystem->addMenu(QStringLiteral("语言"));
    MenuItem_Language->setObjectName(QStringLiteral("MenuItem_Language"));
    MenuSystem->addSeparator();
    MenuSystem->addAction(Action_Exit);
    // MenuLock starts at the lock action, and UpdateStatus switches it to whichever of the two is
    // visible.
    MenuLock = Action_Lock;
}

void TFrmMain::BuildToolBar()
{
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setFloatable(false);
    ToolBarMain->setIconSize(QSize(32, 32));
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction *a : {Action_Home, Action_Write, Action_Dev, Action_Access, Action_Cards, Action_Black,
                       Action_Station, Action_Log})
        ToolBarMain->addAction(a);
    ToolSpacer1 = ToolBarMain->addSeparator();
    ToolSpacer1->setObjectName(QStringLiteral("ToolSpacer1"));
    ToolBarMain->addAction(Action_Lock);
    ToolBarMain->addAction(Action_Unlock);
    ToolButton_System = new QToolButton(ToolBarMain);
    ToolButton_System->setObjectName(QStringLiteral("ToolButton_System"));
    ToolButton_System->setText(QStringLiteral("系统"));
    ToolButton_System->setMenu(MenuSystem);
    ToolButton_System->setPopupMode(QToolButton::InstantPopup);
    ToolButton_System->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The system button is a widget, not an action, so it does not follow the toolbar's style and
    // icon size by itself; these connections pass changes on.
    connect(ToolBarMain, &QToolBar::toolButtonStyleChanged, ToolButton_System,
            &QToolButton::setToolButtonStyle);
    connect(ToolBarMain, &QToolBar::iconSizeChanged, ToolButton_System, &QToolButton::setIconSize);
    ToolItem_System = ToolBarMain->addWidget(ToolButton_System);
    ToolBarMain->addAction(Action_About);
    ToolBarMain->addAction(Action_USB);
    // Here the toolbar order is Home to Log at 0–7, the separator at 8, Lock 9, Unlock 10, system
    // 11, About 12, USB 13. FToolSystemAt becomes 11, and after the removal About and USB sit at
    // 11 and 12 of FToolItems.
    FToolItems = ToolBarMain->actions();
    FToolSystemAt = int(FToolItems.indexOf(ToolItem_System));
    FToolItems.removeAt(FToolSystemAt);
    // The stored choice holds from the start, not only after the toolbar dialog.
    ApplyToolBarConfig();
}

void TFrmMain::ApplyToolBarConfig()
{
    // A fresh TBttnConfig is made on each call, so each rebuild uses the choice as it stands now.
    const TBttnConfig config;
    // "系统" stays where it is; the others are put back around it in toolbar order.
    for (QAction *a : FToolItems)
        ToolBarMain->removeAction(a);
    for (int i = 0; i < FToolItems.size(); ++i) {
        QAction *a = FToolItems[i];
        if (!config.Shown(a->objectName()))
            continue;
        // Items at or past the system position are appended after it and earlier ones are inserted
        // before it, so the order is kept. Hiding Dev, for example, leaves Home, Write, Access and
        // the rest before the system button, and About and USB after it.
        if (i >= FToolSystemAt)
            ToolBarMain->addAction(a);
        else
            ToolBarMain->insertAction(ToolItem_System, a);
    }
}

void TFrmMain::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Every field is made the same way; MarkNotCaption keeps its changing text out of the caption
    // handling.
    auto field = [this](const QString &name, int minWidth) {
        auto *l = new QLabel(StatusBar);
        l->setObjectName(name);
        l->setMinimumWidth(minWidth);
        l->setContentsMargins(4, 0, 4, 0);
        MarkNotCaption(l); // the fields show the clock, the user, counts and the version
        return l;
    };
    FieldStatusTime = field(QStringLiteral("FieldStatusTime"), 150);
    FieldStatusLogin = field(QStringLiteral("FieldStatusLogin"), 100);
    FieldStatusEncoder = field(QString(), 110); // no name: its text changes, the caption file keeps none
    FieldStatusLockImage = field(QStringLiteral("FieldStatusLockImage"), 20);
    FieldStatusLoginStatus = field(QStringLiteral("FieldStatusLoginStatus"), 40);
    QPalette red = FieldStatusLoginStatus->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    FieldStatusLoginStatus->setPalette(red);
    FieldStatusviewNum = field(QStringLiteral("FieldStatusviewNum"), 110);
    FieldStatusSel = field(QStringLiteral("FieldStatusSel"), 110);
    PanelResult = new TResultPanel(StatusBar);
    // The result panel's message timer is kept here so closeEvent can stop it.
    TimerMsg = PanelResult->TimerMsg;
    FieldStatusVer = field(QStringLiteral("FieldStatusVer"), 100);
    StatusBar->addWidget(FieldStatusTime);
    StatusBar->addWidget(FieldStatusLogin);
    StatusBar->addWidget(FieldStatusEncoder);
    StatusBar->addWidget(FieldStatusLockImage);
    StatusBar->addWidget(FieldStatusLoginStatus);
    StatusBar->addWidget(FieldStatusviewNum);
    StatusBar->addWidget(FieldStatusSel);
    // The result panel is the only field with stretch and takes the leftover width; the version
    // sits at the right as a permanent widget.
    StatusBar->addWidget(PanelResult, 1);
    StatusBar->addPermanentWidget(FieldStatusVer);
    FieldStatusVer->setText(SoftFileVersionText());
    FitStatusField(FieldStatusVer, 100);
    // The time field is filled now; TimerClock only starts in showEvent.
    TickClock();
}

void TFrmMain::TickClock()
{
    FieldStatusTime->setText(TPublicFun::DateTimeText(Now()));
}

void TFrmMain::FillLanguageMenu()
{
    // Choosing an entry calls SwitchLanguage with its index.
    ShowInMenu(LangTypes(), MenuItem_Language, [this](int index) { SwitchLanguage(index); });
}

void TFrmMain::FillStypeMenu()
{
    AllStype().ShowSTypeInMenu(MenuItem_Stype, [this](int index) { SwitchStype(index); });
}

void TFrmMain::loadImages()
{
    const TAllStype &st = AllStype();
    const TMyImage loader(40);
    const QList<QAction *> items {Action_Write, Action_Dev,   Action_Access, Action_Cards,
                                  Action_Black, Action_Log,   Action_Lock,   Action_Unlock,
                                  nullptr,      Action_About, Action_USB};
    // Entries 1 to 11 go to the items list in order, and the ninth, a null entry, means the system
    // button. For example, ICO7 sets Action_Lock; if its file is unnamed or AddPngList returns a
    // negative value, FallbackIcon(7) draws the closed lock instead.
    for (int n = 1; n <= 11; ++n) {
        QIcon icon;
        const QString file = st.ReadImage(QStringLiteral("MainTool"), QStringLiteral("ICO%1").arg(n));
        if (!file.isEmpty()) {
            TImageList list;
            if (loader.AddPngList(file, list) >= 0)
                icon = QIcon(list.Images.first());
        }
        if (icon.isNull())
            icon = FallbackIcon(n);
        if (QAction *a = items[n - 1])
            a->setIcon(icon);
        else
            ToolButton_System->setIcon(icon);
    }
    // Home and Station take no style images and always use built-in icons.
    Action_Home->setIcon(StandardIcon(QStyle::SP_DesktopIcon));
    Action_Station->setIcon(StandardIcon(QStyle::SP_DriveHDIcon));
    QIcon appIcon;
    const QString ico = st.ReadImage(QStringLiteral("Software"), QStringLiteral("ICO"));
    // The application icon falls back in turn to the style file, the application's window icon,
    // and the save icon, so window and tray never get a null icon.
    if (!ico.isEmpty() && QFileInfo(ico).isFile())
        appIcon = QIcon(ico);
    if (appIcon.isNull())
        appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = FallbackIcon(1);
    setWindowIcon(appIcon);
    TrayIcon->setIcon(appIcon);
}

void TFrmMain::loadLanguage()
{
    // Both lock actions take their captions, whichever is shown at present.
    const bool unlockShown = Action_Unlock->isVisible();
    Action_Lock->setVisible(true);
    Action_Unlock->setVisible(true);
    TFrmBMain::loadLanguage();
    // The visibility from before is restored exactly, so a locked session still shows only Unlock.
    Action_Lock->setVisible(!unlockShown);
    Action_Unlock->setVisible(unlockShown);
    const QString title = Config().Software().SoftwareName;
    setWindowTitle(title);
    TrayIcon->setToolTip(title);
    FillLanguageMenu();
    // UpdateStatus refreshes texts that come from LangStr, such as the lock status field.
    UpdateStatus();
}

void TFrmMain::loadStype()
{
    TFrmBMain::loadStype();
    const TAllStype &st = AllStype();
    // The base styling runs first, and these calls then style the toolbar, status bar and client
    // panel.
    st.ApplyToolBar(ToolBarMain);
    st.ApplyStatusBar(StatusBar);
    st.ApplyFormColor(PanelClient);
    FillStypeMenu();
}

bool TFrmMain::Locked() const
{
    return SessionLocked();
}

bool TFrmMain::LockRefuses() const
{
    return SessionLockRefuses();
}

QAction *TFrmMain::ScreenAction(TMainScreen which) const
{
    // msCount has no action; loops over 0 to msCount - 1 skip null results.
    switch (which) {
    case msWriter:
        return Action_Write;
    case msControl:
        return Action_Dev;
    case msAccess:
        return Action_Access;
    case msCards:
        return Action_Cards;
    case msBlack:
        return Action_Black;
    case msStation:
        return Action_Station;
    case msLog:
        return Action_Log;
    case msUser:
        return Action_User;
    case msHome:
        return Action_Home;
    case msCount:
        break;
    }
    return nullptr;
}

bool TFrmMain::HostScreen(TBBFrm *screen)
{
    // A null screen or a refusing lock leaves the current screen and its wiring untouched and
    // returns false.
    if (!screen || LockRefuses())
        return false;
    // Painting is held off while the stack changes, so the intermediate states are not drawn.
    setUpdatesEnabled(false);
    // These are cleared before rewiring, so a screen that is not a list manager leaves neither
    // set.
    NowFrmManager = nullptr;
    CurSelVTV = nullptr;
    QPointer<TFrmMain> self(this);
    if (auto *m = qobject_cast<TBFrmManager *>(screen)) {
        NowFrmManager = m;
        // Every callback holds a QPointer to this window and does nothing once the window is gone.
        m->fOnshowResult = [self, m](bool r) {
            if (self)
                self->Showresult(r, m->ResultOperation);
        };
        m->FOnShowCurSelVTV = [self](TListTree *VTV) {
            if (self)
                self->CurSelVTV = VTV;
        };
        m->FOnShowMessage = [self](const QString &t) {
            if (self)
                self->ShowNumText(t);
        };
        m->FOnShowMessage2 = [self](const QString &t) {
            if (self)
                self->ShowSelText(t);
        };
        m->RepainNumShow();
    }
    // The home screen opens the screens of its checklist here, after the lock test.
    if (auto *home = qobject_cast<TFrmHome *>(screen)) {
        home->FOnOpenScreen = [self](int startForm) {
            // Only values 0 to 4 are accepted, the same range ShowStartScreen allows; anything
            // else is ignored.
            if (self && startForm >= 0 && startForm <= 4)
                self->ShowScreen(TMainScreen(startForm));
        };
    }
    // The system-card screen has no list but reports its outcomes the same way.
    if (auto *w = qobject_cast<TFrmWriter *>(screen)) {
        w->fOnshowResult = [self, w](bool r) {
            if (self)
                self->Showresult(r, w->ResultOperation);
        };
    }
    if (auto *s = qobject_cast<TFrmCardStation *>(screen)) {
        s->fOnshowResult = [self, s](bool r) {
            if (self)
                self->Showresult(r, s->ResultOperation);
        };
    }
    // This happens only on the first hosting. Reparenting with Qt::Widget drops the screen's
    // window flags so it is embedded, and the filter lets eventFilter swallow its Escape. Later
    // showings just bring it to the front.
    if (screen->parentWidget() != PanelClient) {
        screen->setParent(PanelClient, Qt::Widget);
        FStack->addWidget(screen);
        screen->installEventFilter(this);
    }
    FStack->setCurrentWidget(screen);
    screen->raise();
    screen->show();
    screen->setFocus();
    // FHosted is remembered so Unlock can put this screen back in front of the lock panel.
    FHosted = screen;
    setUpdatesEnabled(true);
    return true;
}

bool TFrmMain::ShowScreen(TMainScreen which)
{
    bool shown = false;
    // A refused or unbuilt screen leaves shown false and FHosted unchanged.
    if (!LockRefuses() && MainScreenBuilt(which))
        shown = HostScreen(MainScreen(which));
    // The radio group shows the screen that is in front.
    for (int i = 0; i < msCount; ++i) {
        QAction *a = ScreenAction(TMainScreen(i));
        if (a && a->isCheckable())
            a->setChecked(FHosted && FHosted == ExistingMainScreen(TMainScreen(i)));
    }
    return shown;
}

void TFrmMain::ShowStartScreen(int startForm)
{
    // The card screen is always hosted first. StartFormHome then switches to Home; another value
    // from 0 to 4 switches to that screen; anything else leaves the card screen in front.
    ShowScreen(msCards);
    if (startForm == StartFormHome)
        ShowScreen(msHome);
    else if (startForm >= 0 && startForm <= 4 && startForm != msCards)
        ShowScreen(TMainScreen(startForm));
}

void TFrmMain::Showresult(bool value, const QString &operation)
{
    // The writer's USB result is passed only for a failure; a success passes 0. The encoder field
    // is refreshed afterwards.
    ShowResultText(ResultLineText(operation, value, value ? 0 : ICWrite().USBResult()), value);
    UpdateEncoderStatus();
}

void TFrmMain::ShowResultText(const QString &text, bool ok)
{
    PanelResult->ShowResult(text, ok);
}

void TFrmMain::UpdateEncoderStatus()
{
    FieldStatusEncoder->setText(EncoderStateText(ICWrite().EncoderState()));
    // The field is widened to the new text, never below 110 px.
    FitStatusField(FieldStatusEncoder, 110);
}

void TFrmMain::ShowNumText(const QString &text)
{
    FieldStatusviewNum->setText(text);
}

void TFrmMain::ShowSelText(const QString &text)
{
    FieldStatusSel->setText(text);
}

void TFrmMain::UpdateStatus()
{
    // Every enabled and visible state below is derived from this one flag.
    const bool locked = Locked();
    FieldStatusLogin->setText(SessionUserName());
    FieldStatusLockImage->setPixmap(LockGlyph(locked));
    FieldStatusLoginStatus->setText(locked ? LangStr(QStringLiteral("ApplicatonLock"), QStringLiteral("锁定"))
                                           : QString());
    const bool on = !locked;
    for (int i = 0; i < msCount; ++i)
        if (QAction *a = ScreenAction(TMainScreen(i)))
            a->setEnabled(on && MainScreenBuilt(TMainScreen(i)));
    Action_ChangePassword->setEnabled(on && MainDialogBuilt(mdChangePassword));
    Action_Option->setEnabled(on && MainDialogBuilt(mdOption));
    Action_DBMng->setEnabled(on && MainDialogBuilt(mdDBMng));
    Action_ImportEmp->setEnabled(on && MainDialogBuilt(mdImportEmp));
    // The style and toolbar dialogs stay available while locked; they depend only on being built.
    Action_UIStyle->setEnabled(MainDialogBuilt(mdUIStyle));
    Action_ToolBar->setEnabled(MainDialogBuilt(mdToolBar));
    Action_Database->setEnabled(on);
    Action_Exit->setEnabled(on);
    MenuItem_Language->setEnabled(on);
    ToolButton_System->setEnabled(on);
    Action_Lock->setVisible(!locked);
    Action_Unlock->setVisible(locked);
    // MenuLock follows whichever lock action is visible.
    MenuLock = locked ? Action_Unlock : Action_Lock;
    UpdateEncoderStatus();
}

void TFrmMain::WireFormMessages()
{
    QPointer<TFrmMain> self(this);
    // Only forms that exist at the time of the call are wired; forms created later get no
    // callbacks from here.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *f = qobject_cast<TBBFrm *>(w);
        if (!f || f == this)
            continue;
        f->FOnShowMessage = [self](const QString &t) {
            if (self)
                self->ShowNumText(t);
        };
        f->FOnShowMessage2 = [self](const QString &t) {
            if (self)
                self->ShowSelText(t);
        };
    }
}

void TFrmMain::Lock()
{
    // The hosted screen is not closed. Switching the stack hides it, and FHosted still points to
    // it for Unlock.
    SetSessionLocked(true);
    PanelLocked->show();
    FStack->setCurrentWidget(PanelLocked);
    UpdateStatus();
}

void TFrmMain::Unlock()
{
    // Without a login dialog, or when the login fails or is cancelled, the session stays locked.
    if (!FLoginDialog || !FLoginDialog())
        return; // stays locked
    SetSessionLocked(false); // the user who logged in is the current user now
    // Idle time starts again from now, so CheckIdle does not lock again at once.
    IdleLock.Activity();
    if (FHosted)
        FStack->setCurrentWidget(FHosted);
    PanelLocked->hide();
    UpdateStatus();
}

void TFrmMain::CheckIdle()
{
    // Only a logged-in, unlocked session is locked for idling.
    if (LoginUser() && !Locked() && IdleLock.Due())
        Lock();
}

void TFrmMain::SearchUSB()
{
    const bool found = ICWrite().FindUSBWrite();
    // Every form updates its buttons after the search, so writer-dependent buttons follow the
    // result.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<TBBFrm *>(w))
            f->SetButton();
    UpdateEncoderStatus();
    ShowResultText(USBSearchText(found), found);
}

void TFrmMain::SwitchLanguage(int index)
{
    // When the lock refuses, the menu is only refilled and nothing changes.
    if (LockRefuses()) {
        FillLanguageMenu();
        return;
    }
    const TStatus status = SetLanguage(index);
    // A failed switch is reported, but the menu is still refilled and the language broadcast still
    // goes out.
    if (!status)
        Messages().Error(status.error());
    FillLanguageMenu();
    BroadcastLanguage();
}

void TFrmMain::SwitchStype(int index)
{
    // Without the ChangeStyple right, only the menu is refilled.
    if (!FormHasPowr(QStringLiteral("ChangeStyple"))) {
        FillStypeMenu();
        return;
    }
    const TStatus status = AllStype().SetDefaultSType(index);
    if (!status)
        Messages().Error(status.error());
    FillStypeMenu();
    BroadcastStype();
}

void TFrmMain::RunDialog(TMainDialog which)
{
    // Options need EditOption and UI style needs EditStyple; these checks come before the lock and
    // build checks.
    if (which == mdOption && !FormHasPowr(QStringLiteral("EditOption")))
        return;
    if (which == mdUIStyle && !FormHasPowr(QStringLiteral("EditStyple")))
        return;
    if (LockRefuses() || !MainDialogBuilt(which))
        return;
    RunMainDialog(which, this);
    // After the modal dialog returns, the status bar and action states are refreshed.
    UpdateStatus();
}

void TFrmMain::DataBaseClick()
{
    if (LockRefuses())
        return;
    // The data link dialog is created once and reused. StartSoft is set to false before each run.
    if (!FrmDataLink)
        FrmDataLink = new TFrmDataLink(this);
    FrmDataLink->StartSoft = false;
    FrmDataLink->exec();
}

void TFrmMain::AboutClick()
{
    // The about window lives on the stack and is destroyed when ShowAbout returns.
    TFrmStart about(this);
    about.ShowAbout();
}

void TFrmMain::RestoreFromTray()
{
    // A minimized window is restored to normal size; a hidden one is shown.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TFrmMain::showEvent(QShowEvent *event)
{
    TFrmBMain::showEvent(event);
    UpdateStatus();
    const QString title = Config().Software().SoftwareName;
    setWindowTitle(title);
    QApplication::setApplicationDisplayName(title);
    TrayIcon->setToolTip(title);
    // The tray icon is shown only where the platform has a tray.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
    TimerClock->start();
    // AutoLockMinutes is read again on every show; a value of 0 or less stops the idle check
    // entirely.
    IdleLock.SetMinutes(Config().RunConfig().AutoLockMinutes);
    IdleLock.Activity();
    if (IdleLock.Minutes() > 0)
        TimerIdle->start();
    else
        TimerIdle->stop();
    // The card writer is set up and searched for only on the first show.
    if (FFirstShow) {
        FFirstShow = false;
        ICWrite(); // the card writer service exists from now on
        SearchUSB();
    }
}

void TFrmMain::EndProgram()
{
    // FMustEnd makes closeEvent skip the lock check and the start delay.
    FMustEnd = true;
    close();
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // Once shutdown began, any further close is accepted at once, including one raised by
    // FOnShutDown.
    if (FShuttingDown) {
        event->accept();
        return;
    }
    // A locked session needs a successful login through FLoginDialog before it may close. A
    // successful login does not clear the lock flag; it only lets the close continue.
    if (!FMustEnd && Locked() && (!FLoginDialog || !FLoginDialog())) {
        event->ignore();
        return;
    }
    if (!FMustEnd && !SoftCanColse) {
        event->ignore();
        return;
    }
    // From here on the close happens: the timers and tray stop, the window hides, and then
    // FOnShutDown runs, if one is set.
    FShuttingDown = true;
    TimerMsg->stop();
    TimerClock->stop();
    TrayIcon->hide();
    hide();
    if (FOnShutDown)
        FOnShutDown();
    event->accept();
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Only key presses, mouse presses and moves, and wheel turns reset idle time; other events
        // pass through.
        IdleLock.Activity();
        break;
    default:
        break;
    }
    // A docked screen is a dialog underneath: Escape would hide it and leave the panel empty.
    if (event->type() == QEvent::KeyPress && watched != this && watched->parent() == PanelClient
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    // Events are never consumed here except for Escape, so the base filter still sees every other
    // one.
    return TFrmBMain::eventFilter(watched, event);
}

// Left empty on purpose: a dialog's Escape calls reject, which would otherwise close this window
// without the guard.
void TFrmMain::reject()
{
    // Escape does not end the program; closing goes through the close guard.
}
