/*
 * Builds and runs the connection-settings dialog. Three engine radio buttons switch between a
 * panel for the local file and a panel for a server, and UpdatePanels keeps the labels, the
 * authentication group, the new-database button and the window size in step with that choice.
 * showEvent loads the stored configuration through ShowConfig. ReadConfig copies the controls back
 * into an RDBConfig and validates it, and both OKClick and NewDatabaseClick save through GetDBLink
 * only after that check passes. A password loaded from the configuration is tracked by
 * FPasswordFromConfig and cleared as soon as the engine, server, database, user or port is edited,
 * while connection tests work on a copy and save nothing.
 */
#include "UFrmDataLink.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UDataConn.h"
#include "UFileDialogs.h"
#include "UFormPower.h"
#include "ULocalDatabase.h"
#include "UMessages.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without auto-default a focused button does not take over Enter, so only the explicit
    // setDefault calls in UpdateNewDatabase decide what Enter does.
    b->setAutoDefault(false);
    return b;
}

QRadioButton *NewRadio(const QString &name, const QString &text, QWidget *parent)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

} // namespace

TFrmDataLink::TFrmDataLink(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("数据库配置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QWidget *client = ClientArea();
    auto *box = new QVBoxLayout(client);
    box->setContentsMargins(16, 14, 16, 10);
    box->setSpacing(10);

    auto *engines = new QHBoxLayout;
    RadioButton1 = NewRadio(QStringLiteral("RadioButton1"), QStringLiteral("本地数据库 (SQLite)"), client);
    RadioButton2 = NewRadio(QStringLiteral("RadioButton2"), QStringLiteral("SQL Server"), client);
    RadioButton3 = NewRadio(QStringLiteral("RadioButton3"), QStringLiteral("PostgreSQL"), client);
    // The group keeps the three engine buttons exclusive; the local file stays checked until
    // ShowConfig applies the stored engine.
    auto *engineGroup = new QButtonGroup(this);
    engineGroup->addButton(RadioButton1);
    engineGroup->addButton(RadioButton2);
    engineGroup->addButton(RadioButton3);
    RadioButton1->setChecked(true);
    engines->addWidget(RadioButton1);
    engines->addWidget(RadioButton2);
    engines->addWidget(RadioButton3);
    engines->addStretch(1);
    box->addLayout(engines);

    PanelAccess = new TStypePanel(client);
    PanelAccess->setObjectName(QStringLiteral("PanelAccess"));
    auto *access = new QGridLayout(PanelAccess);
    access->setContentsMargins(8, 8, 8, 8);
    Label_Accessfile
        = NewLabel(QStringLiteral("Label_Accessfile"), QStringLiteral("数据库文件："), PanelAccess);
    Edit_Accessfile = NewEdit(QStringLiteral("Edit_Accessfile"), PanelAccess);
    Button4 = NewButton(QStringLiteral("Button4"), QStringLiteral("..."), PanelAccess);
    Button4->setFixedWidth(36);
    // No name: its text holds a path, which the caption file must not keep.
    Label_NoFile = new QLabel(PanelAccess);
    Label_NoFile->setWordWrap(true);
    Label_NoFile->setTextFormat(Qt::PlainText);
    Label_NoFile->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    Button_NewDB = NewButton(QStringLiteral("Button_NewDB"), QStringLiteral("新建本地数据库"), PanelAccess);
    access->addWidget(Label_Accessfile, 0, 0);
    access->addWidget(Edit_Accessfile, 0, 1);
    access->addWidget(Button4, 0, 2);
    access->addWidget(Label_NoFile, 1, 0, 1, 3);
    access->addWidget(Button_NewDB, 2, 1, Qt::AlignLeft);
    access->setColumnStretch(1, 1);
    box->addWidget(PanelAccess);

    PanelSQL = new TStypePanel(client);
    PanelSQL->setObjectName(QStringLiteral("PanelSQL"));
    auto *sql = new QGridLayout(PanelSQL);
    sql->setContentsMargins(8, 8, 8, 8);
    sql->setVerticalSpacing(8);
    Label_DataBase = NewLabel(QStringLiteral("Label_DataBase"), QStringLiteral("数据库名称："), PanelSQL);
    Edit_DataBase = NewEdit(QStringLiteral("Edit_DataBase"), PanelSQL);
    Label_ServerName = NewLabel(QStringLiteral("Label_ServerName"), QStringLiteral("所在电脑："), PanelSQL);
    Edit_ServerName = NewEdit(QStringLiteral("Edit_ServerName"), PanelSQL);
    Button_GetName = NewButton(QStringLiteral("Button_GetName"), QStringLiteral("取本机电脑名称"), PanelSQL);
    Label_Host = NewLabel(QStringLiteral("Label_Host"), QStringLiteral("主机："), PanelSQL);
    Label_Port = NewLabel(QStringLiteral("Label_Port"), QStringLiteral("端口："), PanelSQL);
    Edit_Port = NewEdit(QStringLiteral("Edit_Port"), PanelSQL);
    // Ports outside 1..65535 cannot be typed. An empty edit is still accepted by the validator,
    // and ReadConfig treats empty as no port at all.
    Edit_Port->setValidator(new QIntValidator(1, 65535, Edit_Port));
    Edit_Port->setPlaceholderText(QStringLiteral("5432"));
    sql->addWidget(Label_DataBase, 0, 0);
    sql->addWidget(Edit_DataBase, 0, 1, 1, 2);
    sql->addWidget(Label_ServerName, 1, 0);
    // Label_ServerName and Label_Host share cell (1,0); UpdatePanels shows exactly one of them,
    // according to whether PostgreSQL is chosen.
    sql->addWidget(Label_Host, 1, 0);
    sql->addWidget(Edit_ServerName, 1, 1);
    sql->addWidget(Button_GetName, 1, 2);
    sql->addWidget(Label_Port, 2, 0);
    sql->addWidget(Edit_Port, 2, 1);

    GroupBox_Identify = new QGroupBox(QStringLiteral("SQL Server 验证"), PanelSQL);
    GroupBox_Identify->setObjectName(QStringLiteral("GroupBox_Identify"));
    auto *ident = new QGridLayout(GroupBox_Identify);
    RB_W = NewRadio(QStringLiteral("RB_W"), QStringLiteral("Windows 验证"), GroupBox_Identify);
    RB_S = NewRadio(QStringLiteral("RB_S"), QStringLiteral("SQL＋windows 验证"), GroupBox_Identify);
    RB_W->setChecked(true);
    // The user and password rows sit in PanelSQL rather than in the group box, so they stay
    // visible for PostgreSQL, where UpdatePanels hides the box.
    Label_User = NewLabel(QStringLiteral("Label_User"), QStringLiteral("用户："), PanelSQL);
    Edit_User = NewEdit(QStringLiteral("Edit_User"), PanelSQL);
    Label_Password = NewLabel(QStringLiteral("Label_Password"), QStringLiteral("密码："), PanelSQL);
    Edit_Password = NewEdit(QStringLiteral("Edit_Password"), PanelSQL);
    Edit_Password->setEchoMode(QLineEdit::Password);
    ident->addWidget(RB_W, 0, 0);
    ident->addWidget(RB_S, 1, 0);
    sql->addWidget(GroupBox_Identify, 3, 0, 1, 3);
    sql->addWidget(Label_User, 4, 0);
    sql->addWidget(Edit_User, 4, 1, 1, 2);
    sql->addWidget(Label_Password, 5, 0);
    sql->addWidget(Edit_Password, 5, 1, 1, 2);
    sql->setColumnStretch(1, 1);
    box->addWidget(PanelSQL);

    auto *testRow = new QHBoxLayout;
    Button_SQLTest = NewButton(QStringLiteral("Button_SQLTest"), QStringLiteral("测试连接"), client);
    testRow->addWidget(Button_SQLTest);
    testRow->addStretch(1);
    box->addLayout(testRow);
    box->addStretch(1);

    connect(RadioButton1, &QRadioButton::toggled, this, [this] { UpdatePanels(); });
    connect(RadioButton2, &QRadioButton::toggled, this, [this] { UpdatePanels(); });
    // toggled fires on both check and uncheck; the user name is cleared only when PostgreSQL
    // becomes checked.
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on && Edit_User->text() == QStringLiteral("sa"))
            Edit_User->clear(); // SQL Server's administrator means nothing on PostgreSQL
        UpdatePanels();
    });
    connect(RB_S, &QRadioButton::toggled, this, [this] { UpdateAuthControls(); });
    connect(Button4, &QPushButton::clicked, this, [this] { FileClick(); });
    connect(Button_GetName, &QPushButton::clicked, this, [this] { GetNameClick(); });
    connect(Button_SQLTest, &QPushButton::clicked, this, [this] { SQLTestClick(); });
    connect(Button_NewDB, &QPushButton::clicked, this, [this] { NewDatabaseClick(); });
    connect(Edit_Accessfile, &QLineEdit::textChanged, this, [this] { UpdateNewDatabase(); });
    // textEdited fires only for typing, unlike textChanged, so the setText calls in ShowConfig do
    // not throw away the password they are loading.
    for (QLineEdit *e : {Edit_ServerName, Edit_DataBase, Edit_User, Edit_Port})
        connect(e, &QLineEdit::textEdited, this, [this] { ForgetStoredPassword(); });
    // A typed password belongs to the operator, so later edits of server, database, user or port
    // no longer clear it.
    connect(Edit_Password, &QLineEdit::textEdited, this, [this] { FPasswordFromConfig = false; });

    // Brings the visibility and enabled state in line with the default checks before the dialog is
    // first shown.
    UpdatePanels();
    UpdateAuthControls();
    setMinimumWidth(480);
}

