// The home screen's counts and first steps, from the registries over a throwaway database.

#include "DomainTestEnv.h"
#include "UAllLostCard.h"
#include "UAccess.h"
#include "UAllAccess.h"
#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UAllControl.h"
#include "UCardIssue.h"
#include "UEmployee.h"
#include "UHomeSummary.h"

class THomeSummaryTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        FreeRegistries();
    }
    void TearDown() override
    {
        FreeRegistries();
        TDomainTest::TearDown();
    }
    static void FreeRegistries()
    {
        FreeAllCardWrite();
        FreeAllLostCard();
        FreeAllBlackWrite();
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllControl();
    }

    // A person whose own permission ends at end (CardLevel as given).
    void Insert(int id, const QString &card, const QDateTime &end, bool deleted = false, bool black = false,
                int cardLevel = 0)
    {
        RAcsData acs;
        acs.EndDate = end;
        acs.CardLevel = cardLevel;
        Sql(QStringLiteral("insert into TEmployee (EmployeeID, EmployeeCode, EmployeeName, CardNo, Deleted, "
                           "isBlackCard, AcsString, EndDate, ACCESSID) values (:id, :code, :name, :card, "
                           ":del, :black, :acs, :end, -1)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("code"), QStringLiteral("E%1").arg(id)},
             {QStringLiteral("name"), QStringLiteral("P%1").arg(id)},
             {QStringLiteral("card"), card},
             {QStringLiteral("del"), deleted},
             {QStringLiteral("black"), black},
             {QStringLiteral("acs"), MakeAcsString(acs)},
             {QStringLiteral("end"), end}});
    }
};

TEST_P(THomeSummaryTest, CountsPersonsCardsAndPermissionsEndingWithinThirtyDays)
{
    const QDateTime now = Clock;
    Insert(1, QStringLiteral("1001"), now.addDays(10)); // ends soon
    Insert(2, QStringLiteral("1002"), now.addDays(40));
    Insert(3, QStringLiteral("1003"), now.addDays(5), true); // deleted
    Insert(4, QStringLiteral("1004"), now.addDays(5), false, true); // blacklisted
    Insert(5, QStringLiteral("0"), now.addDays(5)); // no card
    Insert(6, QStringLiteral("1006"), now.addDays(3), false, false, 2); // no end date
    Insert(7, QStringLiteral("1007"), now.addDays(-1)); // ended already
    Insert(8, QStringLiteral("1008"), now.addDays(EndingSoonDays)); // the last day counts
    AllEmployee().Refresh();

    const RHomeSummary s = HomeSummary(now);
    EXPECT_EQ(s.Persons, 7);
    EXPECT_EQ(s.IssuedCards, 0); // card numbers typed in, no card written yet
    EXPECT_EQ(s.BlackCards, 1);
    EXPECT_EQ(s.EndingSoon, 2);
    EXPECT_EQ(s.CardsToWrite, 4); // a card number, not blacklisted, never written, not ended
    EXPECT_EQ(s.Encoder, esNotFound);
    // A card is issued once it has been written: on the blacklist or ended since, too.
    const auto write = [](int id) {
        const REmployee e = AllEmployee().GeREmpDataByID(id).Emp;
        ASSERT_TRUE(
            AllCardWrite().Record(id, e.CardNo.toLongLong(), TCardIssue::EffectiveAcsString(e), true));
    };
    write(2);
    EXPECT_EQ(HomeSummary(now).IssuedCards, 1);
    EXPECT_EQ(HomeSummary(now).CardsToWrite, 3);
    write(4);
    write(7);
    EXPECT_EQ(HomeSummary(now).IssuedCards, 3);
    EXPECT_EQ(HomeSummary(now).CardsToWrite, 3);

    // The blacklisted card still opens doors until a blacklist card has carried its number;
    // a cancel-blacklist card with it makes it travel again, an expired card never needs to.
    EXPECT_EQ(s.BlackCardsToWrite, 1);
    ASSERT_TRUE(AllBlackWrite().Record(CardKindBlack, {1004, 0, 0, 0, 0}));
    EXPECT_EQ(HomeSummary(now).BlackCardsToWrite, 0);
    ASSERT_TRUE(AllBlackWrite().Record(CardKindCancelBlack, {1004, 0, 0, 0, 0}));
    EXPECT_EQ(HomeSummary(now).BlackCardsToWrite, 1);
    Clock = now.addDays(6);
    EXPECT_EQ(HomeSummary(Clock).BlackCardsToWrite, 0);
}

TEST_P(THomeSummaryTest, FirstStepsFollowTheLogControllersAndPermissions)
{
    RHomeSummary s = HomeSummary(Clock);
    EXPECT_FALSE(s.MasterCardMade);
    EXPECT_FALSE(s.EncoderAuthorised);
    EXPECT_FALSE(s.ControllersDefined);
    EXPECT_FALSE(s.PermissionDefined);
    EXPECT_EQ(s.Controllers, 0);

    // A failed master card does not count; a made one does.
    ASSERT_TRUE(AllLog().AddLog(QString::fromUtf8("注册母卡"), QStringLiteral("4"), false));
    EXPECT_FALSE(HomeSummary(Clock).MasterCardMade);
    ASSERT_TRUE(AllLog().AddLog(QString::fromUtf8("注册母卡"), QStringLiteral("4"), true));

    RICControl door;
    door.ControlName = QStringLiteral("Door");
    door.SerialNo = QStringLiteral("S1");
    door.Address = 1;
    ASSERT_TRUE(AllControl().AddControl(door));
    AllControl().InitAllData(); // as the screens reload it after an addition

    // A permission that opens nothing (as the seeded default one) is no defined permission.
    RAcsItem none;
    none.AccessName = QStringLiteral("none");
    ASSERT_TRUE(AllAccess().AddAcs(none));
    EXPECT_FALSE(HomeSummary(Clock).PermissionDefined);
    RAcsItem opens;
    opens.AccessName = QStringLiteral("door 1");
    opens.AcsData.AcsDoorAddr[0] = 1;
    ASSERT_TRUE(AllAccess().AddAcs(opens));

    s = HomeSummary(Clock);
    EXPECT_TRUE(s.MasterCardMade);
    EXPECT_TRUE(s.ControllersDefined);
    EXPECT_EQ(s.Controllers, 1);
    EXPECT_TRUE(s.PermissionDefined);
}

LUMORA_DB_ENGINES(THomeSummaryTest);
