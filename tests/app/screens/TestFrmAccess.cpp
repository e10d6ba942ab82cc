// The predefined-permission list and dialog on a throwaway database.

#include "AcsTreeHelpers.h"
#include "ScreenFixture.h"
#include "UAllAccess.h"
#include "UAllControl.h"
#include "UClock.h"
#include "UFloorGrid.h"
#include "UFrmAccess.h"
#include "UAcsPanel.h"
#include "UFrmEditAcsItem.h"
#include "UFrmEditControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <ctime>

namespace {

using namespace acstree;

constexpr quint64 Floor36 = quint64(1) << 35;

class FrmAccess : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        // Every test here sees the same fixed "now", 2024-02-29 10:11:12, so dates derived from
        // the clock, such as a new permission's default end date, can be compared exactly.
        SetClockForTest([] { return QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12)); });
    }

    // Clears the selection and then focuses and selects each named row in turn. The selection
    // grows with every name, and the last name ends up as the focused row.
    static void Select(TListTree *tree, TControlAcsModel &m, const QStringList &names)
    {
        tree->ClearSelected();
        for (const QString &name : names) {
            tree->SetFocusedNode(Node(m, name));
            tree->SelectNode(Node(m, name));
        }
    }
    // Only the first three elevator address slots are compared, since no test here ticks more than
    // two elevators; a third zero shows nothing spilled over.
    static std::array<quint8, 3> Slots(const RAcsData &acs)
    {
        return {acs.AcsSTAddr[0], acs.AcsSTAddr[1], acs.AcsSTAddr[2]};
    }
    // The elevators E1 (address 11) and E2 (12), and the dialog showing its elevator tab.
    static void ShowWithTwoElevators(TFrmEditAcsItem &dlg)
    {
        // The final true puts these controllers in the elevator list rather than the door list, as
        // the first test shows with one of each.
        AddController(QStringLiteral("E1"), QStringLiteral("S1"), 11, true);
        AddController(QStringLiteral("E2"), QStringLiteral("S2"), 12, true);
        dlg.show();
        // The elevator tab is brought to the front so the bottom Select All / Select None buttons
        // act on elevators.
        dlg.Panel->PageControl->setCurrentWidget(dlg.Panel->TabST);
    }
};

// One dialog object is shown twice. Whatever the first showing loaded must be gone once AccessData
// is reset to an empty item.
TEST_F(FrmAccess, ANewPermissionStartsEmpty)
{
    AddController(QStringLiteral("大门"), QStringLiteral("D1"), 1, false);
    AddController(QStringLiteral("一号梯"), QStringLiteral("E1"), 11, true);
    // The one dialog of the list screen first edits a permission with every field set.
    TFrmEditAcsItem dlg;
    RAcsItem edited;
    edited.AccessID = 7;
    edited.AccessName = QStringLiteral("夜班");
    edited.AcsData.CardLevel = 2;
    edited.AcsData.Times = 9;
    edited.AcsData.UseTimes = true;
    edited.AcsData.AllST = true;
    edited.AcsData.EndDate = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5));
    // The dialog reads AccessData when it is shown, so assigning it before show() is what loads
    // these fields.
    dlg.AccessData = edited;
    dlg.show();
    ASSERT_EQ(dlg.Edit_Name->text(), QStringLiteral("夜班"));
    ASSERT_TRUE(dlg.Panel->CheckBox_AllST->isChecked());
    dlg.hide();

    // The permission is reset between showings, and the second show() must reload everything from
    // this empty item.
    dlg.AccessData = RAcsItem {};
    dlg.show();
    EXPECT_TRUE(dlg.Edit_Name->text().isEmpty());
    EXPECT_FALSE(dlg.Panel->CheckBox_AllST->isChecked());
    EXPECT_FALSE(dlg.Panel->CheckBox_UseTimes->isChecked());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("权限明细"));
    // The default end date comes from the fixed clock of 2024-02-29. 2034 has no 29 February, so
    // the expected day is the 28th, and the time is midnight.
    EXPECT_EQ(dlg.Panel->DateEdit_End->date(), QDate(2034, 2, 28));
    EXPECT_EQ(dlg.Panel->TimeEdit_End->time(), QTime(0, 0, 0));
    EXPECT_EQ(dlg.Panel->Edit_Times->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.Panel->CBox_Level->currentIndex(), 0);
    // The level box holds three entries; the last one is the level without an expiry date.
    EXPECT_EQ(dlg.Panel->CBox_Level->count(), 3);
    EXPECT_EQ(dlg.Panel->CBox_Level->itemText(2), QStringLiteral("无有效期"));
    EXPECT_EQ(Names(dlg.Panel->DoorModel()), QStringList({QStringLiteral("大门")}));
    EXPECT_EQ(Names(dlg.Panel->STModel()), QStringList({QStringLiteral("一号梯")}));
    EXPECT_TRUE(Ticked(dlg.Panel->DoorModel()).isEmpty());
    EXPECT_TRUE(Ticked(dlg.Panel->STModel()).isEmpty());
    EXPECT_TRUE(dlg.Panel->DoorModel().Checkable());
    // No elevator row is selected yet, so the floor grid and its buttons stay off.
    EXPECT_FALSE(dlg.Panel->FloorGrid->isEnabled());
    EXPECT_FALSE(dlg.Panel->Btn_FloorAll->isEnabled());
    // An all-zero TChar8 means no elevator occupies any slot.
    EXPECT_EQ(dlg.AccessData.AcsData.AcsSTAddr, TChar8 {});
}

