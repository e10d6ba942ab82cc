// Controllers: loading, changes with their log entries, door bits and elevator slots, and
// the rows of the list and permission trees.

#include "DomainTestEnv.h"
#include "UAllControl.h"

namespace {

// Builds an in-memory controller with only the fields the change tests read; `isST` set to true
// marks it as an elevator controller.
RICControl Controller(const QString &name, const QString &serial, int address, bool elevator)
{
    RICControl c;
    c.ControlName = name;
    c.SerialNo = serial;
    c.Address = address;
    c.isST = elevator;
    return c;
}

// Turns UTF-8 literals into a `QStringList`, so the case tables can list expected names with
// braces, including an empty list.
QStringList Strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Keeps only the names, in row order, so one comparison checks both which rows a list call
// returned and their order.
QStringList Names(const std::vector<RICControl> &rows)
{
    QStringList names;
    for (const RICControl &c : rows)
        names << c.ControlName;
    return names;
}

} // namespace

class TAllControlTest : public TDomainTest {
protected:
    // The controller registry is freed after the base setup and again before the base teardown, so
    // each test and each engine run starts from an unloaded list rather than rows cached by an
    // earlier test.
    void SetUp() override
    {
        TDomainTest::SetUp();
        FreeAllControl();
    }
    void TearDown() override
    {
        FreeAllControl();
        TDomainTest::TearDown();
    }

    // Writes straight into `TControl` without going through `AllControl`, so the cached list only
    // sees the row after the next `InitAllData`; `Enable` is always written as true.
    void InsertRow(const QString &name, const QString &serial, int type, bool elevator, int address)
    {
        Sql(QStringLiteral("insert into TControl (Name, Serial, Enable, Type, ICisST, ICAddress) "
                           "values (:n, :s, :e, :t, :st, :a)"),
            {{QStringLiteral("n"), name},
             {QStringLiteral("s"), serial},
             {QStringLiteral("e"), true},
             {QStringLiteral("t"), type},
             {QStringLiteral("st"), elevator},
             {QStringLiteral("a"), address}});
    }

    // Door controllers D1 (address 1), D0 (address 0), DA1 (9); elevators EA1 (3), E2 (4).
    void InsertSite()
    {
        // "other kind" has `Type` 1 and is left out of every list below, and E2's serial "xA1x"
        // contains "A1", which lets the name-or-serial filter be checked.
        InsertRow(QStringLiteral("D1"), QStringLiteral("S1"), 0, false, 1);
        InsertRow(QStringLiteral("other kind"), QStringLiteral("S2"), 1, false, 2);
        InsertRow(QStringLiteral("EA1"), QStringLiteral("S3"), 0, true, 3);
        InsertRow(QStringLiteral("D0"), QStringLiteral("S4"), 0, false, 0);
        InsertRow(QStringLiteral("E2"), QStringLiteral("xA1x"), 0, true, 4);
        InsertRow(QStringLiteral("DA1"), QStringLiteral("S6"), 0, false, 9);
        // Reloads once after all inserts so the list holds the five type-0 rows.
        AllControl().InitAllData();
    }
};

// Only `Type` 0 rows are loaded, in insertion order, with the elevator flag, address and enable
// state taken from their columns.
TEST_P(TAllControlTest, LoadsTypeZeroRowsInTableOrder)
{
    InsertSite();
    QStringList names;
    for (const RICControl &c : AllControl().Items())
        names << c.ControlName;
    EXPECT_EQ(names,
              (QStringList {QStringLiteral("D1"), QStringLiteral("EA1"), QStringLiteral("D0"),
                            QStringLiteral("E2"), QStringLiteral("DA1")}));
    const RICControl ea1 = AllControl().GetControlBySerial(QStringLiteral("S3"));
    EXPECT_TRUE(ea1.isST);
    EXPECT_EQ(ea1.Address, 3);
    EXPECT_TRUE(ea1.Enabled);
    EXPECT_TRUE(AllControl().isExist(ea1));
    EXPECT_EQ(AllControl().GetControlByID(ea1.ControlID).SerialNo, QStringLiteral("S3"));
    // Serial lookup is case-sensitive: "s3" finds nothing, and the miss comes back as a controller
    // whose `ControlID` is 0, which `isExist` then rejects.
    EXPECT_EQ(AllControl().GetControlBySerial(QStringLiteral("s3")).ControlID, 0);
    EXPECT_FALSE(AllControl().isExist(0));
}

