// The card-issue dialog on a throwaway database, with the real encoder library talking to the
// encoder simulator.

#include "AcsTreeHelpers.h"
#include "ScreenFixture.h"
#include "UAcsPanel.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UCOMTool.h"
#include "UClock.h"
#include "UFloorGrid.h"
#include "UFrmEditEmpAcs.h"
#include "UResultPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace encodra::sim;

namespace {

using namespace acstree;

// Drives the card-issue dialog TFrmEditEmpAcs on a fixture with two door controllers (3 and 5),
// two elevator controllers (11 and 12) and two predefined permissions, and checks what the dialog
// shows, stores, logs and writes to the simulated encoder's card. Each test adds people with
// AddPerson, opens a fresh dialog with Open and clicks its buttons. Stored reloads the registry,
// so assertions see the database rather than the dialog's in-memory copy. Message boxes land in
// Msgs, with queued answers for questions, and right checks land in RightsAsked. FailReport uses a
// watcher thread to make the encoder refuse one chosen report. Floor36 is bit 35, the bit the
// floor grid reports as floor 36.
constexpr quint64 Floor36 = quint64(1) << 35;
const Serial OwnSerial = {0x21, 0x43, 0x05, 0x99}; // card number 0x054321
const Serial OtherSerial = {0x01, 0x02, 0x03, 0x04};

// The card number the library derives from a serial, so a test can store the same number the
// dialog later finds on that card.
int CardNoOf(const Serial &s)
{
    return TCOMTool::CardNoFromSerial(s.data());
}

class FrmEditEmpAcs : public TScreenFixture {
protected:
    // Pins the clock so dates in the dialog are reproducible, then registers the controllers (the
    // last argument marks the elevators E1 and E2) and stores the two predefined permissions:
    // Door5 grants door 5 at level 1, and Lift grants floor 36 on elevator 11.
    void SetUp() override
    {
        TScreenFixture::SetUp();
        SetClockForTest([] { return QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12)); });
        AddController(QStringLiteral("D3"), QStringLiteral("S3"), 3, false);
        AddController(QStringLiteral("D5"), QStringLiteral("S5"), 5, false);
        AddController(QStringLiteral("E1"), QStringLiteral("S11"), 11, true);
        AddController(QStringLiteral("E2"), QStringLiteral("S12"), 12, true);
        RAcsData doors;
        // MastDoorSelect sets door 5 in the address mask; the tests build their expected masks
        // with the same helper.
        TAllControl::MastDoorSelect(5, doors.AcsDoorAddr);
        doors.EndDate = QDateTime(QDate(2030, 6, 1), QTime(8, 0));
        doors.CardLevel = 1;
        Door5 = AddPredefined(QStringLiteral("五号门"), doors);
        RAcsData lift;
        lift.AcsSTAddr[0] = 11;
        lift.AcsSTLevel[0] = Floor36;
        lift.EndDate = QDateTime(QDate(2031, 1, 1), QTime(0, 0));
        Lift = AddPredefined(QStringLiteral("一号梯"), lift);
    }

    // Returns the AccessID that AddAcs leaves in the item, which tests pass to ChooseEntry and
    // AddPerson.
    static int AddPredefined(const QString &name, const RAcsData &acs)
    {
        RAcsItem item;
        item.AccessName = name;
        item.AcsData = acs;
        EXPECT_TRUE(AllAccess().AddAcs(item));
        return item.AccessID;
    }
    // A stored person with a card number and a permission choice (-1: `own`).
    static REmpData AddPerson(const QString &code, const QString &cardNo, int accessID,
                              const RAcsData &own = {})
    {
        // Two steps are used: AddEmployee gives the person an ID, then EditEmpCardAcs stores the
        // card number and permission. The returned copy comes from a reload, so it holds what the
        // database kept; an empty card number, for example, comes back as "0".
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = QStringLiteral("张") + code;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        d.Emp.CardNo = cardNo;
        d.Emp.AccessID = accessID;
        d.Emp.AcsData = own;
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        return Stored(d.Emp.EmployeeID);
    }
    // The person as a fresh load of the registry finds it.
    static REmpData Stored(int id)
    {
        // Dropping the cached registry makes the lookup read the database, so a value the dialog
        // changed only in memory does not show up here.
        FreeAllEmployee();
        return AllEmployee().GeREmpDataByID(id);
    }
    // A permission of a person's own: door 3 and elevator E1 with floor 36, level 2.
    static RAcsData OwnPermission()
    {
        RAcsData acs;
        TAllControl::MastDoorSelect(3, acs.AcsDoorAddr);
        acs.AcsSTAddr[0] = 11;
        acs.AcsSTLevel[0] = Floor36;
        acs.CardLevel = 2;
        acs.EndDate = QDateTime(QDate(2029, 3, 4), QTime(5, 6));
        return acs;
    }

    // The dialog shown for `count` people, the first of them `person`.
    void Open(const REmpData &person, int count = 1)
    {
        // Builds a new dialog each time, so nothing from a previous Open carries over. A count
        // above 1 puts it in the several-people mode.
        Dlg = std::make_unique<TFrmEditEmpAcs>();
        Dlg->EmpCount = count;
        Dlg->Employee = person;
        Dlg->show();
    }
    bool Submit()
    {
        Dlg->BitBtn_OK->click();
        // A refused OK leaves the dialog open with a result other than Accepted.
        return Dlg->result() == QDialog::Accepted;
    }
    void ChooseEntry(int accessID)
    {
        // findData looks the entry up by access ID; an unknown ID gives -1, which clears the
        // selection.
        Dlg->CBox_Access->setCurrentIndex(Dlg->CBox_Access->findData(accessID));
    }

    // An authorised encoder with the site's registered card of this serial on it.
    void PlaceRegisteredCard(const Serial &serial)
    {
        // The encoder is authorised with the same arguments the card was registered with, so the
        // dialog's reads and writes of the permission can succeed.
        Device->placeCard(SimCard::registered(serial, 4, Site));
        Device->authorise(4, Site);
    }
    QStringList LogTitles()
    {
        QStringList out;
        // Rows come in LogRows order; tests use the last one or the slice after a count taken
        // earlier.
        for (const RLogRow &r : LogRows())
            out << r.Title;
        return out;
    }
    // Runs `write` and refuses the encoder's report number `n` (from 1) of it, once the reports
    // before it have arrived: a permission write is the serial read, then its two halves.
    template<class F> void FailReport(std::size_t n, F write)
    {
        // Clearing first makes the count start at this write.
        Device->clearReceivedReports();
        // The watcher polls until n-1 reports have arrived, or ten seconds pass, then injects
        // WriteFails, so report n is the first one refused. With n = 5, the serial read, both
        // checks and the first write go through, and the second write fails.
        std::thread watcher([this, n] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Device->receivedReports().size() < n - 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Device->injectFault(Fault::WriteFails);
        });
        write();
        // Joining ensures the fault was injected before the test inspects the outcome.
        watcher.join();
    }

    // Access IDs of the two predefined permissions, set in SetUp.
    int Door5 = 0;
    int Lift = 0;
    // A member, so the dialog outlives Open and the next Open replaces it.
    std::unique_ptr<TFrmEditEmpAcs> Dlg;
};