// 门甲 and 门丙 share address 5, while 门乙 has 6. Ticking one door ticks every door with the same
// address.
TEST_F(FrmAccess, DoorsWithOneAddressTickTogether)
{
    AddController(QStringLiteral("门甲"), QStringLiteral("D1"), 5, false);
    AddController(QStringLiteral("门乙"), QStringLiteral("D2"), 6, false);
    AddController(QStringLiteral("门丙"), QStringLiteral("D3"), 5, false);
    TFrmEditAcsItem dlg;
    dlg.show();
    Tick(dlg.Panel->DoorModel(), QStringLiteral("门丙"));
    EXPECT_EQ(Ticked(dlg.Panel->DoorModel()), QStringList({QStringLiteral("门甲"), QStringLiteral("门丙")}));
    // Ticking a row also makes it the focused row and the only selected row.
    EXPECT_EQ(dlg.Panel->VTVDoor->FocusedNode(), Node(dlg.Panel->DoorModel(), QStringLiteral("门丙")));
    EXPECT_EQ(dlg.Panel->VTVDoor->SelectedNodes(), QList<int>({Node(dlg.Panel->DoorModel(), QStringLiteral("门丙"))}));
    // Unticking 门甲 clears 门丙 as well, because both share address 5.
    Tick(dlg.Panel->DoorModel(), QStringLiteral("门甲"), false);
    EXPECT_TRUE(Ticked(dlg.Panel->DoorModel()).isEmpty());

    // A click on the check box itself, as the operator does it.
    const QModelIndex idx = dlg.Panel->DoorModel().IndexOf(Node(dlg.Panel->DoorModel(), QStringLiteral("门甲")));
    // The check-indicator rectangle is computed through the view's style, so the click lands on
    // the box exactly as a mouse user would place it, not on the text of the row.
    QStyleOptionViewItem opt;
    opt.initFrom(dlg.Panel->VTVDoor);
    opt.rect = dlg.Panel->VTVDoor->visualRect(idx);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box
        = dlg.Panel->VTVDoor->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, dlg.Panel->VTVDoor);
    QTest::mouseClick(dlg.Panel->VTVDoor->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    // The real click behaves like Tick(): both address-5 doors tick, and selection moves to the
    // clicked row.
    EXPECT_EQ(Ticked(dlg.Panel->DoorModel()), QStringList({QStringLiteral("门甲"), QStringLiteral("门丙")}));
    EXPECT_EQ(dlg.Panel->VTVDoor->SelectedNodes(), QList<int>({Node(dlg.Panel->DoorModel(), QStringLiteral("门甲"))}));

    // The bottom buttons tick the rows of the tab in front.
    dlg.Panel->PageControl->setCurrentWidget(dlg.Panel->TabDoor);
    // With the door tab in front, Select All ticks all three doors and Select None clears them.
    dlg.Panel->BitBtn_SelAll->click();
    EXPECT_EQ(Ticked(dlg.Panel->DoorModel()).size(), 3);
    dlg.Panel->BitBtn_SelNone->click();
    EXPECT_TRUE(Ticked(dlg.Panel->DoorModel()).isEmpty());
}

