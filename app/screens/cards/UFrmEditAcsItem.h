#pragma once
// The dialog that edits one predefined permission: its name and the permission panel (card
// level, validity, all elevators, use count, the door and elevator controllers it grants and
// the floors of each elevator).

#include "UAccess.h"
#include "UBFrmEdit.h"

class QLabel;
class QLineEdit;
class TAcsPanel;

class TFrmEditAcsItem : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditAcsItem(QWidget *parent = nullptr);

    // The permission being edited; AccessID 0 is a new one.
    RAcsItem AccessData;

    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    TAcsPanel *Panel;

    // The showing step (also run by showEvent).
    void FormShow();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};
