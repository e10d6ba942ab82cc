// The card and access screens on a throwaway program folder: a new local database with a
// few controllers and predefined permissions, the administrator logged in, and a simulated
// encoder with a registered card. For looking at the screens (screenshots under Xvfb).
//
//   lumora-screens-demo
//   writer|writer-noencoder|control|control-edit|access|acsitem|empacs|empacs-own|cards|black|black-lost|
//   station|station-swap|lost|
//   import-map|import-report

#include "UAcsPanel.h"
#include "UAllAccess.h"
#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UCOMTool.h"
#include "UCardIssue.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UFloorGrid.h"
#include "UFrmAccess.h"
#include "UFrmBlakCards.h"
#include "UFrmCardStation.h"
#include "UFrmCards.h"
#include "UFrmConfig.h"
#include "UFrmControl.h"
#include "UFrmDataMG.h"
#include "UFrmEditAcsItem.h"
#include "UFrmLostCard.h"
#include "UFrmEditControl.h"
#include "UFrmEditEmpAcs.h"
#include "UFrmImportEmp.h"
#include "UFrmLog.h"
#include "UFrmUser.h"
#include "UFrmWriter.h"
#include "UICWrite.h"
#include "UIniFile.h"
#include "ULocalDatabase.h"
#include "UMessagesGui.h"
#include "UProgramDir.h"

#include "sim/EncoderSimulator.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace encodra::sim;