// Slots are rebuilt in list order at every tick, and floors follow their elevators.
TEST_F(FrmAccess, ElevatorSlotsAndFloors)
{
    TFrmEditAcsItem dlg;
    ShowWithTwoElevators(dlg);
    TControlAcsModel &st = dlg.Panel->STModel();
    const RAcsData &acs = dlg.AccessData.AcsData;

    // E2 alone is ticked, so its address 12 goes into slot 0.
    Tick(st, QStringLiteral("E2"));
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {12, 0, 0}));
    EXPECT_TRUE(dlg.Panel->FloorGrid->isEnabled()); // E2 became the one selected row
    // Row 2, column 3 is floor 2*16+3+1 = 36. The grid writes it into slot 0, which belongs to E2.
    DoubleClick(dlg.Panel->FloorGrid, 2, 3);
    EXPECT_EQ(acs.AcsSTLevel[0], Floor36);

    // Slots follow list order, not tick order. E1 (11) now takes slot 0, and E2 with its floor 36
    // moves to slot 1.
    Tick(st, QStringLiteral("E1"));
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {11, 12, 0}));
    EXPECT_EQ(acs.AcsSTLevel[0], 0u);
    EXPECT_EQ(acs.AcsSTLevel[1], Floor36); // moved with E2
    // The freshly ticked E1 is the selected row, so the grid shows E1's still-empty mask.
    EXPECT_EQ(dlg.Panel->FloorGrid->Mask(), 0u); // E1 shown now
    // All Floors sets every one of the 64 bits of E1's slot.
    dlg.Panel->Btn_FloorAll->click();
    EXPECT_EQ(acs.AcsSTLevel[0], ~quint64(0));

    Select(dlg.Panel->VTVST, st, {QStringLiteral("E2")});
    EXPECT_TRUE(dlg.Panel->FloorGrid->isEnabled());
    EXPECT_TRUE(dlg.Panel->FloorGrid->FloorGranted(36));

    // Two elevators selected, or an unticked one: the grid is off and empty.
    Select(dlg.Panel->VTVST, st, {QStringLiteral("E1"), QStringLiteral("E2")});
    EXPECT_FALSE(dlg.Panel->FloorGrid->isEnabled());
    EXPECT_FALSE(dlg.Panel->Btn_FloorNone->isEnabled());
    EXPECT_EQ(dlg.Panel->FloorGrid->Mask(), 0u);

    // Unticking E1 drops its slot. E2 shifts back to slot 0 with its floors, and slot 1 empties.
    Tick(st, QStringLiteral("E1"), false);
    EXPECT_FALSE(dlg.Panel->FloorGrid->isEnabled());
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {12, 0, 0}));
    EXPECT_EQ(acs.AcsSTLevel[0], Floor36);
    EXPECT_EQ(acs.AcsSTLevel[1], 0u);

    // Ticked again within the same showing, E1 gets its floors back.
    Tick(st, QStringLiteral("E1"));
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {11, 12, 0}));
    EXPECT_EQ(acs.AcsSTLevel[0], ~quint64(0));
    EXPECT_EQ(acs.AcsSTLevel[1], Floor36);

    // Select None empties every slot. Select All then rebuilds 11, 12 and brings back E2's parked
    // floor 36.
    dlg.Panel->PageControl->setCurrentWidget(dlg.Panel->TabST);
    dlg.Panel->BitBtn_SelNone->click();
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {0, 0, 0}));
    dlg.Panel->BitBtn_SelAll->click();
    EXPECT_EQ(Slots(acs), (std::array<quint8, 3> {11, 12, 0}));
    EXPECT_EQ(acs.AcsSTLevel[1], Floor36);
}

