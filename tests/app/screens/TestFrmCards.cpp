// The card list against a local database and a simulated encoder: columns, card states and
// their filters, the multi-person commands, the encoder commands and the rights.

#include "ScreenFixture.h"
#include "UAllConfig.h"
#include "UCardIssue.h"
#include "UFrmCards.h"
#include "UFrmEditEmpAcs.h"
#include "UFrmProcess.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <thread>

using namespace encodra::sim;

namespace {

using C = TCardsListModel;

// The device refuses the report after the first `reports` ones of run (the simulator is
// thread-safe): a card lifted in the middle of an operation.
template<class F> void FailAfter(SimDevice &device, std::size_t reports, F run)
{
    // Clearing the received reports first makes the threshold count only the reports that `run`
    // sends, not those left over from earlier steps of the test.
    device.clearReceivedReports();
    // The watcher has its own thread because `run` blocks the test thread until the operation
    // ends. It polls the device's report count and injects the fault once `reports` have arrived.
    // If the ten-second deadline passes first, it injects the fault anyway.
    std::thread watcher([&device, reports] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Yielding instead of sleeping keeps the gap between the threshold report and the fault
        // small. The deadline keeps an operation that sends fewer reports from hanging the test.
        while (device.receivedReports().size() < reports && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        device.injectFault(Fault::WriteFails);
    });
    // `run` goes on the test thread while the watcher waits. With `reports` = 4, the fifth report
    // and every later one are refused.
    run();
    // The watcher holds `device` by reference, so it must be joined before this function returns.
    // Joining also ensures the fault is in place before the caller checks the outcome.
    watcher.join();
}

// Fixture for the card list. SetUp stores a predefined permission "员工" (doors from SetDoor with 3,
// ending 2030-01-01), and most people are later given Staff.AccessID. TearDown destroys the form
// first, then the shared progress window, then the base fixture.
class FrmCards : public TScreenFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the database exists before the permission is stored.
        TScreenFixture::SetUp();
        Staff.AccessName = QStringLiteral("员工");
        SetDoor(Staff.AcsData, 3);
        Staff.AcsData.EndDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::LocalTime);
        // Staff.AccessID is used afterwards as the id of this stored permission, and Staff.AcsData
        // as its expected content on a card.
        ASSERT_TRUE(AllAccess().AddAcs(Staff));
    }
    void TearDown() override
    {
        // The form goes before FreeFrmProcess and the base teardown, so nothing it holds outlives
        // the fixture.
        Frm.reset();
        FreeFrmProcess();
        TScreenFixture::TearDown();
    }

    // A stored person with card and permission (AccessID -1: doors 7 of its own).
    int AddPerson(const QString &code, const QString &card, int accessID, bool female = false)
    {
        // The person is added, the employee list refreshed, and the record re-read by its id. The
        // card and permission edit then applies to the stored record rather than the local copy.
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = QStringLiteral("人员") + code;
        d.Emp.Sex = female;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        AllEmployee().Refresh();
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = card;
        d.Emp.AccessID = accessID;
        // A negative accessID gives a permission of the person's own: doors from SetDoor with 7,
        // 12 uses, card level 1. The columns test shows this as "通卡" / "单独设置" with 12 in the count
        // column. accessID 0 with card "0" shows as "无卡".
        if (accessID < 0) {
            SetDoor(d.Emp.AcsData, 7);
            d.Emp.AcsData.UseTimes = true;
            d.Emp.AcsData.Times = 12;
            d.Emp.AcsData.CardLevel = 1;
        }
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        return d.Emp.EmployeeID;
    }

    void Open()
    {
        // Each call builds a fresh form. fOnshowResult routes the outcome of every encoder command
        // into Results, which the tests read with Results.last().
        Frm = std::make_unique<TFrmCards>();
        Frm->fOnshowResult = ResultSink();
        Frm->show();
    }

    // Rows are addressed as top-level nodes of the list model, so `row` follows the current sort
    // and filter, not insertion order.
    QString Cell(int row, int column) const
    {
        return Frm->Model().CellText(Frm->Model().Child(TListTreeModel::NoNode, row), column);
    }
    QStringList Codes() const
    {
        QStringList codes;
        for (int row = 0; row < Frm->Model().TopLevelCount(); ++row)
            codes << Cell(row, C::cCode);
        return codes;
    }
    void Select(const QStringList &codes)
    {
        // The old selection is cleared first, so only the listed codes are selected. Each match is
        // also focused, so the last matching row in list order ends as the focused node.
        Frm->MVTV->ClearSelected();
        for (int row = 0; row < Frm->Model().TopLevelCount(); ++row)
            if (codes.contains(Cell(row, C::cCode))) {
                const int node = Frm->Model().Child(TListTreeModel::NoNode, row);
                Frm->MVTV->SelectNode(node);
                Frm->MVTV->SetFocusedNode(node);
            }
    }
    TCardState StateOf(const QString &code) const
    {
        // Lookup goes from code to id through AllEmployee, then to the card write state by id. A
        // code that no longer exists yields id 0.
        return AllCardWrite().State(AllEmployee().GeREmpDataByCode(code).Emp.EmployeeID);
    }
    // A registered card with the given number lies on the encoder.
    void CardOnEncoder(quint32 number)
    {
        // Bytes are taken lowest first. For example, 4004 = 0x0FA4 gives {0xA4, 0x0F, 0, 0}, and
        // 0x12345678 gives {0x78, 0x56, 0x34, 0x12}.
        const Serial serial = {quint8(number), quint8(number >> 8), quint8(number >> 16), quint8(number >> 24)};
        Device->placeCard(SimCard::registered(serial, 4, Site));
        Device->authorise(4, Site);
    }

    RAcsItem Staff;
    std::unique_ptr<TFrmCards> Frm;
};

