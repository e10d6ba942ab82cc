// Lost card numbers against a local database and the simulated encoder: a number that was
// ever written to a card is carried to the controllers whatever happens to its holder
// (reported lost, deleted, given another card), "挂失补卡" in one dialog, and what the
// blacklist shows and delivers.

#include "ScreenFixture.h"
#include "UCardIssue.h"
#include "UCardStation.h"
#include "UFrmBlakCards.h"
#include "UFrmCards.h"
#include "UFrmLostCard.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace encodra::sim;

namespace {

using C = TBlackListModel;

Serial SerialOf(quint32 number)
{
    return {quint8(number), quint8(number >> 8), quint8(number >> 16), 0x33};
}

class LostCards : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        Device->authorise(4, Site);
    }
    void TearDown() override
    {
        Black.reset();
        TScreenFixture::TearDown();
    }

    // A person with an own permission ending at `end` (level `level`), card `card` written.
    REmployee Written(const QString &code, quint32 card, const QDateTime &end = QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
                      int level = 0)
    {
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = QStringLiteral("人员") + code;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = QString::number(card);
        d.Emp.AccessID = -1;
        SetDoor(d.Emp.AcsData, 1);
        d.Emp.AcsData.EndDate = end;
        d.Emp.AcsData.CardLevel = level;
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        const REmployee e = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID).Emp;
        Device->placeCard(SimCard::registered(SerialOf(card), 4, Site));
        EXPECT_EQ(TCardIssue::WritePermission(e), TWriteAcsResult::Written);
        return e;
    }
    void LayBlank(quint32 number) { Device->placeCard(SimCard::registered(SerialOf(number), 4, Site)); }

    void OpenBlacklist()
    {
        Black = std::make_unique<TFrmBlakCards>();
        Black->fOnshowResult = ResultSink();
        Black->show();
        Black->RefreshInfo();
    }
    // The blacklist's row showing this card number; -1 when none.
    int RowOfCard(const QString &card) const
    {
        for (int row = 0; row < Black->Model().TopLevelCount(); ++row)
            if (Black->Model().CellText(Black->Model().Child(TListTreeModel::NoNode, row), C::cCard) == card)
                return row;
        return -1;
    }
    QString Cell(int row, int column) const
    {
        return Black->Model().CellText(Black->Model().Child(TListTreeModel::NoNode, row), column);
    }
    void SelectRow(int row)
    {
        Black->MVTV->ClearSelected();
        const int node = Black->Model().Child(TListTreeModel::NoNode, row);
        Black->MVTV->SelectNode(node);
        Black->MVTV->SetFocusedNode(node);
    }
    bool InRegister(qint64 number) const { return AllLostCard().IsLost(number); }
    bool Logged(const QString &title)
    {
        const QList<RLogRow> rows = LogRows();
        return std::any_of(rows.begin(), rows.end(), [&](const RLogRow &r) { return r.Title == title; });
    }

    std::unique_ptr<TFrmBlakCards> Black;
};

// A number through its whole life: reported lost, carried on a blacklist card, found again,
// its cancel card written; the register keeps it exactly as long as something is owed.
TEST_F(LostCards, NumberFromLostToCancelled)
{
    const REmployee p = Written(QStringLiteral("L1"), 8001);
    REmpData person {p};
    ASSERT_TRUE(AllEmployee().ReportLost(person));
    EXPECT_TRUE(InRegister(8001));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(p.EmployeeID).Emp.CardNo, QStringLiteral("0")); // no card to write
    EXPECT_TRUE(Logged(QStringLiteral("挂失")));
    EXPECT_EQ(AllBlackWrite().NumbersToDeliver(), std::vector<qint64> {8001});

    OpenBlacklist();
    const int row = RowOfCard(QStringLiteral("8001"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(row, C::cName), QStringLiteral("人员L1"));
    EXPECT_EQ(Cell(row, C::cState), QStringLiteral("未写入"));
    EXPECT_EQ(Cell(row, C::cSource), QStringLiteral("挂失"));
    EXPECT_EQ(Cell(row, C::cEndDate), QStringLiteral("2030-01-01"));

    // The found card is never given a permission again, at the station or by hand.
    LayBlank(8001);
    TCardStation station;
    station.Start();
    for (int i = 0; i < 5 && station.Cards().empty(); ++i)
        station.Step();
    ASSERT_EQ(station.Cards().size(), 1u);
    EXPECT_EQ(station.Cards()[0].Outcome, TStationOutcome::Blacklisted);
    EXPECT_EQ(station.Cards()[0].Text, QStringLiteral("挂失卡，禁止写卡"));

    // Carried on a blacklist card (a batch of everything owed).
    LayBlank(9001);
    Msgs.QueueAnswer(true); // the batch
    Msgs.QueueAnswer(true); // the card laid
    Black->Btn_BatchBlack->click();
    EXPECT_TRUE(AllBlackWrite().DeliveredAt(8001).isValid());
    EXPECT_TRUE(AllBlackWrite().NumbersToDeliver().empty());
    EXPECT_TRUE(Cell(RowOfCard(QStringLiteral("8001")), C::cState).startsWith(QStringLiteral("已写入黑名单卡")));

    // Found again: the cancel card is owed until written; declined now, it stays listed.
    Msgs.Clear();
    SelectRow(RowOfCard(QStringLiteral("8001")));
    Msgs.QueueAnswer(true); // restore
    Msgs.QueueAnswer(false); // no cancel card now
    Black->SetWhite();
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("是否确认 恢复白名单 ,数量：1?"));
    EXPECT_FALSE(InRegister(8001)); // not lost any more ...
    ASSERT_GE(RowOfCard(QStringLiteral("8001")), 0); // ... but owed a cancel card
    EXPECT_EQ(Cell(RowOfCard(QStringLiteral("8001")), C::cState), QStringLiteral("已找回，待写取消黑名单卡"));

    // The cancel card written: nothing owed, the row goes.
    SelectRow(RowOfCard(QStringLiteral("8001")));
    LayBlank(9002);
    Msgs.QueueAnswer(true);
    Black->Btn_CelBlack->click();
    EXPECT_FALSE(AllBlackWrite().DeliveredAt(8001).isValid());
    Black->RefreshInfo();
    EXPECT_EQ(RowOfCard(QStringLiteral("8001")), -1);
    EXPECT_TRUE(AllLostCard().Entries().empty());
}