// With Ctrl+click the focused row and the one selected row differ: the grid shows and edits the
// selected elevator only.
TEST_F(FrmAccess, FloorGridEditsTheElevatorItShows)
{
    TFrmEditAcsItem dlg;
    ShowWithTwoElevators(dlg);
    TControlAcsModel &st = dlg.Panel->STModel();
    const RAcsData &acs = dlg.AccessData.AcsData;
    // Both elevators are ticked so each has a slot: E1 in 0 and E2 in 1.
    Tick(st, QStringLiteral("E1"));
    Tick(st, QStringLiteral("E2"));
    ASSERT_EQ(Slots(acs), (std::array<quint8, 3> {11, 12, 0}));

    Select(dlg.Panel->VTVST, st, {QStringLiteral("E1")});
    // The focus moves to E2 while the selection stays on E1, so the focused and selected rows
    // differ.
    dlg.Panel->VTVST->SetFocusedNode(Node(st, QStringLiteral("E2")));
    ASSERT_EQ(dlg.Panel->VTVST->SelectedNodes(), QList<int>({Node(st, QStringLiteral("E1"))}));
    ASSERT_TRUE(dlg.Panel->FloorGrid->isEnabled());

    // The edit lands in slot 0 (E1, the selected row). E2's slot 1 stays untouched, and so does
    // every later button click.
    DoubleClick(dlg.Panel->FloorGrid, 2, 3);
    EXPECT_EQ(acs.AcsSTLevel[0], Floor36);
    EXPECT_EQ(acs.AcsSTLevel[1], 0u);
    dlg.Panel->Btn_FloorAll->click();
    EXPECT_EQ(acs.AcsSTLevel[0], ~quint64(0));
    EXPECT_EQ(acs.AcsSTLevel[1], 0u);
    dlg.Panel->Btn_FloorNone->click();
    EXPECT_EQ(acs.AcsSTLevel[0], 0u);
    EXPECT_EQ(acs.AcsSTLevel[1], 0u);
}

// Input {0,3,9,3,1,2,4,5,6,8,10}: 0 is skipped, the second 3 is a duplicate, and the first eight
// distinct addresses fill the slots, so 10 is dropped. Address 7 is no longer present, so its
// floors 70 go into parked; 3 keeps its 30 in its new slot 0, and the new 9 starts at 0.
TEST(RebuildSTSlots, AtMostEightInOrderEachOnce)
{
    RAcsData acs;
    acs.AcsSTAddr = {7, 3, 0, 0, 0, 0, 0, 0};
    acs.AcsSTLevel[0] = 70;
    acs.AcsSTLevel[1] = 30;
    QHash<int, quint64> parked;
    RebuildSTSlots(acs, {0, 3, 9, 3, 1, 2, 4, 5, 6, 8, 10}, parked);
    EXPECT_EQ(acs.AcsSTAddr, (TChar8 {3, 9, 1, 2, 4, 5, 6, 8}));
    EXPECT_EQ(acs.AcsSTLevel[0], 30u);
    EXPECT_EQ(acs.AcsSTLevel[1], 0u);
    EXPECT_EQ(parked.value(7), 70u);
    // Rebuilding with only 7 takes its 70 back out of parked, and 3's 30 is parked in turn.
    RebuildSTSlots(acs, {7}, parked);
    EXPECT_EQ(acs.AcsSTAddr, (TChar8 {7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(acs.AcsSTLevel[0], 70u);
    EXPECT_EQ(parked.value(3), 30u);
}

TEST_F(FrmAccess, OkChecksNameAndCount)
{
    TFrmEditAcsItem dlg;
    dlg.show();
    // A name of only spaces counts as missing.
    dlg.Edit_Name->setText(QStringLiteral("  "));
    dlg.BitBtn_OK->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("名称")}));

    Msgs.Clear();
    dlg.Edit_Name->setText(QStringLiteral("临时"));
    // Non-numeric and too-large counts are refused, and the dialog stays open so the operator can
    // correct them.
    dlg.Panel->Edit_Times->setText(QStringLiteral("abc"));
    dlg.BitBtn_OK->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("次数 必须是数字!")}));
    EXPECT_TRUE(dlg.isVisible());
    // More than the card holds is refused, not cut.
    Msgs.Clear();
    // 65536 is one more than the largest accepted count, 65535.
    dlg.Panel->Edit_Times->setText(QStringLiteral("65536"));
    dlg.BitBtn_OK->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("次数 不能大于 65535")}));
    EXPECT_TRUE(dlg.isVisible());
    // The list is reloaded before counting, so the count afterwards reflects what was stored in
    // the database.
    AllAccess().InitAllData();
    const int before = AllAccess().Items().size();

    Msgs.Clear();
    // An empty count field is accepted and stored as 0.
    dlg.Panel->Edit_Times->clear();
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    AllAccess().InitAllData();
    ASSERT_EQ(AllAccess().Items().size(), before + 1);
    const RAcsItem stored = AllAccess().Items().last();
    EXPECT_EQ(stored.AccessName, QStringLiteral("临时"));
    EXPECT_EQ(stored.AcsData.Times, 0);
    // The stored end date is the clock-derived default, 2034-02-28 00:00.
    EXPECT_EQ(stored.AcsData.EndDate, QDateTime(QDate(2034, 2, 28), QTime(0, 0)));
}