// Several people: only the choice is collected, nothing stored; the caller applies it.
TEST_F(FrmEditEmpAcs, ForSeveralPeopleOnlyCollectsTheChoice)
{
    const REmpData first = AddPerson(QStringLiteral("A1"), QStringLiteral("1001"), Door5);
    // The log size beforehand, to show at the end that this mode logs nothing.
    const int logRows = LogRows().size();
    // A count of 3 gives the several-people mode, filled from the first person.
    Open(first, 3);
    EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("发卡授权"));
    EXPECT_EQ(Dlg->Edit_Name->text(), QStringLiteral("多张卡"));
    EXPECT_TRUE(Dlg->Edit_CardNo->text().isEmpty());
    EXPECT_TRUE(Dlg->Edit_CardNo->isReadOnly());
    for (QPushButton *b :
         {Dlg->Btn_ReadCardNo, Dlg->Btn_RegCard, Dlg->Btn_UnRegCard, Dlg->Btn_WriteAcs, Dlg->Btn_ReadAcs})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_TRUE(Dlg->Btn_Save->isVisible());
    // The list starts on the first person's choice.
    EXPECT_EQ(Dlg->CBox_Access->currentData().toInt(), Door5);

    // A refused count keeps the dialog open: the list must not apply the old choice to all.
    Dlg->CheckBox_Own->click();
    Dlg->Panel->Edit_Times->setText(QStringLiteral("abc"));
    EXPECT_FALSE(Submit());
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_TRUE(Msgs.Records[0].text.contains(QStringLiteral("次数")));
    EXPECT_TRUE(Dlg->isVisible());

    // Back on a predefined entry, OK accepts and only fills Dlg->Employee with the choice's ID,
    // string and data.
    Dlg->CheckBox_Own->click();
    ChooseEntry(Lift);
    ASSERT_TRUE(Submit());
    EXPECT_EQ(Dlg->Employee.Emp.AccessID, Lift);
    EXPECT_EQ(Dlg->Employee.Emp.AcsString, AllAccess().GetAccessAcsStr(Lift));
    EXPECT_EQ(Dlg->Employee.Emp.AcsData.AcsSTAddr[0], 11);
    EXPECT_EQ(Dlg->Employee.Emp.CardNo, QStringLiteral("1001")); // the first person's, untouched
    // The database still holds Door5, because nothing is saved in this mode.
    EXPECT_EQ(Stored(first.Emp.EmployeeID).Emp.AccessID, Door5);
    EXPECT_EQ(LogRows().size(), logRows);
}

