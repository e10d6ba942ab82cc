// Predefined permissions: loading (an unreadable row included), changes, lookups, rows.

#include "DomainTestEnv.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UEmployee.h"

// Frees the access registry in SetUp, so the rows a test inserts with SQL are seen when it first
// uses AllAccess(), as the unreadable-row test relies on. TearDown also frees the card-write and
// employee registries, which the holder tests fill.
class TAllAccessTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        FreeAllAccess();
    }
    void TearDown() override
    {
        FreeAllCardWrite();
        FreeAllEmployee();
        FreeAllAccess();
        TDomainTest::TearDown();
    }

    // Writes a row straight into the table, past the registry, and returns its ID as the largest
    // AccessID. The registry sees the row only on its next load or after InitAllData.
    int InsertRow(const QString &name, const QString &acs)
    {
        Sql(QStringLiteral("insert into TACCESS (AccessName, AcsSrting) values (:n, :a)"),
            {{QStringLiteral("n"), name}, {QStringLiteral("a"), acs}});
        return SqlValue(QStringLiteral("select max(AccessID) from TACCESS")).toInt();
    }

    // A stored person holding card number card and the predefined permission accessID.
    static int AddHolder(const QString &code, const QString &card, int accessID)
    {
        // The person is added without a card first; card number and permission are then set
        // through EditEmpCardAcs. The returned ID is the one AddEmployee filled in.
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = code;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        d.Emp.CardNo = card;
        d.Emp.AccessID = accessID;
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        return d.Emp.EmployeeID;
    }
    int StoredAccessID(int employeeID)
    {
        return SqlValue(QStringLiteral("select ACCESSID from TEmployee where EmployeeID = :id"),
                        {{QStringLiteral("id"), employeeID}})
            .toInt();
    }

    // Sets the door bit for each address and a fixed EndDate, so two calls with the same addresses
    // give equal permissions, as the comparison after reloading relies on.
    static RAcsData Doors(std::initializer_list<int> addresses)
    {
        RAcsData acs;
        for (int a : addresses)
            SetDoor(acs, a);
        acs.EndDate = At(2030, 1, 2, 3, 4, 5);
        return acs;
    }
};

TEST_P(TAllAccessTest, AnUnreadableRowGetsAnEmptyPermissionAndTheRestLoads)
{
    const QString good = MakeAcsString(Doors({1, 2}));
    InsertRow(QStringLiteral("Default"), good);
    QString bad = good;
    // One character of a valid string is replaced, so this row's string cannot be decoded.
    bad[5] = QLatin1Char('Z');
    const int badID = InsertRow(QStringLiteral("Broken"), bad);
    InsertRow(QStringLiteral("Short"), QString()); // too short to hold anything: no error

    // After the permission 1 of the schema.
    ASSERT_EQ(AllAccess().Items().size(), 4);
    // Items are ordered by ID, with the schema's permission 1 at index 0.
    EXPECT_EQ(AllAccess().Items().at(0).AccessID, 1);
    EXPECT_TRUE(HasDoor(AllAccess().Items().at(1).AcsData, 2));
    const RAcsItem broken = AllAccess().Items().at(2);
    // The unreadable row keeps its name but gets an empty string, no doors and an end 120 months
    // after the clock: 2024-03-15 10:20:30 becomes 2034-03-15 10:20:30.
    EXPECT_TRUE(broken.AcsSrting.isEmpty());
    EXPECT_EQ(broken.AcsData.AcsDoorAddr, TChar48 {});
    EXPECT_EQ(broken.AcsData.EndDate, AddMonths(Clock, 120));
    EXPECT_EQ(AllAccess().Items().at(3).AccessName, QStringLiteral("Short"));

    // Only the broken row is logged: the user code is empty because nobody is logged in, the
    // message carries ID and name, and Result is 0.
    const QStringList rows = LogRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(
        rows.first().startsWith(QStringLiteral("|权限数据错误|TACCESS AccessID=%1 Broken: ").arg(badID)))
        << rows.first().toStdString();
    EXPECT_TRUE(rows.first().endsWith(QStringLiteral("|0")));
}

