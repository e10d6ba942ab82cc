// The personnel registry: identity slots, changes and their log entries, checks, list rows,
// photos in the database and in files.

#include "DomainTestEnv.h"
#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UEmployee.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace {

// A solid colour image. The default red of 200 is what the JPEG colour check in the photo test
// compares against.
QImage Picture(int width, int height, QRgb colour = qRgb(200, 30, 30))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Fixture for the personnel registry. Rows are often written straight into TEmployee with SQL, so
// both registries are dropped at start and end. The first AllEmployee() call in a test then loads
// exactly the rows that test inserted.
class TEmployeeTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        // Without this, a registry loaded before the test's own inserts could hide them.
        FreeRegistries();
    }
    void TearDown() override
    {
        FreeRegistries();
        TDomainTest::TearDown();
    }
    static void FreeRegistries()
    {
        FreeAllEmployee();
        FreeAllAccess();
    }

    // A person row written directly, identity included.
    void Insert(int id, const QString &code, const QString &name, const QString &card = QStringLiteral("0"),
                bool deleted = false, bool black = false, const QString &home = {}, const QString &phone = {},
                const QString &email = {}, const QString &note1 = {}, const QString &note4 = {},
                const QString &personCode = {}, const QString &acs = {})
    {
        // Sex, JobID 4, ACCESSID -1 and the four times are the same for every row. The load test
        // compares each of them field by field.
        Sql(QStringLiteral(
                "insert into TEmployee (EmployeeID, EmployeeCode, EmployeeName, CardNo, Deleted, "
                "isBlackCard, Home, Phone, Email, Note1, Note4, PersonCode, AcsString, Sex, JobID, "
                "Birthday, RegDate, TimeStamp, EndDate, ACCESSID) values (:id, :code, :name, :card, "
                ":del, :black, :home, :phone, :email, :n1, :n4, :pc, :acs, :sex, 4, :birth, :reg, "
                ":ts, :end, -1)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("code"), code},
             {QStringLiteral("name"), name},
             {QStringLiteral("card"), card},
             {QStringLiteral("del"), deleted},
             {QStringLiteral("black"), black},
             {QStringLiteral("home"), home},
             {QStringLiteral("phone"), phone},
             {QStringLiteral("email"), email},
             {QStringLiteral("n1"), note1},
             {QStringLiteral("n4"), note4},
             {QStringLiteral("pc"), personCode},
             {QStringLiteral("acs"), acs},
             {QStringLiteral("sex"), true},
             {QStringLiteral("birth"), At(1980, 5, 6)},
             {QStringLiteral("reg"), At(2020, 1, 2, 3, 4, 5)},
             {QStringLiteral("ts"), At(2023, 7, 8, 9, 10, 11)},
             {QStringLiteral("end"), At(2031, 1, 1)}});
        // On PostgreSQL, inserting explicit identities does not advance the serial sequence.
        // Moving it to the current maximum keeps the next AddEmployee from being given an identity
        // that is already taken.
        if (GetParam() == TEngine::PostgreSQL)
            Sql(QStringLiteral("select setval(pg_get_serial_sequence('temployee', 'employeeid'), "
                               "(select max(EmployeeID) from TEmployee))"));
    }

    // Persons 1 "A1", 2 (deleted), 3 "C3" (blacklisted).
    void InsertThree()
    {
        Insert(1, QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("1001"));
        Insert(2, QString(), QString(), QStringLiteral("0"), true);
        Insert(3, QStringLiteral("C3"), QStringLiteral("Cid"), QStringLiteral("1003"), false, true);
    }

    QString Column(const QString &column, int id)
    {
        // Reads one column of one row straight from the table. Tests use it to check what was
        // stored, not the registry's copy.
        return SqlValue(QStringLiteral("select ") + column
                            + QStringLiteral(" from TEmployee where EmployeeID = :id"),
                        {{QStringLiteral("id"), id}})
            .toString();
    }

    // Turns a brace list into the vector type ShowInVTVX returns, so the two can be compared with
    // EXPECT_EQ.
    static std::vector<int> Ids(std::initializer_list<int> ids) { return ids; }

    static unsigned Mode(const QString &path)
    {
        struct stat st { };
        // Only the permission bits are kept, for example 0600. A path that cannot be read gives 0,
        // which fails any mode check.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    }
};