// A card keeps two year digits; a time the local zone skips is still a time on the card.
TEST_F(FrmAccess, OkChecksTheEndDateFitsTheCard)
{
    TFrmEditAcsItem dlg;
    dlg.show();
    dlg.Edit_Name->setText(QStringLiteral("远期"));
    AllAccess().InitAllData();
    const int before = AllAccess().Items().size();
    // Both dates fall outside the range 2000 to 2099 that two year digits can cover; each one is
    // refused and nothing is stored.
    for (const QDate date : {QDate(2100, 1, 1), QDate(1999, 12, 31)}) {
        Msgs.Clear();
        dlg.Panel->DateEdit_End->setDate(date);
        dlg.BitBtn_OK->click();
        ASSERT_EQ(Msgs.Records.size(), 1) << date.toString().toStdString();
        EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error,
                                                      QStringLiteral("有效期必须在 2000 年到 2099 年之间")}));
        EXPECT_TRUE(dlg.isVisible());
    }
    AllAccess().InitAllData();
    EXPECT_EQ(AllAccess().Items().size(), before);

    // TZ is saved, changed and later restored, and tzset() makes the C library pick up each
    // change.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    Msgs.Clear();
    // 30 March 2031 is the last Sunday of March, when Berlin clocks jump from 02:00 to 03:00, so
    // 02:30 does not exist in local time there.
    dlg.Panel->DateEdit_End->setDate(QDate(2031, 3, 30));
    dlg.Panel->TimeEdit_End->setTime(QTime(2, 30));
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    AllAccess().InitAllData();
    // The stored value is read before TZ is restored. The restore itself comes before the ASSERTs,
    // so a failed assertion cannot leave the zone changed for later tests.
    const QDateTime stored = AllAccess().Items().value(before).AcsData.EndDate;
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
    ASSERT_EQ(AllAccess().Items().size(), before + 1);
    // The date and time must come back as entered, not shifted out of the skipped hour.
    EXPECT_EQ(stored.date(), QDate(2031, 3, 30));
    EXPECT_EQ(stored.time(), QTime(2, 30));
}