TEST_F(FrmEditEmpAcs, OwnPermissionEditableAndPredefinedReadOnly)
{
    // AccessID -1 selects the person's own permission, here OwnPermission.
    const REmpData own = AddPerson(QStringLiteral("A1"), QStringLiteral("1001"), -1, OwnPermission());
    Open(own);
    // The trees of the dialog open at the time.
    const auto doors = [this]() -> TControlAcsModel & { return Dlg->Panel->DoorModel(); };
    const auto lifts = [this]() -> TControlAcsModel & { return Dlg->Panel->STModel(); };
    EXPECT_EQ(Dlg->Edit_Name->text(), QStringLiteral("张A1"));
    EXPECT_EQ(Dlg->Edit_CardNo->text(), QStringLiteral("1001"));
    EXPECT_TRUE(Dlg->CheckBox_Own->isChecked());
    EXPECT_FALSE(Dlg->CBox_Access->isEnabled());
    // With an own permission, the list is disabled and has no selection. The trees list every
    // controller, with the granted ones ticked, and stay checkable.
    EXPECT_EQ(Dlg->CBox_Access->currentIndex(), -1);
    EXPECT_EQ(Names(doors()), QStringList({QStringLiteral("D3"), QStringLiteral("D5")}));
    EXPECT_EQ(Ticked(doors()), QStringList({QStringLiteral("D3")}));
    EXPECT_TRUE(doors().Checkable());
    EXPECT_EQ(Ticked(lifts()), QStringList({QStringLiteral("E1")}));
    EXPECT_TRUE(Dlg->Panel->CBox_Level->isEnabled());
    // Level 2 selects index 2; Door5's level 1 gives index 1 further down.
    EXPECT_EQ(Dlg->Panel->CBox_Level->currentIndex(), 2);
    EXPECT_TRUE(Dlg->Panel->DateEdit_End->isEnabled());
    EXPECT_EQ(Dlg->Panel->DateEdit_End->date(), QDate(2029, 3, 4));
    EXPECT_TRUE(Dlg->Panel->Edit_Times->isEnabled());
    EXPECT_FALSE(Dlg->Panel->Btn_FloorAll->isHidden());
    EXPECT_TRUE(Dlg->Panel->BitBtn_SelAll->isEnabled());
    // Loading the person into the controls does not count as a change; unticking own permission
    // does.
    EXPECT_FALSE(Dlg->beChanged);

    // Unticked, the list is usable again; the person has no predefined choice, so nothing shows.
    Dlg->CheckBox_Own->click();
    EXPECT_TRUE(Dlg->beChanged);
    EXPECT_TRUE(Dlg->CBox_Access->isEnabled());
    EXPECT_EQ(Dlg->CBox_Access->currentIndex(), -1);
    // With no predefined choice, the trees are empty.
    EXPECT_TRUE(Names(doors()).isEmpty());

    const REmpData shared = AddPerson(QStringLiteral("A2"), QStringLiteral("1002"), Lift);
    Open(shared);
    EXPECT_FALSE(Dlg->CheckBox_Own->isChecked());
    EXPECT_EQ(Dlg->CBox_Access->currentData().toInt(), Lift);
    // A predefined entry lists only the controllers it grants, unticked-editable nowhere, and
    // locks level, end date, count, floor-all and select-all.
    EXPECT_TRUE(Names(doors()).isEmpty());
    EXPECT_EQ(Names(lifts()), QStringList({QStringLiteral("E1")})); // the granted ones only
    EXPECT_FALSE(lifts().Checkable());
    EXPECT_FALSE(Dlg->Panel->CBox_Level->isEnabled());
    EXPECT_FALSE(Dlg->Panel->DateEdit_End->isEnabled());
    EXPECT_FALSE(Dlg->Panel->Edit_Times->isEnabled());
    EXPECT_TRUE(Dlg->Panel->Btn_FloorAll->isHidden());
    EXPECT_FALSE(Dlg->Panel->BitBtn_SelAll->isEnabled());
    // The grid shows the selected elevator's floors and ignores double-clicks.
    Dlg->Panel->PageControl->setCurrentWidget(Dlg->Panel->TabST);
    EXPECT_TRUE(Dlg->Panel->FloorGrid->isEnabled());
    EXPECT_TRUE(Dlg->Panel->FloorGrid->FloorGranted(36));
    // The cell at 0, 0 is the one the test checks as floor 1; it stays ungranted and nothing
    // counts as changed.
    DoubleClick(Dlg->Panel->FloorGrid, 0, 0);
    EXPECT_FALSE(Dlg->Panel->FloorGrid->FloorGranted(1));
    EXPECT_FALSE(Dlg->beChanged);

    // Another entry shows that permission the same way.
    ChooseEntry(Door5);
    EXPECT_TRUE(Dlg->beChanged);
    EXPECT_EQ(Names(doors()), QStringList({QStringLiteral("D5")}));
    EXPECT_EQ(Dlg->Panel->CBox_Level->currentIndex(), 1);
    EXPECT_TRUE(Names(lifts()).isEmpty());
}

