#pragma once
// The home screen after login: the encoder's state, the site's counts and the checklist of
// its first steps, each with its screen one click away. The counting is HomeSummary's.

#include "UBFrm.h"
#include "UHomeSummary.h"

#include <QList>

#include <functional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

class TFrmHome : public TBFrm {
    Q_OBJECT

public:
    explicit TFrmHome(QWidget *parent = nullptr);

    // The steps of the checklist, with the StartForm value of the screen each one opens.
    enum TStep { stMasterCard, stEncoder, stControllers, stPermission, stCount };
    static int StepScreen(TStep step); // 0 system cards, 1 controllers, 2 permissions

    // Opens a screen by its StartForm value (the main window hosts it, after its lock test).
    std::function<void(int)> FOnOpenScreen;

    // Counts again and shows them (also on every showing).
    void RefreshInfo();
    const RHomeSummary &Summary() const { return FSummary; }
    void SetButton() override { RefreshInfo(); }

    QLabel *Label_Title;
    QGroupBox *GroupBox_Counts;
    QGroupBox *GroupBox_Steps;
    QPushButton *Btn_Refresh;
    // Value labels of the counts, by row (unnamed: the caption file must hold no counts).
    QLabel *Value_Encoder;
    QLabel *Value_Controllers;
    QLabel *Value_Persons;
    QLabel *Value_IssuedCards;
    QLabel *Value_CardsToWrite;
    QLabel *Value_BlackToWrite;
    QLabel *Value_EndingSoon;
    QLabel *Value_BackupFailed; // the last automatic backup failed: what and why
    QList<QLabel *> StepMarks; // done or not, by TStep
    QList<QPushButton *> StepButtons; // open the step's screen, by TStep

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *AddCount(QGridLayout *grid, const char *name, const QString &caption);
    void ShowCount(QLabel *value, int count);

    RHomeSummary FSummary;
};