TEST_P(TEmployeeTest, LoadsEveryIdentityIntoItsSlot)
{
    RAcsData acs;
    SetDoor(acs, 5);
    acs.EndDate = At(2029, 12, 31, 23, 59, 59);
    Insert(1, QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("1001"), false, false,
           QStringLiteral("Home"), QStringLiteral("555"), QStringLiteral("a@b"), QStringLiteral("n1"),
           QStringLiteral("n4"), QStringLiteral("PC1"), MakeAcsString(acs));
    Insert(2, QString(), QString(), QStringLiteral("0"), true);
    Insert(3, QStringLiteral("C3"), QStringLiteral("Cid"), QStringLiteral("1003"));
    Insert(6, QStringLiteral("F6"), QStringLiteral("Fay"), QStringLiteral("1006"));

    QList<QPair<int, int>> progress;
    // The callback gets the number of rows loaded and the list size after each row.
    TAllEmployee &emps = CreateAllEmployee([&](int loaded, int size) { progress.append({loaded, size}); });
    // The list has one slot per identity up to the highest, 6. Identities 4 and 5 have no rows but
    // still take slots, and slot index = identity - 1.
    ASSERT_EQ(emps.Count(), 6);
    // There is one progress call per row read, four in all. Each reports the full size of 6 and
    // not the row count.
    EXPECT_EQ(progress, (QList<QPair<int, int>> {{1, 6}, {2, 6}, {3, 6}, {4, 6}}));
    // Slot 1 holds identity 2, the deleted row. It is loaded, not skipped.
    EXPECT_TRUE(emps.Item(1).Emp.Deleted);
    EXPECT_EQ(emps.Item(3).Emp.EmployeeID, 0); // a gap stays an empty record
    EXPECT_EQ(emps.IndexOfID(6), 5);
    // Row 2 is deleted, so it is not listed. Gap slots are not listed either.
    EXPECT_EQ(emps.ShowInVTVX(QString(), false), Ids({1, 3, 6}));

    const REmployee e = emps.GeREmpDataByID(1).Emp;
    // index is the record's own slot, 0 for identity 1.
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.EmployeeCode, QStringLiteral("A1"));
    EXPECT_EQ(e.EmployeeName, QStringLiteral("Ann"));
    EXPECT_EQ(e.CardNo, QStringLiteral("1001"));
    EXPECT_EQ(e.Home, QStringLiteral("Home"));
    EXPECT_EQ(e.Phone, QStringLiteral("555"));
    EXPECT_EQ(e.Email, QStringLiteral("a@b"));
    EXPECT_EQ(e.Note1, QStringLiteral("n1"));
    EXPECT_EQ(e.note4, QStringLiteral("n4"));
    EXPECT_EQ(e.PersonCode, QStringLiteral("PC1"));
    EXPECT_TRUE(e.Sex);
    EXPECT_EQ(e.JobID, 4);
    EXPECT_EQ(e.AccessID, -1);
    EXPECT_EQ(e.Birthday, At(1980, 5, 6));
    EXPECT_EQ(e.RegDate, At(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(e.TimeStamp, At(2023, 7, 8, 9, 10, 11));
    EXPECT_EQ(e.AcsString, MakeAcsString(acs));
    EXPECT_TRUE(e.AcsData == acs);
    EXPECT_EQ(emps.Text(0, TEmpText::Email), QStringLiteral("a@b"));
    EXPECT_EQ(emps.GeREmpDataByCard(QStringLiteral("1003")).Emp.EmployeeID, 3);
    EXPECT_EQ(emps.GeREmpDataByCode(QStringLiteral("F6")).Emp.EmployeeID, 6);
    // Card "0" means no card. The only row holding "0" is the deleted row 2, and the lookup does
    // not return it.
    EXPECT_EQ(emps.GeREmpDataByCard(QStringLiteral("0")).Emp.EmployeeID, 0); // only the deleted one
    // A gap identity gives an empty record with identity 0, not an error.
    EXPECT_EQ(emps.GeREmpDataByID(4).Emp.EmployeeID, 0);

    // Taking a record out shifts the later slots; lookups by identity still find them.
    EXPECT_TRUE(emps.RemoveEmployeeByID(3));
    // Once removed, the identity is no longer found, so a second removal reports failure.
    EXPECT_FALSE(emps.RemoveEmployeeByID(3));
    // After the removal the later slots have moved down, but the identity lookup still finds
    // person 6.
    EXPECT_EQ(emps.GeREmpDataByID(6).Emp.EmployeeCode, QStringLiteral("F6"));
    EXPECT_EQ(emps.ShowInVTVX(QString(), false), Ids({1, 6}));
}

TEST_P(TEmployeeTest, StoredTimesReadInEveryForm)
{
    InsertThree();
    // Times are stored as text here: a date only, a time with milliseconds, a null, and a plain
    // date-time. This checks that each form is read.
    Sql(QStringLiteral("update TEmployee set Birthday = '2001-02-03', RegDate = '2001-02-03 04:05:06.789', "
                       "LeaveDate = null, TimeStamp = '1999-12-31 23:59:59' where EmployeeID = 1"));
    const REmployee e = AllEmployee().GeREmpDataByID(1).Emp;
    EXPECT_EQ(e.Birthday, At(2001, 2, 3));
    // The milliseconds survive, and the value is local time.
    EXPECT_EQ(e.RegDate, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::LocalTime));
    EXPECT_FALSE(e.LeaveDate.isValid());
    EXPECT_EQ(e.TimeStamp, At(1999, 12, 31, 23, 59, 59));
    // A change keeps them as they were.
    REmpData copy = AllEmployee().GeREmpDataByID(1);
    // Any stored change rewrites the row. The check after it shows that RegDate and the null
    // LeaveDate come back unchanged, while TimeStamp becomes the clock.
    ASSERT_TRUE(AllEmployee().SetBlack(copy, true));
    const REmployee after = AllEmployee().GeREmpDataByID(1).Emp;
    EXPECT_EQ(after.RegDate, e.RegDate);
    EXPECT_FALSE(after.LeaveDate.isValid());
    EXPECT_EQ(after.TimeStamp, Clock);
}

TEST_P(TEmployeeTest, EmptyTableGivesAnEmptyList)
{
    // An empty table loads as a list with no slots.
    EXPECT_EQ(AllEmployee().Count(), 0);
    EXPECT_TRUE(AllEmployee().ShowInVTVX(QString(), false).empty());
}

TEST_P(TEmployeeTest, AnUnreadableAccessStringEmptiesOnlyThatPerson)
{
    RAcsData acs;
    SetDoor(acs, 2);
    const QString good = MakeAcsString(acs);
    QString bad = good;
    // Character 100 of a valid access string is replaced, so person 2's string can no longer be
    // read.
    bad[100] = QLatin1Char('?');
    Insert(1, QStringLiteral("A"), QString(), QStringLiteral("0"), false, false, {}, {}, {}, {}, {}, {},
           good);
    Insert(2, QStringLiteral("B"), QString(), QStringLiteral("0"), false, false, {}, {}, {}, {}, {}, {}, bad);
    Insert(3, QStringLiteral("C"), QString(), QStringLiteral("0"), false, false, {}, {}, {}, {}, {}, {},
           good);

    // The broken row does not stop the load. All three persons are there, and 1 and 3 still have
    // door 2.
    ASSERT_EQ(AllEmployee().Count(), 3);
    EXPECT_TRUE(HasDoor(AllEmployee().Item(0).Emp.AcsData, 2));
    EXPECT_TRUE(HasDoor(AllEmployee().Item(2).Emp.AcsData, 2));
    const REmployee broken = AllEmployee().Item(1).Emp;
    EXPECT_EQ(broken.EmployeeCode, QStringLiteral("B"));
    EXPECT_TRUE(broken.AcsString.isEmpty());
    // The unreadable permission is loaded as an empty string with no doors.
    EXPECT_EQ(broken.AcsData.AcsDoorAddr, TChar48 {});
    // The problem is logged once. The entry names the table and identity, and its last field is 0,
    // the value other log rows use for a failed action.
    const QStringList rows = LogRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("|权限数据错误|TEmployee EmployeeID=2: ")))
        << rows.first().toStdString();
    EXPECT_TRUE(rows.first().endsWith(QStringLiteral("|0")));
    // The stored string is left for the operator to replace.
    EXPECT_EQ(Column(QStringLiteral("AcsString"), 2), bad);
}

