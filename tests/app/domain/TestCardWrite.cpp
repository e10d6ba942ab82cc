// What each card carries: the write record and the card state against the database.

#include "DomainTestEnv.h"
#include "UAllLostCard.h"
#include "UAllAccess.h"
#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UCardIssue.h"
#include "UEmployee.h"

namespace {

// Fixture for the card-write tests. Each test starts at a fixed clock with admin logged in.
// Tear-down frees the card-write, lost-card, employee and access registries, so the next test
// builds them again from its own database and keeps no states held in memory.
class TCardWriteTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        // Every expiry in these tests is judged against this fixed moment. Person D's end date
        // lies two days before it, and the "Ended" permission ends one minute before it, so
        // neither result depends on when the test runs.
        Clock = At(2026, 5, 3, 10, 0, 0);
        // A login is needed because every write record stores the user's code; the history test
        // expects "admin" there. The assertion also shows that this login takes an empty password.
        ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
    }
    void TearDown() override
    {
        // Only the registries are dropped here. The fixture base's tear-down runs last.
        FreeAllCardWrite();
        FreeAllLostCard();
        FreeAllEmployee();
        FreeAllAccess();
        TDomainTest::TearDown();
    }

    // Stores a predefined permission that opens one door and ends well after the clock. The tests
    // later read the returned item's AccessID and AcsSrting, so AddAcs must have filled them into
    // the item passed by reference.
    RAcsItem AddPermission(const QString &name, int door)
    {
        RAcsItem item;
        item.AccessName = name;
        SetDoor(item.AcsData, door);
        item.AcsData.EndDate = At(2030, 1, 1);
        EXPECT_TRUE(AllAccess().AddAcs(item));
        return item;
    }

    // A stored person holding card, with the predefined permission accessID or (for -1) a
    // permission of its own ending at end.
    REmployee AddPerson(const QString &code, const QString &card, int accessID,
                        const QDateTime &end = At(2030, 1, 1), int level = 0)
    {
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = code;
        // The person is stored without card or permission first. After a refresh they are read
        // back by identity, so the card number and permission below are set on the stored record
        // through EditEmpCardAcs, the same call a card edit uses.
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        AllEmployee().Refresh();
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = card;
        d.Emp.AccessID = accessID;
        // Only for -1 is the permission the person's own: door 7, with the given end date and card
        // level. With 0 or a predefined identity, the AccessID alone is set, and the AcsData read
        // back from the registry stays as it was.
        if (accessID < 0) {
            d.Emp.AcsData = RAcsData {};
            SetDoor(d.Emp.AcsData, 7);
            d.Emp.AcsData.EndDate = end;
            d.Emp.AcsData.CardLevel = level;
        }
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        // The record is read back instead of returning d. The caller then sees what EditEmpCardAcs
        // stored, including the access string it derived.
        return AllEmployee().GeREmpDataByID(d.Emp.EmployeeID).Emp;
    }

    // What the encoder would have written for the person as the registry holds it now.
    void Written(int id, bool complete = true)
    {
        const REmployee e = AllEmployee().GeREmpDataByID(id).Emp;
        // Records a write of the card number and access string that TCardIssue derives from the
        // stored person. With complete false, this stands for a write that stopped half-way.
        ASSERT_TRUE(AllCardWrite().Record(id, TCardIssue::ExpectedCardNo(e), TCardIssue::EffectiveAcsString(e),
                                          complete));
    }

    // Returns one state per identity, in the order the identities were given.
    std::vector<TCardState> States(const std::vector<int> &ids) { return AllCardWrite().States(ids); }
};

using S = TCardState;

