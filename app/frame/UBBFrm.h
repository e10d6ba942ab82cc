#pragma once
// Base of every form: captions from the caption file (section = the form's class name,
// so every form class carries Q_OBJECT), look from the style set, both reloaded when the
// application-wide broadcast asks; row counts sent to the main window through callbacks.
//
// The derived form builds its controls in its constructor; InitForm() then runs
// loadLanguage, loadStype and loadImages once, at the first polish before the form is
// first shown (or earlier when called).

#include <QDialog>

#include <functional>
#include <memory>

class TVTVHeadManager;

class TBBFrm : public QDialog {
    Q_OBJECT

public:
    explicit TBBFrm(QWidget *parent = nullptr);
    ~TBBFrm() override;

    void InitForm();
    bool Initialised() const { return FInitialised; }

    // The form's column settings, named after its class.
    TVTVHeadManager &VTVHeadManager();

    int NumShow = 0;
    int NumSelectShow = 0;
    std::function<void(const QString &)> FOnShowMessage;
    std::function<void(const QString &)> FOnShowMessage2;

    virtual void loadImages() { }
    virtual void loadLanguage();
    virtual void loadStype();
    // Refresh button states after the encoder was searched again.
    virtual void SetButton() { }

    void ShowNum(int num);
    void ShowSelectNum(int num);
    void RepainNumShow();

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<TVTVHeadManager> FVTVHeadManager;
    bool FInitialised = false;
    bool FInitialising = false;
};
