// The card update station driven step by step against a local database and the simulated
// encoder (no window): a session of mixed cards, a card left lying, what a card is, and how a
// card differs from its holder's permission.

#include "ScreenFixture.h"
#include "UAllBlackWrite.h"
#include "UAllConfig.h"
#include "UCardIssue.h"
#include "UCardStation.h"
#include "UFrmCardStation.h"
#include "UFrmCards.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace encodra::sim;

namespace {

constexpr quint8 CmdWriteSector = 0x6B;
constexpr quint8 CmdWriteBlock = 0x69;

Serial SerialOf(quint32 number)
{
    return {quint8(number), quint8(number >> 8), quint8(number >> 16), 0x5A};
}

class CardStation : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        Device->authorise(4, Site);
        Staff.AccessName = QStringLiteral("员工");
        SetDoor(Staff.AcsData, 3);
        Staff.AcsData.AcsSTAddr[0] = 9;
        SetFloor(Staff.AcsData, 0, 4);
        Staff.AcsData.EndDate = QDateTime(QDate(2030, 1, 1), QTime(8, 30), Qt::LocalTime);
        ASSERT_TRUE(AllAccess().AddAcs(Staff));
    }

    // A stored person with the card number; accessID -1: a permission of its own (door `door`).
    REmployee AddPerson(const QString &code, quint32 card, int accessID, int door = 7)
    {
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = QStringLiteral("人员") + code;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        AllEmployee().Refresh();
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = QString::number(card);
        d.Emp.AccessID = accessID;
        if (accessID < 0) {
            SetDoor(d.Emp.AcsData, door);
            d.Emp.AcsData.UseTimes = true;
            d.Emp.AcsData.Times = 12;
            d.Emp.AcsData.EndDate = QDateTime(QDate(2031, 5, 6), QTime(7, 8), Qt::LocalTime);
        }
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        return AllEmployee().GeREmpDataByID(d.Emp.EmployeeID).Emp;
    }

    SimCard Registered(quint32 number) const { return SimCard::registered(SerialOf(number), 4, Site); }

    // Lays the card and writes the person's permission on it the ordinary way; returns the card.
    SimCard WrittenCard(const REmployee &emp)
    {
        Device->placeCard(Registered(emp.CardNo.toUInt()));
        EXPECT_EQ(TCardIssue::WritePermission(emp), TWriteAcsResult::Written);
        SimCard card = *Device->card();
        Device->removeCard();
        return card;
    }

    // Lays the card, runs the station until the card has its outcome, and lifts the card.
    // beforeWrite runs once the station is about to write.
    void Lay(TCardStation &station, const SimCard &card, const std::function<void()> &beforeWrite = {})
    {
        Device->removeCard();
        station.Step(); // the empty field
        Device->placeCard(card);
        const std::size_t before = station.Cards().size();
        for (int i = 0; i < 10 && station.Cards().size() == before; ++i) {
            if (station.Phase() == TCardStation::Identified && beforeWrite)
                beforeWrite();
            station.Step();
        }
        ASSERT_EQ(station.Cards().size(), before + 1);
    }

    static bool Wrote(const std::vector<Report> &reports)
    {
        return std::any_of(reports.begin(), reports.end(),
                           [](const Report &r) { return r[1] == CmdWriteSector || r[1] == CmdWriteBlock; });
    }

    RAcsItem Staff;
};

