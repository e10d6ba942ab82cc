/*
 * Keeps one lazily created instance per screen in a static array of guarded pointers, so a screen
 * deleted elsewhere reads as absent and is built again on the next MainScreen call. CreateScreen
 * picks the concrete class for each enum value, or hands the value to a test factory when one is
 * set. Dialogs are either created on the stack for one run or kept per type through KeptDialog.
 * RunMainDialog routes each dialog value and does the follow-up work: applying the toolbar
 * configuration, ending the program after a restore, or refreshing the card list.
 */
#include "UFrmMainScreens.h"

#include "UAllLanguage.h"
#include "UBBFrm.h"
#include "UFrmAccess.h"
#include "UFrmBttnConfig.h"
#include "UFrmBlakCards.h"
#include "UFrmCardStation.h"
#include "UFrmCards.h"
#include "UFrmConfig.h"
#include "UFrmControl.h"
#include "UFrmDataMG.h"
#include "UFrmImportEmp.h"
#include "UFrmHome.h"
#include "UFrmLog.h"
#include "UFrmMain.h"
#include "UFrmStypeConfig.h"
#include "UFrmUser.h"
#include "UFrmWriter.h"

#include <QAction>
#include <QPointer>

#include <array>

// Screens and dialogs not built yet answer "not built": add one case in each function below.

namespace {

// A function-local static, created on first call; an entry turns null when its screen is deleted,
// and MainScreen then treats it as "create again".
std::array<QPointer<TBBFrm>, msCount> &Screens()
{
    static std::array<QPointer<TBBFrm>, msCount> screens;
    return screens;
}

// Empty by default; once set, CreateScreen and MainScreenBuilt pass every value to it instead of
// using their switches.
std::function<TBBFrm *(TMainScreen)> &TestFactory()
{
    static std::function<TBBFrm *(TMainScreen)> factory;
    return factory;
}

// Returns a new screen without a parent; msCount and any value without a case give nullptr.
TBBFrm *CreateScreen(TMainScreen which)
{
    if (TestFactory())
        return TestFactory()(which);
    switch (which) {
    case msWriter:
        return new TFrmWriter;
    case msControl:
        return new TFrmControl;
    case msAccess:
        return new TFrmAccess;
    case msHome:
        return new TFrmHome;
    case msLog:
        return new TFrmLog;
    case msUser:
        return new TFrmUser;
    case msCards:
        return new TFrmCards;
    case msBlack:
        return new TFrmBlakCards;
    case msStation:
        return new TFrmCardStation;
    case msCount:
        break;
    }
    return nullptr;
}

// A dialog of the system menu: created over the main window on first use and kept.
template<class D>
D *KeptDialog(QWidget *parent)
{
    // One pointer per dialog type D, shared by all callers. A kept dialog whose parent differs
    // from the caller is deleted and rebuilt, so the returned dialog always has the asking window
    // as parent.
    static QPointer<D> dialog;
    if (dialog && dialog->parentWidget() != parent)
        delete dialog.data();
    if (!dialog)
        dialog = new D(parent);
    return dialog;
}

template<class D>
bool RunKeptDialog(QWidget *parent)
{
    return KeptDialog<D>(parent)->exec() == QDialog::Accepted;
}

} // namespace

bool MainScreenBuilt(TMainScreen which)
{
    // With a test factory every value counts as built, msCount included.
    if (TestFactory())
        return true;
    switch (which) {
    case msWriter:
    case msControl:
    case msAccess:
    case msHome:
    case msLog:
    case msUser:
    case msCards:
    case msBlack:
    case msStation:
        return true;
    case msCount:
        break;
    }
    return false;
}

TBBFrm *MainScreen(TMainScreen which)
{
    // Guards the index, e.g. msCount (9) returns nullptr instead of reading past the nine slots.
    if (which < 0 || which >= msCount)
        return nullptr;
    QPointer<TBBFrm> &screen = Screens()[which];
    // When creation yields nullptr the slot stays null, and the next call tries again.
    if (!screen)
        screen = CreateScreen(which);
    return screen;
}

TBBFrm *ExistingMainScreen(TMainScreen which)
{
    // Never creates; a screen not built yet or already deleted gives nullptr.
    return which >= 0 && which < msCount ? Screens()[which].data() : nullptr;
}

void FreeMainScreens()
{
    for (QPointer<TBBFrm> &screen : Screens()) {
        // A screen already deleted elsewhere reads as null here, and deleting null does nothing.
        delete screen.data();
        screen = nullptr;
    }
}

bool MainDialogBuilt(TMainDialog which)
{
    switch (which) {
    case mdChangePassword:
    case mdUIStyle:
    case mdToolBar:
    case mdOption:
    case mdDBMng:
    case mdImportEmp:
        return true;
    case mdCount:
        break;
    }
    return false;
}

bool RunMainDialog(TMainDialog which, TFrmMain *main)
{
    switch (which) {
    case mdChangePassword:
        return ShowEditPasswordDialog(main);
    case mdUIStyle: {
        TFrmStypeConfig dlg(main);
        return dlg.exec() == QDialog::Accepted;
    }
    case mdToolBar: {
        if (!main)
            return false;
        QList<RToolItem> items;
        // Builds the name and caption pairs in toolbar order: separators get the translated spacer
        // caption, and other captions lose their '&' mnemonic marks, e.g. "&Log" becomes "Log".
        for (QAction *a : main->ToolBarItems())
            items.append({a->objectName(), a->isSeparator() ? LangStr(QStringLiteral("ToolSpacer"), QStringLiteral("分隔线"))
                                                            : QString(a->text()).remove(QLatin1Char('&'))});
        TFrmBttnConfig dlg(items, main);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        main->ApplyToolBarConfig();
        return true;
    }
    case mdOption:
        return RunKeptDialog<TFrmConfig>(main);
    case mdDBMng: {
        // Fetched first to keep a handle for reading Restored after the run; RunKeptDialog gets
        // the same instance back because the parent matches.
        auto *dlg = KeptDialog<TFrmDataMG>(main);
        const bool ok = RunKeptDialog<TFrmDataMG>(main);
        // Every list in memory holds the replaced database's rows: the program starts again.
        if (dlg->Restored && main)
            main->EndProgram();
        return ok;
    }
    case mdImportEmp: {
        if (!RunImportEmployees(main))
            return false;
        // The card list shows the new persons.
        if (auto *cards = qobject_cast<TFrmCards *>(ExistingMainScreen(msCards)))
            cards->RefreshInfo();
        return true;
    }
    case mdCount:
        break;
    }
    return false;
}

void SetMainScreenFactoryForTest(std::function<TBBFrm *(TMainScreen)> factory)
{
    // Moving an empty function in makes CreateScreen and MainScreenBuilt use their switches again.
    TestFactory() = std::move(factory);
}