// Two elevators and three doors defined in the controller dialog, a predefined permission
// made in the permission dialog from the list screen, and the access string stored.
TEST_F(FrmAccess, EndToEnd)
{
    {
        // One controller dialog is reused for all five definitions listed below.
        TFrmEditControl ctl;
        const struct {
            const char *Name, *Serial, *Address;
            bool Elevator;
        } defs[] = {{"北门", "D0001", "1", false},
                    {"南门", "D0002", "2", false},
                    {"车库门", "D0009", "9", false},
                    {"一号梯", "E0001", "21", true},
                    {"二号梯", "E0002", "22", true}};
        for (const auto &d : defs) {
            // ControlID is cleared before each showing; the count of five afterwards confirms each
            // definition was stored as its own controller.
            ctl.ControlData.ControlID = 0;
            ctl.show();
            ctl.Edit_Name->setText(QString::fromUtf8(d.Name));
            ctl.Edit_Serial->setText(QString::fromUtf8(d.Serial));
            ctl.EditAddress->setText(QString::fromUtf8(d.Address));
            ctl.CheckBox_isST->setChecked(d.Elevator);
            ctl.BitBtn_OK->click();
            ASSERT_EQ(ctl.result(), QDialog::Accepted) << d.Serial;
        }
        AllControl().InitAllData();
        ASSERT_EQ(AllControl().Items().size(), 5);
    }
    AllAccess().InitAllData();
    const int before = AllAccess().Items().size();

    TFrmAccess frm;
    frm.fOnshowResult = ResultSink();
    frm.show();
    const int rowsBefore = frm.Model().TopLevelCount();

    // The callback runs on the modal dialog that AddInfo opens; it fills the form and accepts it
    // from inside the modal loop.
    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditAcsItem *>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->Edit_Name->setText(QStringLiteral("访客"));
        dlg->Panel->CBox_Level->setCurrentIndex(1);
        dlg->Panel->DateEdit_End->setDate(QDate(2030, 6, 30));
        dlg->Panel->TimeEdit_End->setTime(QTime(18, 30, 0));
        dlg->Panel->CheckBox_UseTimes->setChecked(true);
        dlg->Panel->Edit_Times->setText(QStringLiteral("300"));
        Tick(dlg->Panel->DoorModel(), QStringLiteral("北门"));
        Tick(dlg->Panel->DoorModel(), QStringLiteral("车库门"));
        dlg->Panel->PageControl->setCurrentWidget(dlg->Panel->TabST);
        // 二号梯 is ticked first, so floor 36 goes into slot 0. Ticking 一号梯 then rebuilds the slots
        // in list order: 21 takes slot 0, and 22 moves with floor 36 to slot 1.
        Tick(dlg->Panel->STModel(), QStringLiteral("二号梯"));
        DoubleClick(dlg->Panel->FloorGrid, 2, 3);
        Tick(dlg->Panel->STModel(), QStringLiteral("一号梯"));
        // After its tick 一号梯 is the shown elevator, so cells (0,0) and (0,1), floors 1 and 2, go
        // to slot 0.
        DoubleClick(dlg->Panel->FloorGrid, 0, 0);
        DoubleClick(dlg->Panel->FloorGrid, 0, 1);
        dlg->BitBtn_OK->click();
    });
    frm.AddInfo();

    RAcsData expected;
    SetDoor(expected, 1);
    SetDoor(expected, 9);
    expected.AcsSTAddr[0] = 21;
    expected.AcsSTAddr[1] = 22;
    SetFloor(expected, 0, 1);
    SetFloor(expected, 0, 2);
    SetFloor(expected, 1, 36);
    // Level 1 matches the combo index chosen in the dialog.
    expected.CardLevel = 1;
    expected.UseTimes = true;
    expected.Times = 300;
    expected.EndDate = QDateTime(QDate(2030, 6, 30), QTime(18, 30));

    // Rows come in ascending AccessID order, and the loop keeps the last one, the permission with
    // the highest ID.
    auto q = DataSystem().Run(QStringLiteral("select AccessName, AcsSrting from TACCESS order by AccessID"));
    ASSERT_TRUE(q.ok());
    QString name, stored;
    while (q.value().next()) {
        name = q.value().value(0).toString();
        stored = q.value().value(1).toString();
    }
    EXPECT_EQ(name, QStringLiteral("访客"));
    EXPECT_EQ(stored, MakeAcsString(expected));
    EXPECT_EQ(AllAccess().Items().size(), before + 1);

    // The new row is selected and shows what it grants, read-only.
    ASSERT_EQ(frm.Model().TopLevelCount(), rowsBefore + 1);
    const int node = frm.MVTV->FocusedNode();
    EXPECT_EQ(frm.Model().Record(node).AccessName, QStringLiteral("访客"));
    // Column 1 shows the end date with seconds, and column 3 shows the count.
    EXPECT_EQ(frm.Model().CellText(node, 1), QStringLiteral("2030-06-30 18:30:00"));
    EXPECT_EQ(frm.Model().CellText(node, 3), QStringLiteral("300"));
    EXPECT_EQ(Names(frm.DoorModel()), QStringList({QStringLiteral("北门"), QStringLiteral("车库门")}));
    EXPECT_EQ(Ticked(frm.DoorModel()).size(), 2);
    // The list screen's door tree shows ticks but cannot change them.
    EXPECT_FALSE(frm.DoorModel().Checkable());
    EXPECT_EQ(Names(frm.STModel()), QStringList({QStringLiteral("一号梯"), QStringLiteral("二号梯")}));
    Select(frm.VTVST, frm.STModel(), {QStringLiteral("二号梯")});
    EXPECT_TRUE(frm.FloorGrid->isEnabled());
    // The selected elevator's address, 22, drives which floors the grid displays.
    EXPECT_EQ(frm.AcsAddress, 22);
    EXPECT_EQ(frm.FloorGrid->Mask(), Floor36);
    // The list screen's grid only displays, so a double-click leaves the mask as it was.
    DoubleClick(frm.FloorGrid, 0, 0); // the list only displays
    EXPECT_EQ(frm.FloorGrid->Mask(), Floor36);
    Select(frm.VTVST, frm.STModel(), {QStringLiteral("一号梯"), QStringLiteral("二号梯")});
    EXPECT_FALSE(frm.FloorGrid->isEnabled());
}