TEST_F(CardStation, SessionOfMixedCardsGivesEveryOutcome)
{
    // Sixteen holders: three carry their permission already, one is blacklisted, one card is
    // lifted in the middle of its write, eleven need writing.
    std::vector<REmployee> holders;
    for (int i = 0; i < 16; ++i)
        holders.push_back(AddPerson(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), 5000 + i,
                                    i % 2 ? -1 : Staff.AccessID, 10 + i));
    std::vector<SimCard> cards;
    for (int i = 0; i < 3; ++i)
        cards.push_back(WrittenCard(holders[i]));
    for (int i = 3; i < 16; ++i)
        cards.push_back(Registered(5000 + i));
    REmpData black {holders[3]};
    ASSERT_TRUE(AllEmployee().SetBlack(black, true));
    // Refused: another site's card, a deleted person's card, a card of nobody, a holder without
    // a permission.
    cards.push_back(SimCard::registered(SerialOf(6001), 4, passwordKey("111111")));
    AddPerson(QStringLiteral("NONE"), 6004, 0); // (before the deletion, whose row a new person takes)
    const REmployee gone = AddPerson(QStringLiteral("GONE"), 6002, -1);
    cards.push_back(WrittenCard(gone));
    Msgs.QueueAnswer(true); // the card came back (else it is a lost card the station refuses)
    ASSERT_TRUE(AllEmployee().DeleteEmp({gone}));
    cards.push_back(Registered(6003));
    cards.push_back(Registered(6004));
    ASSERT_EQ(cards.size(), 20u);

    std::vector<int> order(cards.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(17));

    TCardStation station;
    station.Start();
    std::map<quint32, std::vector<Report>> commandsOf;
    std::map<quint32, SimCard> after;
    for (const int i : order) {
        const quint32 number = cards[i].serial[0] | cards[i].serial[1] << 8 | cards[i].serial[2] << 16;
        Device->clearReceivedReports();
        // Card 5004 leaves the field after the first of its two sector writes (the card number
        // is checked before each).
        Lay(station, cards[i],
            number == 5004 ? std::function<void()>([&] { Device->removeCardAfter(2); })
                           : std::function<void()>());
        commandsOf[number] = Device->receivedReports();
        if (Device->card())
            after[number] = *Device->card();
    }

    const RStationCounts &counts = station.Counts();
    EXPECT_EQ(counts.Done, 11);
    EXPECT_EQ(counts.UpToDate, 3);
    EXPECT_EQ(counts.Refused, 5);
    EXPECT_EQ(counts.Failed, 1);

    std::map<quint32, RStationCard> outcome;
    for (const RStationCard &c : station.Cards())
        outcome[quint32(c.CardNo)] = c;
    ASSERT_EQ(outcome.size(), 20u);
    for (int i = 0; i < 16; ++i) {
        const quint32 number = 5000 + i;
        SCOPED_TRACE(number);
        const RStationCard &c = outcome[number];
        EXPECT_EQ(c.EmployeeID, holders[i].EmployeeID);
        if (i < 3) {
            EXPECT_EQ(c.Outcome, TStationOutcome::UpToDate);
            EXPECT_FALSE(Wrote(commandsOf[number]));
        } else if (i == 3) {
            EXPECT_EQ(c.Outcome, TStationOutcome::Blacklisted);
            EXPECT_FALSE(Wrote(commandsOf[number]));
            EXPECT_EQ(after[number].regSector(0), cards[3].regSector(0));
            continue;
        } else if (i == 4) {
            EXPECT_EQ(c.Outcome, TStationOutcome::Failed);
            EXPECT_TRUE(c.Text.contains(TICWrite::CardIncompleteText()));
            EXPECT_EQ(AllCardWrite().State(c.EmployeeID), TCardState::ToWrite);
            continue;
        } else {
            EXPECT_EQ(c.Outcome, TStationOutcome::Done);
            // What the card carries is the holder's permission, byte for byte but the random one.
            RAcsImage image {after[number].regSector(0), after[number].regSector(1)};
            const RAcsImage expected = TICWrite::MakeAcsImage(
                holders[i].EmployeeID, *TCardIssue::EffectivePermission(holders[i]), image.Sector0[9]);
            EXPECT_EQ(image.Sector0, expected.Sector0);
            EXPECT_EQ(image.Sector1, expected.Sector1);
        }
        EXPECT_EQ(AllCardWrite().State(c.EmployeeID), TCardState::Normal);
    }
    EXPECT_EQ(outcome[6001].Text, QStringLiteral("非本系统卡片"));
    EXPECT_EQ(outcome[6002].Text, QStringLiteral("卡片属于已删除的人员"));
    EXPECT_EQ(outcome[6003].Text, QStringLiteral("无主卡片：本系统无人持有此卡"));
    EXPECT_EQ(outcome[6004].Text, QStringLiteral("持卡人没有权限可写"));
    for (const quint32 refused : {6001u, 6002u, 6003u, 6004u}) {
        EXPECT_EQ(outcome[refused].Outcome, TStationOutcome::Refused);
        EXPECT_FALSE(Wrote(commandsOf[refused]));
    }

    // Every card's outcome in the log; the blacklisted card also as a failed security event.
    int stationRows = 0;
    int securityRows = 0;
    for (const RLogRow &row : LogRows()) {
        stationRows += row.Title == QStringLiteral("写卡工作站");
        if (row.Title == QStringLiteral("黑名单卡")) {
            ++securityRows;
            EXPECT_EQ(row.Msg, QStringLiteral("5003 P03"));
            EXPECT_FALSE(row.Return);
        }
    }
    EXPECT_EQ(stationRows, 20);
    EXPECT_EQ(securityRows, 1);
}

