#pragma once
// Dialog frame: PanelBack (LineTop at its top, the dialog's own controls in ClientArea())
// over PanelBottom (SeparatorLine, then BitBtn_OK "确定(&O)" and BitBtn_Cancel "关闭(&C)" at
// the bottom right).
//
// OK rule: the base OKClick only keeps the dialog open. A derived dialog overrides it,
// validates, saves and only then calls accept(), so a failed check keeps it open.

#include "UBFrm.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TStypeLine;
class TStypePanel;

class TBFrmEdit : public TBFrm {
    Q_OBJECT

public:
    explicit TBFrmEdit(QWidget *parent = nullptr);

    QWidget *ClientArea() const { return FClient; }
    // The row of OK and Cancel; a dialog's own buttons go in at its left.
    QHBoxLayout *ButtonRow() const { return FButtonRow; }

    TStypePanel *PanelBack;
    TStypeLine *LineTop;
    TStypePanel *PanelBottom;
    TStypeLine *SeparatorLine;
    QPushButton *BitBtn_OK;
    QPushButton *BitBtn_Cancel;

    void loadStype() override;

protected slots:
    virtual void OKClick();

private:
    QWidget *FClient;
    QHBoxLayout *FButtonRow;
};