TEST_P(TAllAccessTest, ChangesStoreTheAccessStringAndAreLogged)
{
    RAcsItem item;
    item.AccessName = QStringLiteral("Lobby");
    item.AcsData = Doors({3});
    // AddAcs fills in both AccessID and AcsSrting, the latter encoded from AcsData; the registry
    // then holds permission 1 plus this one.
    ASSERT_TRUE(AllAccess().AddAcs(item));
    EXPECT_GT(item.AccessID, 0);
    EXPECT_EQ(item.AcsSrting, MakeAcsString(item.AcsData));
    ASSERT_EQ(AllAccess().Items().size(), 2);
    EXPECT_EQ(SqlValue(QStringLiteral("select AcsSrting from TACCESS where AccessID = :id"),
                       {{QStringLiteral("id"), item.AccessID}})
                  .toString(),
              item.AcsSrting);

    item.AccessName = QStringLiteral("Lobby 2");
    item.AcsData = Doors({4});
    ASSERT_TRUE(AllAccess().EditAcs(item));
    RAcsItem stored;
    ASSERT_TRUE(AllAccess().GetAccessByID(item.AccessID, stored));
    EXPECT_EQ(stored.AccessName, QStringLiteral("Lobby 2"));
    EXPECT_EQ(stored.AcsSrting, MakeAcsString(Doors({4})));
    EXPECT_EQ(AllAccess().GetAccessAcsStr(item.AccessID), stored.AcsSrting);

    RAcsItem ghost = item;
    ghost.AccessID = 999;
    // Editing an ID that is not stored fails, and the failure is logged with Result 0 as the third
    // row below.
    EXPECT_FALSE(AllAccess().EditAcs(ghost));

    // Reloading from the table and comparing with Doors({4}) shows that the stored string decodes
    // back to the same permission.
    AllAccess().InitAllData();
    ASSERT_TRUE(AllAccess().GetAccessByID(item.AccessID, stored));
    EXPECT_TRUE(stored.AcsData == Doors({4}));
    // Rows logged under 'System' are filtered out. Each message is the permission name followed by
    // a space.
    EXPECT_EQ(LogRows(QStringLiteral("(UserCode is null or UserCode <> 'System')")),
              (QStringList {QStringLiteral("|增加预定义权限|Lobby |1"),
                            QStringLiteral("|修改预定义权限|Lobby 2 |1"),
                            QStringLiteral("|修改预定义权限|Lobby 2 |0")}));
}

TEST_P(TAllAccessTest, DeletingAsksFirstAndNeverTouchesPermissionOne)
{
    // Permission 1 comes with the schema; the test adds none of its own.
    const int second = InsertRow(QStringLiteral("Garage"), QString());
    // The new row gets ID 2 because the schema holds only permission 1.
    EXPECT_EQ(second, 2);
    AllAccess().InitAllData();
    RAcsItem one, garage;
    ASSERT_TRUE(AllAccess().GetAccessByID(1, one));
    ASSERT_TRUE(AllAccess().GetAccessByID(second, garage));

    // Permission 1 is refused at once: no question is asked and nothing is recorded.
    EXPECT_FALSE(AllAccess().DeleteAcs(one));
    EXPECT_TRUE(Messages.Records.isEmpty());

    // Answering "no" to the confirmation keeps the row and logs nothing.
    Messages.QueueAnswer(false);
    EXPECT_FALSE(AllAccess().DeleteAcs(garage));
    ASSERT_EQ(Messages.Records.size(), 1);
    EXPECT_EQ(Messages.Records.first().kind, RRecordedMessage::Ask);
    EXPECT_TRUE(Messages.Records.first().text.contains(QStringLiteral("权限 Garage")));
    EXPECT_EQ(AllAccess().Items().size(), 2);
    EXPECT_TRUE(LogRows().isEmpty());

    Messages.QueueAnswer(true);
    EXPECT_TRUE(AllAccess().DeleteAcs(garage));
    EXPECT_EQ(AllAccess().Items().size(), 1);
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 1);
    EXPECT_EQ(LogRows(), QStringList {QStringLiteral("|删除预定义权限|Garage |1")});
}