TEST_F(FrmCards, ColumnsShowTheEffectivePermission)
{
    AddPerson(QStringLiteral("A1"), QStringLiteral("1001"), Staff.AccessID, true);
    AddPerson(QStringLiteral("A2"), QStringLiteral("0"), 0);
    AddPerson(QStringLiteral("A3"), QStringLiteral("1003"), -1);
    Open();
    ASSERT_EQ(Codes(), (QStringList {"A1", "A2", "A3"}));
    struct RCase {
        int Row;
        QStringList Cells; // 序号 .. 次数
    };
    const RCase cases[] = {
        {0, {"1", "A1", "人员A1", "女", "1001", "未写卡", "普通卡", "员工", "2030-01-01", ""}},
        {1, {"2", "A2", "人员A2", "男", "", "无卡", "", "", "", ""}},
        {2, {"3", "A3", "人员A3", "男", "1003", "未写卡", "通卡", "单独设置", "", "12"}},
    };
    for (const RCase &c : cases) {
        QStringList cells;
        // Columns cNo through cTimes are collected in order, giving the ten cells of each case.
        for (int column = C::cNo; column <= C::cTimes; ++column)
            cells << Cell(c.Row, column);
        // A permission of one's own ends 120 months after it was set: only its presence counts.
        if (c.Row == 2)
            cells[C::cEndDate] = cells[C::cEndDate].isEmpty() ? QStringLiteral("none") : QString();
        EXPECT_EQ(cells, c.Cells) << c.Row;
    }
    EXPECT_EQ(Frm->NumShow, 3);

    // Sorting by name, by card number (a card of "0" is the smallest) and back.
    Frm->MVTV->SortTree(C::cCard, Qt::AscendingOrder);
    // The card column sorts by number, and A2's card of "0" comes before 1001 and 1003.
    EXPECT_EQ(Codes(), (QStringList {"A2", "A1", "A3"}));
    Frm->MVTV->SortTree(C::cName, Qt::DescendingOrder);
    EXPECT_EQ(Codes(), (QStringList {"A3", "A2", "A1"}));
    // After the name sort, A3 is on top and still shows 1, so row numbers are given by position.
    EXPECT_EQ(Cell(0, C::cNo), QStringLiteral("1")); // row numbers follow the rows
}

