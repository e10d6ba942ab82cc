#pragma once
// The controller list: every offline controller of the registry, all or only door or only
// elevator controllers, filtered by a search box; add, edit and delete through the
// controller dialog.

#include "UBFrmManager.h"
#include "UControlRecord.h"
#include "UListTree.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QTimer;
class TFrmEditControl;

// The list's rows: one controller each; column 0 numbers the rows as shown.
class TControlListModel : public TRecordTreeModel<RICControl> {
public:
    explicit TControlListModel(QObject *parent = nullptr);

    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;
    // The type column's text: empty for a door controller.
    static QString TypeText(const RICControl &c);
};

class TFrmControl : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFrmControl(QWidget *parent = nullptr);
    ~TFrmControl() override;

    // 0 all controllers, 1 door controllers only, 2 elevator controllers only.
    int Range = 0;

    QLabel *Label_Search;
    QLineEdit *EditCard;
    QTimer *TimerQury;
    QActionGroup *RangeGroup;
    QAction *NShowAll;
    QAction *N6;
    QAction *N5;

    TControlListModel &Model() { return FModel; }
    // Created on first use and kept.
    TFrmEditControl &EditDialog();

    void loadStype() override;
    void AddInfo() override;
    void EditInfo() override;
    void DelInfo() override;
    void RefreshInfo() override;
    void RefreshQury() override;

    void FormShow();
    void TimerQuryTimer();
    void SetRange(int range);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowList();

    TControlListModel FModel;
    TFrmEditControl *FEdit = nullptr;
};
