#pragma once
// The toolbar dialog: one check box per toolbar item the main window offers (the "系统"
// button is not among them), ticked when the item is shown. OK stores the ticks in
// bttnConfig.ini; the main window then shows or hides its items.

#include "UBFrmEdit.h"

#include <QList>
#include <QString>

class QListWidget;

struct RToolItem {
    QString Key; // the item's object name
    QString Caption; // as the toolbar shows it
};

class TFrmBttnConfig : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmBttnConfig(const QList<RToolItem> &items, QWidget *parent = nullptr);

    QListWidget *CheckList_Buttons;

    // Ticks the items as bttnConfig.ini says (missing: shown).
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

protected slots:
    void OKClick() override;
};
