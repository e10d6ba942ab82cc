#pragma once
// The login window of the start-up and of unlocking: user and password, or the automatic
// login of LastLoginUser after a countdown. It stays on top, has no title-bar buttons and
// is moved by dragging its pictures, labels, panels and lines.

#include "UBFrmEdit.h"

#include <functional>

class QLabel;
class QLineEdit;
class QTimer;
class TStypePanel;

class TFrmLogin : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmLogin(QWidget *parent = nullptr);
    ~TFrmLogin() override;

    TStypePanel *PanelTitle;
    QLabel *ImageLogin;
    QLabel *ImageBack;
    QLabel *LabelCaption;
    QLabel *Label_UserCode;
    QLineEdit *Edt_UserCode;
    QLabel *Label_PassWard;
    QLineEdit *Edt_PassWard;
    QLabel *LBLTime;
    QTimer *Timer1;
    int logtime = 0;

    // One second of the automatic-login countdown.
    void TimerTick();
    // A second copy of the program asked to come to the front.
    void BringToFront();

    void loadImages() override;
    void loadStype() override;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

protected slots:
    void OKClick() override;
};

// Shows the login window modally and frees it afterwards; true when a user logged in.
bool ShowLoginDialog(QWidget *parent = nullptr);
// The login window while it is open (for the second copy's "raise"), else nullptr.
TFrmLogin *OpenLoginWindow();
// Acts on a second copy's request: only an open login window comes to the front.
void RaiseLoginWindow();
// Tests answer the modal run themselves (the window is built and set up as usual).
void SetLoginExecForTest(std::function<int(TFrmLogin &)> exec);