// Each add, edit or delete writes a log entry whether it succeeded or not, while the in-memory
// list only changes on success. An add fills `ControlID` but waits for a reload.
TEST_P(TAllControlTest, ChangesAreLoggedWithTheirOutcome)
{
    InsertSite();
    RICControl lift = Controller(QStringLiteral("Lift"), QStringLiteral("L1"), 7, true);
    ASSERT_TRUE(AllControl().AddControl(lift));
    EXPECT_GT(lift.ControlID, 0);
    EXPECT_FALSE(AllControl().isExist(lift.ControlID)); // until the next load
    AllControl().InitAllData();
    ASSERT_TRUE(AllControl().isExist(lift.ControlID));

    // Same serial "L1" as `lift`, so the add fails and is logged with outcome 0.
    RICControl twin = Controller(QStringLiteral("Twin"), QStringLiteral("L1"), 8, false);
    EXPECT_FALSE(AllControl().AddControl(twin));

    lift.ControlName = QStringLiteral("Lift B");
    lift.isST = false;
    ASSERT_TRUE(AllControl().EditControl(lift));
    EXPECT_EQ(AllControl().GetControlByID(lift.ControlID).ControlName, QStringLiteral("Lift B"));
    // The copy takes D1's serial "S1", so the edit fails and the listed controller keeps "L1".
    RICControl taken = lift;
    taken.SerialNo = QStringLiteral("S1");
    EXPECT_FALSE(AllControl().EditControl(taken));
    EXPECT_EQ(AllControl().GetControlByID(lift.ControlID).SerialNo, QStringLiteral("L1"));

    ASSERT_TRUE(AllControl().DeleteControl(lift));
    EXPECT_FALSE(AllControl().isExist(lift.ControlID));
    // The second delete of the same id fails and is still logged.
    EXPECT_FALSE(AllControl().DeleteControl(lift)); // no longer in the table
    EXPECT_TRUE(Messages.Records.isEmpty());

    // System entries are filtered out. Each row reads user|title|text|outcome, the text being
    // name, serial and "ST:" followed by -1 for an elevator and 0 otherwise. The user is empty
    // because nobody is logged in. Failed attempts show the values they tried, such as "Lift B
    // S1".
    EXPECT_EQ(
        LogRows(QStringLiteral("(UserCode is null or UserCode <> 'System')")),
        (QStringList {
            QStringLiteral("|增加控制器|Lift L1 ST:-1|1"), QStringLiteral("|增加控制器|Twin L1 ST:0|0"),
            QStringLiteral("|修改控制器|Lift B L1 ST:0|1"), QStringLiteral("|修改控制器|Lift B S1 ST:0|0"),
            QStringLiteral("|删除控制器|Lift B L1 ST:0|1"), QStringLiteral("|删除控制器|Lift B L1 ST:0|0")}));
}

// A row added to the table after loading can still be deleted by id. The table row goes away and
// the cached list keeps its size, since the row was never in it.
TEST_P(TAllControlTest, DeletingARowMissingFromTheListLeavesTheList)
{
    InsertSite();
    const int before = AllControl().Items().size();
    InsertRow(QStringLiteral("late"), QStringLiteral("S9"), 0, false, 20);
    const int lateID = SqlValue(QStringLiteral("select ControlID from TControl where Serial = :s"),
                                {{QStringLiteral("s"), QStringLiteral("S9")}})
                           .toInt();
    // Only the id is set; the delete needs nothing else to find the row.
    RICControl late;
    late.ControlID = lateID;
    EXPECT_TRUE(AllControl().DeleteControl(late));
    EXPECT_EQ(AllControl().Items().size(), before);
    EXPECT_EQ(Count(QStringLiteral("TControl where Serial = 'S9'")), 0);
}

// Door addresses run from 1 to 384, one bit each in the 48 bytes: address a sets byte (a-1)/8, bit
// (a-1)%8. For example, 9 gives byte 1 bit 0, and 384 gives byte 47 bit 7.
TEST(ControlAddressing, DoorBits)
{
    struct Case {
        int address, byte, bit;
    };
    const Case owned[] = {{1, 0, 0}, {8, 0, 7}, {9, 1, 0}, {384, 47, 7}};
    for (const Case &c : owned) {
        TChar48 doors {};
        TAllControl::MastDoorSelect(c.address, doors);
        TChar48 expected {};
        expected[std::size_t(c.byte)] = quint8(1u << c.bit);
        EXPECT_EQ(doors, expected) << c.address;
        EXPECT_TRUE(TAllControl::CheckDoorSelect(c.address, doors)) << c.address;
        // The next address maps to a different bit, so the check reads exactly one bit. For 384
        // the next address is 385, which is out of range.
        EXPECT_FALSE(TAllControl::CheckDoorSelect(c.address + 1, doors)) << c.address;
    }
    TChar48 all;
    all.fill(0xFF);
    // Out-of-range addresses are never reported as selected, even with every bit set, and marking
    // them leaves the array all zero.
    for (const int address : {0, 385, -1, 1000}) {
        EXPECT_FALSE(TAllControl::CheckDoorSelect(address, all)) << address;
        TChar48 doors {};
        TAllControl::MastDoorSelect(address, doors);
        EXPECT_EQ(doors, TChar48 {}) << address;
    }
}