TEST_P(TEmployeeTest, AddingReusesADeletedRowAndItsSlot)
{
    InsertThree();
    // Loads the registry before adding, so the add updates a list that is already filled.
    AllEmployee();
    REmpData fresh;
    fresh.Emp.EmployeeCode = QStringLiteral("N9");
    fresh.Emp.EmployeeName = QStringLiteral("New");
    fresh.Emp.CardNo = QStringLiteral("2002");
    fresh.Emp.AccessID = 7;
    // AddEmployee takes the first deleted row, identity 2, and writes the new identity and
    // defaults back into fresh.
    ASSERT_TRUE(AllEmployee().AddEmployee(fresh));
    EXPECT_EQ(fresh.Emp.EmployeeID, 2);
    // The requested AccessID 7 comes back as 1. The new person is given permission 1.
    EXPECT_EQ(fresh.Emp.AccessID, 1);
    EXPECT_TRUE(fresh.Emp.EmpEnable);
    EXPECT_EQ(fresh.Emp.TimeStamp, Clock);
    // The defaults are counted from the clock: a leave date 240 months ahead and a permission
    // ending 120 months ahead.
    EXPECT_EQ(fresh.Emp.LeaveDate, AddMonths(Clock, 240));
    EXPECT_EQ(fresh.Emp.AcsData.EndDate, AddMonths(Clock, 120));
    const REmployee slot = AllEmployee().Item(1).Emp;
    EXPECT_FALSE(slot.Deleted);
    EXPECT_EQ(slot.EmployeeCode, QStringLiteral("N9"));
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 2), QStringLiteral("2002"));
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), false), Ids({1, 2}));

    // No deleted row left: a new row, listed at once as a load lists it.
    REmpData another;
    another.Emp.EmployeeCode = QStringLiteral("N10");
    // No deleted row is left, so a new row is inserted, with identity 4, one past the highest.
    ASSERT_TRUE(AllEmployee().AddEmployee(another));
    EXPECT_EQ(another.Emp.EmployeeID, 4);
    // The list grows to four slots at once, without a reload.
    EXPECT_EQ(AllEmployee().Count(), 4);
    const REmployee listed = AllEmployee().GeREmpDataByID(4).Emp;
    EXPECT_EQ(listed.EmployeeCode, QStringLiteral("N10"));
    // A reload reads the new row back with the same code, timestamp and access string the add had
    // put in the list.
    AllEmployee().Refresh();
    EXPECT_EQ(AllEmployee().Count(), 4);
    const REmployee loaded = AllEmployee().GeREmpDataByID(4).Emp;
    EXPECT_EQ(loaded.EmployeeCode, listed.EmployeeCode);
    EXPECT_EQ(loaded.TimeStamp, listed.TimeStamp);
    EXPECT_EQ(loaded.AcsString, listed.AcsString);
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), false), Ids({1, 2, 4}));

    // Each add is logged with the card number and code. A person with no card has an empty first
    // field, as in " N10".
    EXPECT_EQ(LogRows(),
              (QStringList {QStringLiteral("|增加人员|2002 N9|1"), QStringLiteral("|增加人员| N10|1")}));
}

// A new person with card and permission in one step: stored and logged as adding the person
// and then issuing the card would, on a reused row and a new one; a taken card stores nothing.
TEST_P(TEmployeeTest, AddingWithCardAndPermissionAtOnce)
{
    InsertThree();
    RAcsItem lobby;
    lobby.AccessName = QStringLiteral("Lobby");
    SetDoor(lobby.AcsData, 3);
    lobby.AcsData.EndDate = At(2033, 3, 3, 3, 3, 3);
    ASSERT_TRUE(AllAccess().AddAcs(lobby));

    REmpData reused;
    reused.Emp.EmployeeCode = QStringLiteral("N9");
    reused.Emp.CardNo = QStringLiteral("4444");
    reused.Emp.AccessID = lobby.AccessID;
    // Reuses deleted row 2 and stores the card and the Lobby permission in the same step.
    ASSERT_TRUE(AllEmployee().AddEmployeeWithCardAcs(reused));
    EXPECT_EQ(reused.Emp.EmployeeID, 2);
    REmpData fresh;
    fresh.Emp.EmployeeCode = QStringLiteral("N10");
    fresh.Emp.CardNo = QStringLiteral("5555");
    // With no AccessID given, the person gets predefined permission 1, as the column checks below
    // show.
    ASSERT_TRUE(AllEmployee().AddEmployeeWithCardAcs(fresh)); // the new person's permission
    EXPECT_EQ(fresh.Emp.EmployeeID, 4);
    REmpData taken;
    taken.Emp.EmployeeCode = QStringLiteral("N11");
    taken.Emp.CardNo = QStringLiteral("1001");
    // Card 1001 belongs to Ann. The whole add is refused, and the message names the holder.
    EXPECT_FALSE(AllEmployee().AddEmployeeWithCardAcs(taken));
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("该卡已经被使用了! (Ann A1)")});

    EXPECT_EQ(Column(QStringLiteral("CardNo"), 2), QStringLiteral("4444"));
    EXPECT_EQ(Column(QStringLiteral("AcsString"), 2), lobby.AcsSrting);
    EXPECT_EQ(Column(QStringLiteral("ACCESSID"), 2).toInt(), lobby.AccessID);
    EXPECT_TRUE(AllEmployee().GeREmpDataByID(2).Emp.AcsData == lobby.AcsData);
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 4), QStringLiteral("5555"));
    EXPECT_EQ(Column(QStringLiteral("AcsString"), 4), AllAccess().GetAccessAcsStr(1));
    EXPECT_EQ(Column(QStringLiteral("ACCESSID"), 4).toInt(), 1);
    // Still four rows: the refused add stored no row of its own.
    EXPECT_EQ(SqlValue(QStringLiteral("select count(*) from TEmployee")).toInt(), 4);
    // Each add is logged as two events, the add with card 0 and then the card-and-permission
    // change. The refused attempt writes both entries, ending in 0.
    EXPECT_EQ(LogRows(QStringLiteral("Event in ('增加人员', '修改卡权限')")),
              (QStringList {QStringLiteral("|增加人员|0 N9|1"), QStringLiteral("|修改卡权限|4444 N9 |1"),
                                       QStringLiteral("|增加人员|0 N10|1"), QStringLiteral("|修改卡权限|5555 N10 |1"),
                                       QStringLiteral("|增加人员|0 N11|0"), QStringLiteral("|修改卡权限|1001 N11 |0")}));
    // After a reload the card number is still there, so it was stored and not only kept in the
    // list.
    AllEmployee().Refresh();
    EXPECT_EQ(AllEmployee().GeREmpDataByID(4).Emp.CardNo, QStringLiteral("5555"));
}

