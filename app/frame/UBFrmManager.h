#pragma once
// List screen: the tree MVTV between PanelTop and PanelBottom (both hidden until a screen
// puts something there), with a button row above the list for the common commands (Delete
// deletes too), the standard context menu, header-click sorting, F3 find
// next, Enter / double-click edit, column settings from the form's INI file, and counts and
// results reported through callbacks. A screen gives the tree its model (SetListModel) in
// its constructor and overrides the virtual operations it offers.

#include "UBFrm.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class TListTree;
class TListTreeModel;
class TStypePanel;

class TBFrmManager : public TBFrm {
    Q_OBJECT

public:
    explicit TBFrmManager(QWidget *parent = nullptr);

    TStypePanel *PanelTop;
    TStypePanel *PanelClient;
    TStypePanel *PanelBottom;
    TListTree *MVTV;
    QMenu *PopupMenu;
    QAction *MenuItem_Add;
    QAction *MenuItem_Edit;
    QAction *MenuItem_Del;
    QAction *MenuItem_Column;
    QMenu *MenuItem_Print;
    QAction *MenuItem_Printer;
    QAction *MenuItem_TabText; // "制表符文本 (*.txt)": TAB text for spreadsheets
    QAction *MenuItem_Xlsx; // "Excel 工作簿 (*.xlsx)"
    QAction *MenuItem_Word;
    QAction *MenuItem_Txt;
    QAction *MenuItem_Html;
    QAction *MenuItem_Query;
    QAction *MenuItem_Refresh;
    // The button row above the list: the context menu's add, edit, delete and refresh,
    // enabled, shown and refused exactly as those menu items (it triggers them).
    QWidget *PanelButtons;
    QToolButton *Button_Add;
    QToolButton *Button_Edit;
    QToolButton *Button_Del;
    QToolButton *Button_Refresh;

    int NodeFrm = -1; // current search position / focused row
    QString SelectCaption;
    QString QuryStr;
    std::function<void(bool)> fOnshowResult;

    void SetListModel(TListTreeModel *model);

    void loadLanguage() override;
    void loadStype() override;

    virtual void SearchNext();
    virtual void AddInfo() { }
    virtual void EditInfo() { }
    virtual void DelInfo() { }
    virtual void RefreshInfo() { }
    virtual void QueryInfo() { }
    // Tests rows from NodeFrm on; on a match selects and focuses it and returns true.
    virtual bool SearchFrom() { return false; }
    virtual QString GetNodeCaption(int /*node*/) { return QString(); }
    virtual bool ShowMainSearch() { return false; }
    virtual void RefreshQury() { }

    // The outcome of an operation to the main window; operation is its name (the caption of
    // the command), which the result line shows before the outcome.
    void showResult(bool Res, const QString &operation = QString());
    QString ResultOperation; // the name given with the last outcome
    // Row and selection counts to the main window.
    void ShowCounts();

    // The menu commands: column dialog (right ChangeColumn) and print/export by tag (right Print).
    void ChangeColumn();
    void PrintVTV(int tag);

protected:
    void keyPressEvent(QKeyEvent *event) override;

    // A search box in PanelTop ("搜索：" and an edit named editName): onSearch runs 400 ms
    // after the last change of the text, so typing never blocks on a search per key.
    struct RSearchBox {
        QLabel *Label;
        QLineEdit *Edit;
        QTimer *Timer;
        QHBoxLayout *Row; // the box's row: a screen's own search buttons go after the edit (index 2)
    };
    RSearchBox AddSearchBox(const QString &editName, std::function<void()> onSearch);

private:
    void UpdateMenuState();
    void RowChanged(int node);
};
