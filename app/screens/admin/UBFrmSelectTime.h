#pragma once
// Time-range dialogs: "从" a date and time "至" a date and time, with a "..." menu of presets
// (yesterday, today, last/this week, last/this/next month; weeks begin on Sunday). The
// selection base adds a user list; the log query is built on it.

#include "UBFrmEdit.h"
#include "UClock.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QTimeEdit;
class QToolButton;

class TBFrmSelectTime : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TBFrmSelectTime(QWidget *parent = nullptr);

    QLabel *Label_Time;
    QLabel *Label_From;
    QDateEdit *PDateFrm;
    QTimeEdit *PTimeFrm;
    QLabel *Label_To;
    QDateEdit *PDateTo;
    QTimeEdit *PTimeTo;
    QToolButton *Button_Preset;
    QMenu *PopupPreset;

    // Both dates to the preset's range (today from the clock), times 00:00:00 and 23:59:59.
    void ApplyPreset(TTimePreset preset);
    // The preset menu's action of a preset.
    QAction *PresetAction(TTimePreset preset) const;
    QDateTime FromTime() const;
    QDateTime ToTime() const;

protected:
    // The page's grid: derived dialogs add rows below the time range.
    class QGridLayout *Grid() const { return FGrid; }

private:
    QGridLayout *FGrid;
    QList<QAction *> FPresets;
};

class TBFrmSelect : public TBFrmSelectTime {
    Q_OBJECT

public:
    explicit TBFrmSelect(QWidget *parent = nullptr);

    QLabel *Label_User;
    QComboBox *CBox_User;

    // The shared "all" entry and every user's name (item data: UserID, -1 for all); the
    // previous choice stays selected while it is there.
    void FillUsers();
    // The chosen user's code; empty for "all".
    QString SelectedUserCode() const;
};

// "日志查询范围": OK checks the range ("时间范围错误!" keeps the dialog open and runs nothing)
// and runs the log query for the range and the chosen user.
class TFrmSelectLog : public TBFrmSelect {
    Q_OBJECT

public:
    explicit TFrmSelectLog(QWidget *parent = nullptr);

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};