TEST_P(TEmployeeTest, DeletingBlanksTheRowAndLogsThePreviousNumbers)
{
    InsertThree();
    REmpData person = AllEmployee().GeREmpDataByID(1);
    // Deleting keeps the row. The card becomes "0" and the code and name are cleared, in the table
    // and in the slot, so the row can be reused.
    ASSERT_TRUE(AllEmployee().DeleteEmp(person));
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 1), QStringLiteral("0"));
    EXPECT_TRUE(Column(QStringLiteral("EmployeeCode"), 1).isEmpty());
    EXPECT_TRUE(Column(QStringLiteral("EmployeeName"), 1).isEmpty());
    const REmployee slot = AllEmployee().Item(0).Emp;
    EXPECT_TRUE(slot.Deleted);
    EXPECT_EQ(slot.CardNo, QStringLiteral("0"));
    EXPECT_TRUE(slot.EmployeeCode.isEmpty());
    EXPECT_TRUE(slot.EmployeeName.isEmpty());
    // The log keeps the card number and code the person had before the row was blanked.
    EXPECT_EQ(LogRows(), QStringList {QStringLiteral("|删除人员|1001 A1|1")});
    // Person 3 is blacklisted and person 1 is now deleted, so the ordinary list is empty.
    EXPECT_TRUE(AllEmployee().ShowInVTVX(QString(), false).empty());

    // A failed change leaves the list and logs the failure.
    REmpData ghost;
    ghost.Emp.EmployeeID = 99;
    ghost.Emp.EmployeeCode = QStringLiteral("G");
    // Identity 99 has no row, so the edit fails. It is still logged, with an empty card field and
    // a trailing 0.
    EXPECT_FALSE(AllEmployee().EditEmp(ghost));
    EXPECT_EQ(LogRows().last(), QStringLiteral("|编辑人员| G|0"));
}

TEST_P(TEmployeeTest, CardAndPermissionFromAPredefinedPermissionOrTheirOwn)
{
    InsertThree();
    RAcsItem lobby;
    lobby.AccessName = QStringLiteral("Lobby");
    SetDoor(lobby.AcsData, 3);
    lobby.AcsData.EndDate = At(2033, 3, 3, 3, 3, 3);
    ASSERT_TRUE(AllAccess().AddAcs(lobby));

    REmpData person = AllEmployee().GeREmpDataByID(1);
    person.Emp.CardNo = QStringLiteral("4444");
    person.Emp.AccessID = lobby.AccessID;
    // These doors are ignored. With a predefined AccessID, EditEmpCardAcs replaces the person's
    // AcsData and string with the permission's own.
    SetDoor(person.Emp.AcsData, 9); // replaced by the predefined permission
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(person, false));
    // person was passed by reference and now holds the predefined permission's data.
    EXPECT_TRUE(person.Emp.AcsData == lobby.AcsData);
    EXPECT_EQ(person.Emp.AcsString, lobby.AcsSrting);
    EXPECT_TRUE(AllEmployee().GeREmpDataByID(1).Emp.AcsData == lobby.AcsData);
    EXPECT_EQ(Column(QStringLiteral("AcsString"), 1), lobby.AcsSrting);
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 1), QStringLiteral("4444"));

    RAcsData own;
    SetDoor(own, 200);
    own.EndDate = At(2026, 6, 6);
    person.Emp.AccessID = -1;
    person.Emp.AcsData = own;
    person.Emp.CardNo = QStringLiteral("5555");
    // With true, the own permission is stored but the card number is not. The column keeps 4444
    // while the log shows the requested 5555.
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(person, true)); // several cards: the card stays
    EXPECT_EQ(person.Emp.AcsString, MakeAcsString(own));
    EXPECT_EQ(Column(QStringLiteral("AcsString"), 1), MakeAcsString(own));
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 1), QStringLiteral("4444"));
    EXPECT_EQ(
        LogRows(QStringLiteral("Event = '修改卡权限'")),
        (QStringList {QStringLiteral("|修改卡权限|4444 A1 |1"), QStringLiteral("|修改卡权限|5555 A1 |1")}));
}

// With the facility-code form the shown and the stored card numbers differ: every write
// stores the stored form, and the next load shows the same number again.
TEST_P(TEmployeeTest, CardNumbersAreStoredInTheirStoredForm)
{
    // Format 3 is the facility-code form, with the facility in front of a five-digit card.
    ASSERT_TRUE(Config().SetReaderDataFormat(3).ok());
    InsertThree();
    REmpData person = AllEmployee().GeREmpDataByID(1);
    person.Emp.CardNo = QStringLiteral("21065432");
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(person, false));
    // Worked example: "21065432" splits into facility 210 and card 65432. It is stored as 210 ×
    // 65536 + 65432 = 13827992.
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 1), QString::number(210 * 65536 + 65432));
    AllEmployee().Refresh();
    // A reload turns the stored number back into the shown form.
    EXPECT_EQ(AllEmployee().GeREmpDataByID(1).Emp.CardNo, QStringLiteral("21065432"));
    // Checking the shown number for another person finds it taken. The check converts to the
    // stored form as the write does.
    EXPECT_TRUE(AllEmployee().CheckCard(false, 3, QStringLiteral("21065432")));

    person.Emp.CardNo = QStringLiteral("not a number");
    // A non-numeric card number cannot be converted. The edit fails and the registry keeps the old
    // number.
    EXPECT_FALSE(AllEmployee().EditEmp(person));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(1).Emp.CardNo, QStringLiteral("21065432"));
}