// Nobody is left with a permission that is gone: its holders move to another one first, in
// the same group as the deletion.
TEST_P(TAllAccessTest, DeletingAPermissionInUseMovesItsHoldersFirst)
{
    RAcsItem garage;
    garage.AccessName = QStringLiteral("Garage");
    garage.AcsData = Doors({5});
    ASSERT_TRUE(AllAccess().AddAcs(garage));
    RAcsItem lobby;
    lobby.AccessName = QStringLiteral("Lobby");
    lobby.AcsData = Doors({3});
    ASSERT_TRUE(AllAccess().AddAcs(lobby));
    const int a = AddHolder(QStringLiteral("A"), QStringLiteral("1001"), garage.AccessID);
    const int b = AddHolder(QStringLiteral("B"), QStringLiteral("1002"), garage.AccessID);
    const int c = AddHolder(QStringLiteral("C"), QStringLiteral("1003"), lobby.AccessID);
    // Marks A's card as written, so the state can be seen to turn back to ToWrite once A's
    // permission changes.
    ASSERT_TRUE(AllCardWrite().Record(a, 1001, garage.AcsSrting, true));
    ASSERT_EQ(AllCardWrite().State(a), TCardState::Normal);
    // The log is cleared so that the checks below see only the deletion's entries.
    Sql(QStringLiteral("delete from TLog"));

    // The operator is told how many hold it and offered the others; no choice deletes nothing.
    Messages.QueueChoice(-1);
    // A choice of -1 means none was made. The offered list leaves Garage itself out and starts
    // with permission 1, so index 1 below means Lobby.
    EXPECT_FALSE(AllAccess().DeleteAcs(garage));
    ASSERT_EQ(Messages.Records.size(), 1);
    EXPECT_EQ(Messages.Records[0].kind, RRecordedMessage::Choose);
    EXPECT_TRUE(Messages.Records[0].text.contains(QStringLiteral("权限 Garage 有 2 人正在使用")))
        << Messages.Records[0].text.toStdString();
    EXPECT_EQ(Messages.ChoiceItems[0], (QStringList {QStringLiteral("默认权限"), QStringLiteral("Lobby")}));
    EXPECT_EQ(AllAccess().Items().size(), 3);
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 3);
    EXPECT_EQ(StoredAccessID(a), garage.AccessID);
    EXPECT_TRUE(LogRows().isEmpty());

    // Another workstation changed a holder meanwhile: nobody moves, nothing is deleted.
    Sql(QStringLiteral("update TEmployee set TimeStamp = :t where EmployeeID = :id"),
        {{QStringLiteral("t"), Clock.addDays(1)}, {QStringLiteral("id"), b}});
    // B's TimeStamp was moved a day past the registry's copy in the table, so the deletion with
    // Lobby chosen is refused as a whole. A keeps Garage, the message says the data was reloaded,
    // and one failed deletion is logged.
    Messages.Clear();
    Messages.QueueChoice(1);
    EXPECT_FALSE(AllAccess().DeleteAcs(garage));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("权限没有删除：该记录已被其他工作站修改，已重新载入"));
    EXPECT_EQ(StoredAccessID(a), garage.AccessID);
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 3);
    EXPECT_EQ(LogRows(), QStringList {QStringLiteral("|删除预定义权限|Garage |0")});

    // ... or gave the permission to a person this workstation has not read yet.
    Sql(QStringLiteral("insert into TEmployee (EmployeeID, EmployeeCode, EmployeeName, CardNo, ACCESSID, "
                       "AcsString) values (50, 'D', 'D', '1004', :acs, :str)"),
        {{QStringLiteral("acs"), garage.AccessID}, {QStringLiteral("str"), garage.AcsSrting}});
    // Person 50, stored only in the table, also holds Garage. The deletion is refused again, and
    // the reload makes the registry count three holders: A, B and 50.
    Messages.Clear();
    Messages.QueueChoice(1);
    EXPECT_FALSE(AllAccess().DeleteAcs(garage));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("权限没有删除：该记录已被其他工作站修改，已重新载入"));
    EXPECT_EQ(StoredAccessID(a), garage.AccessID);
    EXPECT_EQ(Count(QStringLiteral("TACCESS")), 3);
    EXPECT_EQ(AllEmployee().HoldersOf(garage.AccessID).size(), 3u); // read again

    // Moved to Lobby: the holders carry it, their cards must be written, garage is gone.
    Messages.Clear();
    Messages.QueueChoice(1);
    // With the log cleared, the four rows counted below are the three holders' permission changes
    // plus the deletion itself.
    Sql(QStringLiteral("delete from TLog"));
    ASSERT_TRUE(AllAccess().DeleteAcs(garage));
    EXPECT_TRUE(Messages.Records[0].text.contains(QStringLiteral("有 3 人")));
    // C already held Lobby and is checked with the others; A, B and 50 have moved, both in the
    // table and in the registry.
    for (const int id : {a, b, c, 50}) {
        EXPECT_EQ(StoredAccessID(id), lobby.AccessID) << id;
        EXPECT_EQ(AllEmployee().GeREmpDataByID(id).Emp.AccessID, lobby.AccessID) << id;
        EXPECT_TRUE(AllEmployee().GeREmpDataByID(id).Emp.AcsData == lobby.AcsData) << id;
    }
    EXPECT_EQ(SqlValue(QStringLiteral("select AcsString from TEmployee where EmployeeID = :id"),
                       {{QStringLiteral("id"), a}})
                  .toString(),
              lobby.AcsSrting);
    // A's stored access string changed, so the card that was written before is due to be written
    // again.
    EXPECT_EQ(AllCardWrite().State(a), TCardState::ToWrite);
    EXPECT_EQ(
        Count(QStringLiteral("TACCESS where AccessID = :id"), {{QStringLiteral("id"), garage.AccessID}}), 0);
    RAcsItem gone;
    EXPECT_FALSE(AllAccess().GetAccessByID(garage.AccessID, gone));
    const QStringList log = LogRows();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log.count(QStringLiteral("|修改卡权限|1001 A |1")), 1);
    // The deletion entry names the target permission and the number of holders moved, 3.
    EXPECT_EQ(log.last(), QStringLiteral("|删除预定义权限|Garage 人员转到 Lobby，数量：3|1"));

    // A permission nobody holds asks the usual question; a move to itself or to nothing is refused.
    EXPECT_FALSE(AllAccess().DeleteAcsMovingHolders(lobby, lobby.AccessID));
    EXPECT_FALSE(AllAccess().DeleteAcsMovingHolders(lobby, 999));
    EXPECT_EQ(StoredAccessID(a), lobby.AccessID);
}