namespace {

// Fills one controller record and hands it to AllControl(); isST marks an elevator controller. The
// caller runs InitAllData once all controllers are added.
void AddControl(const QString &name, const QString &serial, int address, bool elevator)
{
    RICControl c;
    c.ControlName = name;
    c.SerialNo = serial;
    c.Address = address;
    c.isST = elevator;
    AllControl().AddControl(c);
}

// Builds one predefined permission. Doors are set by number; each elevator pair takes the slot of
// its place in the list, storing the address there and setting its floors in that slot. A count of
// 0 turns UseTimes off, and any positive count turns it on.
void AddAccess(const QString &name, const QList<int> &doors,
               const QList<std::pair<int, QList<int>>> &elevators, int times, int level, bool allST)
{
    RAcsItem item;
    item.AccessName = name;
    RAcsData &a = item.AcsData;
    for (int d : doors)
        SetDoor(a, d);
    // Example: {{21, lower}, {22, {1, 2, 36}}} gives slot 0 address 21 with floors 1 to 20, and
    // slot 1 address 22 with floors 1, 2 and 36.
    for (int slot = 0; slot < elevators.size(); ++slot) {
        a.AcsSTAddr[slot] = quint8(elevators[slot].first);
        for (int f : elevators[slot].second)
            SetFloor(a, slot, f);
    }
    a.UseTimes = times > 0;
    a.Times = times;
    a.CardLevel = level;
    a.AllST = allST;
    a.EndDate = QDateTime(QDate(2034, 12, 31), QTime(23, 59));
    AllAccess().AddAcs(item);
}

void SampleData()
{
    // Five doors at addresses 1, 2, 3, 9 and 17, then three elevators at 21 to 23; the permissions
    // below refer to these same addresses.
    AddControl(QStringLiteral("北门"), QStringLiteral("D1000001"), 1, false);
    AddControl(QStringLiteral("南门"), QStringLiteral("D1000002"), 2, false);
    AddControl(QStringLiteral("东侧门"), QStringLiteral("D1000003"), 3, false);
    AddControl(QStringLiteral("车库入口"), QStringLiteral("D1000009"), 9, false);
    AddControl(QStringLiteral("办公区门禁"), QStringLiteral("D1000017"), 17, false);
    AddControl(QStringLiteral("一号客梯"), QStringLiteral("E2000021"), 21, true);
    AddControl(QStringLiteral("二号客梯"), QStringLiteral("E2000022"), 22, true);
    AddControl(QStringLiteral("货梯"), QStringLiteral("E2000023"), 23, true);
    AllControl().InitAllData();

    QList<int> lower;
    for (int f = 1; f <= 20; ++f)
        lower << f;
    // Controllers go first, so the permissions are added after InitAllData has run.
    AddAccess(QStringLiteral("员工通用"), {1, 2, 3}, {{21, lower}, {22, {1, 2, 36}}}, 0, 0, false);
    AddAccess(QStringLiteral("访客"), {1}, {{22, {1, 5}}}, 10, 0, false);
    // The only permission with a card level of 1 and AllST set, and it has no elevator slots.
    AddAccess(QStringLiteral("管理员"), {1, 2, 3, 9, 17}, {}, 0, 1, true);
    AddAccess(QStringLiteral("保洁"), {2, 9}, {{23, {1, 2, 3, 4, 5, 6, 7, 8}}}, 0, 2, false);
}

// A few hundred card holders in every card state: never written, up to date, written before
// their permission changed, expired, and some disabled. Stored in one transaction.
void SamplePersons()
{
    const QStringList family {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
                              QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄")};
    const QStringList given {QStringLiteral("伟"),   QStringLiteral("芳"),   QStringLiteral("娜"),
                             QStringLiteral("秀英"), QStringLiteral("敏"),   QStringLiteral("静"),
                             QStringLiteral("强"),   QStringLiteral("磊"),   QStringLiteral("洋"),
                             QStringLiteral("艳"),   QStringLiteral("勇"),   QStringLiteral("军")};
    // Cycled by i mod 8: a positive entry takes that permission's stored string, while -1 and 0
    // both store a string built from the person's own door. For example, i = 4 gives -1 and i = 7
    // gives 0.
    const QList<int> access {2, 3, 4, 5, -1, 2, 3, 0};
    QSqlDatabase db = DataSystem().Connection();
    // One transaction covers all 300 inserts and is committed after the loop; the result of each
    // exec() is not checked.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into TEmployee (EmployeeCode, EmployeeName, CardNo, EmpEnable, Sex, Phone, "
                             "Home, Note1, ACCESSID, AcsString, EndDate, isBlackCard, Deleted, TimeStamp) values "
                             "(:code, :name, :card, :enable, :sex, :phone, :home, :note, :acs, :str, :end, 0, 0, "
                             ":ts)"));
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 1; i <= 300; ++i) {
        const int acs = access[i % access.size()];
        RAcsData own;
        SetDoor(own, 1 + i % 3);
        // Every seventh person (i mod 7 = 0) gets an end date 1 to 30 days in the past: i = 14
        // ends 14 + 1 = 15 days ago. All others end three years ahead.
        own.EndDate = i % 7 == 0 ? now.addDays(-(i % 30) - 1) : now.addYears(3);
        const QString str = acs > 0 ? AllAccess().GetAccessAcsStr(acs) : MakeAcsString(own);
        q.bindValue(QStringLiteral(":code"), QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')));
        q.bindValue(QStringLiteral(":name"), QString(family[i % family.size()] + given[(i * 7) % given.size()]));
        // Every 29th person has card "0", meaning no card. The others get 3700000 + 13i: i = 5
        // gives 3700065, the number the station scenario later blacklists.
        q.bindValue(QStringLiteral(":card"), i % 29 == 0 ? QStringLiteral("0") : QString::number(3700000 + i * 13));
        // Every 23rd person is disabled, every third is marked by the sex flag, and every fifth
        // gets a note.
        q.bindValue(QStringLiteral(":enable"), i % 23 != 0);
        q.bindValue(QStringLiteral(":sex"), i % 3 == 0);
        q.bindValue(QStringLiteral(":phone"), QStringLiteral("138%1").arg(10000000 + i * 7919));
        q.bindValue(QStringLiteral(":home"), QStringLiteral("幸福路%1号").arg(i));
        q.bindValue(QStringLiteral(":note"), i % 5 == 0 ? QStringLiteral("物业") : QString());
        q.bindValue(QStringLiteral(":acs"), acs);
        q.bindValue(QStringLiteral(":str"), str);
        q.bindValue(QStringLiteral(":end"), DataSystem().Dialect().Bind(own.EndDate));
        q.bindValue(QStringLiteral(":ts"), DataSystem().Dialect().Bind(now));
        q.exec();
    }
    q.clear();
    db.commit();
    // The registry is refreshed so that the lookups by ID below see the rows just committed.
    AllEmployee().Refresh();
    // Two in three cards written; one in five of those before the permission changed.
    for (int id = 1; id <= 300; ++id) {
        const REmployee e = AllEmployee().GeREmpDataByID(id).Emp;
        // Persons skipped here stay never written: every third ID, anyone with AccessID 0, and
        // anyone with card "0".
        if (id % 3 == 0 || e.AccessID == 0 || e.CardNo == QLatin1String("0"))
            continue; // never written: nothing or no card to write
        // For IDs divisible by 5 (and not by 3, for example 5, 10, 20), the first character of the
        // carried string is flipped. The recorded string then differs from the current one.
        QString carried = TCardIssue::EffectiveAcsString(e);
        if (id % 5 == 0 && !carried.isEmpty())
            carried[0] = carried[0] == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
        AllCardWrite().Record(id, TCardIssue::ExpectedCardNo(e), carried, true);
    }
}

