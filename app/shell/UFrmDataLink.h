#pragma once
// The connection-settings dialog: the local database file, SQL Server or PostgreSQL, a test
// on a private connection, and saving into DataConfig.ini. While it serves the start-up
// (StartSoft) saving needs no right; afterwards it needs DBCfg. A missing local file can be
// created here, empty, with one click; it is never created silently.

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
    QLabel *Label_NoFile; // shown while the local file is missing
    QPushButton *Button_NewDB; // "新建本地数据库"
    TStypePanel *PanelSQL;
    QLabel *Label_DataBase;
    QLineEdit *Edit_DataBase;
    QLabel *Label_ServerName; // SQL Server: the computer
    QLabel *Label_Host; // PostgreSQL: the host, in the same place
    QLineEdit *Edit_ServerName;
    QPushButton *Button_GetName;
    QLabel *Label_Port; // PostgreSQL only
    QLineEdit *Edit_Port;
    QGroupBox *GroupBox_Identify; // SQL Server only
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
    // Creates the empty local database at the shown path, saves the settings and closes
    // with OK so that the start-up connects to it.
    void NewDatabaseClick();
    // The local file the controls name: relative names are in the program folder.
    QString LocalFilePath() const;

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
    void UpdateNewDatabase();
    // A stored password is only ever sent to the stored server, database and user.
    void ForgetStoredPassword();

    bool FPasswordFromConfig = false;
};

// The local file a configuration names: relative names are in the data folder.
QString LocalDatabasePath(const QString &accessFile);
// True when the configuration uses the local file and that file is not there.
bool LocalDatabaseMissing(const RDBConfig &config);