TEST_F(CardStation, CardLeftLyingIsHandledOnceAndLayingItAgainCountsAsNew)
{
    const REmployee p = AddPerson(QStringLiteral("P1"), 4711, -1);
    TCardStation station;
    station.Start();
    Lay(station, Registered(4711));
    Device->placeCard(*Device->card()); // (still lying)
    for (int i = 0; i < 5; ++i)
        station.Step();
    EXPECT_EQ(station.Cards().size(), 1u);
    EXPECT_EQ(station.Phase(), TCardStation::Idle);
    const SimCard written = *Device->card();
    Lay(station, written); // lifted and laid again: now up to date
    ASSERT_EQ(station.Cards().size(), 2u);
    EXPECT_EQ(station.Cards()[0].Outcome, TStationOutcome::Done);
    EXPECT_EQ(station.Cards()[1].Outcome, TStationOutcome::UpToDate);
    EXPECT_EQ(AllCardWrite().State(p.EmployeeID), TCardState::Normal);

    // Stop ends the session at once, even in the middle of a card.
    Device->removeCard();
    station.Step();
    Device->placeCard(Registered(4711));
    station.Step();
    EXPECT_EQ(station.Phase(), TCardStation::Seen);
    station.Stop();
    station.Step();
    EXPECT_FALSE(station.Running());
    EXPECT_EQ(station.Cards().size(), 2u);
}

TEST_F(CardStation, PendingListsCardsToWriteByPermission)
{
    const REmployee a = AddPerson(QStringLiteral("A"), 100, Staff.AccessID);
    const REmployee b = AddPerson(QStringLiteral("B"), 101, -1);
    const REmployee c = AddPerson(QStringLiteral("C"), 102, Staff.AccessID);
    AddPerson(QStringLiteral("D"), 0, Staff.AccessID); // no card
    WrittenCard(c);
    EXPECT_EQ(TCardStation::Pending(0, -1), (std::vector<int> {a.EmployeeID, b.EmployeeID}));
    EXPECT_EQ(TCardStation::Pending(Staff.AccessID, -1), (std::vector<int> {a.EmployeeID}));
    EXPECT_EQ(TCardStation::Pending(0, 3), std::vector<int> {});
}