// The first sixteen sample persons on the blacklist (two of them with end dates moved into
// the past after their cards were written); ten of their numbers already carried on two
// blacklist cards.
void SampleBlacklist()
{
    // Runs SamplePersons first, so IDs 1 to 16 exist before the update.
    SamplePersons();
    QSqlQuery(DataSystem().Connection())
        .exec(QStringLiteral("update TEmployee set isBlackCard = 1 where EmployeeID <= 16"));
    AllEmployee().Refresh();
    // Persons 13 and 15 get an own permission (-1) with an end date two months in the past, saved
    // through EditEmpCardAcs.
    for (const int id : {13, 15}) {
        REmpData expired = AllEmployee().GeREmpDataByID(id);
        expired.Emp.AccessID = -1;
        expired.Emp.AcsData.EndDate = QDateTime::currentDateTime().addMonths(-2);
        AllEmployee().EditEmpCardAcs(expired, false);
    }
    // Turns a person's card text into a blacklist value, or 0 when BlackCardValue gives none.
    const auto card
        = [](int id) { return BlackCardValue(AllEmployee().GeREmpDataByID(id).Emp.CardNo).value_or(0); };
    AllBlackWrite().Record(CardKindBlack, {card(1), card(2), card(3), card(4), card(5)});
    // The second card carries persons 6 and 8 to 11; person 7 is left off, so it remains a pending
    // entry.
    AllBlackWrite().Record(CardKindBlack, {card(6), card(8), card(9), card(10), card(11)});
}

// The blacklist with the register of lost cards: two cards reported lost (one already on a
// blacklist card), one left with a deleted person, one replaced without the old card back.
void SampleLostCards()
{
    SampleBlacklist();
    const auto written = [](int id) { return AllEmployee().GeREmpDataByID(id); };
    // Takes copies of persons 20, 22, 26 and 25 before any of the changes below.
    REmpData lost = written(20), carried = written(22), gone = written(26), renumbered = written(25);
    AllEmployee().ReportLost(lost);
    // The number is taken from the copy before the report, then recorded on a blacklist card whose
    // four other places are 0.
    const qint64 carriedNo = BlackCardValue(carried.Emp.CardNo).value_or(0);
    AllEmployee().ReportLost(carried);
    AllBlackWrite().Record(CardKindBlack, {carriedNo, 0, 0, 0, 0});
    // NotReturned is in force for the deletion and the renumbering. It is set back to Ask at the
    // end, so the screens opened later ask again.
    AllEmployee().SetOldCardAnswer(TOldCard::NotReturned);
    AllEmployee().DeleteEmp(gone);
    renumbered.Emp.CardNo = QStringLiteral("3799999");
    AllEmployee().EditEmpCardAcs(renumbered, false);
    AllEmployee().SetOldCardAnswer(TOldCard::Ask);
}

