#pragma once
// The progress window of long operations: a caption, an info line, a bar and "取消". The
// operation runs on the user-interface thread, advances the bar with Process() (which keeps
// the window responsive) and stops as soon as bebreak is set.

#include "UBFrmEdit.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmProcess : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmProcess(QWidget *parent = nullptr);

    QLabel *LabelCaption;
    QLabel *LabelInfo;
    QProgressBar *ProgressBar;
    QPushButton *Button_Cancel;

    bool running = false;
    bool bebreak = false; // the operator asked to stop

    // Max parts, none done; cancel shown; the window shown with the caption.
    void BeginProcess(const QString &ACaption, int Max);
    // Shows Info and advances one part.
    void Process(const QString &Info);
    void CanBreak(bool brk);
    // Personnel loading: index 1 resets the bar to All parts, hides cancel and shows the
    // window; every call advances one part.
    void OnLoadingEmp(int index, int All);
    // The operation ends: the window hides without asking for a break.
    void EndProcess();

    void loadStype() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Break();
};

// The shared progress window, created on first use.
TFrmProcess &FrmProcess();
// True while the shared window exists and is running (shut-down tells it to break).
bool FrmProcessRunning();
// Tells a running progress window to stop.
void BreakFrmProcess();
// Frees the shared window (shut-down, tests).
void FreeFrmProcess();
