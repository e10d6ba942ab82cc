// An operator's day end to end: log in, set up controllers and a predefined permission, add
// a person, give it that permission, blacklist and restore it, then read the day's log.

#include "DomainTestEnv.h"
#include "UAllAccess.h"
#include "UAllControl.h"
#include "UEmployee.h"

// TearDown empties the person, permission and controller lists loaded during the test.
class TScenarioTest : public TDomainTest {
protected:
    void TearDown() override
    {
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllControl();
        TDomainTest::TearDown();
    }
};

TEST_P(TScenarioTest, OneLogEntryPerChange)
{
    // admin logs in with an empty password; this login is the first of the eight log entries
    // checked below.
    ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
    ASSERT_TRUE(UserHasPowr(QStringLiteral("AddAcsDevice"), true));

    RICControl door;
    door.ControlName = QStringLiteral("Front door");
    door.SerialNo = QStringLiteral("D0001");
    door.Address = 1;
    RICControl lift;
    lift.ControlName = QStringLiteral("Lift");
    lift.SerialNo = QStringLiteral("E0001");
    lift.Address = 5;
    // A controller with isST set logs as ST:-1, where the door logs as ST:0.
    lift.isST = true;
    ASSERT_TRUE(AllControl().AddControl(door));
    ASSERT_TRUE(AllControl().AddControl(lift));
    // Both controllers must be in the loaded list before the permission refers to them.
    AllControl().InitAllData();
    ASSERT_EQ(AllControl().Items().size(), 2);

    // The permission editor ticks the door and floors 1 to 3 of the lift.
    RAcsItem staff;
    staff.AccessName = QStringLiteral("Staff");
    // Sets the door's address in the permission's door selection; CheckDoorSelect reads it back
    // from the person below.
    TAllControl::MastDoorSelect(door.Address, staff.AcsData.AcsDoorAddr);
    staff.AcsData.AcsSTAddr[0] = quint8(lift.Address);
    staff.AcsData.AcsSTLevel[0] = 0b111;
    staff.AcsData.EndDate = At(2030, 12, 31, 23, 59, 59);
    ASSERT_TRUE(AllAccess().AddAcs(staff));

    REmpData person;
    person.Emp.EmployeeCode = QStringLiteral("E001");
    person.Emp.EmployeeName = QStringLiteral("张三");
    ASSERT_TRUE(TAllEmployee::HasEditPowr(true));
    // CheckCode returns false when the code is free, as it is before the add.
    ASSERT_FALSE(TAllEmployee::CheckCode(true, 0, person.Emp.EmployeeCode));
    ASSERT_TRUE(AllEmployee().AddEmployee(person));
    AllEmployee().Refresh();
    // The search text 张 matches the person's name, and only this person is found.
    ASSERT_EQ(AllEmployee().ShowInVTVX(QStringLiteral("张"), false),
              std::vector<int> {person.Emp.EmployeeID});

    // The person is read back before editing, so the card change starts from the stored record.
    person = AllEmployee().GeREmpDataByID(person.Emp.EmployeeID);
    person.Emp.CardNo = QStringLiteral("123456");
    person.Emp.AccessID = staff.AccessID;
    // CheckCard returns false when the card is free.
    ASSERT_FALSE(TAllEmployee::CheckCard(true, person.Emp.EmployeeID, person.Emp.CardNo));
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(person, false));
    const REmployee issued = AllEmployee().GeREmpDataByID(person.Emp.EmployeeID).Emp;
    EXPECT_TRUE(TAllControl::CheckDoorSelect(door.Address, issued.AcsData.AcsDoorAddr));
    // The person carries the permission's floors: bits 0b111 for lift address 5.
    EXPECT_EQ(TAllControl::GetSTSelect(lift.Address, issued.AcsData), 0b111u);
    EXPECT_EQ(AllControl().ShowDoorAscInVTV(issued.AcsData, false).size(), 1u);

    ASSERT_TRUE(AllEmployee().SetBlack(person, true));
    // With true, ShowInVTVX lists only blacklisted persons.
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), true), std::vector<int> {person.Emp.EmployeeID});
    ASSERT_TRUE(AllEmployee().SetBlack(person, false));
    EXPECT_TRUE(AllEmployee().ShowInVTVX(QString(), true).empty());
    // Blacklisting and restoring leave BlackChange true. No message box is raised along the way.
    EXPECT_TRUE(AllEmployee().BlackChange());
    EXPECT_TRUE(Messages.Records.isEmpty());

    ASSERT_TRUE(AllLog().QLog(AllLog().QData()));
    QStringList entries;
    for (const RLog &r : AllLog().Items())
        entries << r.UserCode + QLatin1Char('|') + r.Title + QLatin1Char('|') + r.Msg + QLatin1Char('|')
                + QString::number(r.Return);
    EXPECT_EQ(entries,
              (QStringList {
                  QStringLiteral("admin|login|登陆|1"),
                  QStringLiteral("admin|增加控制器|Front door D0001 ST:0|1"),
                  QStringLiteral("admin|增加控制器|Lift E0001 ST:-1|1"),
                  QStringLiteral("admin|增加预定义权限|Staff |1"),
                  QStringLiteral("admin|增加人员| E001|1"),
                  QStringLiteral("admin|修改卡权限|123456 E001 |1"),
                  QStringLiteral("admin|设置黑名单|123456 E001|1"),
                  QStringLiteral("admin|恢复白名单|123456 E001|1"),
              }));
    // RecNum agrees with the eight entries read: the login plus one entry for each change.
    EXPECT_EQ(AllLog().QData().RecNum, 8);
}

LUMORA_DB_ENGINES(TScenarioTest);