// A stand-in for the main window: the screen above a result line.
class TDemoHost : public QWidget {
public:
    // Reparents the screen as a plain child widget rather than a window. Its stretch of 1 gives it
    // all the space above the result label.
    explicit TDemoHost(QWidget *screen)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        screen->setParent(this, Qt::Widget);
        l->addWidget(screen, 1);
        FResult = new QLabel(this);
        FResult->setMargin(4);
        FResult->setFrameShape(QFrame::StyledPanel);
        l->addWidget(FResult);
        screen->show();
    }
    // Shows a line from the language table on a blue background for success or a red one for
    // failure. A failure with a nonzero USBResult is prefixed with the encoder's last error text.
    void Show(bool ok)
    {
        const int status = ICWrite().USBResult();
        QString text = ok ? LangStr(QStringLiteral("DothingOK"), QStringLiteral("操作成功！"))
                          : LangStr(QStringLiteral("DothingErr"), QStringLiteral("操作失败！"));
        if (!ok && status != 0)
            text = ICWrite().GetLastErrorString() + QStringLiteral("  ") + text;
        FResult->setText(text);
        FResult->setStyleSheet(ok ? QStringLiteral("background: rgb(125,125,255);")
                                  : QStringLiteral("background: rgb(255,140,140);"));
    }

private:
    QLabel *FResult;
};

// A card holder with the demo card's number: a predefined permission, or (own) one of their own
// with two doors and some floors of the second elevator.
REmpData DemoPerson(bool own, int cardNo)
{
    REmpData d;
    d.Emp.EmployeeCode = QStringLiteral("E0017");
    d.Emp.EmployeeName = QStringLiteral("李晓明");
    // The person is added with only a code and name; the card number and permission are set
    // afterwards and saved with EditEmpCardAcs.
    AllEmployee().AddEmployee(d);
    d.Emp.CardNo = QString::number(cardNo);
    // Uses the second predefined permission in the list, or 0 when there are none.
    d.Emp.AccessID = AllAccess().Items().isEmpty() ? 0 : AllAccess().Items()[1].AccessID;
    if (own) {
        d.Emp.AccessID = -1;
        RAcsData &a = d.Emp.AcsData;
        SetDoor(a, 1);
        SetDoor(a, 9);
        // The own permission puts the second elevator (address 22) in slot 0, with floors up to
        // 64.
        a.AcsSTAddr[0] = 22;
        for (int f : {1, 2, 3, 17, 18, 36, 64})
            SetFloor(a, 0, f);
        a.UseTimes = true;
        a.Times = 200;
        a.EndDate = QDateTime(QDate(2030, 6, 30), QTime(18, 0));
    }
    AllEmployee().EditEmpCardAcs(d, false);
    return d;
}

} // namespace