// Ticks, elevator slots and floors edit the person's own permission; saving stores it.
TEST_F(FrmEditEmpAcs, OwnTreesTicksFloorsAndSave)
{
    const REmpData person = AddPerson(QStringLiteral("A1"), QStringLiteral("1001"), -1, OwnPermission());
    Open(person);
    TAcsPanel *p = Dlg->Panel;
    // A reference into the dialog's copy, so it reflects each edit at once.
    const RAcsData &acs = Dlg->Employee.Emp.AcsData;
    p->PageControl->setCurrentWidget(p->TabST);

    // Ticking E2 puts address 12 into slot 1, after E1's 11 in slot 0.
    Tick(p->STModel(), QStringLiteral("E2"));
    EXPECT_TRUE(Dlg->beChanged);
    EXPECT_EQ(acs.AcsSTAddr[0], 11);
    EXPECT_EQ(acs.AcsSTAddr[1], 12);
    EXPECT_TRUE(p->FloorGrid->isEnabled()); // E2, the one selected row
    // The cell at 2, 3 grants floor 36, which gives slot 1 the same bit as Floor36.
    DoubleClick(p->FloorGrid, 2, 3);
    EXPECT_EQ(acs.AcsSTLevel[1], Floor36);
    // Floor-all sets every bit of the selected slot.
    p->Btn_FloorAll->click();
    EXPECT_EQ(acs.AcsSTLevel[1], ~quint64(0));
    Tick(p->DoorModel(), QStringLiteral("D5"));
    Tick(p->DoorModel(), QStringLiteral("D3"), false);
    // Level index 0 and a card number padded with blanks, which the save must trim to 2002.
    p->CBox_Level->setCurrentIndex(0);
    Dlg->Edit_CardNo->setText(QStringLiteral(" 2002 "));

    Dlg->Btn_Save->click();
    // A successful save shows no box, resets beChanged and reports in the result line.
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_FALSE(Dlg->beChanged);
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("保存：操作成功！")); // the operator sees it was saved
    EXPECT_EQ(Dlg->Employee.Emp.CardNo, QStringLiteral("2002"));
    const REmployee stored = Stored(person.Emp.EmployeeID).Emp;
    EXPECT_EQ(stored.CardNo, QStringLiteral("2002"));
    EXPECT_EQ(stored.AccessID, -1);
    // Only door 5 is left in the mask after unticking D3.
    RAcsData expected;
    TAllControl::MastDoorSelect(5, expected.AcsDoorAddr);
    EXPECT_EQ(stored.AcsData.AcsDoorAddr, expected.AcsDoorAddr);
    EXPECT_EQ(stored.AcsData.AcsSTAddr[1], 12);
    EXPECT_EQ(stored.AcsData.AcsSTLevel[0], Floor36);
    EXPECT_EQ(stored.AcsData.AcsSTLevel[1], ~quint64(0));
    EXPECT_EQ(stored.AcsData.CardLevel, 0);
    // The stored string is derived from the stored data, so it follows every edit.
    EXPECT_EQ(stored.AcsString, MakeAcsString(stored.AcsData));
    EXPECT_EQ(LogTitles().last(), QStringLiteral("修改卡权限"));
}

TEST_F(FrmEditEmpAcs, RefusedValuesAndOkAfterARefusedSave)
{
    const REmpData person = AddPerson(QStringLiteral("A1"), QStringLiteral("1001"), -1, OwnPermission());
    Open(person);
    struct RCase {
        QString Card;
        QString Times;
        QString Named;
    };
    // Each row makes Save fail with one error naming the bad field. Card numbers must be plain
    // non-negative digits, and counts must be digits up to 65535.
    const RCase cases[] = {
        {QStringLiteral("12a"), QStringLiteral("0"), QStringLiteral("卡号")},
        {QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("卡号")},
        {QStringLiteral("1001"), QStringLiteral("abc"), QStringLiteral("次数")},
        {QStringLiteral("1001"), QStringLiteral("65536"), QStringLiteral("次数")}, // the card holds 16 bits
    };
    for (const RCase &c : cases) {
        Msgs.Clear();
        Dlg->Edit_CardNo->setText(c.Card);
        Dlg->Panel->Edit_Times->setText(c.Times);
        Dlg->Btn_Save->click();
        ASSERT_EQ(Msgs.Records.size(), 1) << c.Card.toStdString();
        EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
        EXPECT_TRUE(Msgs.Records[0].text.contains(c.Named)) << Msgs.Records[0].text.toStdString();
    }
    // None of the four values was stored, and the result line reports failure.
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.CardNo, QStringLiteral("1001"));
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AcsData.Times, 0);
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("保存：操作失败！"));

    // The largest count is stored as typed.
    Msgs.Clear();
    Dlg->Edit_CardNo->setText(QStringLiteral("1001"));
    Dlg->Panel->Edit_Times->setText(QStringLiteral("65535"));
    Dlg->Btn_Save->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AcsData.Times, 65535);

    // An empty count is 0; an empty card number is allowed.
    Msgs.Clear();
    Dlg->Edit_CardNo->clear();
    Dlg->Panel->Edit_Times->clear();
    Dlg->Btn_Save->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AcsData.Times, 0);

    // OK closes with OK even when the save is refused, handing back the person as stored.
    const REmpData other = AddPerson(QStringLiteral("A2"), QStringLiteral("3003"), Door5);
    // A person on a predefined entry, so only the card number is wrong here.
    Open(other);
    Dlg->Edit_CardNo->setText(QStringLiteral("12a"));
    EXPECT_TRUE(Submit());
    // Employee is handed back as stored, not as typed.
    EXPECT_EQ(Dlg->Employee.Emp.CardNo, QStringLiteral("3003"));
    // The database refuses a card number another person holds: the same.
    AddPerson(QStringLiteral("A3"), QStringLiteral("4004"), Door5);
    Open(other);
    ChooseEntry(Lift);
    Dlg->Edit_CardNo->setText(QStringLiteral("4004"));
    Msgs.Clear();
    EXPECT_TRUE(Submit());
    ASSERT_EQ(Msgs.Records.size(), 1);
    // The registry's message names the person who holds 4004. Neither that number nor the Lift
    // choice is kept, in memory or in the database.
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("该卡已经被使用了! (张A3 A3)"));
    EXPECT_EQ(Dlg->Employee.Emp.CardNo, QStringLiteral("3003"));
    EXPECT_EQ(Dlg->Employee.Emp.AccessID, Door5);
    EXPECT_EQ(Stored(other.Emp.EmployeeID).Emp.AccessID, Door5);

    // Opened again without the clash, the same choice is stored.
    Open(other);
    ChooseEntry(Lift);
    EXPECT_TRUE(Submit());
    EXPECT_EQ(Dlg->Employee.Emp.AccessID, Lift);
    EXPECT_EQ(Stored(other.Emp.EmployeeID).Emp.AccessID, Lift);
}