// Deleting a person or giving another number: a written card that did not come back goes
// into the register; one that came back is logged as returned. A card never written needs
// nothing.
TEST_F(LostCards, DeletedOrRenumberedHolderKeepsTheOldNumberOwed)
{
    struct RCase {
        const char *name;
        bool renumber; // else deleted
        bool returned;
        bool written;
        bool registered;
        TLostReason reason;
    };
    const RCase cases[] = {
        {"deleted, card kept", false, false, true, true, TLostReason::Deleted},
        {"deleted, card returned", false, true, true, false, TLostReason::Deleted},
        {"deleted, never written", false, false, false, false, TLostReason::Deleted},
        {"new number, old card kept", true, false, true, true, TLostReason::Replaced},
        {"new number, old card returned", true, true, true, false, TLostReason::Replaced},
    };
    quint32 card = 8100;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++card;
        REmployee e;
        if (c.written) {
            e = Written(QStringLiteral("D%1").arg(card), card);
        } else {
            REmpData d;
            d.Emp.EmployeeCode = QStringLiteral("D%1").arg(card);
            ASSERT_TRUE(AllEmployee().AddEmployee(d));
            d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
            d.Emp.CardNo = QString::number(card);
            ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
            e = d.Emp;
        }
        Msgs.Clear();
        Msgs.Answers.clear();
        Msgs.QueueAnswer(c.returned); // "卡片是否已收回？"
        REmpData d = AllEmployee().GeREmpDataByID(e.EmployeeID);
        if (c.renumber) {
            d.Emp.CardNo = QString::number(card + 500);
            ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        } else {
            ASSERT_TRUE(AllEmployee().DeleteEmp(d));
        }
        EXPECT_EQ(Msgs.Records.size(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_TRUE(Msgs.Records[0].text.startsWith(QStringLiteral("卡片是否已收回？")));
        }
        EXPECT_EQ(InRegister(card), c.registered);
        if (c.registered) {
            const auto &entry = AllLostCard().Entries().back();
            EXPECT_EQ(entry.Data.Reason, c.reason);
            EXPECT_EQ(entry.Data.EmployeeID, e.EmployeeID);
            EXPECT_EQ(entry.Data.CardEnd, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        }
    }
    // The register survives a reload (what another workstation reads).
    FreeAllLostCard();
    EXPECT_TRUE(InRegister(8101));
    EXPECT_TRUE(InRegister(8104));
    EXPECT_EQ(AllLostCard().Entries().size(), 2u);
}

// Expiry is what the card carries, never the person's current end date.
TEST_F(LostCards, ExpiryFollowsTheCardNotTheDatabase)
{
    const QDateTime past(QDate(2001, 1, 1), QTime(0, 0));
    const REmployee later = Written(QStringLiteral("E1"), 8201); // card carries 2030
    const REmployee ended = Written(QStringLiteral("E2"), 8202, past);
    const REmployee unlimited = Written(QStringLiteral("E3"), 8203, past, 2); // level "无有效期"
    REmpData never;
    never.Emp.EmployeeCode = QStringLiteral("E4");
    ASSERT_TRUE(AllEmployee().AddEmployee(never));
    never = AllEmployee().GeREmpDataByID(never.Emp.EmployeeID);
    never.Emp.CardNo = QStringLiteral("8204");
    never.Emp.AccessID = -1;
    never.Emp.AcsData.EndDate = past;
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(never, false));

    // The first person's end date moved into the past after the card was written.
    REmpData moved = AllEmployee().GeREmpDataByID(later.EmployeeID);
    moved.Emp.AcsData.EndDate = past;
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(moved, false));

    std::vector<int> ids;
    for (const REmployee &e : {later, ended, unlimited, never.Emp}) {
        REmpData d = AllEmployee().GeREmpDataByID(e.EmployeeID);
        ASSERT_TRUE(AllEmployee().SetBlack(d, true));
        ids.push_back(e.EmployeeID);
    }
    EXPECT_EQ(AllBlackWrite().States(ids),
              (std::vector<TBlackState> {TBlackState::NotDelivered, TBlackState::Expired, TBlackState::NotDelivered,
                                         TBlackState::NotDelivered}));
    EXPECT_TRUE(Logged(QStringLiteral("设置黑名单")));
}