void TFrmDataLink::loadLanguage()
{
    TBFrmEdit::loadLanguage();
    // The program's title replaces the designed caption.
    const QString title = Config().Software().SoftwareName;
    // An empty software name keeps the caption that the base class loaded.
    if (!title.isEmpty())
        setWindowTitle(title);
}

void TFrmDataLink::loadStype()
{
    TBFrmEdit::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyPanel(PanelAccess, QStringLiteral("FormPanel"));
    st.ApplyPanel(PanelSQL, QStringLiteral("FormPanel"));
    for (QPushButton *b : {Button4, Button_GetName, Button_SQLTest, Button_NewDB})
        st.ApplyButton(b);
}

QString LocalDatabasePath(const QString &accessFile)
{
    // A blank or all-space name gives an empty path, which both callers read as nothing to create.
    // Otherwise the link resolves the name through a throwaway config, and cleanPath collapses
    // ".." and duplicate separators.
    const QString name = accessFile.trimmed();
    if (name.isEmpty())
        return {};
    RDBConfig config;
    config.AccessFile = name;
    return QDir::cleanPath(GetDBLink().AccessFilePath(config));
}

bool LocalDatabaseMissing(const RDBConfig &config)
{
    // Server engines never count as missing, whatever their AccessFile holds.
    if (TDBLink::EngineOf(config.DBType) != DBTYPE_LOCAL)
        return false;
    const QString path = LocalDatabasePath(config.AccessFile);
    return !path.isEmpty() && !QFileInfo::exists(path);
}

