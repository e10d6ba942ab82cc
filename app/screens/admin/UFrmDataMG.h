#pragma once
// "数据库维护": delete alarm and card events before a day, compact the local database file,
// and back the local database up or restore it from a backup. Every action needs the right
// DBMng. The local-file groups are shown only for the local database (a server's
// maintenance belongs to its administrator).

#include "UBFrmEdit.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

class TFrmDataMG : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmDataMG(QWidget *parent = nullptr);

    QGroupBox *GroupBox2;
    QLabel *Label_Alarm;
    QDateEdit *DateTimePicker_Alarm;
    QPushButton *Button_Alarm;
    QGroupBox *GroupBox1;
    QLabel *Label_Brush;
    QDateEdit *TimePicker_Brush;
    QPushButton *Button_Brush;
    QGroupBox *GroupBox4;
    QLabel *Label_Pack1;
    QLabel *Label_Pack2;
    QPushButton *Button_Pack;
    QGroupBox *GroupBox_Backup;
    QLabel *Label_Backup;
    QPushButton *Button_Backup;
    QPushButton *Button_Restore;

    // True once a backup was put in place: the program must start again, since every list
    // in memory still holds the replaced database's rows.
    bool Restored = false;

    void FormShow();
    void AlarmClick();
    void BrushClick();
    void PackClick();
    void BackupClick();
    void RestoreClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DeleteEvents(bool alarm);
};