// "挂失补卡" in one dialog: the old number owed, the new card written, the person normal.
TEST_F(LostCards, ReplacementCardInOneDialog)
{
    const REmployee p = Written(QStringLiteral("R1"), 8301);
    LayBlank(8302);
    TFrmLostCard dlg(AllEmployee().GeREmpDataByID(p.EmployeeID));
    EXPECT_EQ(dlg.Label_OldCard->text(), QStringLiteral("8301"));
    dlg.Btn_ReadCardNo->click();
    EXPECT_EQ(dlg.Edit_NewCard->text(), QStringLiteral("8302"));
    EXPECT_TRUE(dlg.Check_Write->isChecked());
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(dlg.Changed());
    EXPECT_TRUE(InRegister(8301));
    EXPECT_FALSE(InRegister(8302));
    const REmployee now = AllEmployee().GeREmpDataByID(p.EmployeeID).Emp;
    EXPECT_EQ(now.CardNo, QStringLiteral("8302"));
    EXPECT_EQ(AllCardWrite().State(p.EmployeeID), TCardState::Normal);
    EXPECT_TRUE(dlg.Label_Result->text().contains(QStringLiteral("权限已写入新卡")));
    EXPECT_TRUE(Logged(QStringLiteral("补卡")));

    // A lost number cannot come back as someone's new card.
    TFrmLostCard again(AllEmployee().GeREmpDataByID(p.EmployeeID));
    again.Edit_NewCard->setText(QStringLiteral("8301"));
    Msgs.Clear();
    again.BitBtn_OK->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("该卡已挂失，禁止写卡"));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(p.EmployeeID).Emp.CardNo, QStringLiteral("8302"));
}

// What a card carries decides its expiry: only a complete write, never level "无有效期" or a
// date within the first 100 days of the stored formats (no date).
TEST_F(LostCards, CarriedEndTable)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
    struct RCase {
        const char *name;
        bool known, complete;
        QDateTime end;
        int level;
        bool expired;
    } cases[] = {
        {"past", true, true, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 0, true},
        {"future", true, true, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), 0, false},
        {"no end date level", true, true, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 2, false},
        {"zero date", true, true, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0, false},
        {"last write incomplete", true, false, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 0, false},
        {"never written", false, true, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 0, false},
    };
    for (const RCase &c : cases) {
        RCarriedEnd e;
        e.Known = c.known;
        e.Complete = c.complete;
        e.End = c.end;
        e.Level = c.level;
        EXPECT_EQ(e.Expired(now), c.expired) << c.name;
    }
}

// A card written on another workstation (the station) is known from the table, not only
// from this workstation's memory: deleting its holder still asks and keeps the number owed.
TEST_F(LostCards, CardWrittenElsewhereIsStillOwed)
{
    REmpData d;
    d.Emp.EmployeeCode = QStringLiteral("W1");
    ASSERT_TRUE(AllEmployee().AddEmployee(d));
    d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
    d.Emp.CardNo = QStringLiteral("8501");
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
    ASSERT_TRUE(DataSystem()
                    .Run(QStringLiteral("insert into TCardWrite (EmployeeID, CardNo, AcsString, UserCode, Complete) "
                                        "values (%1, '8501', '', 'station', 1)")
                             .arg(d.Emp.EmployeeID))
                    .ok());
    Msgs.Clear();
    ASSERT_TRUE(AllEmployee().DeleteEmp(AllEmployee().GeREmpDataByID(d.Emp.EmployeeID)));
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_TRUE(InRegister(8501));
}

TEST_F(LostCards, CommandsKeepTheirRights)
{
    const REmployee p = Written(QStringLiteral("K1"), 8401);
    TFrmCards cards;
    cards.show();
    int dialogs = 0;
    cards.LostDialog = [&dialogs](REmpData &) { return ++dialogs, false; };
    TFrmLostCard dlg(AllEmployee().GeREmpDataByID(p.EmployeeID));
    dlg.Edit_NewCard->setText(QStringLiteral("8402"));
    CheckCommandRights({{QStringLiteral("挂失补卡 (list)"), [&] { cards.MenuItem_Lost->trigger(); },
                         QStringLiteral("SetBlackCard")},
                        {QStringLiteral("仅挂失"), [&] { dlg.Btn_Lost->click(); }, QStringLiteral("SetBlackCard")},
                        {QStringLiteral("挂失补卡"), [&] { dlg.BitBtn_OK->click(); }, QStringLiteral("SetBlackCard")}},
                       [&] { return dialogs == 0 && AllLostCard().Entries().empty(); });
}

} // namespace
