#pragma once
// The card-issue dialog: a person's card number (typed or read from the card on the
// encoder), the permission choice (a predefined permission, or one set for this person
// alone, "单独设置"), registering and cancelling the card, and writing the permission to the
// card and reading it back. Opened for several people it only collects the permission, which
// the caller then applies to each of them.

#include "UAccess.h"
#include "UBFrmEdit.h"
#include "UEmpRecord.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAcsPanel;
class TResultPanel;

class TFrmEditEmpAcs : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditEmpAcs(QWidget *parent = nullptr);

    // Set by the caller before exec().
    int EmpCount = 1; // how many people the dialog is for
    REmpData Employee; // the person (the first one for several); after OK its card and permission
    QList<REmpData> CardsList; // a batch of the dialog's own: nothing fills it, saving ignores it
    bool beChanged = false; // permission or choice changed since the last save

    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_CardNo;
    QLineEdit *Edit_CardNo;
    QPushButton *Btn_ReadCardNo;
    QLabel *Label_Access;
    QComboBox *CBox_Access; // predefined permissions, item data = AccessID
    QCheckBox *CheckBox_Own; // "单独设置"
    QPushButton *Btn_RegCard;
    QPushButton *Btn_UnRegCard;
    QPushButton *Btn_WriteAcs;
    QPushButton *Btn_ReadAcs;
    QPushButton *Btn_Save;
    TResultPanel *PanelResult;
    TAcsPanel *Panel;

    // The showing step (also run by showEvent).
    void FormShow();
    // Enables the encoder buttons exactly when the encoder is present.
    void SetButton() override;
    // "单独设置" ticked: the person's own permission, editable; else the chosen predefined one.
    void ApplyMode();
    bool OwnMode() const;

    // The controls into Employee; false (with the message) when a value is refused.
    bool Collect();
    // Collect, then for one person store the card and permission; true when both worked.
    bool Save();
    // The card-number box differs from the stored number (for one person).
    bool CardNoChanged() const;

public slots:
    void ReadCardNoClick();
    void RegCardClick();
    void UnRegCardClick();
    void WriteAcsClick();
    void ReadAcsClick();
    void SaveClick();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowPerson();
    void SelectAccessEntry(int accessID);
    void ShowChosenPermission();
    void ApplyControlStates();
    void ShowResult(bool ok, const QPushButton *button, bool withStatus = true);

    REmpData FStored; // the person as stored: what OK hands back when its save is refused
    RAcsItem FShown; // the predefined permission the read-only panel shows
    bool FLoading = false;
};