TEST_F(CardStation, VerifyMarksExactlyTheDoorsAndFloorsThatDiffer)
{
    REmployee p = AddPerson(QStringLiteral("V"), 777, -1, 1);
    REmpData d {p};
    SetDoor(d.Emp.AcsData, 2);
    SetDoor(d.Emp.AcsData, 200);
    d.Emp.AcsData.AcsSTAddr[0] = 5;
    SetFloor(d.Emp.AcsData, 0, 1);
    SetFloor(d.Emp.AcsData, 0, 2);
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
    Device->placeCard(Registered(777));
    ASSERT_EQ(TCardIssue::WritePermission(AllEmployee().GeREmpDataByID(p.EmployeeID).Emp),
              TWriteAcsResult::Written);

    // The database changes: door 1 taken away, door 3 given, floor 1 of elevator 5 swapped
    // for floor 3, elevator 7 added in the slot before it; door 150 is not on a card.
    d = AllEmployee().GeREmpDataByID(p.EmployeeID);
    SetDoor(d.Emp.AcsData, 1, false);
    SetDoor(d.Emp.AcsData, 3);
    SetDoor(d.Emp.AcsData, 150);
    d.Emp.AcsData.AcsSTAddr[1] = 5;
    d.Emp.AcsData.AcsSTLevel[1] = d.Emp.AcsData.AcsSTLevel[0];
    SetFloor(d.Emp.AcsData, 1, 1, false);
    SetFloor(d.Emp.AcsData, 1, 3);
    d.Emp.AcsData.AcsSTAddr[0] = 7;
    d.Emp.AcsData.AcsSTLevel[0] = 0;
    SetFloor(d.Emp.AcsData, 0, 10);
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));

    Device->clearReceivedReports();
    const RCardVerify v = TCardStation::Verify();
    EXPECT_FALSE(Wrote(Device->receivedReports()));
    ASSERT_TRUE(v.Read);
    ASSERT_TRUE(v.HasExpected);
    EXPECT_EQ(v.Holder.EmployeeID, p.EmployeeID);
    EXPECT_EQ(v.Diff.DoorsOnlyOnCard, QList<int> {1});
    EXPECT_EQ(v.Diff.DoorsOnlyInDatabase, QList<int> {3});
    ASSERT_EQ(v.Diff.Elevators.size(), 2);
    EXPECT_EQ(v.Diff.Elevators[0].Address, 5);
    EXPECT_FALSE(v.Diff.Elevators[0].OnlyOnCard || v.Diff.Elevators[0].OnlyInDatabase);
    EXPECT_EQ(v.Diff.Elevators[0].FloorsOnlyOnCard, QList<int> {1});
    EXPECT_EQ(v.Diff.Elevators[0].FloorsOnlyInDatabase, QList<int> {3});
    EXPECT_EQ(v.Diff.Elevators[1].Address, 7);
    EXPECT_TRUE(v.Diff.Elevators[1].OnlyInDatabase);
    EXPECT_EQ(v.Diff.Elevators[1].FloorsOnlyInDatabase, QList<int> {10});
    EXPECT_FALSE(v.Diff.EndDate || v.Diff.CardLevel || v.Diff.Times || v.Diff.AllST);

    // Written again, the card and the database agree.
    ASSERT_EQ(TCardIssue::WritePermission(AllEmployee().GeREmpDataByID(p.EmployeeID).Emp),
              TWriteAcsResult::Written);
    EXPECT_TRUE(TCardStation::Verify().Diff.Same());
}

