#pragma once
// The connection-settings dialog: the local database file, SQL Server or PostgreSQL, a test
// on a private connection, and saving into DataConfig.ini. While it serves the start-up
// (StartSoft) saving needs no right; afterwards it needs DBCfg.

#include "UBFrmEdit.h"
#include "UDBLink.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TStypePanel;

class TFrmDataLink : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmDataLink(QWidget *parent = nullptr);

    QRadioButton *RadioButton1; // local database file
    QRadioButton *RadioButton2; // SQL Server
    QRadioButton *RadioButton3; // PostgreSQL
    TStypePanel *PanelAccess;
    QLabel *Label_Accessfile;
    QLineEdit *Edit_Accessfile;
    QPushButton *Button4;
    TStypePanel *PanelSQL;
    QLabel *Label_DataBase;
    QLineEdit *Edit_DataBase;
    QLabel *Label_ServerName;
    QLineEdit *Edit_ServerName;
    QPushButton *Button_GetName;
    QGroupBox *GroupBox_Identify;
    QRadioButton *RB_W;
    QRadioButton *RB_S;
    QLabel *Label_User;
    QLineEdit *Edit_User;
    QLabel *Label_Password;
    QLineEdit *Edit_Password;
    QPushButton *Button_SQLTest;

    bool StartSoft = true;

    void ShowConfig(const RDBConfig &AData);
    // Copies the controls into AData, then validates (with its messages).
    bool ReadConfig(RDBConfig &AData);
    void TestAccessConnection();
    void TestSQLConnection();
    void SQLTestClick();
    void FileClick();
    void GetNameClick();

    void loadLanguage() override;
    void loadStype() override;

protected:
    void showEvent(QShowEvent *event) override;

protected slots:
    void OKClick() override;

private:
    void TestConnection(const QString &okKey);
    void UpdatePanels();
    void UpdateAuthControls();
};