TEST_F(FrmEditEmpAcs, WriteAsksToSaveFirstAndChecksTheCard)
{
    // The card on the encoder carries the number stored for the person, so the write's card check
    // passes.
    PlaceRegisteredCard(OwnSerial);
    const QString cardNo = QString::number(CardNoOf(OwnSerial));
    const REmpData person = AddPerson(QStringLiteral("A1"), cardNo, -1, OwnPermission());
    Open(person);

    // A changed level: the question; No writes nothing.
    Dlg->Panel->CBox_Level->setCurrentIndex(1);
    // Cleared so that an empty list proves No sent nothing to the encoder.
    Device->clearReceivedReports();
    Dlg->Btn_WriteAcs->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(
        Msgs.Records[0],
        (RRecordedMessage {RRecordedMessage::Ask, QStringLiteral("数据发送变化,必须先保存,是否保存！")}));
    EXPECT_TRUE(Device->receivedReports().empty());
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AcsData.CardLevel, 2);

    // Yes saves, then writes.
    Msgs.Clear();
    // A queued Yes answers the question; the dialog saves level 1 and then writes it.
    Msgs.QueueAnswer(true);
    Dlg->Btn_WriteAcs->click();
    EXPECT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AcsData.CardLevel, 1);
    // After the write, byte 8 of the card's sector 0 equals the new level, 1.
    EXPECT_EQ(Device->card()->regSector(0)[8], 1);
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("写入权限：操作成功！"));
    // Success shows in the success colour, with the message timer running.
    EXPECT_EQ(Dlg->PanelResult->Color(), QColor(125, 125, 255));
    EXPECT_TRUE(Dlg->PanelResult->TimerMsg->isActive());
    EXPECT_EQ(Dlg->PanelResult->TimerMsg->interval(), 1);
    const QList<RLogRow> log = LogRows();
    EXPECT_EQ(log.last().Title, QStringLiteral("写权限"));
    // The log message is the card number followed by the personnel code.
    EXPECT_EQ(log.last().Msg, cardNo + QStringLiteral(" A1"));
    EXPECT_TRUE(log.last().Return);

    // A card number typed but not saved is a change like any other: the question, No
    // writes nothing; back at the stored number there is nothing to save.
    Msgs.Clear();
    // 77 differs from the stored number, so Write asks again.
    Dlg->Edit_CardNo->setText(QStringLiteral("77"));
    Device->clearReceivedReports();
    Dlg->Btn_WriteAcs->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Ask);
    EXPECT_TRUE(Device->receivedReports().empty());
    // The leading blank is trimmed before comparing, so this equals the stored number and nothing
    // is asked.
    Dlg->Edit_CardNo->setText(QLatin1Char(' ') + cardNo);
    Msgs.Clear();
    Dlg->Btn_WriteAcs->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("写入权限：操作成功！"));

    // Another person's card: the box, nothing written.
    PlaceRegisteredCard(OtherSerial);
    const SimCard other = Device->card().value();
    Dlg->Btn_WriteAcs->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
    EXPECT_TRUE(Msgs.Records[0].text.startsWith(QStringLiteral("卡号不一致! 卡上 "))) << Msgs.Records[0].text.toStdString();
    EXPECT_EQ(Device->card()->sectors, other.sectors);

    // No card: the status in the result line.
    Device->removeCard();
    Dlg->Btn_WriteAcs->click();
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("写入权限：寻卡失败  操作失败！  发卡器上没有卡片？"));
    EXPECT_EQ(Dlg->PanelResult->Color(), QColor(255, 140, 140));
}