TEST_F(CardStation, IdentifyTellsWhatLiesOnTheEncoderWithoutWriting)
{
    const REmployee p = AddPerson(QStringLiteral("I1"), 300, -1);
    const SimCard permission = WrittenCard(p);
    SimCard time = Registered(301);
    time.regSector(0) = {};
    {
        const TUSBBlock b = TICWrite::MakeTimeBlock(QDateTime(QDate(2027, 3, 4), QTime(5, 6, 7)));
        std::copy(b.begin(), b.end(), time.regSector(0).begin());
    }
    SimCard black = Registered(302);
    SimCard cancel = Registered(303);
    for (auto [card, act] : {std::pair {&black, CardKindBlack}, std::pair {&cancel, CardKindCancelBlack}}) {
        TUSBBlock b0, b1;
        TICWrite::MakeBlackBlocks(act, {100, 70000, 0, 0, 0}, b0, b1);
        std::copy(b0.begin(), b0.end(), card->regSector(0).begin());
        std::copy(b1.begin(), b1.end(), card->regSector(0).begin() + 16);
    }
    struct RCase {
        const char *Name;
        std::optional<SimCard> Card;
        TCardNature Nature;
        QString Contains;
    };
    const QList<RCase> cases {
        {"none", std::nullopt, TCardNature::NoCard, QStringLiteral("没有卡片")},
        {"blank", SimCard::blank(SerialOf(310)), TCardNature::Foreign, QStringLiteral("无法区分")},
        {"master", SimCard::master(SerialOf(311), 4, Site), TCardNature::Foreign, QStringLiteral("无法区分")},
        {"other site", SimCard::registered(SerialOf(312), 4, passwordKey("222222")), TCardNature::Foreign,
         QStringLiteral("卡号：312")},
        {"empty", Registered(313), TCardNature::Empty, QStringLiteral("尚未写入")},
        {"permission", permission, TCardNature::Permission,
         QStringLiteral("持卡人：人员I1 (I1)\n卡状态：正常")},
        {"time", time, TCardNature::Time, QStringLiteral("时间卡：2027-03-04 05:06:07")},
        {"black", black, TCardNature::Black, QStringLiteral("黑名单卡：100, 70000")},
        {"cancel", cancel, TCardNature::CancelBlack, QStringLiteral("删除黑名单卡：100, 70000")},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Device->removeCard();
        if (c.Card)
            Device->placeCard(*c.Card);
        Device->clearReceivedReports();
        const RCardIdentity id = TCardStation::Identify();
        EXPECT_EQ(id.Nature, c.Nature);
        EXPECT_TRUE(TCardStation::Describe(id).contains(c.Contains))
            << TCardStation::Describe(id).toStdString();
        for (const Report &r : Device->receivedReports())
            EXPECT_TRUE(r[1] == 0x60 || r[1] == 0x6A || r[1] == 0x6C) << int(r[1]);
        if (c.Card) {
            EXPECT_EQ(Device->card()->sectors, c.Card->sectors);
        }
    }
    EXPECT_EQ(TCardStation::Identify().CardHolderID, 0); // (the cancel card is no permission card)
    Device->placeCard(permission);
    EXPECT_EQ(TCardStation::Identify().CardHolderID, p.EmployeeID);
}

TEST_F(CardStation, ScreenRunsASessionFromItsTimerAndShowsEachCard)
{
    const REmployee p = AddPerson(QStringLiteral("S1"), 900, -1);
    REmpData black {AddPerson(QStringLiteral("S2"), 901, -1)};
    ASSERT_TRUE(AllEmployee().SetBlack(black, true));
    TFrmCardStation frm;
    frm.fOnshowResult = ResultSink();
    frm.show();
    ASSERT_EQ(frm.List_Pending->topLevelItemCount(), 1);
    EXPECT_EQ(frm.List_Pending->topLevelItem(0)->text(1), QStringLiteral("人员S1"));

    Device->placeCard(Registered(900));
    frm.Btn_Start->click();
    EXPECT_FALSE(frm.Btn_Start->isEnabled());
    EXPECT_TRUE(frm.Btn_Stop->isEnabled());
    // The timer drives the station; the window keeps processing its events meanwhile.
    const auto until = [&](int cards) {
        for (int i = 0; i < 200 && int(frm.Station().Cards().size()) < cards; ++i)
            QTest::qWait(20);
        return int(frm.Station().Cards().size()) == cards;
    };
    ASSERT_TRUE(until(1));
    EXPECT_TRUE(frm.Label_Status->text().startsWith(QStringLiteral("完成")));
    EXPECT_TRUE(frm.Label_Status->styleSheet().contains(QStringLiteral("#28a03c")));
    EXPECT_TRUE(frm.Label_Name->text().startsWith(QStringLiteral("人员S1")));
    EXPECT_EQ(frm.List_Pending->topLevelItemCount(), 0); // written: no longer waiting
    EXPECT_EQ(AllCardWrite().State(p.EmployeeID), TCardState::Normal);

    Device->removeCard();
    QTest::qWait(2 * TCardStation::PollInterval);
    Device->placeCard(Registered(901));
    ASSERT_TRUE(until(2));
    EXPECT_TRUE(frm.Label_Status->text().startsWith(QStringLiteral("黑名单卡")));
    EXPECT_TRUE(frm.Label_Status->styleSheet().contains(QStringLiteral("#c81e1e")));
    ASSERT_EQ(frm.List_Session->topLevelItemCount(), 2);
    EXPECT_EQ(frm.List_Session->topLevelItem(0)->text(1), QStringLiteral("901"));
    EXPECT_EQ(frm.Label_Counts->text(), QStringLiteral("完成：1    已是最新：0    拒绝：1    失败：0"));

    frm.Btn_Stop->click();
    EXPECT_FALSE(frm.Station().Running());
    EXPECT_TRUE(frm.Btn_Start->isEnabled());
    EXPECT_FALSE(frm.TimerStation->isActive());
}