TEST_P(TEmployeeTest, ChecksOfCodeCardAndIdentityNumber)
{
    Insert(1, QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("1001"), false, false, {}, {}, {},
           {}, {}, QStringLiteral("110101"));
    Insert(2, QStringLiteral("B2"), QStringLiteral("Bob"), QStringLiteral("0")); // no card
    Insert(3, QStringLiteral("X"), QStringLiteral("Del"), QStringLiteral("7777"), true);

    struct Case {
        const char *what;
        bool taken;
        bool message;
        std::function<bool()> check;
    };
    // Each lambda builds a deferred call, so every case's check runs only after the messages have
    // been cleared. A result of true means the value is taken.
    const auto code = [](int id, const char *v) {
        return [=] { return TAllEmployee::CheckCode(true, id, QString::fromUtf8(v)); };
    };
    const auto card = [](int id, const char *v) {
        return [=] { return TAllEmployee::CheckCard(true, id, QString::fromUtf8(v)); };
    };
    const auto pc = [](int id, const char *v) {
        return [=] { return TAllEmployee::CheckPersonCode(true, id, QString::fromUtf8(v)); };
    };
    // Deleted persons never block a value. Empty and the literal "0" are not checked. "00" and
    // "-5" are checked as 0 and meet person 2, who holds card "0". A non-numeric card counts as
    // taken.
    const Case cases[] = {
        {"code empty", false, false, code(0, "")},
        {"code own", false, false, code(1, "A1")},
        {"code other", true, true, code(0, "A1")},
        {"code of a deleted person", false, false, code(0, "X")},
        {"card 0", false, false, card(1, "0")},
        {"card empty", false, false, card(1, "")},
        {"card 00 is checked as 0: person 2 has no card", true, true, card(1, "00")},
        {"card -5 is checked as 0", true, true, card(1, "-5")},
        {"card not a number", true, true, card(1, "12a")},
        {"card other", true, true, card(2, "1001")},
        {"card own", false, false, card(1, "1001")},
        {"card of a deleted person", false, false, card(1, "7777")},
        {"identity 0", false, false, pc(2, "0")},
        {"identity other", true, true, pc(2, "110101")},
        {"identity own", false, false, pc(1, "110101")},
    };
    for (const Case &c : cases) {
        // Messages are cleared before each case, so each refusal can be counted as exactly one
        // message.
        Messages.Clear();
        EXPECT_EQ(c.check(), c.taken) << c.what;
        EXPECT_EQ(Messages.Records.size(), c.message ? 1 : 0) << c.what;
    }
    Messages.Clear();
    // Four refusals in a row show each check's own message, in call order. The card check names
    // the holder.
    TAllEmployee::CheckPersonCode(true, 2, QStringLiteral("110101"));
    TAllEmployee::CheckCode(true, 0, QStringLiteral("A1"));
    TAllEmployee::CheckCard(true, 2, QStringLiteral("1001"));
    TAllEmployee::CheckCard(true, 2, QStringLiteral("x"));
    EXPECT_EQ(
        MessageTexts(),
        (QStringList {QStringLiteral("该号码已经被使用了!"), QStringLiteral("该工号已经被使用了!"),
                      QStringLiteral("该卡已经被使用了! (Ann A1)"), QStringLiteral("卡号必须是数字!")}));
}

TEST_P(TEmployeeTest, ListRowsByBlacklistAndQuery)
{
    Insert(1, QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("1001"), false, false,
           QStringLiteral("Elm Street"), QStringLiteral("555-1234"), QStringLiteral("ann@mail"),
           QStringLiteral("gate"), QStringLiteral("last note"));
    Insert(2, QStringLiteral("B2"), QStringLiteral("Bob"), QStringLiteral("1002"), false, true,
           QStringLiteral("Oak Street"));
    Insert(3, QStringLiteral("C3"), QStringLiteral("Cid Street"), QStringLiteral("0"), true, true);
    Insert(4, QStringLiteral("D4"), QStringLiteral("Dee"), QStringLiteral("1004"));

    struct Case {
        const char *query;
        bool black;
        std::vector<int> ids;
    };
    // The search is case sensitive and matches within one field: code, name, card, home or notes.
    // It never matches across two fields or in phone or e-mail. Person 3 is deleted, so it is
    // excluded even though it is blacklisted and its name contains "Street".
    const Case cases[] = {
        {"", false, {1, 4}},    {"", true, {2}}, // 3 is deleted
        {"Street", false, {1}}, {"Street", true, {2}}, {"street", false, {}},
        {"last", false, {1}},   {"gate", false, {1}},  {"555", false, {}}, // telephone is not searched
        {"mail", false, {}}, // nor the e-mail address
        {"100", false, {1, 4}}, // card numbers
        {"A1Ann", false, {}}, // never across two texts
    };
    for (const Case &c : cases)
        EXPECT_EQ(AllEmployee().ShowInVTVX(QString::fromUtf8(c.query), c.black), c.ids) << c.query;
    // A query with an embedded NUL character matches nothing, not even "Ann".
    EXPECT_TRUE(AllEmployee().ShowInVTVX(QStringLiteral("Ann") + QChar(u'\0'), false).empty());
}