TEST_F(FrmCards, CardStatesColourTheRowsAndFilterTheList)
{
    // S1 is never recorded (未写卡); S2 is recorded as written (正常); S3 is recorded and then its
    // doors change (待写卡); S4 has card "0" (无卡); S5 holds a permission that ended in 2001 (已过期).
    const int fresh = AddPerson(QStringLiteral("S1"), QStringLiteral("2001"), Staff.AccessID);
    const int written = AddPerson(QStringLiteral("S2"), QStringLiteral("2002"), Staff.AccessID);
    const int behind = AddPerson(QStringLiteral("S3"), QStringLiteral("2003"), -1);
    AddPerson(QStringLiteral("S4"), QStringLiteral("0"), Staff.AccessID);
    RAcsItem old;
    old.AccessName = QStringLiteral("旧");
    old.AcsData.EndDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::LocalTime);
    ASSERT_TRUE(AllAccess().AddAcs(old));
    AddPerson(QStringLiteral("S5"), QStringLiteral("2005"), old.AccessID); // never written
    Q_UNUSED(fresh);
    for (const int id : {written, behind}) {
        const REmployee e = AllEmployee().GeREmpDataByID(id).Emp;
        // The expected card number and the effective permission string are recorded as written, so
        // the stored state matches the person exactly.
        ASSERT_TRUE(AllCardWrite().Record(id, TCardIssue::ExpectedCardNo(e), TCardIssue::EffectiveAcsString(e), true));
    }
    REmpData changed = AllEmployee().GeREmpDataByID(behind);
    SetDoor(changed.Emp.AcsData, 8);
    // Editing S3's own doors after its record makes the record differ from the permission now in
    // effect.
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(changed, false));
    Open();
    EXPECT_EQ((QStringList {Cell(0, C::cState), Cell(1, C::cState), Cell(2, C::cState), Cell(3, C::cState),
                            Cell(4, C::cState)}),
              (QStringList {"未写卡", "正常", "待写卡", "无卡", "已过期"}));
    // Rows that need the encoder stand out; an up-to-date row keeps the list's look.
    const auto back = [this](int row) {
        return Frm->Model().CellData(Frm->Model().Child(TListTreeModel::NoNode, row), C::cName, Qt::BackgroundRole);
    };
    // Unwritten and behind rows get distinct background colours. The up-to-date and card-less rows
    // return no background at all.
    EXPECT_EQ(back(0).value<QColor>(), QColor(214, 230, 255));
    EXPECT_FALSE(back(1).isValid());
    EXPECT_EQ(back(2).value<QColor>(), QColor(255, 236, 179));
    EXPECT_FALSE(back(3).isValid()); // no card: nothing to do
    EXPECT_TRUE(back(4).isValid());

    const struct {
        QAction *Item;
        QStringList Codes;
    } ranges[] = {{Frm->NToWrite, {"S3"}},
                  {Frm->NNotWritten, {"S1"}},
                  {Frm->NExpired, {"S5"}},
                  {Frm->NNoCard, {"S4"}},
                  {Frm->NShowAll, {"S1", "S2", "S3", "S4", "S5"}}};
    // Each filter action becomes checked and narrows the list to its state. ShowAll at the end
    // restores all five rows in their original order.
    for (const auto &r : ranges) {
        r.Item->trigger();
        EXPECT_TRUE(r.Item->isChecked());
        EXPECT_EQ(Codes(), r.Codes) << r.Item->objectName().toStdString();
    }

    // Editing the predefined permission puts its holder behind at once.
    Staff.AcsSrting.clear();
    SetDoor(Staff.AcsData, 4);
    ASSERT_TRUE(AllAccess().EditAcs(Staff));
    // Row 1 is S2, recorded as 正常 under the old Staff doors. After EditAcs and RefreshQury it must
    // read 待写卡 without any write of its own.
    Frm->RefreshQury();
    EXPECT_EQ(Cell(1, C::cState), QStringLiteral("待写卡"));
}