TEST_F(CardStation, ScreenCommandsAskTheirRights)
{
    AddPerson(QStringLiteral("R1"), 910, -1);
    Device->placeCard(Registered(910));
    TFrmCardStation frm;
    frm.show();
    CheckCommandRights(
        {{QStringLiteral("Btn_Start"), [&] { frm.Btn_Start->click(); }, QStringLiteral("CardStation")},
         {QStringLiteral("Btn_Verify"), [&] { frm.Btn_Verify->click(); }, QStringLiteral("ReadAuthCard")}},
        [&] { return !frm.Station().Running() && frm.Memo_Card->toPlainText().isEmpty(); });

    // Verify shows the differences; identify tells what the card is; neither writes.
    Device->clearReceivedReports();
    frm.Btn_Verify->click();
    EXPECT_TRUE(frm.Memo_Card->toPlainText().contains(QStringLiteral("卡片上没有权限")));
    frm.Btn_Identify->click();
    EXPECT_TRUE(frm.Memo_Card->toPlainText().contains(QStringLiteral("本系统已注册的卡片，尚未写入内容")));
    EXPECT_FALSE(Wrote(Device->receivedReports()));

    // Identify reads only, and not while the interface is locked.
    LoginUser()->SetLock(true);
    frm.Memo_Card->clear();
    frm.Btn_Identify->click();
    EXPECT_TRUE(frm.Memo_Card->toPlainText().isEmpty());
    LoginUser()->SetLock(false);
}

TEST_F(CardStation, CardListIdentifiesTheCardOnTheEncoder)
{
    const REmployee p = AddPerson(QStringLiteral("L1"), 920, -1);
    const SimCard card = WrittenCard(p);
    Device->placeCard(card);
    TFrmCards frm;
    frm.fOnshowResult = ResultSink();
    Msgs.Clear();
    Device->clearReceivedReports();
    frm.Btn_Identify->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Info);
    EXPECT_TRUE(Msgs.Records[0].text.contains(QStringLiteral("权限卡\n有效期：2031-05-06 07:08")));
    EXPECT_TRUE(Msgs.Records[0].text.contains(QStringLiteral("持卡人：人员L1 (L1)")));
    EXPECT_EQ(Results, QList<bool> {true});
    EXPECT_FALSE(Wrote(Device->receivedReports()));
}