TEST_P(TCardWriteTest, StateFollowsWhatTheDatabaseSaysTheCardMustCarry)
{
    RAcsItem staff = AddPermission(QStringLiteral("Staff"), 3);
    // A and B share the predefined Staff permission. C has a permission of their own, and D has
    // their own permission that ended before the clock. E has AccessID 0, meaning no permission.
    const REmployee a = AddPerson(QStringLiteral("A"), QStringLiteral("1001"), staff.AccessID);
    const REmployee b = AddPerson(QStringLiteral("B"), QStringLiteral("1002"), staff.AccessID);
    const REmployee own = AddPerson(QStringLiteral("C"), QStringLiteral("1003"), -1);
    const REmployee old = AddPerson(QStringLiteral("D"), QStringLiteral("1004"), -1, At(2026, 5, 1));
    const REmployee none = AddPerson(QStringLiteral("E"), QStringLiteral("1005"), 0);
    const std::vector<int> ids {a.EmployeeID, b.EmployeeID, own.EmployeeID, old.EmployeeID, none.EmployeeID};
    // Before any write, each card is NotWritten except D's. D's end date has passed, so Expired
    // wins over NotWritten.
    EXPECT_EQ(States(ids),
              (std::vector<S> {S::NotWritten, S::NotWritten, S::NotWritten, S::Expired, S::NotWritten}));

    // B is left out on purpose, so it stays NotWritten while the others become current.
    for (const int id : {a.EmployeeID, own.EmployeeID, old.EmployeeID, none.EmployeeID})
        Written(id);
    // E is Normal once written. A person without any permission still has a card that can be up to
    // date. D stays Expired even after a write.
    EXPECT_EQ(States(ids), (std::vector<S> {S::Normal, S::NotWritten, S::Normal, S::Expired, S::Normal}));

    // A changed predefined permission: every holder's card is behind at once.
    SetDoor(staff.AcsData, 4);
    // The item's access string is rebuilt from the new doors. The edited Staff permission then
    // differs from the string stored with A's write.
    staff.AcsSrting = MakeAcsString(staff.AcsData);
    ASSERT_TRUE(AllAccess().EditAcs(staff));
    // Nothing about A changed. A's card is behind only because the predefined permission it
    // carries changed, so the state is worked out from the permission, not from a flag set on the
    // person.
    EXPECT_EQ(States({a.EmployeeID}), std::vector<S> {S::ToWrite});
    Written(a.EmployeeID);
    EXPECT_EQ(States({a.EmployeeID}), std::vector<S> {S::Normal});

    // A new card number, a permission of one's own changed, a write that failed half-way.
    REmpData moved = AllEmployee().GeREmpDataByID(own.EmployeeID);
    // Changing only the card number makes the last write stale, because the write record holds the
    // number the card was written with.
    moved.Emp.CardNo = QStringLiteral("2003");
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(moved, false));
    EXPECT_EQ(AllCardWrite().State(own.EmployeeID), S::ToWrite);
    Written(own.EmployeeID);
    EXPECT_EQ(AllCardWrite().State(own.EmployeeID), S::Normal);
    SetDoor(moved.Emp.AcsData, 9);
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(moved, false));
    EXPECT_EQ(AllCardWrite().State(own.EmployeeID), S::ToWrite);
    // A write recorded as incomplete does not count. The card stays ToWrite until a complete write
    // matches what the database says.
    Written(own.EmployeeID, false);
    EXPECT_EQ(AllCardWrite().State(own.EmployeeID), S::ToWrite);

    // A person going from a predefined permission to none, and the whole record read again.
    REmpData dropped = AllEmployee().GeREmpDataByID(b.EmployeeID);
    // B is written while holding Staff. B is then moved to AccessID 0, so the card still carries
    // Staff doors that the database no longer grants.
    Written(b.EmployeeID);
    dropped.Emp.AccessID = 0;
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(dropped, false));
    EXPECT_EQ(AllCardWrite().State(b.EmployeeID), S::ToWrite);
    const std::vector<S> before = States(ids);
    // With every registry dropped, the states below are read again from the database alone. Equal
    // results show that nothing depended on records cached in memory.
    FreeAllCardWrite();
    FreeAllLostCard();
    FreeAllEmployee();
    FreeAllAccess();
    EXPECT_EQ(States(ids), before);
    // A was rewritten after the Staff edit. C's last write stopped half-way. D is still past its
    // end, and E was written with no permission.
    EXPECT_EQ(before, (std::vector<S> {S::Normal, S::ToWrite, S::ToWrite, S::Expired, S::Normal}));
}