// `GetSTSelIndex` returns the first slot whose address equals the one asked for, or 8 (one past
// the last slot) when none does. `GetSTSelect` returns that slot's level byte, or 0 on a miss.
TEST(ControlAddressing, ElevatorSlots)
{
    RAcsData acs;
    acs.AcsSTAddr = {5, 0, 9, 5, 0, 0, 0, 0};
    acs.AcsSTLevel = {0x11, 0, 0x99, 0x55, 0, 0, 0, 0};
    EXPECT_EQ(TAllControl::GetSTSelIndex(9, acs), 2);
    EXPECT_EQ(TAllControl::GetSTSelect(9, acs), 0x99u);
    EXPECT_EQ(TAllControl::GetSTSelIndex(5, acs), 0); // the first of two equal slots
    EXPECT_EQ(TAllControl::GetSTSelect(5, acs), 0x11u);
    EXPECT_EQ(TAllControl::GetSTSelIndex(7, acs), 8);
    EXPECT_EQ(TAllControl::GetSTSelect(7, acs), 0u);
    EXPECT_TRUE(TAllControl::CheckSTSelect(9, acs.AcsSTAddr));
    // Empty slots hold 0, yet address 0 is never selected; 256 does not wrap onto them.
    EXPECT_FALSE(TAllControl::CheckSTSelect(0, acs.AcsSTAddr));
    // The index search itself does match the empty slot at index 1 for address 0; only
    // `CheckSTSelect` refuses 0.
    EXPECT_EQ(TAllControl::GetSTSelIndex(0, acs), 1);
    EXPECT_FALSE(TAllControl::CheckSTSelect(256, acs.AcsSTAddr));
    // 265 does not match the slot holding 9, so addresses are compared whole and not reduced to a
    // byte.
    EXPECT_EQ(TAllControl::GetSTSelIndex(256 + 9, acs), 8);
}

// Range 0 lists all controllers, 1 only door controllers and 2 only elevators. The query matches
// name or serial case-sensitively: "A1" finds E2 through "xA1x", "a1" finds nothing and "S4" finds
// D0 by serial.
TEST_P(TAllControlTest, ListRowsFilterByRangeAndQuery)
{
    InsertSite();
    struct Case {
        int range;
        QString query;
        QStringList names;
    };
    const Case cases[] = {
        {0, QString(), Strings({"D1", "EA1", "D0", "E2", "DA1"})},
        {1, QString(), Strings({"D1", "D0", "DA1"})},
        {2, QString(), Strings({"EA1", "E2"})},
        {2, QStringLiteral("A1"), Strings({"EA1", "E2"})}, // E2 by its serial number
        {1, QStringLiteral("A1"), Strings({"DA1"})},
        {0, QStringLiteral("a1"), Strings({})},
        {0, QStringLiteral("S4"), Strings({"D0"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Names(AllControl().ShowInVTV(c.query, c.range)), c.names)
            << c.range << " " << c.query.toStdString();
}

// Address 0 is out of range, so only DA1's door bit is set and D0 is never granted. Slot 3 holding
// 4 grants E2.
TEST_P(TAllControlTest, PermissionTreesShowGrantedControllers)
{
    InsertSite();
    RAcsData acs;
    TAllControl::MastDoorSelect(9, acs.AcsDoorAddr);
    TAllControl::MastDoorSelect(0, acs.AcsDoorAddr);
    acs.AcsSTAddr[3] = 4;

    // Each row becomes its name, "[" when it has a checkbox, then "x" for checked or "-" for not.
    const auto summary = [](const std::vector<RControlAcsNode> &rows) {
        QStringList s;
        for (const RControlAcsNode &n : rows)
            s << n.Control.ControlName + (n.CheckBox ? QStringLiteral("[") : QString())
                    + (n.Checked ? QStringLiteral("x") : QStringLiteral("-"));
        return s;
    };
    // With true, every controller of the kind is shown as a checkbox row carrying its granted
    // state; with false, only granted controllers are shown, without checkboxes.
    EXPECT_EQ(summary(AllControl().ShowDoorAscInVTV(acs, true)),
              (QStringList {QStringLiteral("D1[-"), QStringLiteral("D0[-"), QStringLiteral("DA1[x")}));
    EXPECT_EQ(summary(AllControl().ShowDoorAscInVTV(acs, false)), QStringList {QStringLiteral("DA1x")});
    EXPECT_EQ(summary(AllControl().ShowSTAscInVTV(acs, true)),
              (QStringList {QStringLiteral("EA1[-"), QStringLiteral("E2[x")}));
    EXPECT_EQ(summary(AllControl().ShowSTAscInVTV(acs, false)), QStringList {QStringLiteral("E2x")});
    // Every row carries the permission it was built from.
    for (const RControlAcsNode &n : AllControl().ShowDoorAscInVTV(acs, true))
        EXPECT_TRUE(n.Acs == acs);
}

LUMORA_DB_ENGINES(TAllControlTest);