TEST_F(FrmEditEmpAcs, ReadPermissionBecomesTheOwnChoiceUnsaved)
{
    PlaceRegisteredCard(OwnSerial);
    RAcsData onCard;
    TAllControl::MastDoorSelect(3, onCard.AcsDoorAddr);
    onCard.AcsSTAddr[0] = 12;
    onCard.AcsSTLevel[0] = Floor36;
    onCard.EndDate = QDateTime(QDate(2028, 7, 8), QTime(9, 10));
    // Writes a permission onto the card through the library directly, with door 3 and elevator 12,
    // so a read can be told apart from Door5.
    ASSERT_TRUE(ICWrite().USBWriteAcs(9, CardNoOf(OwnSerial), onCard));

    const REmpData person = AddPerson(QStringLiteral("A1"), QStringLiteral("555"), Door5);
    Open(person);
    // Reading ticks own permission and loads the card's data into the controls, in memory only.
    Dlg->Btn_ReadAcs->click();
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("读出权限：操作成功！"));
    EXPECT_TRUE(Dlg->CheckBox_Own->isChecked());
    EXPECT_FALSE(Dlg->CBox_Access->isEnabled());
    EXPECT_EQ(Dlg->Employee.Emp.AccessID, Door5); // the choice moves only with a save
    EXPECT_TRUE(Dlg->beChanged);
    EXPECT_EQ(Ticked(Dlg->Panel->DoorModel()), QStringList({QStringLiteral("D3")}));
    EXPECT_EQ(Ticked(Dlg->Panel->STModel()), QStringList({QStringLiteral("E2")}));
    // The end as the card carries it: minutes, no seconds.
    EXPECT_EQ(Dlg->Panel->DateEdit_End->date(), QDate(2028, 7, 8));
    EXPECT_EQ(Dlg->Panel->TimeEdit_End->time(), QTime(9, 10));
    EXPECT_EQ(Dlg->Employee.Emp.AcsData.AcsSTLevel[0], Floor36);
    // Not stored until saved; unticked, the person's choice is there again.
    EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.AccessID, Door5);
    // Unticking brings back the person's stored entry. Ticking again restores the read data, which
    // Save then stores with AccessID -1.
    Dlg->CheckBox_Own->click();
    EXPECT_EQ(Dlg->CBox_Access->currentData().toInt(), Door5);
    Dlg->CheckBox_Own->click();
    Dlg->Btn_Save->click();
    const REmployee saved = Stored(person.Emp.EmployeeID).Emp;
    EXPECT_EQ(saved.AccessID, -1);
    EXPECT_EQ(saved.AcsData.EndDate, QDateTime(QDate(2028, 7, 8), QTime(9, 10)));

    // A registered card never written carries no end date: nothing is taken from it.
    PlaceRegisteredCard(OtherSerial);
    Open(person);
    Dlg->Btn_ReadAcs->click();
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("读出权限：操作失败！  卡片上没有有效的权限"));
    EXPECT_FALSE(Dlg->beChanged);

    // Without a card number: failure without reading.
    REmpData noCard = AddPerson(QStringLiteral("A2"), QString(), Door5);
    EXPECT_EQ(noCard.Emp.CardNo, QStringLiteral("0")); // how "no card" is stored
    // Cleared only in the copy, so the dialog sees no card number and fails before sending
    // anything to the encoder.
    noCard.Emp.CardNo.clear();
    Open(noCard);
    Device->clearReceivedReports();
    Dlg->Btn_ReadAcs->click();
    EXPECT_TRUE(Device->receivedReports().empty());
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("读出权限：操作失败！"));
    EXPECT_FALSE(Dlg->CheckBox_Own->isChecked());
}

TEST_F(FrmEditEmpAcs, ReadCardNumberAndEncoderButtons)
{
    const REmpData person = AddPerson(QStringLiteral("A1"), QString(), Door5);
    Open(person);
    EXPECT_TRUE(Dlg->Edit_CardNo->text().isEmpty()); // stored as "0"
    const QList<QPushButton *> encoder
        = {Dlg->Btn_RegCard, Dlg->Btn_UnRegCard, Dlg->Btn_WriteAcs, Dlg->Btn_ReadAcs, Dlg->Btn_ReadCardNo};
    for (QPushButton *b : encoder)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // With no card, the number stays empty and the result line says why.
    Dlg->Btn_ReadCardNo->click();
    EXPECT_TRUE(Dlg->Edit_CardNo->text().isEmpty());
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("读卡号：寻卡失败  操作失败！  发卡器上没有卡片？"));
    // A blank card is enough to read the number; it does not need to be registered.
    Device->placeCard(SimCard::blank(OwnSerial));
    Dlg->Btn_ReadCardNo->click();
    EXPECT_EQ(Dlg->Edit_CardNo->text(), QString::number(CardNoOf(OwnSerial)));
    EXPECT_FALSE(Dlg->beChanged); // the card number box does not count as a change

    // Resetting the simulator makes FindUSBWrite fail. SetButton then disables every encoder
    // button and leaves Save enabled.
    EncoderSimulator::instance().reset();
    EXPECT_FALSE(ICWrite().FindUSBWrite());
    Dlg->SetButton();
    for (QPushButton *b : encoder)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(Dlg->Btn_Save->isEnabled());
}

