#pragma once
// "选项": the settings of Config.ini an operator may change, on three pages: automatic login
// and backups, the start screen and the colours of lists, and where personnel photos are
// kept. OK writes them; "关闭" writes nothing.

#include "UAllConfig.h"
#include "UBFrmEdit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A colour sample: a panel showing a background and a text colour, with "前景色" and
// "背景色" buttons that open the colour dialog. A pair never set (both 0) shows the
// window's own look; choosing one colour of it takes the other from that look.
class TColorSample : public QWidget {
    Q_OBJECT

public:
    TColorSample(const QString &name, const QString &caption, QWidget *parent);

    QLabel *Panel;
    QPushButton *Button_Fore;
    QPushButton *Button_Back;

    void SetColors(TColor fore, TColor back);
    TColor Fore() const { return FFore; }
    TColor Back() const { return FBack; }

private:
    void Choose(bool fore);
    void Paint();

    TColor FFore = 0;
    TColor FBack = 0;
};

class TFrmConfig : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmConfig(QWidget *parent = nullptr);

    QTabWidget *PageControl;
    // 常规
    QCheckBox *CheckBox_AutoLogin;
    QLabel *Label_Delay;
    QLineEdit *Edit_Delay;
    QLabel *Label_BackupKeep;
    QSpinBox *SpinBox_BackupKeep;
    // 视图
    QLabel *Label_StartForm;
    QComboBox *CBox_StartForm;
    TColorSample *Sample_Log;
    TColorSample *Sample_LogErr;
    TColorSample *Sample_Control;
    QLabel *Label_LineSelect;
    QComboBox *CBox_LineSelect;
    // 人员
    TColorSample *Sample_Disable;
    TColorSample *Sample_OutTime;
    TColorSample *Sample_ChangeAccess; // hidden
    TColorSample *Sample_ChangeCard;
    QLabel *Label_SaveType;
    QComboBox *CBox_SaveType;
    QLabel *Label_FileName;
    QComboBox *CBox_FileName;
    QLabel *Label_PhotoDir;
    QLineEdit *Edit_PhotoDir;
    QPushButton *Button_PhotoDir;

    // Loads every control from the configuration (the showing step).
    void FormShow();
    // The photo file name and folder only for "File folder".
    void SaveTypeChanged();
    // Selects colour in the selected-row list (added when it is not one of the list's own).
    void SelectLineColor(TColor colour);

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    RConfigColor FConfigColor; // the weekday colours are kept as they are
};