TEST_P(TAllAccessTest, ANewPersonGetsTheDefaultPermissionNotTheFirstOneDefined)
{
    RAcsItem executive;
    executive.AccessName = QStringLiteral("Executive floors");
    executive.AcsData = Doors({1, 2, 3});
    ASSERT_TRUE(AllAccess().AddAcs(executive));
    // The first permission an operator defines gets an ID after the schema's permission 1.
    EXPECT_NE(executive.AccessID, 1);
    // Every new person gets permission 1: it grants nothing.
    EXPECT_EQ(AllAccess().GetAccessName(1), QStringLiteral("默认权限"));
    RAcsItem one;
    ASSERT_TRUE(AllAccess().GetAccessByID(1, one));
    EXPECT_EQ(one.AcsData.AcsDoorAddr, TChar48 {});
    EXPECT_EQ(one.AcsData.AcsSTAddr, TChar8 {});
    EXPECT_FALSE(one.AcsData.UseTimes);
    EXPECT_FALSE(one.AcsData.AllST);
    // The operator's own permission can be removed again.
    Messages.QueueAnswer(true);
    // Executive has no holders, so the usual yes/no question is asked, and the queued yes deletes
    // it.
    EXPECT_TRUE(AllAccess().DeleteAcs(executive));
}

TEST_P(TAllAccessTest, LookupsAndRows)
{
    // These rows get IDs 2, 3 and 4 after permission 1, so "beta" is ID 3.
    InsertRow(QStringLiteral("Alpha"), QString());
    InsertRow(QStringLiteral("beta"), QString());
    InsertRow(QStringLiteral("GAMMA"), QString());
    AllAccess().InitAllData();
    // -1 has a fixed name of its own, while an unknown ID such as 42 gives an empty name, an empty
    // string and no item.
    EXPECT_EQ(AllAccess().GetAccessName(-1), QStringLiteral("单独设置"));
    EXPECT_EQ(AllAccess().GetAccessName(3), QStringLiteral("beta"));
    EXPECT_TRUE(AllAccess().GetAccessName(42).isEmpty());
    EXPECT_TRUE(AllAccess().GetAccessAcsStr(42).isEmpty());
    RAcsItem none;
    EXPECT_FALSE(AllAccess().GetAccessByID(42, none));

    QStringList names;
    // The filter is a case-sensitive substring match: "beta" holds only a lowercase a and is left
    // out, while Alpha and GAMMA match. An empty filter returns all four.
    for (const RAcsItem &item : AllAccess().ShowInVTV(QStringLiteral("A")))
        names << item.AccessName;
    EXPECT_EQ(names, (QStringList {QStringLiteral("Alpha"), QStringLiteral("GAMMA")}));
    EXPECT_EQ(AllAccess().ShowInVTV(QString()).size(), 4u);

    // With true, an entry "全部" with Value -1 comes first, followed by the permissions in ID order
    // with their IDs as values; with false, only the four permissions are listed.
    const QList<RDevInt> entries = AllAccess().ShowInCBox(true);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].Value, -1);
    EXPECT_EQ(entries[0].Name, QStringLiteral("全部"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("默认权限"));
    EXPECT_EQ(entries[1].Value, 1);
    EXPECT_EQ(entries[4].Name, QStringLiteral("GAMMA"));
    EXPECT_EQ(entries[4].Value, 4);
    EXPECT_EQ(AllAccess().ShowInCBox(false).size(), 4);
}

LUMORA_DB_ENGINES(TAllAccessTest);
