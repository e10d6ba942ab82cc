#pragma once
// The screens and dialogs the main window opens, in one place: each is created once on
// first use and kept. A screen or dialog whose window is not part of the build yet answers
// "not built", and the main window keeps its action disabled.

#include <functional>

class QWidget;
class TBBFrm;
class TFrmMain;

// The six screens of the toolbar's radio group, in toolbar order, then the user screen and
// the home screen (first on the toolbar).
enum TMainScreen : int {
    msWriter = 0, // system cards
    msControl = 1, // controllers
    msAccess = 2, // predefined permissions
    msCards = 3, // card management
    msBlack = 4, // blacklist
    msLog = 5, // operation log
    msUser = 6, // operators
    msHome = 7, // counts and the site's first steps
    msStation = 8, // card update station
    msCount = 9,
};

bool MainScreenBuilt(TMainScreen which);
// The screen, created on first use (no parent until the main window docks it); nullptr
// when it is not built.
TBBFrm *MainScreen(TMainScreen which);
// The screen when it has been created already.
TBBFrm *ExistingMainScreen(TMainScreen which);
// Frees every screen the main window has not taken over (shut-down, tests).
void FreeMainScreens();

// Tests supply their own screens; an empty function restores the built ones.
void SetMainScreenFactoryForTest(std::function<TBBFrm *(TMainScreen)> factory);

// Modal dialogs of the "系统" menu (the connection settings are the main window's own).
enum TMainDialog : int {
    mdChangePassword = 0,
    mdOption = 1,
    mdDBMng = 2,
    mdUIStyle = 3,
    mdToolBar = 4,
    mdImportEmp = 5, // persons from a spreadsheet
    mdCount = 6,
};

bool MainDialogBuilt(TMainDialog which);
// Runs the dialog modally over the main window; true when it closed with OK.
bool RunMainDialog(TMainDialog which, TFrmMain *main);