// A card laid in the place of the one being written gets nothing, and neither holder is
// recorded as written: at the station, and in the write the dialog and the card list share.
TEST_F(CardStation, SwappedCardGetsNothingAndBothHoldersKeepTheirState)
{
    struct RCase {
        const char *name;
        int swapAfter; // encoder commands of the write step before the other card lies there
        TCardState firstAfter; // the first holder's state afterwards
    };
    const RCase cases[] = {
        {"before the first sector", 0, TCardState::NotWritten},
        {"between the two sectors", 2, TCardState::ToWrite},
        {"before the read-back", 4, TCardState::ToWrite},
    };
    int n = 0;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 first = 7100 + 10 * n, second = 7101 + 10 * n;
        const REmployee a = AddPerson(QStringLiteral("S%1A").arg(n), first, -1, 20);
        const REmployee b = AddPerson(QStringLiteral("S%1B").arg(n), second, Staff.AccessID);
        ++n;
        const SimCard other = Registered(second);

        TCardStation station;
        station.Start();
        Lay(station, Registered(first), [&] { Device->swapCardAfter(c.swapAfter, other); });
        const RStationCard &card = station.Cards().back();
        EXPECT_EQ(card.Outcome, TStationOutcome::Refused);
        EXPECT_TRUE(card.Text.startsWith(QStringLiteral("卡片已更换，未写入"))) << card.Text.toStdString();
        EXPECT_EQ(Device->card()->regSector(0), other.regSector(0));
        EXPECT_EQ(Device->card()->regSector(1), other.regSector(1));
        EXPECT_EQ(AllCardWrite().State(a.EmployeeID), c.firstAfter);
        EXPECT_EQ(AllCardWrite().State(b.EmployeeID), TCardState::NotWritten);

        // The dialog's and the card list's write, swapped at the same point.
        Device->placeCard(Registered(first));
        Device->clearReceivedReports();
        Device->swapCardAfter(1 + c.swapAfter, other); // after the card-number check
        EXPECT_NE(TCardIssue::WritePermission(a), TWriteAcsResult::Written);
        EXPECT_EQ(Device->card()->regSector(0), other.regSector(0));
        EXPECT_EQ(AllCardWrite().State(b.EmployeeID), TCardState::NotWritten);
        EXPECT_NE(AllCardWrite().State(a.EmployeeID), TCardState::Normal);
    }
}

// The station asks the database, not its memory, before it writes: another workstation may
// have blacklisted or deleted the holder, or given the card number to someone else.
TEST_F(CardStation, HolderChangedElsewhereIsRefusedBeforeAnyWrite)
{
    struct RCase {
        const char *name;
        const char *change; // the other workstation's statement, %1 the holder
        TStationOutcome outcome;
        const char *text;
    };
    const RCase cases[] = {
        {"blacklisted", "update TEmployee set isBlackCard = 1 where EmployeeID = %1", TStationOutcome::Blacklisted,
         "黑名单卡，禁止写卡"},
        {"deleted", "update TEmployee set Deleted = 1 where EmployeeID = %1", TStationOutcome::Refused,
         "卡片属于已删除的人员"},
        {"card number moved", "update TEmployee set CardNO = '999999' where EmployeeID = %1", TStationOutcome::Refused,
         "此卡号已在其他工作站改给他人，未写卡"},
    };
    int n = 0;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 number = 7200 + n++;
        const REmployee p = AddPerson(QStringLiteral("H%1").arg(number), number, -1);
        auto q = DataSystem().Run(QString::fromLatin1(c.change).arg(p.EmployeeID));
        ASSERT_TRUE(q.ok());
        EXPECT_FALSE(AllEmployee().GeREmpDataByID(p.EmployeeID).Emp.isBlackCard); // memory does not know

        TCardStation station;
        station.Start();
        Device->clearReceivedReports();
        Lay(station, Registered(number));
        EXPECT_EQ(station.Cards().back().Outcome, c.outcome);
        EXPECT_EQ(station.Cards().back().Text, QString::fromUtf8(c.text));
        EXPECT_FALSE(Wrote(Device->receivedReports()));

        // The dialog's and the card list's write asks the database too.
        Device->placeCard(Registered(number));
        Device->clearReceivedReports();
        Msgs.Clear();
        EXPECT_EQ(TCardIssue::WritePermission(p), TWriteAcsResult::CardDiffers);
        EXPECT_EQ(Msgs.Records.size(), 1);
        EXPECT_FALSE(Wrote(Device->receivedReports()));
    }
}

