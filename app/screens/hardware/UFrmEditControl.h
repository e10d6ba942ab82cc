#pragma once
// The dialog that adds or edits one offline controller. It keeps its last values between
// uses, except the serial number, which every showing clears.

#include "UBFrmEdit.h"
#include "UControlRecord.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TFrmEditControl : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditControl(QWidget *parent = nullptr);

    // The controller being edited; ControlID 0 is a new one.
    RICControl ControlData;

    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_Serial;
    QLineEdit *Edit_Serial;
    QLabel *Label_Address;
    QLineEdit *EditAddress;
    QCheckBox *CheckBox_isST;

    // Fills the controls from ControlData (the showing step; also run by showEvent).
    void FormShow();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};
