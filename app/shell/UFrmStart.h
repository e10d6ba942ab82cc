#pragma once
// The splash of start-up and shut-down, and the about box: program title, version, the
// publisher's information from the style set, and while it serves as splash a step text,
// a percentage and two bars (steps, personnel loading).

#include "UBFrmEdit.h"

#include <QDate>
#include <QList>

class QLabel;
class QProgressBar;
class TStypePanel;

class TFrmStart : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmStart(QWidget *parent = nullptr);

    QLabel *ImageBack;
    QLabel *ImageLog;
    QLabel *LabelSoftName;
    QLabel *LabelFileVer;
    TStypePanel *PanelInfo;
    QList<QLabel *> CapLabels; // LabelCap1..8
    QList<QLabel *> TxtLabels; // LabelTxt1..8
    QLabel *LabelStart;
    QLabel *LabelPerent;
    QProgressBar *ProgressBar;
    QProgressBar *ProgressBarEmp;

    // True while the window serves as start-up or shut-down splash: clicks do not close it.
    bool First = false;

    // Splash: frameless, on top, progress shown with Parts steps; shown at once.
    void ShowSplash(int Parts);
    // Advances one step and shows its text (an empty text keeps the last one).
    void Step(const QString &text);
    // The personnel bar: shown while persons load; index 1 starts it at All parts.
    void OnLoadingEmp(int index, int All);
    void ShowProgress(bool show);
    // The about box, modal; any click closes it.
    int ShowAbout();

    void loadImages() override;
    void loadStype() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillInfo();
};

// A picture of the style set in a label; the label hides when the file is missing or
// unreadable (style images are optional).
void ShowStyleImage(QLabel *image, const QString &fileName);

// The program's version text, two spaces, and its build date (yyyy-MM-dd).
QString SoftFileVersionText();
QDate BuildDate();