QString TFrmDataLink::LocalFilePath() const
{
    return LocalDatabasePath(Edit_Accessfile->text());
}

void TFrmDataLink::UpdatePanels()
{
    const bool local = RadioButton1->isChecked();
    const bool pg = RadioButton3->isChecked();
    PanelAccess->setVisible(local);
    // Exactly one of the two panels is visible at any time.
    PanelSQL->setVisible(!local);
    // PostgreSQL always logs in with user and password and has a port of its own.
    GroupBox_Identify->setVisible(RadioButton2->isChecked());
    Button_GetName->setVisible(!pg);
    Label_ServerName->setVisible(!pg);
    Label_Host->setVisible(pg);
    Label_Port->setVisible(pg);
    Edit_Port->setVisible(pg);
    // Any engine switch drops a password that was loaded for the previous server.
    ForgetStoredPassword();
    UpdateAuthControls();
    UpdateNewDatabase();
    // The window shrinks back to what the engine's page needs, once the panels' layouts
    // have taken the change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    adjustSize();
}

void TFrmDataLink::UpdateNewDatabase()
{
    const QString path = LocalFilePath();
    // For example, with the local engine and a name that resolves to a file that does not exist,
    // the hint and the button appear. An empty name or a server engine hides both.
    const bool missing = RadioButton1->isChecked() && !path.isEmpty() && !QFileInfo::exists(path);
    Label_NoFile->setText(
        missing
            // Two texts: a value in the language file is one line.
            ? LangStr(QStringLiteral("DBFileMissingHint"), QStringLiteral("数据库文件不存在：%1")).arg(path)
                + QLatin1Char('\n')
                + LangStr(QStringLiteral("DBFileNewHint"),
                          QStringLiteral("点击“新建本地数据库”创建一个空的数据库，"
                                         "然后以用户 admin（密码为空）登录。"))
            : QString());
    Label_NoFile->setVisible(missing);
    Button_NewDB->setVisible(missing);
    // Enter creates the missing file rather than saving settings that cannot connect.
    Button_NewDB->setDefault(missing);
    // OK takes Enter back whenever no file is missing, including for server engines.
    BitBtn_OK->setDefault(!missing);
}

