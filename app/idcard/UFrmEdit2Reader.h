#pragma once
// "通讯接口": chooses the identity-card reader's port and kind (China2Port, China2Reader).

#include "UBFrmEdit.h"

class QComboBox;
class QLabel;

class TFrmEdit2Reader : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEdit2Reader(QWidget *parent = nullptr);

    QLabel *Label_Com;
    QComboBox *CBox_Com;
    QLabel *Label_Type;
    QComboBox *CBox_Type;

    // Selects the stored item numbers (the showing step; also run by showEvent).
    void FormShow();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};