TEST_F(FrmCards, IssueToManyShowsProgressAboveTenAndStopsAfterFourFailuresInARow)
{
    QStringList codes;
    for (int i = 1; i <= 11; ++i) {
        codes << QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
        AddPerson(codes.last(), QString::number(3000 + i), 0);
    }
    Open();
    int asked = 0;
    // The stub records how many people the dialog was opened for and picks the Staff permission.
    // Returning true makes IssueCard apply it to every selected person.
    Frm->IssueDialog = [&](int count, REmpData &chosen) {
        asked = count;
        chosen.Emp.AccessID = Staff.AccessID;
        return true;
    };
    // Ten people: no progress window.
    Select(codes.mid(0, 10));
    Frm->IssueCard();
    EXPECT_EQ(asked, 10);
    // With ten people the progress window's label stays empty. Over ten, it shows the name of the
    // person being processed, so 人员M11 is the last.
    EXPECT_TRUE(FrmProcess().LabelInfo->text().isEmpty());
    for (const QString &code : codes.mid(0, 10))
        EXPECT_EQ(AllEmployee().GeREmpDataByCode(code).Emp.AccessID, Staff.AccessID) << code.toStdString();
    // The working list of people is emptied once the issue ends.
    EXPECT_TRUE(Frm->CardsList.empty());

    // Eleven: the window counts them.
    Select(codes);
    Frm->IssueCard();
    EXPECT_EQ(asked, 11);
    EXPECT_EQ(FrmProcess().ProgressBar->maximum(), 11);
    EXPECT_EQ(FrmProcess().LabelInfo->text(), QStringLiteral("人员M11"));
    EXPECT_EQ(Cell(10, C::cAccess), QStringLiteral("员工"));

    // The first four rows are gone from the table behind the list's back: the fifth person
    // is never tried.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(DataSystem()
                        .Run(QStringLiteral("delete from TEmployee where EmployeeCode = :c"),
                             {{QStringLiteral("c"), codes[i]}})
                        .ok());
    // Codes 1–4 are deleted from TEmployee behind the form, so their updates fail four times in a
    // row. The issue stops there, and 5 and 6 keep the Staff permission instead of the own one
    // chosen here.
    Frm->IssueDialog = [](int, REmpData &chosen) {
        chosen.Emp.AccessID = -1;
        chosen.Emp.AcsData = RAcsData {};
        return true;
    };
    Select(codes.mid(0, 6));
    Frm->IssueCard();
    AllEmployee().Refresh();
    EXPECT_EQ(AllEmployee().GeREmpDataByCode(codes[4]).Emp.AccessID, Staff.AccessID);
    EXPECT_EQ(AllEmployee().GeREmpDataByCode(codes[5]).Emp.AccessID, Staff.AccessID);
}

TEST_F(FrmCards, BlacklistDeleteAndTheCardOnTheEncoder)
{
    for (const char *code : {"B1", "B2", "B3", "B4"})
        AddPerson(QString::fromLatin1(code), QString::number(4000 + QString::fromLatin1(code).mid(1).toInt()), 0);
    Open();
    Select({"B1", "B2"});
    Msgs.QueueAnswer(true);
    // One confirmation is asked. The confirmed people leave the card list, and NumShow follows the
    // shorter list.
    Frm->SetBlack();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Ask);
    EXPECT_EQ(Codes(), (QStringList {"B3", "B4"}));
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), true).size(), 2u);
    EXPECT_EQ(Frm->NumShow, 2);

    Msgs.Clear();
    Select({"B3"});
    Msgs.QueueAnswer(true);
    Frm->DelInfo();
    EXPECT_EQ(Codes(), (QStringList {"B4"}));
    // A deleted person is looked up by code as id 0.
    EXPECT_TRUE(AllEmployee().GeREmpDataByCode(QStringLiteral("B3")).Emp.EmployeeID == 0);

    // "读卡": the card on the encoder finds its holder, or nobody.
    CardOnEncoder(4004);
    // A card read puts its number into the search box and filters the list to its holder. An
    // unknown number leaves the list empty.
    Frm->Btn_ReadCard->click();
    EXPECT_EQ(Frm->EditSearch->text(), QStringLiteral("4004"));
    EXPECT_EQ(Codes(), (QStringList {"B4"}));
    CardOnEncoder(999999);
    Frm->Btn_ReadCard->click();
    EXPECT_TRUE(Codes().isEmpty());
    Device->removeCard();
    Frm->Btn_ReadCard->click();
    // With no card, the read fails and the search box keeps 999999 from the previous read.
    EXPECT_EQ(Results.last(), false);
    EXPECT_EQ(Frm->EditSearch->text(), QStringLiteral("999999")); // a failed read leaves the search
}

// "读卡" searches for the card in the site's card-number form.
TEST_F(FrmCards, ReadCardFindsTheHolderInEachFormat)
{
    struct RCase {
        int Format;
        QString Shown; // the card the encoder reads as 0x345678
    };
    // The encoder reads 0x345678. In decimal that is 3430008 for formats 0 and 1. Format 2 shows
    // 0x5678 = 22136. Format 3 shows 52 (0x34) followed by 22136.
    const RCase cases[] = {
        {0, QStringLiteral("3430008")},
        {1, QStringLiteral("3430008")},
        {2, QStringLiteral("22136")},
        {3, QStringLiteral("5222136")},
    };
    CardOnEncoder(0x12345678);
    int n = 0;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Format);
        // The format is set before the person is added and the form opened. Each person is deleted
        // at the end of its pass, so the next search can only find its own person.
        ASSERT_TRUE(Config().SetReaderDataFormat(c.Format).ok());
        const QString code = QStringLiteral("F%1").arg(++n);
        const int id = AddPerson(code, c.Shown, Staff.AccessID);
        Open();
        Frm->Btn_ReadCard->click();
        EXPECT_EQ(Frm->EditSearch->text(), c.Shown);
        EXPECT_EQ(Codes(), QStringList {code});
        ASSERT_TRUE(AllEmployee().DeleteEmp(AllEmployee().GeREmpDataByID(id)));
    }
}

