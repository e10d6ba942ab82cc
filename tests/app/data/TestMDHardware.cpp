// The hardware data module on every engine: controllers and predefined permissions.

#include "DbTestEnv.h"

using TMDHardwareTest = TDbTest;

namespace {

// Builds an enabled controller whose name wraps the serial in single quotes after non-ASCII text,
// for example serial "A0000001" gives 东门 'A0000001', which the test later reads back unchanged;
// elevator only sets isST.
RICControl Controller(const QString &serial, int address, bool elevator = false)
{
    RICControl c;
    c.ControlName = QStringLiteral("东门 '%1'").arg(serial);
    c.SerialNo = serial;
    c.Address = address;
    c.isST = elevator;
    c.Enabled = true;
    return c;
}

} // namespace

TEST_P(TMDHardwareTest, ControllersAreAddedWithFixedColumnsAndUniqueSerials)
{
    // A fixed clock lets the TimeTamp column be compared exactly with now further down.
    const QDateTime now(QDate(2024, 6, 1), QTime(9, 30, 0), Qt::LocalTime);
    SetClockForTest([&] { return now; });
    RICControl a = Controller(QStringLiteral("A0000001"), 1);
    // AddControl fills in a.ControlID, which the test reads afterwards.
    ASSERT_EQ(MDHardware().AddControl(a), RSI_M_OK);
    RICControl b = Controller(QStringLiteral("B0000002"), 2, true);
    ASSERT_EQ(MDHardware().AddControl(b), RSI_M_OK);
    EXPECT_GT(a.ControlID, 0);
    // IDs are handed out in order, so the second controller gets the first one's ID plus one.
    EXPECT_EQ(b.ControlID, a.ControlID + 1);

    TDataSetPtr rows = MDHardware().GetControlDataSet();
    ASSERT_TRUE(rows);
    // Rows come back in insertion order: the first is controller a, the second b.
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->Int(rows->FieldIndex(QStringLiteral("ControlID"))), a.ControlID);
    // NetID 1, Type 0 and ByIP false have no counterpart in RICControl; AddControl writes these
    // values itself.
    EXPECT_EQ(rows->Int(rows->FieldIndex(QStringLiteral("NetID"))), 1);
    EXPECT_EQ(rows->Int(rows->FieldIndex(QStringLiteral("Type"))), 0);
    EXPECT_FALSE(rows->Bool(rows->FieldIndex(QStringLiteral("ByIP"))));
    EXPECT_TRUE(rows->Bool(rows->FieldIndex(QStringLiteral("Enable"))));
    EXPECT_EQ(rows->String(rows->FieldIndex(QStringLiteral("Name"))), QStringLiteral("东门 'A0000001'"));
    EXPECT_EQ(rows->DateTime(rows->FieldIndex(QStringLiteral("TimeTamp"))), now);
    ASSERT_TRUE(rows->Next());
    EXPECT_TRUE(rows->Bool(rows->FieldIndex(QStringLiteral("ICisST"))));
    EXPECT_EQ(rows->Int(rows->FieldIndex(QStringLiteral("ICAddress"))), 2);
    EXPECT_FALSE(rows->Next());
    // The data set is released before the duplicate insert and the counts that follow.
    rows.reset();

    RICControl dup = Controller(QStringLiteral("A0000001"), 9);
    // Only the serial decides a duplicate: a different address does not help, the table keeps two
    // rows and one entry is logged under 'System'.
    EXPECT_EQ(MDHardware().AddControl(dup), RSI_M_Exist);
    EXPECT_EQ(Count(QStringLiteral("TControl")), 2);
    // The Event value begins with a space, so it is bound as a parameter and must match exactly.
    EXPECT_EQ(
        Count(QStringLiteral("TLog where UserCode = 'System' and msg = 'Serial is same!' and Event = :e"),
              {{QStringLiteral("e"), QStringLiteral(" TMDHardware.AddControl")}}),
        1);
}