// One person per case, their states asked together as the card list asks them.
TEST_P(TCardWriteTest, StatesTellWhatTheCardNeeds)
{
    const RAcsItem staff = AddPermission(QStringLiteral("Staff"), 3);
    // Ended is added first and then edited. Its end date, one minute before the clock, is stored
    // through EditAcs.
    RAcsItem ended = AddPermission(QStringLiteral("Ended"), 4);
    ended.AcsData.EndDate = At(2026, 5, 3, 9, 59); // a minute ago
    ASSERT_TRUE(AllAccess().EditAcs(ended));
    const QDateTime past = At(2026, 4, 1);
    // The marker that AddPerson treats as "a permission of one's own".
    const int own = -1;
    struct RCase {
        const char *Name;
        QString Card;
        int AccessID; // own: doors of one's own ending at End with Level
        QDateTime End;
        int Level;
        bool Written; // as the registry holds the person
        bool ChangedAfter; // the own permission changed after the write
        S Expected;
    };
    // The table shows the order of precedence. A card number of empty or "0" means NoCard, even
    // after a write. An ended permission, whether own or predefined, is Expired whether written,
    // unwritten or changed since. A nonzero card level keeps a past end date from expiring the
    // card.
    const RCase cases[] = {
        {"no card number", QString(), staff.AccessID, {}, 0, false, false, S::NoCard},
        {"card 0", QStringLiteral("0"), staff.AccessID, {}, 0, false, false, S::NoCard},
        {"card 0, written before", QStringLiteral("0"), staff.AccessID, {}, 0, true, false, S::NoCard},
        {"never written", QStringLiteral("3001"), staff.AccessID, {}, 0, false, false, S::NotWritten},
        {"written", QStringLiteral("3002"), staff.AccessID, {}, 0, true, false, S::Normal},
        {"written, then the permission changed", QStringLiteral("3003"), own, At(2030, 1, 1), 0, true, true,
         S::ToWrite},
        {"own ended, written", QStringLiteral("3004"), own, past, 0, true, false, S::Expired},
        {"own ended, never written", QStringLiteral("3005"), own, past, 0, false, false, S::Expired},
        {"own ended, then changed", QStringLiteral("3006"), own, past, 0, true, true, S::Expired},
        {"predefined ended, never written",
         QStringLiteral("3007"),
         ended.AccessID,
         {},
         0,
         false,
         false,
         S::Expired},
        {"predefined ended, written", QStringLiteral("3008"), ended.AccessID, {}, 0, true, false, S::Expired},
        {"level without end date, never written", QStringLiteral("3009"), own, past, 2, false, false,
         S::NotWritten},
        {"level without end date, written", QStringLiteral("3010"), own, past, 2, true, false, S::Normal},
    };
    std::vector<int> ids;
    std::vector<S> expected;
    int n = 0;
    for (const RCase &c : cases) {
        // Each case gets its own person, P1, P2 and so on. The case's card number and permission
        // are stored through AddPerson.
        const REmployee e = AddPerson(QStringLiteral("P%1").arg(++n), c.Card, c.AccessID, c.End, c.Level);
        if (c.Written)
            Written(e.EmployeeID);
        // Door 9 is added to the own permission after the write, so the stored access string no
        // longer matches the one recorded.
        if (c.ChangedAfter) {
            REmpData changed = AllEmployee().GeREmpDataByID(e.EmployeeID);
            SetDoor(changed.Emp.AcsData, 9);
            ASSERT_TRUE(AllEmployee().EditEmpCardAcs(changed, false));
        }
        ids.push_back(e.EmployeeID);
        expected.push_back(c.Expected);
    }
    // All persons are asked in one States call, as the card list asks them, so the batched lookup
    // is what gets checked.
    const std::vector<S> states = States(ids);
    ASSERT_EQ(states.size(), expected.size());
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(states[i], expected[i]) << cases[i].Name;
    // Checks the display text that CardStateText gives for NoCard.
    EXPECT_EQ(CardStateText(S::NoCard), QStringLiteral("无卡"));
}

