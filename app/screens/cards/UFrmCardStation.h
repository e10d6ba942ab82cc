#pragma once
// The card update station: the holders whose cards wait to be written, and a session in
// which the operator lays cards on the encoder one after another while the station writes,
// verifies and records each (see TCardStation). Also tells what a card is and how its
// permission differs from the database.

#include "UBFrm.h"
#include "UCardStation.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidget;

class TFrmCardStation : public TBFrm {
    Q_OBJECT

public:
    explicit TFrmCardStation(QWidget *parent = nullptr);
    ~TFrmCardStation() override;

    // The main window's result line.
    std::function<void(bool)> fOnshowResult;
    QString ResultOperation;

    void SetButton() override;
    void RefreshPending();

    TCardStation &Station() { return FStation; }

    QLabel *Label_Access;
    QComboBox *Combo_Access; // 0: every predefined permission
    QLabel *Label_Dept;
    QComboBox *Combo_Dept; // -1: every department
    QPushButton *Btn_Start; // "开始"
    QPushButton *Btn_Stop; // "停止"
    QPushButton *Btn_Verify; // "校验卡片"
    QPushButton *Btn_Identify; // "识别卡片"
    QLabel *Label_Pending;
    QTreeWidget *List_Pending; // holders waiting for the station
    QLabel *Label_Photo;
    QLabel *Label_Name;
    QLabel *Label_Status; // the large outcome of the last card
    QLabel *Label_Counts;
    QTextEdit *Memo_Card; // what the last verify or identify found
    QTreeWidget *List_Session; // the session's cards, newest first
    QTimer *TimerStation;

    void StartClick();
    void StopClick();
    void VerifyClick();
    void IdentifyClick();
    // One step of the station and the next one scheduled (the timer's slot).
    void StationStep();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ShowCard(const RStationCard &card);
    void ShowSeen(const RStationCard &card);
    void ShowCounts();
    void ShowStatus(const QString &text, const QColor &back);
    void ShowResult(bool ok, const QPushButton *command);

    TCardStation FStation;
};

// The verify result as rich text: differences marked, a door or floor the card opens but the
// database does not grant in red.
QString CardVerifyHtml(const RCardVerify &v);