void TFrmDataLink::ForgetStoredPassword()
{
    // Clears the edit only once, and only while it still holds the loaded password; a typed
    // password is left alone.
    if (!FPasswordFromConfig)
        return;
    FPasswordFromConfig = false;
    Edit_Password->clear();
}

void TFrmDataLink::UpdateAuthControls()
{
    // PostgreSQL always uses user and password, so choosing it enables these controls even though
    // GroupBox_Identify is hidden.
    const bool sqlAuth = RB_S->isChecked() || RadioButton3->isChecked();
    Edit_User->setEnabled(sqlAuth);
    Edit_Password->setEnabled(sqlAuth);
    Label_User->setEnabled(sqlAuth);
    Label_Password->setEnabled(sqlAuth);
}

void TFrmDataLink::ShowConfig(const RDBConfig &AData)
{
    // EngineOf maps the stored DBType to one of the three engines, and the matching radio is
    // checked.
    const int engine = TDBLink::EngineOf(AData.DBType);
    RadioButton1->setChecked(engine == DBTYPE_LOCAL);
    RadioButton2->setChecked(engine == DBTYPE_SQLSERVER);
    RadioButton3->setChecked(engine == DBTYPE_POSTGRESQL);
    Edit_Accessfile->setText(AData.AccessFile);
    RB_W->setChecked(!AData.SQLindentify);
    RB_S->setChecked(AData.SQLindentify);
    Edit_DataBase->setText(AData.SQLDataBase);
    Edit_ServerName->setText(AData.SQLServerName);
    Edit_Port->clear();
    // ReadConfig stores a PostgreSQL port after a comma in the server name. SplitServer gets that
    // combined value, and the port edit stays empty unless a positive port comes back.
    if (engine == DBTYPE_POSTGRESQL) {
        QString host;
        int port = -1;
        SplitServer(AData.SQLServerName, host, port);
        Edit_ServerName->setText(host);
        if (port > 0)
            Edit_Port->setText(QString::number(port));
    }
    Edit_User->setText(AData.SQLUserCode);
    // Must be false before UpdatePanels, whose ForgetStoredPassword call would otherwise clear the
    // password edit. The password is set after it and flagged only when it is not empty.
    FPasswordFromConfig = false;
    UpdatePanels();
    Edit_Password->setText(AData.SQLPassword); // masked; the edit never hands it out
    FPasswordFromConfig = !AData.SQLPassword.isEmpty();
}

