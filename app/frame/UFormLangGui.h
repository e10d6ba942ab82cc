#pragma once
// The window side of the language resources: captions of forms, their controls, menu
// items and list columns from the caption file (section = the form's class name, key = the
// control's objectName), and the language-filled menus and combo boxes.

#include "UAllLanguage.h"
#include "UVTVHeadManager.h"

#include <functional>

class QComboBox;
class QMenu;
class QWidget;
class TListTree;

// The section of a form in the caption file: its class name (forms carry Q_OBJECT).
QString FormSection(const QWidget *form);

// Marks a labelled control that shows data (a clock, a user name), not a caption:
// LoadCaption neither writes its text into the caption file nor replaces it.
void MarkNotCaption(QWidget *w);

// Key "Caption" gives the window title; every named, not explicitly hidden action, button,
// check box, radio button, label, group box, menu and tab page takes the text stored under
// its objectName (buttons, labels, check and radio boxes also as their tooltip). A missing
// key is written with the current text, except blank texts and "-".
void LoadCaption(TFormLang &lang, QWidget *form);

// Column i of the tree takes the text under key <tree name><i> as text and tooltip; when
// that text is empty or missing, the column's current text is written there (even empty).
void LoadVTV(TFormLang &lang, const QString &Page, TListTree &VTV);

// Column-caption editing: the rows of the column dialog carry one caption per column of
// the data tree VTVD, keyed <VTVD name><index>.
void ShowVTVColumnCaption(TFormLang &lang, const QString &Page, const TListTree &VTVD,
                          QList<RHeadData> &rows);
void SaveVTVColumnCaption(TFormLang &lang, const QString &Page, TListTree &VTVD,
                          const QList<RHeadData> &rows);
void ApplyVTVColumnCaption(TListTree &VTVD, const QList<RHeadData> &rows);

// Optionally "全部" (item data -1), then the two sex texts (item data 0 and 1); the first
// item is selected.
void ShowSex(TFormLang &lang, bool ShowAll, QComboBox *CBox);

// Clears the menu and adds one radio item per installed language (data = index), the
// current one checked; a click calls OnClick with the index.
void ShowInMenu(const TLangType &types, QMenu *MN, const std::function<void(int index)> &OnClick);