// The issue dialog closed with "关闭" after a save and a write: the row shows both at once.
TEST_F(FrmCards, TheRowFollowsWhatTheIssueDialogStoredBeforeItClosed)
{
    AddPerson(QStringLiteral("D1"), QStringLiteral("0"), Staff.AccessID);
    Open();
    Select({"D1"});
    EXPECT_EQ(Cell(0, C::cState), QStringLiteral("无卡"));
    CardOnEncoder(7007);
    Frm->IssueDialog = [this](int count, REmpData &person) {
        TFrmEditEmpAcs dlg(Frm.get());
        dlg.EmpCount = count;
        dlg.Employee = person;
        // The modal editor reads the card number from the encoder, saves, writes the permission,
        // then closes through BitBtn_Cancel.
        WhenModal([](QWidget *w) {
            auto *d = qobject_cast<TFrmEditEmpAcs *>(w);
            ASSERT_NE(d, nullptr);
            d->Btn_ReadCardNo->click();
            d->Btn_Save->click();
            d->Btn_WriteAcs->click();
            d->BitBtn_Cancel->click();
        });
        // Closing through BitBtn_Cancel means exec does not return Accepted, so IssueDialog
        // reports false. The row must still show card 7007 and 正常, taken from what was stored
        // before closing.
        return dlg.exec() == QDialog::Accepted;
    };
    Frm->IssueCard();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Cell(0, C::cCard), QStringLiteral("7007"));
    EXPECT_EQ(Cell(0, C::cState), QStringLiteral("正常"));
}

TEST_F(FrmCards, WritePermissionOnlyToTheHoldersOwnCard)
{
    AddPerson(QStringLiteral("W1"), QStringLiteral("5001"), Staff.AccessID);
    AddPerson(QStringLiteral("W2"), QStringLiteral("5002"), Staff.AccessID);
    Open();
    Select({"W1"});
    // W1 is selected but W2's card lies on the encoder. The write is refused with both numbers in
    // the message, and no 写权限 log row is added.
    CardOnEncoder(5002);
    Frm->Btn_WriteAcs->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("卡号不一致! 卡上 5002，人员 5001")}));
    EXPECT_EQ(StateOf(QStringLiteral("W1")), TCardState::NotWritten);
    EXPECT_TRUE(LogRows().isEmpty() || LogRows().last().Title != QStringLiteral("写权限"));

    CardOnEncoder(5001);
    Frm->Btn_WriteAcs->click();
    EXPECT_EQ(Results.last(), true);
    EXPECT_EQ(StateOf(QStringLiteral("W1")), TCardState::Normal);
    EXPECT_EQ(Cell(0, C::cState), QStringLiteral("正常"));
    EXPECT_EQ(LogRows().last().Title, QStringLiteral("写权限"));
    EXPECT_EQ(LogRows().last().Msg, QStringLiteral("5001 W1"));
    // The card carries the predefined permission.
    int card = 0;
    RAcsData read;
    // Reading the card back checks that its doors and end date are Staff's rather than some other
    // permission.
    ASSERT_TRUE(ICWrite().USBReadAcs(card, read));
    EXPECT_EQ(read.AcsDoorAddr, Staff.AcsData.AcsDoorAddr);
    EXPECT_EQ(read.EndDate.date(), Staff.AcsData.EndDate.date());

    // A card lifted half-way through leaves the card to be written again.
    // (read card, check it, first write, check it again)
    FailAfter(*Device, 4, [this] { Frm->Btn_WriteAcs->click(); });

    EXPECT_EQ(Results.last(), false);
    EXPECT_EQ(StateOf(QStringLiteral("W1")), TCardState::ToWrite);
}