// The card number a write records is the encoder's; a person's is held in the site's form.
TEST_P(TCardWriteTest, TheRecordedEncoderNumberIsComparedInTheSiteFormat)
{
    const RAcsItem staff = AddPermission(QStringLiteral("Staff"), 3);
    // A worked example, each shown form reducing to this number. Format 1 shows 0x12345678, whose
    // low 24 bits are 0x345678. Format 3 shows facility 52 and card 22136: 52 × 65536 + 22136 =
    // 3430008 = 0x345678. Format 2 shows only the low 16 bits, 0x5678.
    constexpr qint64 Encoder = 0x345678; // what the encoder reads from the card
    struct RCase {
        int Format;
        QString Shown; // the same card as the site shows it
    };
    const RCase cases[] = {
        {0, QString::number(Encoder)},
        {1, QString::number(0x12345678)}, // the full serial number; the encoder reads 24 bits
        {2, QString::number(0x5678)}, // 16 bits
        {3, QStringLiteral("5222136")}, // facility 52, card 22136
    };
    int n = 0;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Format);
        // The reader format is changed before the person is added, so the card number is stored
        // under the format being tested.
        ASSERT_TRUE(Config().SetReaderDataFormat(c.Format).ok());
        const REmployee e = AddPerson(QStringLiteral("F%1").arg(++n), c.Shown, staff.AccessID);
        // The registry returns the card in the form it was entered, the site's form, and not as
        // the encoder number.
        ASSERT_EQ(e.CardNo, c.Shown);
        // Here the encoder's raw number is recorded, not the person's shown number. Normal then
        // shows that the comparison converts between the two forms.
        ASSERT_TRUE(AllCardWrite().Record(e.EmployeeID, Encoder, staff.AcsSrting, true));
        EXPECT_EQ(AllCardWrite().State(e.EmployeeID), S::Normal);
        // The same write one number off must not match. This proves the Normal above came from the
        // conversion and not from a comparison that always agrees.
        ASSERT_TRUE(AllCardWrite().Record(e.EmployeeID, Encoder + 1, staff.AcsSrting, true));
        EXPECT_EQ(AllCardWrite().State(e.EmployeeID), S::ToWrite);
        // Keep the next format's numbers apart from this one's.
        REmpData gone = AllEmployee().GeREmpDataByID(e.EmployeeID);
        ASSERT_TRUE(AllEmployee().DeleteEmp(gone));
    }
}

TEST_P(TCardWriteTest, HistoryAndARowTakenOverByANewPerson)
{
    const RAcsItem staff = AddPermission(QStringLiteral("Staff"), 3);
    const REmployee a = AddPerson(QStringLiteral("A"), QStringLiteral("1001"), staff.AccessID);
    // The first write is incomplete. The clock then moves on a minute so the two records have
    // different write times.
    Written(a.EmployeeID, false);
    Clock = Clock.addSecs(60);
    Written(a.EmployeeID);
    // The history lists the newest record first. history[0] is the complete write made at the
    // later time, and history[1] is the half-way one.
    const std::vector<RCardWrite> history = AllCardWrite().History(a.EmployeeID);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].Complete);
    EXPECT_FALSE(history[1].Complete);
    EXPECT_EQ(history[0].WriteTime, Clock);
    EXPECT_EQ(history[0].UserCode, QStringLiteral("admin"));
    // The recorded card number is compared in the person's form, "1001".
    EXPECT_EQ(history[0].CardNo, QStringLiteral("1001"));
    EXPECT_EQ(history[0].AcsString, staff.AcsSrting);

    // The deleted person's row goes to the next new person, whose card was never written.
    ASSERT_TRUE(AllEmployee().DeleteEmp(AllEmployee().GeREmpDataByID(a.EmployeeID)));
    // The new person takes the deleted row, so they get A's identity. Their card must not look
    // current because of A's writes.
    const REmployee next = AddPerson(QStringLiteral("N"), QStringLiteral("1001"), staff.AccessID);
    ASSERT_EQ(next.EmployeeID, a.EmployeeID);
    // The deletion left a closing record, so A's earlier writes no longer make this identity's
    // card look written.
    EXPECT_EQ(AllCardWrite().State(next.EmployeeID), S::NotWritten);
    // After the registries are dropped, the same state is read from the database, so the closing
    // record is stored and not only remembered.
    FreeAllCardWrite();
    FreeAllLostCard();
    EXPECT_EQ(AllCardWrite().State(next.EmployeeID), S::NotWritten);
    RCardWrite last;
    // LastWrite reports no write for the new holder of the row, although the row's history still
    // has A's two writes.
    EXPECT_FALSE(AllCardWrite().LastWrite(next.EmployeeID, last));
    EXPECT_EQ(AllCardWrite().History(next.EmployeeID).size(), 3u); // the closing record included
}