TEST_P(TEmployeeTest, BlacklistingSetsTheChangeFlagAndIsLogged)
{
    InsertThree();
    // No blacklist change has been made since the load.
    EXPECT_FALSE(AllEmployee().BlackChange());
    REmpData person = AllEmployee().GeREmpDataByID(1);
    ASSERT_TRUE(AllEmployee().SetBlack(person, true));
    EXPECT_TRUE(AllEmployee().BlackChange());
    EXPECT_TRUE(AllEmployee().GeREmpDataByID(1).Emp.isBlackCard);
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), true), Ids({1, 3}));
    EXPECT_EQ(Count(QStringLiteral("TEmployee where isBlackCard = :b"), {{QStringLiteral("b"), true}}), 2);
    // After the flag is reset, a failed SetBlack on a missing identity must leave it unset.
    AllEmployee().SetBlackChange(false);
    REmpData ghost;
    ghost.Emp.EmployeeID = 77;
    EXPECT_FALSE(AllEmployee().SetBlack(ghost, true));
    EXPECT_FALSE(AllEmployee().BlackChange());
    // Who blocked which card is on record, the refused attempt too.
    const QStringList rows = LogRows();
    // Both the change and the refused attempt are logged. They are told apart by the trailing 1 or
    // 0.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("|设置黑名单|")) && rows[0].endsWith(QStringLiteral("|1")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("|设置黑名单|")) && rows[1].endsWith(QStringLiteral("|0")));
}

TEST_P(TEmployeeTest, EditingPersonsNeedsTheRightEditEmployee)
{
    RUser clerk;
    clerk.UserID = 9;
    // The power string is 60 characters. The comment marks what this value grants. Only the last
    // of the first sixteen characters differs from the next value.
    clerk.PowerStr = QStringLiteral("0000004000000000") + QString(44, QLatin1Char('0')); // Login only
    SetLoginUser(&clerk);
    // With true, a refusal also shows the no-permission message.
    EXPECT_FALSE(TAllEmployee::HasEditPowr(true));
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("您没有该操作的权限!")});
    clerk.PowerStr = QStringLiteral("0000004000000004") + QString(44, QLatin1Char('0')); // and EditEmployee
    SetLoginUser(&clerk);
    EXPECT_TRUE(TAllEmployee::HasEditPowr(true));
}

TEST_P(TEmployeeTest, PhotosInTheDatabase)
{
    InsertThree();
    const REmpData ann = AllEmployee().GeREmpDataByID(1);
    const REmpData cid = AllEmployee().GeREmpDataByID(3);
    // The photo is stored in the database. EmpPhoto then holds the picture just stored.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, Picture(40, 30)));
    EXPECT_EQ(AllEmployee().EmpPhoto().width(), 40);
    const QByteArray stored
        = SqlValue(QStringLiteral("select Photo from TEmployee where EmployeeID = 1")).toByteArray();
    // The stored bytes start with the JPEG start-of-image marker.
    EXPECT_TRUE(stored.startsWith("\xFF\xD8"));

    const QImage shown = AllEmployee().ShowEmpPhotoX(ann);
    EXPECT_EQ(shown.size(), QSize(40, 30));
    // JPEG loses a little, so the red channel is only checked to be within 12 of 200.
    EXPECT_LT(qAbs(qRed(shown.pixel(5, 5)) - 200), 12); // JPEG, so nearly the colour
    // Nobody else's photo shows for a person without one.
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(cid).isNull());
    EXPECT_FALSE(AllEmployee().RefreshEmpPhoto(cid));
    EXPECT_TRUE(AllEmployee().EmpPhoto().isNull());

    // Ten pixels wide or narrower is not shown.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(cid, Picture(10, 30)));
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(cid).isNull());
    EXPECT_TRUE(AllEmployee().RefreshEmpPhoto(cid));

    // Bytes that are not a JPEG are no photo.
    Sql(QStringLiteral("update TEmployee set Photo = :p where EmployeeID = 3"),
        {{QStringLiteral("p"), QByteArray("GIF89a not really")}});
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(cid).isNull());

    // Removing the picture clears the stored photo.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, QImage()));
    EXPECT_TRUE(SqlValue(QStringLiteral("select Photo from TEmployee where EmployeeID = 1")).isNull());
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(ann).isNull());

    // With LargeImage no decoded photo stays behind after showing one.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, Picture(40, 30)));
    RRunConfig run = Config().RunConfig();
    run.LargeImage = true;
    Config().SetRunConfig(run);
    // With LargeImage set, the photo is still returned, but no decoded copy stays in EmpPhoto.
    EXPECT_FALSE(AllEmployee().ShowEmpPhotoX(ann).isNull());
    EXPECT_TRUE(AllEmployee().EmpPhoto().isNull());

    REmpData unsaved;
    // A record never stored has identity 0, so its photo is refused.
    EXPECT_FALSE(AllEmployee().EditEmpPhotox(unsaved, Picture(40, 30)));
}