// The card number read is saved before the write, which then finds the card it expects.
TEST_F(FrmEditEmpAcs, AReadCardNumberIsSavedBeforeTheWrite)
{
    PlaceRegisteredCard(OwnSerial);
    const REmpData person = AddPerson(QStringLiteral("A1"), QString(), Door5);
    const int id = person.Emp.EmployeeID;
    Open(person);
    // The read number differs from the stored "0", so Write asks even though beChanged is false.
    // Yes saves the number before the card check, so the check finds the number it expects.
    Dlg->Btn_ReadCardNo->click();
    EXPECT_FALSE(Dlg->beChanged);
    Msgs.QueueAnswer(true);
    Dlg->Btn_WriteAcs->click();
    ASSERT_EQ(Msgs.Records.size(), 1); // the question; no "卡号不一致!"
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Ask);
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("写入权限：操作成功！"));
    EXPECT_EQ(Stored(id).Emp.CardNo, QString::number(CardNoOf(OwnSerial)));
    // A successful write marks the person's card Normal.
    EXPECT_EQ(AllCardWrite().State(id), TCardState::Normal);
}

// "读卡号" shows the card in the site's card-number form.
TEST_F(FrmEditEmpAcs, ReadCardNumberInEachFormat)
{
    Device->placeCard(SimCard::blank({0x78, 0x56, 0x34, 0x12})); // the encoder reads 0x345678
    const REmpData person = AddPerson(QStringLiteral("A1"), QString(), Door5);
    struct RCase {
        int Format;
        QString Shown;
    };
    const RCase cases[] = {
        {0, QStringLiteral("3430008")},
        {1, QStringLiteral("3430008")},
        {2, QStringLiteral("22136")}, // 16 bits
        {3, QStringLiteral("5222136")}, // facility 52, card 22136
    };
    // For each reader data format, a fresh dialog reads the same card and Save stores the text
    // shown as the card number.
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Format);
        ASSERT_TRUE(Config().SetReaderDataFormat(c.Format).ok());
        // Opened from a reload, so the dialog starts from the number saved in the previous round,
        // which the read then replaces.
        Open(Stored(person.Emp.EmployeeID));
        Dlg->Btn_ReadCardNo->click();
        EXPECT_EQ(Dlg->Edit_CardNo->text(), c.Shown);
        Dlg->Btn_Save->click();
        EXPECT_TRUE(Msgs.Records.isEmpty());
        EXPECT_EQ(Stored(person.Emp.EmployeeID).Emp.CardNo, c.Shown);
    }
}

TEST_F(FrmEditEmpAcs, CardButtonsKeepTheRights)
{
    PlaceRegisteredCard(OwnSerial);
    const REmpData person = AddPerson(QStringLiteral("A1"), QString::number(CardNoOf(OwnSerial)), Door5);
    Open(person);
    struct RCase {
        QPushButton *Button;
        QString Key;
    };
    // Each encoder button paired with the right key it asks for.
    const RCase cases[] = {
        {Dlg->Btn_RegCard, QStringLiteral("RegCard")},
        {Dlg->Btn_UnRegCard, QStringLiteral("CelRegCard")},
        {Dlg->Btn_WriteAcs, QStringLiteral("WriteAuthCard")},
        {Dlg->Btn_ReadAcs, QStringLiteral("ReadAuthCard")},
    };
    const int logRows = LogRows().size();
    // Proof that a button stopped: no report to the encoder, no result text and no new log row.
    const auto nothingHappened = [&] {
        EXPECT_TRUE(Device->receivedReports().empty());
        EXPECT_TRUE(Dlg->PanelResult->Text().isEmpty());
        EXPECT_EQ(LogRows().size(), logRows);
    };
    Device->clearReceivedReports();
    // With Allow false, the fixture's check refuses every key; each button asks once and stops
    // without a box.
    Allow = false;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Key.toStdString());
        RightsAsked.clear();
        c.Button->click();
        EXPECT_EQ(RightsAsked, QStringList({c.Key}));
        EXPECT_TRUE(Msgs.Records.isEmpty());
        nothingHappened();
    }
    Allow = true;
    SetFormPowrCheckForTest({}); // the user model's own check, with its lock test
    // The real check refuses while the user is locked, with one error box per button.
    LoginUser()->SetLock(true);
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Key.toStdString());
        Msgs.Clear();
        c.Button->click();
        ASSERT_EQ(Msgs.Records.size(), 1);
        EXPECT_EQ(Msgs.Records[0],
                  (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("系统被锁定!")}));
        nothingHappened();
    }
    LoginUser()->SetLock(false);

    // With the right: cancel the registered card, register it again.
    Dlg->Btn_UnRegCard->click();
    EXPECT_EQ(Device->card()->state, CardState::Blank);
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("卡片注销：操作成功！"));
    Dlg->Btn_RegCard->click();
    EXPECT_EQ(Device->card()->state, CardState::Registered);
    EXPECT_EQ(LogTitles().mid(logRows),
              QStringList({QStringLiteral("卡片注销"), QStringLiteral("卡片注册")}));
}

