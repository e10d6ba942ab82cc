#pragma once
// "挂失补卡": a resident lost a card. The lost number goes into the register (blacklist cards
// will carry it to the controllers), and the resident gets a new card that works at once:
// its number typed or read from the encoder, the permission written in the same step.

#include "UBFrmEdit.h"
#include "UEmpRecord.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmLostCard : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmLostCard(const REmpData &person, QWidget *parent = nullptr);

    QLabel *Label_Person;
    QLabel *Label_OldCard;
    QLineEdit *Edit_NewCard;
    QPushButton *Btn_ReadCardNo; // "读卡号"
    QCheckBox *Check_Write; // "补卡后写入权限"
    QPushButton *Btn_Lost; // "挂失": the card is reported lost, no new card yet
    QLabel *Label_Result;

    // The person as stored after the dialog's changes.
    const REmpData &Person() const { return FPerson; }
    bool Changed() const { return FChanged; }

    void LostClick();
    void ReplaceClick(); // OK: "挂失补卡"
    void ReadCardNoClick();

protected:
    void OKClick() override;

private:
    void ShowPerson();

    REmpData FPerson;
    bool FChanged = false;
};