TEST_F(FrmAccess, ListSearchEditAndDelete)
{
    for (const QString &n : {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("alpine")}) {
        RAcsItem item;
        item.AccessName = n;
        ASSERT_TRUE(AllAccess().AddAcs(item));
    }
    TFrmAccess frm;
    frm.show();
    const int all = frm.Model().TopLevelCount();

    // Typing only starts a 400 ms timer. The list stays unchanged until the timer slot runs, and
    // the test calls that slot directly instead of waiting.
    frm.EditSearch->setText(QStringLiteral("Al"));
    EXPECT_TRUE(frm.TimerQury->isActive());
    EXPECT_EQ(frm.TimerQury->interval(), 400);
    EXPECT_EQ(frm.Model().TopLevelCount(), all);
    frm.TimerQuryTimer();
    // Only Alpha matches "Al"; alpine does not.
    ASSERT_EQ(frm.Model().TopLevelCount(), 1);
    EXPECT_EQ(frm.Model().Record(frm.MVTV->FocusedNode()).AccessName, QStringLiteral("Alpha"));

    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditAcsItem *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Edit_Name->text(), QStringLiteral("Alpha"));
        dlg->Edit_Name->setText(QStringLiteral("Alpha 2"));
        dlg->BitBtn_OK->click();
    });
    frm.EditInfo();
    EXPECT_EQ(frm.Model().Record(frm.MVTV->FocusedNode()).AccessName, QStringLiteral("Alpha 2"));

    // Permission 1 (the schema's) stays without a question; another one goes after a Yes.
    frm.EditSearch->setText(QStringLiteral("默认权限"));
    frm.TimerQuryTimer();
    ASSERT_EQ(frm.Model().Record(frm.MVTV->FocusedNode()).AccessID, 1);
    Msgs.QueueAnswer(true);
    frm.DelInfo();
    EXPECT_EQ(frm.Model().TopLevelCount(), 1);
    EXPECT_TRUE(Msgs.Records.isEmpty());
    frm.EditSearch->setText(QStringLiteral("Beta"));
    frm.TimerQuryTimer();
    // Deleting Beta asks for confirmation and takes the Yes still queued from before.
    frm.DelInfo();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Ask, QStringLiteral("是否确认删除 权限 Beta?")}));
    EXPECT_EQ(frm.Model().TopLevelCount(), 0);
    AllAccess().InitAllData();
    EXPECT_EQ(AllAccess().Items().size(), all - 1);

    // With rights refused, each action asks for its own right by name and then stops.
    Allow = false;
    RightsAsked.clear();
    frm.AddInfo();
    frm.EditInfo();
    frm.DelInfo();
    EXPECT_EQ(RightsAsked, QStringList({"AddAuth", "EditAuth", "DelAuth"}));
}

TEST_F(FrmAccess, ButtonRowKeepsTheRights)
{
    RAcsItem item;
    item.AccessName = QStringLiteral("办公室");
    ASSERT_TRUE(AllAccess().AddAcs(item));
    TFrmAccess frm;
    frm.show();
    // A row is selected first so the edit and delete buttons have a target when their rights are
    // checked.
    frm.MVTV->SelectNode(frm.Model().Child(TListTreeModel::NoNode, 0));
    // Each button is paired with the right it needs; Refresh needs none, shown by an empty name.
    CheckButtonRowRights(frm, {{frm.Button_Add, QStringLiteral("AddAuth")},
                               {frm.Button_Edit, QStringLiteral("EditAuth")},
                               {frm.Button_Del, QStringLiteral("DelAuth")},
                               {frm.Button_Refresh, QString()}});
}

} // namespace