TEST_P(TEmployeeTest, PhotoFilesStayInTheirFolder)
{
    // The photo folder lies inside the test's own directory, so the file check at the end can see
    // every file written.
    const QString folder = Dir.File(QStringLiteral("pics"));
    REmpPhotoDir photos;
    photos.SaveType = 1;
    photos.FileDir = QStringLiteral("pics"); // relative to the program folder
    struct Case {
        int type;
        const char *code;
        const char *card;
        const char *name; // expected file name
    };
    // FileNameType 0 names by identity, 1 by staff code and 3 by card number. The unknown type 9
    // falls back to identity. An empty code, or card "0", gives "#" plus the identity. Because a
    // leading "#" in a code is escaped to %23, a code can never produce that name.
    const Case cases[] = {
        {0, "A1", "1001", "5.jpg"},
        {1, "A1", "1001", "A1.jpg"},
        {1, "工号 7", "1001", "工号 7.jpg"},
        {1, "../../etc/x", "1001", "%2E.%2F..%2Fetc%2Fx.jpg"},
        {1, "a\\b%c", "1001", "a%5Cb%25c.jpg"},
        {1, ".hidden", "1001", "%2Ehidden.jpg"},
        {1, "#5", "1001", "%235.jpg"},
        {1, "", "1001", "#5.jpg"}, // no value: the identity
        {1, "..", "1001", "%2E..jpg"},
        {3, "A1", "0", "#5.jpg"},
        {3, "A1", "1001", "1001.jpg"},
        {9, "A1", "1001", "5.jpg"},
    };
    for (const Case &c : cases) {
        // The type is changed through the stored configuration before each case, and PhotoFileName
        // reads it from there.
        photos.FileNameType = std::uint8_t(c.type);
        ASSERT_TRUE(Config().SetEmpPhotoDir(photos).ok());
        REmployee e;
        e.EmployeeID = 5;
        e.EmployeeCode = QString::fromUtf8(c.code);
        e.CardNo = QString::fromUtf8(c.card);
        EXPECT_EQ(TAllEmployee::PhotoFileName(e),
                  QString(folder + QLatin1Char('/') + QString::fromUtf8(c.name)))
            << c.code;
    }
    photos.FileNameType = 1;
    ASSERT_TRUE(Config().SetEmpPhotoDir(photos).ok());
    REmployee longName;
    longName.EmployeeID = 8;
    // A 300-character code is not used as a name. The identity form "#8" is used instead.
    longName.EmployeeCode = QString(300, QLatin1Char('x'));
    EXPECT_EQ(TAllEmployee::PhotoFileName(longName), folder + QStringLiteral("/#8.jpg"));
    // A record with no identity has no photo file.
    EXPECT_TRUE(TAllEmployee::PhotoFileName(REmployee {}).isEmpty());

    // Stored and read back as files; nothing is written anywhere else.
    InsertThree();
    REmpData ann = AllEmployee().GeREmpDataByID(1);
    // In the escaped name, only the leading dot and the slash are encoded, so the file stays in
    // the folder: "%2E.%2FA1.jpg".
    ann.Emp.EmployeeCode = QStringLiteral("../A1");
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, Picture(40, 30)));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/%2E.%2FA1.jpg")));
    EXPECT_EQ(AllEmployee().ShowEmpPhotoX(ann).size(), QSize(40, 30));
    // In file mode the database column stays empty.
    EXPECT_TRUE(SqlValue(QStringLiteral("select Photo from TEmployee where EmployeeID = 1")).isNull());
    const REmpData cid = AllEmployee().GeREmpDataByID(3);
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(cid).isNull());
    QStringList written;
    // Walks the whole test directory, subfolders included. The photo must be the only JPEG
    // anywhere in it.
    QDirIterator it(Dir.Path(), QStringList {QStringLiteral("*.jpg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_EQ(written, QStringList {folder + QStringLiteral("/%2E.%2FA1.jpg")});
    // Clearing the picture deletes the file.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, QImage()));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/%2E.%2FA1.jpg")));
}

TEST_P(TEmployeeTest, AHugeIdentityNeitherAbortsTheLoadNorSizesTheList)
{
    InsertThree();
    // The identities are about two thousand million. One slot per identity would need a huge list,
    // so the list size must stay capped.
    Insert(2000000000, QStringLiteral("Z9"), QStringLiteral("Zed"), QStringLiteral("9009"));
    Insert(2000000001, QStringLiteral("Z10"), QStringLiteral("Zoe"), QStringLiteral("9010"));
    QList<QPair<int, int>> progress;
    TAllEmployee &emps = CreateAllEmployee([&](int loaded, int size) { progress.append({loaded, size}); });
    // The list stays within 100000 slots, yet all five rows load, with one progress call each.
    EXPECT_LE(emps.Count(), 100000);
    ASSERT_EQ(progress.size(), 5);
    EXPECT_EQ(progress.last().first, 5);
    EXPECT_LE(progress.last().second, 100000);

    // Every person is there and found by identity.
    EXPECT_EQ(emps.IndexOfID(1), 0);
    EXPECT_EQ(emps.IndexOfID(3), 2);
    EXPECT_EQ(emps.GeREmpDataByID(2000000000).Emp.EmployeeCode, QStringLiteral("Z9"));
    EXPECT_EQ(emps.GeREmpDataByID(2000000001).Emp.EmployeeName, QStringLiteral("Zoe"));
    // An identity that has no row gives an empty record.
    EXPECT_EQ(emps.GeREmpDataByID(1999999999).Emp.EmployeeID, 0);
    EXPECT_EQ(emps.GeREmpDataByCard(QStringLiteral("9009")).Emp.EmployeeID, 2000000000);
    EXPECT_EQ(emps.ShowInVTVX(QString(), false), Ids({1, 2000000000, 2000000001}));
    const int slot = emps.IndexOfID(2000000001);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(emps.Text(slot, TEmpText::EmployeeCode), QStringLiteral("Z10"));

    // Changes reach the record, removals keep the others findable.
    REmpData zed = emps.GeREmpDataByID(2000000000);
    zed.Emp.EmployeeName = QStringLiteral("Zed 2");
    ASSERT_TRUE(emps.EditEmp(zed));
    EXPECT_EQ(emps.GeREmpDataByID(2000000000).Emp.EmployeeName, QStringLiteral("Zed 2"));
    // Removing a low identity does not lose the large ones or the rows after it.
    EXPECT_TRUE(emps.RemoveEmployeeByID(2));
    EXPECT_EQ(emps.GeREmpDataByID(2000000001).Emp.EmployeeCode, QStringLiteral("Z10"));
    EXPECT_EQ(emps.GeREmpDataByID(3).Emp.EmployeeCode, QStringLiteral("C3"));
}

TEST_P(TEmployeeTest, ARowThatCannotBePlacedIsSkippedAndLoggedOnce)
{
    InsertThree();
    // A negative identity cannot be given a slot. It is skipped and logged.
    Insert(-3, QStringLiteral("N3"), QStringLiteral("Negative"), QStringLiteral("3003"));
    // Only SQLite stores this value beyond 32 bits in an integer column, so the extra row and its
    // log entry exist only there.
    if (GetParam() == TEngine::SQLite) // beyond a 32-bit identity
        Sql(QStringLiteral("insert into TEmployee (EmployeeID, EmployeeCode) values (5000000000, 'Big')"));
    TAllEmployee &emps = AllEmployee();
    // The skipped rows take no slots. Only identities 1 to 3 are listed.
    EXPECT_EQ(emps.Count(), 3);
    EXPECT_EQ(emps.ShowInVTVX(QString(), false), Ids({1}));
    EXPECT_EQ(emps.GeREmpDataByCode(QStringLiteral("N3")).Emp.EmployeeID, 0);
    QStringList expected {QStringLiteral("|人员记录无法加载|TEmployee EmployeeID=-3|0")};
    if (GetParam() == TEngine::SQLite)
        expected << QStringLiteral("|人员记录无法加载|TEmployee EmployeeID=5000000000|0");
    EXPECT_EQ(LogRows(), expected);
    // Reloading does not report them again.
    emps.Refresh();
    EXPECT_EQ(emps.Count(), 3);
    EXPECT_EQ(LogRows(), expected);
}

TEST_P(TEmployeeTest, TwoWorkstationsCannotGiveOutOneCard)
{
    InsertThree();
    // Both checked card 1001 before either wrote it; the other workstation wrote first.
    REmpData cid = AllEmployee().GeREmpDataByID(3);
    cid.Emp.CardNo = QStringLiteral("1001");
    EXPECT_FALSE(AllEmployee().EditEmpCardAcs(cid, false));
    // The holder is named, as the database has it.
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("该卡已经被使用了! (Ann A1)")});
    // A plain edit of the same record is refused for the same card.
    EXPECT_FALSE(AllEmployee().EditEmp(cid));
    EXPECT_EQ(MessageTexts().size(), 2);
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("该卡已经被使用了! (Ann A1)"));
    // Both the table and the registry keep Cid's old card.
    EXPECT_EQ(Column(QStringLiteral("CardNo"), 3), QStringLiteral("1003"));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(3).Emp.CardNo, QStringLiteral("1003"));
    // Both refused writes are logged with the card that was attempted and a trailing 0.
    EXPECT_EQ(
        LogRows(),
        (QStringList {QStringLiteral("|修改卡权限|1001 C3 |0"), QStringLiteral("|编辑人员|1001 C3|0")}));
}

