#pragma once
// System cards: the site's master card, the encoder's authorisation, registration and
// cancellation of blank cards, and time cards. Each button checks its right, runs one card
// writer operation, logs it (most of them) and reports the outcome to the main window's
// result line. The buttons are usable only while an encoder was found.

#include "UBFrm.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TFrmWriter : public TBFrm {
    Q_OBJECT

public:
    explicit TFrmWriter(QWidget *parent = nullptr);

    // The main window's result line (it adds the card writer's status text on failure).
    std::function<void(bool)> fOnshowResult;
    // operation: the name the result line shows before the outcome (the button's caption).
    void showResult(bool Res, const QString &operation = QString());
    QString ResultOperation; // the name given with the last outcome

    void loadLanguage() override;
    // Enables the eight card buttons exactly when the encoder is present.
    void SetButton() override;

    // The date-time text of the clock and time-card lines.
    static QString DateTimeText(const QDateTime &moment);

    QLabel *Label_Order; // the order of work, one step a line
    QLabel *Label_Step1;
    QLabel *Label_Step2;
    QLabel *Label_Step3;
    QLabel *Label_Step4;
    QLabel *Label_NoEncoder;

    QGroupBox *GroupBox_Master;
    QLabel *Label_Sector;
    QLineEdit *Edit_Sector;
    QLabel *Label_SectorInfo;
    QLabel *Label_Password;
    QLineEdit *Edit_Password; // starts empty: the site's password is never shown
    QLabel *Label_Password2;
    QLineEdit *Edit_Password2; // the same password again
    QPushButton *Btn_MakeMaster;
    QLabel *Label_MakeMasterInfo;
    QPushButton *Btn_CancelMaster;
    QLabel *Label_CancelMasterInfo;

    QGroupBox *GroupBox_Writer;
    QPushButton *Btn_Auth;
    QPushButton *Btn_UnAuth;
    QLabel *Label_AuthInfo;

    QGroupBox *GroupBox_Register;
    QPushButton *Btn_RegCard;
    QLabel *Label_RegCardInfo;
    QPushButton *Btn_UnRegCard;
    QLabel *Label_UnRegCardInfo;

    QGroupBox *GroupBox_Time;
    QPushButton *Btn_TimeCard;
    QPushButton *Btn_ReadTime;
    QLabel *Label_NowCaption;
    QLabel *Label_Now; // the present date and time, every second
    QLabel *Label_CardTimeCaption;
    QLabel *Label_CardTime; // the time read from a time card
    QTimer *TimerClock;

public slots:
    void MakeMasterClick();
    void CancelMasterClick();
    void AuthClick();
    void UnAuthClick();
    void RegCardClick();
    void UnRegCardClick();
    void TimeCardClick();
    void ReadTimeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ShowClock();
    QList<QPushButton *> CardButtons() const;
};

// Registers the blank card on the encoder, or cancels the registered one, and logs it
// ("卡片注册", "卡片注销"); the card writer keeps the status for the result line.
bool RegisterBlankCard();
bool CancelCardRegistration();