TEST_F(FrmCards, EveryCommandKeepsItsRight)
{
    AddPerson(QStringLiteral("R1"), QStringLiteral("6001"), Staff.AccessID);
    Open();
    Select({"R1"});
    CardOnEncoder(6001);
    int dialogs = 0;
    // Every dialog stub counts its calls and returns false. A refused right must therefore leave
    // `dialogs` at 0.
    Frm->IssueDialog = [&dialogs](int, REmpData &) { return ++dialogs, false; };
    Frm->PersonDialog = [&dialogs](REmpData &) { return ++dialogs, false; };
    Frm->ImportDialog = [&dialogs] { return ++dialogs, false; };
    struct RCommand {
        const char *Name;
        std::function<void()> Run;
        QString Key;
    };
    const QList<RCommand> commands {
        {"add", [this] { Frm->AddInfo(); }, QStringLiteral("EditEmployee")},
        {"edit", [this] { Frm->EditInfo(); }, QStringLiteral("EditEmployee")},
        {"delete", [this] { Frm->DelInfo(); }, QStringLiteral("DelEmployee")},
        {"issue", [this] { Frm->IssueCard(); }, QStringLiteral("IsureCard")},
        {"blacklist", [this] { Frm->SetBlack(); }, QStringLiteral("SetBlackCard")},
        {"write", [this] { Frm->Btn_WriteAcs->click(); }, QStringLiteral("WriteAuthCard")},
        {"register", [this] { Frm->Btn_RegCard->click(); }, QStringLiteral("RegCard")},
        {"cancel", [this] { Frm->Btn_UnRegCard->click(); }, QStringLiteral("CelRegCard")},
        {"import", [this] { Frm->MenuItem_Import->trigger(); }, QStringLiteral("ImportEmployee")},
        {"export", [this] { Frm->MenuItem_Export->trigger(); }, QStringLiteral("Print")},
    };
    const auto nothingHappened = [&] {
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(Results.isEmpty());
        EXPECT_TRUE(LogRows().isEmpty());
        EXPECT_EQ(Codes(), QStringList {"R1"});
        EXPECT_EQ(Device->card()->state, CardState::Registered);
    };
    const int logBefore = int(LogRows().size());
    ASSERT_TRUE(DataSystem().Run(QStringLiteral("delete from TLog")).ok());
    Q_UNUSED(logBefore);
    // With Allow false, each command must ask for exactly its own right key, show no message, and
    // leave the list, log, results and card untouched.
    Allow = false;
    for (const RCommand &c : commands) {
        SCOPED_TRACE(c.Name);
        RightsAsked.clear();
        Msgs.Clear();
        c.Run();
        EXPECT_EQ(RightsAsked, QStringList {c.Key});
        EXPECT_TRUE(Msgs.Records.isEmpty());
        nothingHappened();
    }
    // Locked: the user model refuses every command with the lock message.
    Allow = true;
    SetFormPowrCheckForTest({});
    // With the rights allowed and the user locked, every command instead gives the one lock error
    // and still does nothing.
    LoginUser()->SetLock(true);
    for (const RCommand &c : commands) {
        SCOPED_TRACE(c.Name);
        Msgs.Clear();
        c.Run();
        ASSERT_EQ(Msgs.Records.size(), 1);
        EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("系统被锁定!")}));
        nothingHappened();
    }
    LoginUser()->SetLock(false);
}

TEST_F(FrmCards, AddAndEditGoThroughThePersonnelEditor)
{
    AddPerson(QStringLiteral("E1"), QStringLiteral("7001"), Staff.AccessID);
    AddPerson(QStringLiteral("E3"), QStringLiteral("7003"), Staff.AccessID);
    Open();
    Select({"E3"});
    // The add dialog receives a blank person (id 0). Its return value is the success of storing
    // the new one.
    Frm->PersonDialog = [](REmpData &person) {
        EXPECT_EQ(person.Emp.EmployeeID, 0);
        person.Emp.EmployeeCode = QStringLiteral("E2");
        person.Emp.EmployeeName = QStringLiteral("人员E2");
        return AllEmployee().AddEmployee(person);
    };
    Frm->AddInfo();
    // E2 is inserted before the focused row E3 rather than at the end, and NumShow counts it.
    EXPECT_EQ(Codes(), (QStringList {"E1", "E2", "E3"})); // before the focused row
    EXPECT_EQ(Frm->NumShow, 3);
    EXPECT_EQ(Cell(1, C::cState), QStringLiteral("无卡"));

    Frm->PersonDialog = [](REmpData &person) {
        person.Emp.Phone = QStringLiteral("010-1234");
        return AllEmployee().EditEmp(person);
    };
    // The edit lands on E2, row 1, so the newly added row is the one EditInfo works on.
    Frm->EditInfo();
    EXPECT_EQ(Cell(1, C::cPhone), QStringLiteral("010-1234"));
}

} // namespace