TEST_P(TEmployeeTest, PhotoFilesLeaveWithTheirPersonAndAreOwnerOnly)
{
    const QString folder = Dir.File(QStringLiteral("pics"));
    REmpPhotoDir photos;
    photos.SaveType = 1;
    photos.FileDir = QStringLiteral("pics");
    // Sets the file-naming type through the stored configuration. The ASSERT ends only the lambda,
    // not the test.
    const auto use = [&](int type) {
        photos.FileNameType = std::uint8_t(type);
        ASSERT_TRUE(Config().SetEmpPhotoDir(photos).ok());
    };
    const auto jpgs
        = [&] { return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name); };
    // With the umask cleared, the modes checked below are the ones the code asks for: 0600 for
    // files and 0700 for the folder.
    const mode_t oldMask = ::umask(0); // whatever the umask, nobody else may read them
    InsertThree();

    // By identity: a deleted person's photo does not pass to the next holder of the row.
    use(0);
    REmpData ann = AllEmployee().GeREmpDataByID(1);
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(ann, Picture(40, 30)));
    EXPECT_EQ(Mode(folder + QStringLiteral("/1.jpg")), 0600u);
    EXPECT_EQ(Mode(folder), 0700u);
    // Deleting the person removes their photo file.
    ASSERT_TRUE(AllEmployee().DeleteEmp(ann));
    EXPECT_TRUE(jpgs().isEmpty());
    // A file left by an earlier version for the deleted row 2 is not the new person's either.
    ASSERT_TRUE(Picture(40, 30).save(folder + QStringLiteral("/2.jpg"), "JPEG"));
    REmpData newcomer;
    newcomer.Emp.EmployeeCode = QStringLiteral("N1");
    ASSERT_TRUE(AllEmployee().AddEmployee(newcomer));
    // Either deleted row may be reused first. The checks hold in both cases.
    ASSERT_TRUE(newcomer.Emp.EmployeeID == 1 || newcomer.Emp.EmployeeID == 2);
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(newcomer).isNull());
    REmpData second;
    second.Emp.EmployeeCode = QStringLiteral("N2");
    ASSERT_TRUE(AllEmployee().AddEmployee(second));
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(second).isNull());
    // Once both deleted rows are reused, no file is left, the stray 2.jpg included, and neither
    // new person was shown it.
    EXPECT_TRUE(jpgs().isEmpty());

    // By staff number: the next person with that number starts without a photo; a person whose
    // number changes keeps theirs.
    use(1);
    REmpData cid = AllEmployee().GeREmpDataByID(3);
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(cid, Picture(40, 30)));
    EXPECT_EQ(jpgs(), QStringList {QStringLiteral("C3.jpg")});
    cid.Emp.EmployeeCode = QStringLiteral("C9");
    // Changing the staff code renames the file from C3.jpg to C9.jpg, so the person keeps their
    // photo.
    ASSERT_TRUE(AllEmployee().EditEmp(cid));
    EXPECT_EQ(jpgs(), QStringList {QStringLiteral("C9.jpg")});
    EXPECT_EQ(AllEmployee().ShowEmpPhotoX(cid).size(), QSize(40, 30));
    EXPECT_EQ(Mode(folder + QStringLiteral("/C9.jpg")), 0600u);
    ASSERT_TRUE(AllEmployee().DeleteEmp(cid));
    EXPECT_TRUE(jpgs().isEmpty());
    // The person now in row 1 takes the code C9, whose previous owner was deleted along with the
    // photo.
    REmpData heir = AllEmployee().GeREmpDataByID(1);
    heir.Emp.EmployeeCode = QStringLiteral("C9");
    ASSERT_TRUE(AllEmployee().EditEmp(heir));
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(heir).isNull());

    // By card number: the next holder of a card starts without the former holder's photo.
    use(3);
    REmpData holder = AllEmployee().GeREmpDataByID(2);
    holder.Emp.CardNo = QStringLiteral("7007");
    // With naming by card, the file follows the card number and is removed when its holder is
    // deleted.
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(holder, false));
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(holder, Picture(40, 30)));
    EXPECT_EQ(jpgs(), QStringList {QStringLiteral("7007.jpg")});
    ASSERT_TRUE(AllEmployee().DeleteEmp(holder));
    EXPECT_TRUE(jpgs().isEmpty());
    heir = AllEmployee().GeREmpDataByID(1);
    heir.Emp.CardNo = QStringLiteral("7007");
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(heir, false));
    // The next holder of card 7007 gets no photo, because the former holder's file was deleted
    // with them.
    EXPECT_TRUE(AllEmployee().ShowEmpPhotoX(heir).isNull());
    ::umask(oldMask);
}

// Runs every test in this fixture once for each engine. GetParam() tells the tests which engine
// they are on.
LUMORA_DB_ENGINES(TEmployeeTest);