TEST_P(TCardWriteTest, TheTableIsAddedToADatabaseMadeBeforeIt)
{
    // The table is dropped to stand for a database created without it. TestDBLink must create it
    // again before the write below can be recorded.
    ASSERT_TRUE(QSqlQuery(DataSystem().Connection()).exec(QStringLiteral("drop table TCardWrite")));
    ASSERT_TRUE(DataSystem().TestDBLink());
    // AccessID 1 is used without being created here. The employee tests show that a fresh database
    // holds a predefined permission with identity 1.
    const REmployee a = AddPerson(QStringLiteral("A"), QStringLiteral("1001"), 1);
    Written(a.EmployeeID);
    FreeAllCardWrite();
    FreeAllLostCard();
    // The write survives a reload, so it went into the table that was created again.
    EXPECT_EQ(AllCardWrite().State(a.EmployeeID), S::Normal);
    // Running the table check on a table that already exists succeeds and keeps the stored row.
    EXPECT_TRUE(DataSystem().EnsureCardWriteTable().ok()); // a second time changes nothing
    EXPECT_EQ(AllCardWrite().History(a.EmployeeID).size(), 1u);
}

TEST_P(TCardWriteTest, BlacklistCardsAreRecordedAlsoInADatabaseMadeBeforeTheirTable)
{
    // As in the previous test, but for the blacklist write table.
    ASSERT_TRUE(QSqlQuery(DataSystem().Connection()).exec(QStringLiteral("drop table TBlackCardWrite")));
    ASSERT_TRUE(DataSystem().TestDBLink());
    // The last card carrying a number decides: blacklist, then cancel, then blacklist again.
    ASSERT_TRUE(AllBlackWrite().Record(CardKindBlack, {100, 70000, 0, 0, 0}));
    Clock = Clock.addSecs(60);
    ASSERT_TRUE(AllBlackWrite().Record(CardKindCancelBlack, {70000, 0, 0, 0, 0}));
    Clock = Clock.addSecs(60);
    ASSERT_TRUE(AllBlackWrite().Record(CardKindBlack, {4294967295, 0, 0, 0, 0}));
    FreeAllBlackWrite();
    // Card 100 was only blacklisted, so it is delivered at the first record's time, the clock
    // before it was advanced.
    EXPECT_EQ(AllBlackWrite().DeliveredAt(100), At(2026, 5, 3, 10, 0, 0));
    // 70000 was blacklisted and then cancelled a minute later. The last record decides, so it
    // counts as not delivered.
    EXPECT_FALSE(AllBlackWrite().DeliveredAt(70000).isValid());
    // 4294967295 is 0xFFFFFFFF. Reduced to the encoder's 24 bits it is 0xFFFFFF, so the full value
    // and the 24-bit value find the same record.
    EXPECT_TRUE(AllBlackWrite().DeliveredAt(4294967295).isValid()); // as the encoder reads it: 24 bits
    EXPECT_TRUE(AllBlackWrite().DeliveredAt(0xFFFFFF).isValid());
    EXPECT_FALSE(AllBlackWrite().DeliveredAt(0).isValid());
    // Running the check again on the table created by TestDBLink succeeds.
    EXPECT_TRUE(DataSystem().EnsureBlackCardWriteTable().ok());
    FreeAllBlackWrite();
}

} // namespace

// Runs every test in this fixture once for each database engine the macro sets up. Each run gets
// its own database.
LUMORA_DB_ENGINES(TCardWriteTest);