// Every card-number format: the encoder reads 24 bits, the site shows and stores its own
// form. Writing, the station, the blacklist card and "读卡" all meet on the same card.
TEST_F(CardStation, EveryCardNumberFormatFindsTheSameCard)
{
    struct RCase {
        int format;
        const char *typed; // the card number as the operator types it
        quint32 onEncoder; // the number the encoder reads from that card
        qint64 onBlackCard; // what a blacklist card carries for it
    };
    const RCase cases[] = {
        {0, "5649426", 5649426, 5649426},
        {1, "5649427", 5649427, 5649427},
        {2, "43981", 0x12ABCD, 43981}, // 16 bits kept: the encoder's upper byte is unknown
        {3, "21065432", 210 * 65536 + 65432, 210 * 65536 + 65432},
    };
    struct RRestore {
        ~RRestore() { Config().SetReaderDataFormat(0); }
    } restore;
    int n = 0;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(Config().SetReaderDataFormat(c.format).ok());
        REmpData d;
        d.Emp.EmployeeCode = QStringLiteral("F%1").arg(n++);
        d.Emp.EmployeeName = d.Emp.EmployeeCode;
        ASSERT_TRUE(AllEmployee().AddEmployee(d));
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = QString::fromLatin1(c.typed);
        d.Emp.AccessID = Staff.AccessID;
        ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        const REmployee p = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID).Emp;
        EXPECT_EQ(p.CardNo, QString::fromLatin1(c.typed));

        EXPECT_EQ(Config().ShownCardFromEncoder(int(c.onEncoder)), QString::fromLatin1(c.typed));
        EXPECT_EQ(AllEmployee().HolderOfEncoderCard(int(c.onEncoder)).Emp.EmployeeID, p.EmployeeID);
        EXPECT_EQ(BlackCardValue(p.CardNo), std::optional<qint64>(c.onBlackCard));

        Device->placeCard(Registered(c.onEncoder));
        Msgs.Clear();
        EXPECT_EQ(TCardIssue::WritePermission(p), TWriteAcsResult::Written);
        EXPECT_TRUE(Msgs.Records.isEmpty());
        EXPECT_EQ(AllCardWrite().State(p.EmployeeID), TCardState::Normal);

        TCardStation station;
        station.Start();
        Lay(station, Registered(c.onEncoder));
        EXPECT_EQ(station.Cards().back().EmployeeID, p.EmployeeID);
        EXPECT_EQ(station.Cards().back().Outcome, TStationOutcome::Done);

        Device->placeCard(Registered(c.onEncoder + 1));
        EXPECT_EQ(TAllBlackWrite().WriteCard(CardKindBlack, {c.onBlackCard, 0, 0, 0, 0}), TBlackWriteResult::Written);
        quint8 act = 0;
        int numbers[5] = {};
        ASSERT_TRUE(ICWrite().USBReadBlackCard(act, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]));
        EXPECT_EQ(numbers[0], int(c.onBlackCard & 0xFFFFFF));
    }
    // Another card than the person's: both numbers named, nothing written.
    ASSERT_TRUE(Config().SetReaderDataFormat(0).ok());
    const REmployee p = AddPerson(QStringLiteral("DIFF"), 12345678, -1);
    Device->placeCard(Registered(5649426));
    Msgs.Clear();
    Device->clearReceivedReports();
    EXPECT_EQ(TCardIssue::WritePermission(p), TWriteAcsResult::CardDiffers);
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("卡号不一致! 卡上 5649426，人员 12345678"));
    EXPECT_FALSE(Wrote(Device->receivedReports()));
}

} // namespace