bool TFrmDataLink::ReadConfig(RDBConfig &AData)
{
    // RadioButton2 means SQL Server and RadioButton3 means PostgreSQL; anything else is stored as
    // the local engine.
    AData.DBType = RadioButton2->isChecked() ? DBTYPE_SQLSERVER
        : RadioButton3->isChecked()          ? DBTYPE_POSTGRESQL
                                             : DBTYPE_LOCAL;
    AData.AccessFile = Edit_Accessfile->text();
    // PostgreSQL always counts as SQL authentication, whatever RB_W shows.
    AData.SQLindentify = AData.DBType == DBTYPE_POSTGRESQL || !RB_W->isChecked();
    AData.SQLDataBase = Edit_DataBase->text();
    AData.SQLServerName = Edit_ServerName->text();
    // Host "db1" with port "5433" is stored as "db1,5433". An empty port leaves the untrimmed
    // server name as typed.
    if (AData.DBType == DBTYPE_POSTGRESQL && !Edit_Port->text().trimmed().isEmpty())
        AData.SQLServerName
            = Edit_ServerName->text().trimmed() + QLatin1Char(',') + Edit_Port->text().trimmed();
    AData.SQLUserCode = Edit_User->text();
    AData.SQLPassword = Edit_Password->text();

    // Server fields are copied for the local engine too, but only the file name is checked.
    if (AData.DBType == DBTYPE_LOCAL) {
        if (AData.AccessFile.trimmed().isEmpty()) {
            Messages().Error(LangStr(QStringLiteral("AccessfileNotExist"),
                                     QStringLiteral("Access数据库文件名称不存在！")));
            return false;
        }
        return true;
    }
    if (AData.SQLDataBase.trimmed().isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("NoSQLDBName"), QStringLiteral("没有输入SQL数据库名称！")));
        return false;
    }
    if (AData.SQLServerName.trimmed().isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("NoSQLComputer"),
                                 QStringLiteral("请输入要连接的SQL Server所在的电脑名称！")));
        return false;
    }
    // Windows authentication needs no user name; SQL authentication and PostgreSQL do.
    if (AData.SQLindentify && AData.SQLUserCode.trimmed().isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("NoSQLUserName"), QStringLiteral("没有用户名称！")));
        return false;
    }
    return true;
}

void TFrmDataLink::TestConnection(const QString &okKey)
{
    // Starts from the stored configuration so that fields the dialog does not show are kept, then
    // lays the controls over it.
    RDBConfig config = GetDBLink().DBConif();
    ReadConfig(config); // its messages may appear; the test goes on regardless
    const TStatus status = TDataSystem::TestConnection(config);
    // Success shows the text for okKey. A failure adds the status error on its own line below the
    // general message.
    if (status)
        Messages().Info(LangStr(okKey, QStringLiteral("连接成功！")));
    else
        Messages().Error(
            LangStr(QStringLiteral("ConnectFailed"), QStringLiteral("无法连接到数据库，请检查设置。"))
            + QLatin1Char('\n') + status.error());
}

void TFrmDataLink::TestAccessConnection()
{
    TestConnection(QStringLiteral("AccessConnectOK"));
}

void TFrmDataLink::TestSQLConnection()
{
    TestConnection(QStringLiteral("SQLConnectOK"));
}

void TFrmDataLink::SQLTestClick()
{
    if (RadioButton1->isChecked())
        TestAccessConnection();
    else
        TestSQLConnection();
}