TEST_P(TMDHardwareTest, EditKeepsEnableAndRefusesAnotherControllersSerial)
{
    RICControl a = Controller(QStringLiteral("A1"), 1);
    RICControl b = Controller(QStringLiteral("B2"), 2);
    ASSERT_EQ(MDHardware().AddControl(a), RSI_M_OK);
    ASSERT_EQ(MDHardware().AddControl(b), RSI_M_OK);

    a.ControlName = QStringLiteral("West");
    a.Address = 7;
    a.isST = true;
    // EditControl writes name, address and isST but leaves Enable as stored, so the column stays
    // true.
    a.Enabled = false; // not written by an edit
    EXPECT_EQ(MDHardware().EditControl(a), RSI_M_OK);
    QSqlQuery q
        = Sql(QStringLiteral("select Name, ICAddress, ICisST, Enable from TControl where ControlID = :id"),
              {{QStringLiteral("id"), a.ControlID}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("West"));
    EXPECT_EQ(q.value(1).toInt(), 7);
    EXPECT_TRUE(q.value(2).toBool());
    EXPECT_TRUE(q.value(3).toBool());
    q.finish();

    // Taking another controller's serial is refused with RSI_M_Exist, the same as on add.
    a.SerialNo = QStringLiteral("B2");
    EXPECT_EQ(MDHardware().EditControl(a), RSI_M_Exist);
    RICControl gone = Controller(QStringLiteral("C3"), 3);
    // ID 999 was never stored, so both edit and delete report RSI_M_NotExist.
    gone.ControlID = 999;
    EXPECT_EQ(MDHardware().EditControl(gone), RSI_M_NotExist);
    EXPECT_EQ(MDHardware().DelControl(999), RSI_M_NotExist);
    EXPECT_EQ(MDHardware().DelControl(b.ControlID), RSI_M_OK);
    EXPECT_EQ(Count(QStringLiteral("TControl")), 1);
}

TEST_P(TMDHardwareTest, PredefinedPermissions)
{
    RAcsItem a;
    a.AccessName = QStringLiteral("全部门 100%");
    // A 264-character access string, the same length as the schema's own permission 1.
    a.AcsSrting = QString(264, QLatin1Char('0'));
    ASSERT_EQ(MDHardware().AddAccess(a), RSI_M_OK);
    RAcsItem b = a; // names need not be unique
    ASSERT_EQ(MDHardware().AddAccess(b), RSI_M_OK);
    EXPECT_EQ(b.AccessID, a.AccessID + 1);

    a.AccessName = QStringLiteral("O'Neil");
    a.AcsSrting = QString(264, QLatin1Char('A'));
    EXPECT_EQ(MDHardware().EditAccess(a), RSI_M_OK);
    // The second delete of b finds no row and reports RSI_M_NotExist, as does an edit of it.
    EXPECT_EQ(MDHardware().DelelteAccess(b), RSI_M_OK);
    EXPECT_EQ(MDHardware().DelelteAccess(b), RSI_M_NotExist);
    EXPECT_EQ(MDHardware().EditAccess(b), RSI_M_NotExist);

    TDataSetPtr rows = MDHardware().GetAccessDataSet();
    ASSERT_TRUE(rows);
    // With b deleted, only two rows remain: the schema's permission 1 and the edited a.
    ASSERT_TRUE(rows->Next()); // the schema's permission 1 first
    EXPECT_EQ(rows->Int(rows->FieldIndex(QStringLiteral("AccessID"))), 1);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->String(rows->FieldIndex(QStringLiteral("AccessName"))), QStringLiteral("O'Neil"));
    EXPECT_EQ(rows->String(rows->FieldIndex(QStringLiteral("AcsSrting"))), QString(264, QLatin1Char('A')));
    EXPECT_FALSE(rows->Next());
}

LUMORA_DB_ENGINES(TMDHardwareTest);