// Operators and log entries for the operator and log screens.
void AdminSampleData()
{
    for (const auto &[code, name] : {std::pair {"zhangwei", "张伟"}, std::pair {"lina", "李娜"}}) {
        RUser u;
        u.UserCode = QString::fromUtf8(code);
        u.UserName = QString::fromUtf8(name);
        AllUser().AddUser(u);
    }
    Config().SetLogErrRecColor({0x0000C0, 0xE8E8FF});
    const QStringList titles = {QStringLiteral("增加控制器"), QStringLiteral("写权限"), QStringLiteral("卡片注册"),
                                QStringLiteral("修改预定义权限"), QStringLiteral("写权限")};
    for (int i = 0; i < titles.size(); ++i)
        AllLog().AddLog(titles[i], QStringLiteral("卡号 %1 工号 %2").arg(1234560 + i).arg(100 + i), i != 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With no argument the writer screen opens.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("writer");
    QTemporaryDir folder;
    SetProgramDirForTest(folder.path() + QLatin1Char('/'));
    TIniFile(folder.filePath(QStringLiteral("Config.ini")))
        .WriteString(QStringLiteral("CLIENT"), QStringLiteral("SoftwareName"),
                     QStringLiteral("Lumora 门禁管理系统"));
    InstallGuiMessages();
    // LUMORA_LANGUAGE=1 shows the screens in English (the shipped language files).
    SeedLanguageFiles();
    // An unset or non-numeric LUMORA_LANGUAGE gives 0. The language files are seeded before
    // SetLanguage reads them.
    SetLanguage(qEnvironmentVariableIntValue("LUMORA_LANGUAGE"));

    const auto created = CreateLocalDatabase(folder.filePath(QStringLiteral("OrvoData.db")));
    if (!created.ok() || !DataSystem().TestDBLink()) {
        std::fprintf(stderr, "lumora-screens-demo: no local database: %s\n", qPrintable(created.error()));
        return 1;
    }
    AllLog();
    if (!AllUser().Login(QStringLiteral("admin"), QString()))
        return 1;
    // The controllers and permissions are created for every scenario, after login.
    SampleData();

    auto &bus = EncoderSimulator::instance();
    bus.reset();
    // The demo card's serial, used both for the card on the encoder and, in the empacs scenarios,
    // for the person's card number through CardNoFromSerial.
    const Serial demoCard = {0x78, 0x56, 0x34, 0x12};
    SimDevice *device = nullptr;
    // "writer-noencoder" adds no device and leaves device null; every later use of device checks
    // it first.
    if (which != QLatin1String("writer-noencoder")) {
        device = &bus.addDevice();
        const Key site = passwordKey("530617");
        device->placeCard(SimCard::registered(demoCard, 4, site));
        device->authorise(4, site);
    }
    // The result is not kept; the writer branch below checks BeUSB() instead.
    ICWrite().FindUSBWrite();

    // The import wizard on a staff list as spreadsheets save it: a title line, then the header.
    if (which.startsWith(QLatin1String("import"))) {
        // The import scenarios add the sample persons first, so the file's code E0005 matches an
        // existing person's code.
        SamplePersons();
        const QString file = folder.filePath(QStringLiteral("员工花名册.csv"));
        QFile csv(file);
        csv.open(QIODevice::WriteOnly);
        // The rows mix date formats and include a repeated code H002, an empty code, an impossible
        // date 1988-02-30, an empty card number and the card "abc", after a title line and a
        // byte-order mark.
        csv.write(QStringLiteral("\uFEFF员工花名册 (2024年5月)\n"
                                 "工号,姓名,性别,出生日期,手机号,身份证号码,卡号,部门,权限,备注\n"
                                 "H001,孙丽,女,1990/3/15,13912345678,110101199003150021,5000101,财务部,员工通用,\n"
                                 "H002,周强,男,1985年11月2日,13887654321,,5000102,工程部,,夜班\n"
                                 "H003,吴敏,女,32874,13700001111,,5000103,前台,,\n"
                                 "H004,郑伟,男,1979-07-30,,,,保安部,员工通用,\n"
                                 "H002,冯涛,男,,13600002222,,5000105,工程部,,\n"
                                 ",钱芳,女,,,,5000106,行政部,,\n"
                                 "E0005,陈洋,男,,,,5000107,工程部,,\n"
                                 "H008,卫东,男,1988-02-30,,,abc,工程部,临时工,\n"
                                 "H009,蒋琳,女,1992.8.8,13500003333,,5000109,财务部,员工通用,\n")
                      .toUtf8());
        csv.close();
        auto *dlg = new TFrmImportEmp;
        dlg->Edit_File->setText(file);
        dlg->LoadFile();
        // "import-report" also runs Check before the dialog is shown; "import-map" shows the file
        // as loaded.
        if (which == QLatin1String("import-report"))
            dlg->Check();
        dlg->move(0, 0);
        dlg->show();
        return app.exec();
    }

    if (which == QLatin1String("lost")) {
        SamplePersons();
        // Opens the lost-card dialog for person 20, puts a different registered card on the
        // encoder, and clicks read and OK before showing the dialog.
        auto *dlg = new TFrmLostCard(AllEmployee().GeREmpDataByID(20));
        if (device)
            device->placeCard(SimCard::registered({0x40, 0x42, 0x0F, 0}, 4, passwordKey("530617")));
        dlg->Btn_ReadCardNo->click();
        dlg->BitBtn_OK->click();
        dlg->move(0, 0);
        dlg->show();
        return app.exec();
    }

    // The options and maintenance dialogs on their own.
    if (which.startsWith(QLatin1String("options")) || which == QLatin1String("datamg")) {
        TBFrmEdit *dlg = nullptr;
        if (which == QLatin1String("datamg")) {
            dlg = new TFrmDataMG;
        } else {
            auto *options = new TFrmConfig;
            // "options-view" opens page 1, "options-emp" page 2, and any other "options" name page
            // 0.
            options->PageControl->setCurrentIndex(which == QLatin1String("options-view") ? 1
                                                  : which == QLatin1String("options-emp") ? 2
                                                                                           : 0);
            dlg = options;
        }
        dlg->move(0, 0);
        dlg->show();
        return app.exec();
    }

    QWidget *screen = nullptr;
    TFrmUser *users = nullptr;
    TFrmLog *log = nullptr;
    TFrmWriter *writer = nullptr;
    TFrmControl *control = nullptr;
    TFrmAccess *access = nullptr;
    TFrmCards *cards = nullptr;
    TFrmBlakCards *black = nullptr;
    TFrmCardStation *station = nullptr;
    // The first match wins: "station-swap" takes the station branch, "writer-noencoder" the writer
    // branch, and "control-edit", "user-power" and "log-query" their prefixes. Any other name,
    // including "access", "acsitem" and the "empacs" names, falls to the access screen.
    if (which.startsWith(QLatin1String("station"))) {
        SamplePersons();
        // Person 5's card, 3700000 + 5*13, is blacklisted, and the session below lays it.
        REmpData lost = AllEmployee().GeREmpDataByCard(QString::number(3700000 + 5 * 13));
        AllEmployee().SetBlack(lost, true);
        screen = station = new TFrmCardStation;
    } else if (which == QLatin1String("cards")) {
        SamplePersons();
        screen = cards = new TFrmCards;
    } else if (which == QLatin1String("black")) {
        SampleBlacklist();
        screen = black = new TFrmBlakCards;
    } else if (which == QLatin1String("black-lost")) {
        SampleLostCards();
        screen = black = new TFrmBlakCards;
    } else if (which.startsWith(QLatin1String("writer"))) {
        screen = writer = new TFrmWriter;
    } else if (which.startsWith(QLatin1String("control"))) {
        screen = control = new TFrmControl;
    } else if (which.startsWith(QLatin1String("user"))) {
        AdminSampleData();
        screen = users = new TFrmUser;
    } else if (which.startsWith(QLatin1String("log"))) {
        AdminSampleData();
        screen = log = new TFrmLog;
    } else {
        screen = access = new TFrmAccess;
    }

    TDemoHost host(screen);
    host.setWindowTitle(screen->windowTitle());
    // Exactly one of these pointers is set by the branches above, and that screen reports its
    // results through the host's label.
    if (writer)
        writer->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    if (control)
        control->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    if (access)
        access->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    if (cards)
        cards->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    if (black)
        black->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    if (station)
        station->fOnshowResult = [&host](bool ok) { host.Show(ok); };
    // LUMORA_DEMO_SIZE=1024x768 checks that nothing is cut off on a small screen.
    const QStringList size
        = qEnvironmentVariable("LUMORA_DEMO_SIZE", QStringLiteral("1280x800")).split(QLatin1Char('x'));
    // "1024x768" gives 1024 by 768. A missing part, or one that is not a positive number, falls
    // back to 1280 or 800.
    host.resize(size.value(0).toInt() > 0 ? size.value(0).toInt() : 1280,
                size.value(1).toInt() > 0 ? size.value(1).toInt() : 800);
    host.move(0, 0);
    host.show();

    if (station && device) {
        // A session in progress: cards written, a card of nobody, a blacklisted card, and the
        // last card written a moment ago.
        station->Btn_Start->click();
        const Key site = passwordKey("530617");
        for (const int i : {2, 3, 4, 0, 5, 6, 9}) {
            // i = 0 gives 4242424, which lies outside the sample range 3700013 to 3703900. Persons
            // 6 and 9 are among those never written.
            const quint32 number = i == 0 ? 4242424 : 3700000 + quint32(i) * 13;
            device->removeCard();
            station->StationStep();
            device->placeCard(
                SimCard::registered({quint8(number), quint8(number >> 8), quint8(number >> 16), 0}, 4, site));
            const std::size_t before = station->Station().Cards().size();
            while (station->Station().Cards().size() == before)
                station->StationStep();
        }
        if (which == QLatin1String("station-swap")) {
            // A card laid in the place of the one about to be written: it gets nothing.
            const auto registered = [&site](quint32 number) {
                return SimCard::registered({quint8(number), quint8(number >> 8), quint8(number >> 16), 0}, 4, site);
            };
            device->removeCard();
            station->StationStep();
            device->placeCard(registered(3700000 + 12 * 13));
            device->swapCardAfter(3, registered(3700000 + 14 * 13)); // the card number, both sectors read
            const std::size_t before = station->Station().Cards().size();
            while (station->Station().Cards().size() == before)
                station->StationStep();
            station->Btn_Stop->click(); // the refusal stays in view
        }
    }
    if (writer && ICWrite().BeUSB()) {
        // A time card written and read back, so its line shows a reading.
        writer->Btn_TimeCard->click();
        writer->Btn_ReadTime->click();
    }
    if (log)
        log->RefreshInfo();
    // Delayed by 200 ms so it runs inside app.exec(): selects the second top-level user, then
    // opens the power editor.
    if (which == QLatin1String("user-power"))
        QTimer::singleShot(200, users, [users] {
            users->MVTV->ClearSelected();
            users->MVTV->SelectNode(users->Model().Child(TListTreeModel::NoNode, 1));
            users->EditPower();
        });
    if (which == QLatin1String("log-query"))
        QTimer::singleShot(200, log, [log] { log->QueryInfo(); });
    if (which == QLatin1String("control-edit"))
        QTimer::singleShot(200, control, [control] { control->EditInfo(); });
    // Applies to every name that reached the access screen, including "acsitem" and the "empacs"
    // names.
    if (access) {
        // The detail of the first permission on the elevator page, its second elevator chosen.
        access->PageControl->setCurrentWidget(access->TabST);
        TControlAcsModel &st = access->STModel();
        if (st.TopLevelCount() > 1) {
            const int second = st.Child(TListTreeModel::NoNode, 1);
            access->VTVST->ClearSelected();
            access->VTVST->SetFocusedNode(second);
            access->VTVST->SelectNode(second);
        }
    }
    if (which == QLatin1String("acsitem")) {
        // The first timer opens the permission editor. The second one finds it through
        // activeModalWidget() and returns if no such dialog is active at that moment.
        QTimer::singleShot(200, access, [access] { access->EditInfo(); });
        QTimer::singleShot(600, access, [] {
            auto *dlg = qobject_cast<TFrmEditAcsItem *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->move(300, 60);
            dlg->Panel->PageControl->setCurrentWidget(dlg->Panel->TabST);
            TControlAcsModel &st = dlg->Panel->STModel();
            // The second elevator of the list: ticked, with its floors.
            if (st.TopLevelCount() > 1) {
                const int second = st.Child(TListTreeModel::NoNode, 1);
                dlg->Panel->VTVST->ClearSelected();
                dlg->Panel->VTVST->SetFocusedNode(second);
                dlg->Panel->VTVST->SelectNode(second);
            }
        });
    }
    if (which.startsWith(QLatin1String("empacs"))) {
        const bool own = which == QLatin1String("empacs-own");
        auto *dlg = new TFrmEditEmpAcs(&host);
        // The person's card number comes from the demo card's serial, so the card on the encoder
        // belongs to this person.
        dlg->Employee = DemoPerson(own, TCOMTool::CardNoFromSerial(demoCard.data()));
        dlg->move(200, 20);
        dlg->show();
        if (own) {
            // The elevator page with the ticked elevator's floors, and a failed read of a card
            // that is not there.
            dlg->Panel->PageControl->setCurrentWidget(dlg->Panel->TabST);
            TControlAcsModel &st = dlg->Panel->STModel();
            // Each checked node clears the selection first, so only the last checked node stays
            // selected and focused.
            for (int n : st.AllNodes())
                if (st.CheckState(n) == Qt::Checked) {
                    dlg->Panel->VTVST->ClearSelected();
                    dlg->Panel->VTVST->SetFocusedNode(n);
                    dlg->Panel->VTVST->SelectNode(n);
                }
            // The card is taken away, so the read that follows fails; without a device there is no
            // card to take.
            if (device)
                device->removeCard();
            dlg->ReadCardNoClick();
        } else {
            // The predefined-permission case writes at once to the demo card, when the encoder is
            // present.
            dlg->WriteAcsClick();
        }
    }
    return app.exec();
}