void TFrmDataLink::FileClick()
{
    QString current = Edit_Accessfile->text().trimmed();
    // A name without '/' is looked for in the data path; the dialog opens on it only if that file
    // exists.
    if (!current.isEmpty() && !current.contains(QLatin1Char('/')))
        current = GetDBLink().DataPath() + current;
    const QString start = !current.isEmpty() && QFileInfo(current).isFile() ? current : QString();
    const QString chosen
        = FileDialogs().OpenFileName(this, QString(), start, QStringLiteral("Database file (*.db)"));
    if (!chosen.isEmpty())
        Edit_Accessfile->setText(QDir::cleanPath(QFileInfo(chosen.trimmed()).absoluteFilePath()));
}

void TFrmDataLink::GetNameClick()
{
    // Fills the server edit with at most 255 characters of the host name.
    Edit_ServerName->setText(QSysInfo::machineHostName().left(255));
}

void TFrmDataLink::NewDatabaseClick()
{
    // During start-up no right is needed; afterwards DBCfg is required, and without it nothing is
    // created.
    if (!StartSoft && !FormHasPowr(QStringLiteral("DBCfg")))
        return;
    RDBConfig config = GetDBLink().DBConif();
    // The settings are validated before the file is created, so a file is only created when the
    // configuration that follows it can be saved.
    if (!ReadConfig(config))
        return;
    const QString path = LocalFilePath();
    // An error result means the file could not be created; a false value means a file was already
    // there.
    const TResult<bool> created
        = CreateLocalDatabase(path, LangStr(QStringLiteral("DefaultAccess"), QStringLiteral("默认权限")));
    if (!created) {
        Messages().Error(LangStr(QStringLiteral("NewDBFailed"), QStringLiteral("无法新建本地数据库："))
                         + QLatin1Char('\n') + created.error());
        return;
    }
    if (!created.value()) { // appeared meanwhile: an existing file is never replaced
        Messages().Error(
            LangStr(QStringLiteral("DBFileExists"), QStringLiteral("数据库文件已存在，未做改动："))
            + QLatin1Char('\n') + path);
        UpdateNewDatabase();
        return;
    }
    // A failed save leaves the new file on disk and keeps the dialog open.
    if (!GetDBLink().SaveConfig(config)) {
        Messages().Error(LangStr(QStringLiteral("FileWriteErr"), QStringLiteral("文件无法写入："))
                         + QLatin1Char(' ') + GetDBLink().ConfigFileName());
        return;
    }
    // At start-up the login follows at once; later the operator is told what happened.
    if (!StartSoft)
        Messages().Info(LangStr(QStringLiteral("NewDBCreated"), QStringLiteral("已新建本地数据库："))
                        + QLatin1Char('\n') + path);
    // Closing with accept lets the start-up go on with the new file.
    accept();
}

void TFrmDataLink::OKClick()
{
    TBFrmEdit::OKClick();
    // After start-up, without DBCfg, nothing is saved and the dialog stays open.
    if (!StartSoft && !FormHasPowr(QStringLiteral("DBCfg")))
        return;
    RDBConfig config = GetDBLink().DBConif();
    // A failed check keeps the dialog open with what was typed (closing it would end the
    // program at start-up and lose the input).
    if (!ReadConfig(config))
        return;
    // A failed write keeps the dialog open so that the settings can be tried again.
    if (!GetDBLink().SaveConfig(config)) {
        Messages().Error(LangStr(QStringLiteral("FileWriteErr"), QStringLiteral("文件无法写入："))
                         + QLatin1Char(' ') + GetDBLink().ConfigFileName());
        return;
    }
    Messages().Info(LangStr(QStringLiteral("Saved"), QStringLiteral("保存完毕！")));
    accept();
}

void TFrmDataLink::showEvent(QShowEvent *event)
{
    // Reloads the stored settings on every show, so input left when the dialog was closed without
    // saving does not carry over.
    ShowConfig(GetDBLink().DBConif());
    TBFrmEdit::showEvent(event);
}