// What the card carries against what the database says it should.
TEST_F(FrmEditEmpAcs, CardStateFollowsWritesAndPermissionChanges)
{
    PlaceRegisteredCard(OwnSerial);
    // AccessID 0 here. Choosing Door5 and saving leaves the card NotWritten until a write.
    const REmpData person = AddPerson(QStringLiteral("A1"), QString::number(CardNoOf(OwnSerial)), 0);
    const int id = person.Emp.EmployeeID;
    Open(person);
    ChooseEntry(Door5);
    Dlg->Btn_Save->click();
    EXPECT_EQ(AllCardWrite().State(id), TCardState::NotWritten);
    Dlg->Btn_WriteAcs->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(AllCardWrite().State(id), TCardState::Normal);

    // Editing the predefined permission in the registry marks this holder's card ToWrite, and the
    // next write clears that.
    RAcsItem item;
    ASSERT_TRUE(AllAccess().GetAccessByID(Door5, item));
    TAllControl::MastDoorSelect(3, item.AcsData.AcsDoorAddr);
    ASSERT_TRUE(AllAccess().EditAcs(item));
    EXPECT_EQ(AllCardWrite().State(id), TCardState::ToWrite);
    Dlg->Btn_WriteAcs->click();
    EXPECT_EQ(AllCardWrite().State(id), TCardState::Normal);

    // The second half refused: the card mixes old and new, it stays to be written.
    item.AcsData.AcsDoorAddr.fill(0);
    TAllControl::MastDoorSelect(5, item.AcsData.AcsDoorAddr);
    ASSERT_TRUE(AllAccess().EditAcs(item));
    FailReport(5, [&] { Dlg->Btn_WriteAcs->click(); }); // read card, check, write, check, write
    // A failed second half leaves ToWrite, and the result line adds the card-incomplete note.
    EXPECT_EQ(AllCardWrite().State(id), TCardState::ToWrite);
    EXPECT_EQ(
        Dlg->PanelResult->Text(),
        QStringLiteral(
            "写入权限：WriteFile()失败  操作失败！  发卡器无法写入，请检查连接  卡片未写完整，请重新写卡"));
}

// A new holder from a blank card to a written permission card, compared byte for byte.
TEST_F(FrmEditEmpAcs, IssueRegisterWriteAndReadBack)
{
    // A blank card and an authorised encoder, so the dialog must register the card itself.
    Device->placeCard(SimCard::blank(OwnSerial));
    Device->authorise(4, Site);
    const REmpData person = AddPerson(QStringLiteral("A1"), QString(), 0);
    const int logRows = LogRows().size();
    Open(person);
    // Read the number, choose Lift, save, register, write. Saving before the write means no
    // question is asked.
    Dlg->Btn_ReadCardNo->click();
    ChooseEntry(Lift);
    Dlg->Btn_Save->click();
    Dlg->Btn_RegCard->click();
    ASSERT_EQ(Device->card()->state, CardState::Registered);
    Dlg->Btn_WriteAcs->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(Dlg->PanelResult->Text(), QStringLiteral("写入权限：操作成功！"));

    RAcsItem lift;
    ASSERT_TRUE(AllAccess().GetAccessByID(Lift, lift));
    const SimCard card = Device->card().value();
    // Builds the expected sector images from the person's ID, Lift's data and byte 9 of the
    // written sector 0, taken from the card itself.
    const RAcsImage image = TICWrite::MakeAcsImage(person.Emp.EmployeeID, lift.AcsData, card.regSector(0)[9]);
    EXPECT_TRUE(std::equal(image.Sector0.begin(), image.Sector0.end(), card.regSector(0).begin()));
    EXPECT_TRUE(std::equal(image.Sector1.begin(), image.Sector1.end(), card.regSector(1).begin()));

    // USBReadAcs also fills a number the test ignores. The permission read back must match Lift's
    // elevators, floors and end date.
    int unused = 0;
    RAcsData back;
    ASSERT_TRUE(ICWrite().USBReadAcs(unused, back));
    EXPECT_EQ(back.AcsSTAddr, lift.AcsData.AcsSTAddr);
    EXPECT_EQ(back.AcsSTLevel, lift.AcsData.AcsSTLevel);
    EXPECT_EQ(back.EndDate.date(), lift.AcsData.EndDate.date());

    const REmployee stored = Stored(person.Emp.EmployeeID).Emp;
    EXPECT_EQ(stored.CardNo, QString::number(CardNoOf(OwnSerial)));
    EXPECT_EQ(stored.AccessID, Lift);
    EXPECT_EQ(AllCardWrite().State(person.Emp.EmployeeID), TCardState::Normal);
    // Three new log rows, in the order saved, registered and written.
    EXPECT_EQ(
        LogTitles().mid(logRows),
        QStringList({QStringLiteral("修改卡权限"), QStringLiteral("卡片注册"), QStringLiteral("写权限")}));
}

} // namespace
