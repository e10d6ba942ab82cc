// The blacklist against a local database and a simulated encoder: blacklist and
// cancel-blacklist cards, one or a batch, what the controllers have been told, the way back
// to the card list, and the rights.

#include "ScreenFixture.h"
#include "UCardIssue.h"
#include "UFrmBlakCards.h"
#include "UFrmCards.h"
#include "UFrmProcess.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <thread>

using namespace encodra::sim;

namespace {

using C = TCardsListModel;

class FrmBlakCards : public TScreenFixture {
protected:
    void TearDown() override
    {
        Frm.reset();
        FreeFrmProcess();
        TScreenFixture::TearDown();
    }

    // A blacklisted person with a card whose permission ends at end.
    int AddBlack(const QString &code, const QString &card,
                 const QDateTime &end = QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::LocalTime))
    {
        REmpData d;
        d.Emp.EmployeeCode = code;
        d.Emp.EmployeeName = QStringLiteral("人员") + code;
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        AllEmployee().Refresh();
        d = AllEmployee().GeREmpDataByID(d.Emp.EmployeeID);
        d.Emp.CardNo = card;
        d.Emp.AccessID = -1;
        d.Emp.AcsData.EndDate = end;
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        EXPECT_TRUE(AllEmployee().SetBlack(d, true));
        return d.Emp.EmployeeID;
    }
    QStringList AddBlacks(int count, int firstCard)
    {
        QStringList codes;
        for (int i = 0; i < count; ++i) {
            codes << QStringLiteral("K%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            AddBlack(codes.last(), QString::number(firstCard + i));
        }
        return codes;
    }

    void Open()
    {
        Frm = std::make_unique<TFrmBlakCards>();
        Frm->fOnshowResult = ResultSink();
        Frm->show();
    }
    QString Cell(int row, int column) const
    {
        return Frm->Model().CellText(Frm->Model().Child(TListTreeModel::NoNode, row), column);
    }
    QStringList Codes() const
    {
        QStringList codes;
        for (int row = 0; row < Frm->Model().TopLevelCount(); ++row)
            codes << Cell(row, C::cCode);
        return codes;
    }
    void Select(const QStringList &codes)
    {
        Frm->MVTV->ClearSelected();
        for (int row = 0; row < Frm->Model().TopLevelCount(); ++row)
            if (codes.contains(Cell(row, C::cCode))) {
                const int node = Frm->Model().Child(TListTreeModel::NoNode, row);
                Frm->MVTV->SelectNode(node);
                Frm->MVTV->SetFocusedNode(node);
            }
    }
    TBlackState StateOf(const QString &code) const
    {
        return AllBlackWrite().State(AllEmployee().GeREmpDataByCode(code).Emp.EmployeeID);
    }
    void RegisteredCard(quint8 serial = 1)
    {
        Device->placeCard(SimCard::registered({serial, 2, 3, 4}, 4, Site));
        Device->authorise(4, Site);
    }
    static int CardNoOf(quint8 serial) { return serial | 2 << 8 | 3 << 16; }
    // Each time the batch asks for the next card, a new registered card is laid.
    void LayNewCardAtEachStep()
    {
        Msgs.OnAsk = [this, serial = quint8(10)](const QString &text) mutable {
            if (text.contains(QStringLiteral("请放下一张已注册的卡片")))
                RegisteredCard(serial++);
        };
    }
    // What the card on the encoder carries as a blacklist card.
    std::pair<int, std::array<int, 5>> ReadCard()
    {
        quint8 act = 0;
        std::array<int, 5> n {};
        EXPECT_TRUE(ICWrite().USBReadBlackCard(act, n[0], n[1], n[2], n[3], n[4]));
        return {act, n};
    }
    int BlackRecords()
    {
        auto q = DataSystem().Run(QStringLiteral("select count(*) from TBlackCardWrite"));
        return q && q.value().next() ? q.value().value(0).toInt() : -1;
    }

    std::unique_ptr<TFrmBlakCards> Frm;
};

TEST_F(FrmBlakCards, BlacklistCardCarriesUpToFiveNumbersInListOrder)
{
    AddBlack(QStringLiteral("A1"), QStringLiteral("100"));
    AddBlack(QStringLiteral("A2"), QStringLiteral("70000"));
    for (int i = 3; i <= 6; ++i)
        AddBlack(QStringLiteral("A%1").arg(i), QString::number(200 + i));
    RegisteredCard();
    Open();
    ASSERT_EQ(Codes(), (QStringList {"A1", "A2", "A3", "A4", "A5", "A6"}));
    EXPECT_EQ(Cell(0, C::cState), QStringLiteral("未写入"));

    // Six are refused before anything is asked or written.
    Select(Codes());
    Frm->Btn_WriteBlack->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("黑名单数量不得超过5！")}));
    EXPECT_EQ(BlackRecords(), 0);

    // No at the question writes nothing; yes writes kind 11 with 100, 70000, 0, 0, 0.
    Msgs.Clear();
    Select({"A1", "A2"});
    Frm->Btn_WriteBlack->click();
    EXPECT_EQ(BlackRecords(), 0);
    Msgs.QueueAnswer(true);
    Frm->Btn_WriteBlack->click();
    EXPECT_EQ(Msgs.Records.last().text, QStringLiteral("是否确认 制作黑名单卡 ,数量：2?"));
    EXPECT_EQ(Results.last(), true);
    EXPECT_EQ(ReadCard(), (std::pair<int, std::array<int, 5>> {11, {100, 70000, 0, 0, 0}}));
    EXPECT_EQ(Frm->Memo_Black->toPlainText(), QStringLiteral("制作黑名单卡\n100\n70000"));
    EXPECT_TRUE(Frm->CardsList.empty());
    EXPECT_EQ(BlackRecords(), 1);
    EXPECT_TRUE(Cell(0, C::cState).startsWith(QStringLiteral("已写入黑名单卡 ")));
    EXPECT_EQ(StateOf(QStringLiteral("A2")), TBlackState::Delivered);
    EXPECT_EQ(StateOf(QStringLiteral("A3")), TBlackState::NotDelivered);

    // A card number that is no number ends the action with the numeric message.
    ASSERT_TRUE(DataSystem()
                    .Run(QStringLiteral("update TEmployee set CardNo = '12a' where EmployeeCode = 'A3'"))
                    .ok());
    Frm->RefreshInfo();
    Msgs.Clear();
    Select({"A3"});
    Msgs.QueueAnswer(true);
    Frm->Btn_WriteBlack->click();
    EXPECT_EQ(Msgs.Records.last(),
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("卡号 必须是数字!")}));
    EXPECT_EQ(BlackRecords(), 1);
    EXPECT_EQ(ReadCard().second[0], 100);
}

TEST_F(FrmBlakCards, CancelCardsAndReadingCardsBack)
{
    AddBlack(QStringLiteral("C1"), QStringLiteral("300"));
    AddBlack(QStringLiteral("C2"), QStringLiteral("301"));
    RegisteredCard();
    Open();
    Select({"C1", "C2"});
    Msgs.QueueAnswer(true);
    Frm->Btn_CelBlack->click();
    EXPECT_EQ(Results.last(), true);
    EXPECT_EQ(Frm->Memo_Black->toPlainText(), QStringLiteral("制作取消黑名单卡\n300\n301\n0\n0\n0"));
    EXPECT_EQ(Frm->CardsList.size(), 2u); // the working list stays

    Frm->Memo_Black->clear();
    Frm->Btn_ReadBlack->click();
    EXPECT_EQ(Results.last(), true);
    EXPECT_EQ(Frm->Memo_Black->toPlainText(),
              QStringLiteral("读出黑名单\n制作取消黑名单卡\n300\n301\n0\n0\n0"));
    EXPECT_EQ(StateOf(QStringLiteral("C1")), TBlackState::NotDelivered); // a cancel card tells nobody

    // A permission card is no blacklist card: failure, the text box as it was.
    RAcsData acs;
    SetDoor(acs, 1);
    ASSERT_TRUE(ICWrite().USBWriteAcs(1, CardNoOf(1), acs));
    Frm->Btn_ReadBlack->click();
    EXPECT_EQ(Results.last(), false);
    EXPECT_TRUE(Frm->Memo_Black->toPlainText().startsWith(QStringLiteral("读出黑名单")));
}

TEST_F(FrmBlakCards, BatchWritesFiveNumbersPerCardAndRecordsEachCard)
{
    const QStringList codes = AddBlacks(12, 500);
    // Expired: the card written for it carries an end date long past.
    const int x1 = AddBlack(QStringLiteral("X1"), QStringLiteral("900"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    const REmployee expired = AllEmployee().GeREmpDataByID(x1).Emp;
    ASSERT_TRUE(AllCardWrite().Record(x1, 900, TCardIssue::EffectiveAcsString(expired), true));
    RegisteredCard();
    Open();
    EXPECT_EQ(Cell(12, C::cState), QStringLiteral("已过期"));
    Frm->NNotDelivered->trigger();
    EXPECT_EQ(Codes(), codes);
    Frm->NShowAll->trigger();

    // One row selected: every number still to travel, the expired one left out.
    Select({"K01"});
    for (int i = 0; i < 4; ++i)
        Msgs.QueueAnswer(true); // the question, then three cards laid
    LayNewCardAtEachStep();
    Frm->Btn_BatchBlack->click();
    ASSERT_EQ(Msgs.Records.size(), 4);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("是否确认 批量写入黑名单卡 ,数量：12，卡片：3?"));
    EXPECT_EQ(Msgs.Records[1].kind, RRecordedMessage::AskOk); // 确定/取消: an instruction, not a question
    EXPECT_TRUE(Msgs.Records[1].text.contains(QStringLiteral("已写 0 张卡，还剩 12 个卡号，需要 3 张卡。")));
    EXPECT_TRUE(Msgs.Records[3].text.contains(QStringLiteral("已写 2 张卡，还剩 2 个卡号，需要 1 张卡。")));
    EXPECT_EQ(BlackRecords(), 3);
    EXPECT_EQ(ReadCard(), (std::pair<int, std::array<int, 5>> {11, {510, 511, 0, 0, 0}}));
    for (const QString &code : codes)
        EXPECT_EQ(StateOf(code), TBlackState::Delivered) << code.toStdString();
    EXPECT_EQ(StateOf(QStringLiteral("X1")), TBlackState::Expired);
    Frm->NNotDelivered->trigger();
    EXPECT_TRUE(Codes().isEmpty());
    Frm->NDelivered->trigger();
    EXPECT_EQ(Codes(), codes);
}

TEST_F(FrmBlakCards, BatchCardFailingHalfWayKeepsItsNumbersToTravel)
{
    const QStringList codes = AddBlacks(7, 600);
    RegisteredCard();
    Open();
    Select(codes);
    for (int i = 0; i < 3; ++i)
        Msgs.QueueAnswer(true); // the question, two cards; the retry asked next is refused
    LayNewCardAtEachStep();
    // The second card loses its second block. Per card: the card number, its register sector,
    // then the card number before each block, the two blocks, and the read-back (card number and
    // two blocks): the fifteenth report of the batch.
    Device->clearReceivedReports();
    std::thread watcher([this] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Device->receivedReports().size() < 14 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        Device->injectFault(Fault::WriteFails);
    });
    Frm->Btn_BatchBlack->click();
    watcher.join();
    EXPECT_EQ(Results.last(), false);
    EXPECT_TRUE(ICWrite().CardIncomplete());
    ASSERT_EQ(Msgs.Records.size(), 5);
    EXPECT_TRUE(Msgs.Records[3].text.startsWith(TICWrite::CardIncompleteText())); // the retry
    EXPECT_EQ(Msgs.Records[4].kind, RRecordedMessage::Error);
    EXPECT_EQ(BlackRecords(), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(StateOf(codes[i]), i < 5 ? TBlackState::Delivered : TBlackState::NotDelivered) << i;
}

TEST_F(FrmBlakCards, BackToTheCardListOffersTheCancelCardForDeliveredNumbers)
{
    AddBlack(QStringLiteral("W1"), QStringLiteral("700"));
    AddBlack(QStringLiteral("W2"), QStringLiteral("701"));
    AddBlack(QStringLiteral("W3"), QStringLiteral("702"));
    ASSERT_TRUE(AllBlackWrite().Record(CardKindBlack, {700, 0, 0, 0, 0}));
    RegisteredCard();
    TFrmCards cards;
    cards.show();
    EXPECT_TRUE(cards.Model().TopLevelCount() == 0);
    AllEmployee().SetBlackChange(false);
    Open();

    // Not delivered: no reminder.
    Select({"W3"});
    Msgs.QueueAnswer(true);
    Frm->SetWhite();
    EXPECT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Codes(), (QStringList {"W1", "W2"}));

    // Delivered: the reminder offers the cancel card, which takes 700 off again.
    Msgs.Clear();
    Select({"W1"});
    for (int i = 0; i < 3; ++i)
        Msgs.QueueAnswer(true); // restore, make the cancel card, lay it
    LayNewCardAtEachStep();
    Frm->SetWhite();
    ASSERT_EQ(Msgs.Records.size(), 3);
    EXPECT_TRUE(Msgs.Records[1].text.contains(QStringLiteral("700")));
    EXPECT_EQ(Codes(), QStringList {"W2"});
    EXPECT_EQ(ReadCard(), (std::pair<int, std::array<int, 5>> {12, {700, 0, 0, 0, 0}}));
    EXPECT_FALSE(AllBlackWrite().DeliveredAt(700).isValid());

    // The card list shows both when next activated.
    cards.FormActivate();
    EXPECT_EQ(cards.Model().TopLevelCount(), 2);
}

// A blacklist card never silently replaces a resident's permission card: the question names
// the holder; kept, nothing is written; overwritten, the holder's card is "待写卡" at once.
TEST_F(FrmBlakCards, BlacklistCardOverAPermissionCardNamesItsHolder)
{
    AddBlack(QStringLiteral("B1"), QStringLiteral("100"));
    REmpData holder;
    holder.Emp.EmployeeCode = QStringLiteral("H1");
    holder.Emp.EmployeeName = QStringLiteral("张三");
    ASSERT_TRUE(AllEmployee().AddEmployee(holder));
    holder = AllEmployee().GeREmpDataByID(holder.Emp.EmployeeID);
    holder.Emp.CardNo = QString::number(CardNoOf(1));
    holder.Emp.AccessID = -1;
    SetDoor(holder.Emp.AcsData, 2);
    ASSERT_TRUE(AllEmployee().EditEmpCardAcs(holder, false));
    RegisteredCard();
    ASSERT_EQ(TCardIssue::WritePermission(AllEmployee().GeREmpDataByID(holder.Emp.EmployeeID).Emp),
              TWriteAcsResult::Written);
    const SimCard permissionCard = *Device->card();
    Open();

    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        Msgs.Clear();
        Select({"B1"});
        Msgs.QueueAnswer(true); // make the card
        Msgs.QueueAnswer(overwrite);
        Frm->Btn_WriteBlack->click();
        ASSERT_EQ(Msgs.Records.size(), 2);
        EXPECT_TRUE(Msgs.Records[1].text.startsWith(QStringLiteral("该卡是 张三 (H1) 的权限卡")));
        EXPECT_EQ(BlackRecords(), overwrite ? 1 : 0);
        EXPECT_EQ(Results.last(), overwrite);
        if (!overwrite) {
            EXPECT_EQ(Device->card()->regSector(0), permissionCard.regSector(0));
            EXPECT_EQ(AllCardWrite().State(holder.Emp.EmployeeID), TCardState::Normal);
        } else {
            EXPECT_EQ(ReadCard(), (std::pair<int, std::array<int, 5>> {11, {100, 0, 0, 0, 0}}));
            EXPECT_EQ(AllCardWrite().State(holder.Emp.EmployeeID), TCardState::ToWrite);
        }
    }
}

// Each card of a batch must be another card: the same card left on the encoder would carry
// only the last five numbers, so it is refused and its numbers stay to travel.
TEST_F(FrmBlakCards, BatchRefusesTheSameCardTwice)
{
    const QStringList codes = AddBlacks(7, 650);
    RegisteredCard();
    Open();
    Select(codes);
    for (int i = 0; i < 3; ++i)
        Msgs.QueueAnswer(true); // the question, the first card, the same card again; then cancel
    Frm->Btn_BatchBlack->click();
    ASSERT_EQ(Msgs.Records.size(), 5); // the last: what is still to travel
    EXPECT_TRUE(Msgs.Records[3].text.startsWith(QStringLiteral("请放下另一张卡片"))) << Msgs.Records[3].text.toStdString();
    EXPECT_EQ(BlackRecords(), 1);
    EXPECT_EQ(ReadCard(), (std::pair<int, std::array<int, 5>> {11, {650, 651, 652, 653, 654}}));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(StateOf(codes[i]), i < 5 ? TBlackState::Delivered : TBlackState::NotDelivered) << i;
}

// A blacklist card whose numbers count as delivered is not overwritten without the operator
// saying it has been shown at every controller.
TEST_F(FrmBlakCards, BlacklistCardOverAnotherBlacklistCardAsks)
{
    AddBlack(QStringLiteral("Y1"), QStringLiteral("300"));
    AddBlack(QStringLiteral("Y2"), QStringLiteral("301"));
    RegisteredCard();
    Open();
    Select({"Y1"});
    Msgs.QueueAnswer(true);
    Frm->Btn_WriteBlack->click();
    ASSERT_EQ(BlackRecords(), 1);
    Msgs.Clear();
    Select({"Y2"});
    Msgs.QueueAnswer(true); // make the card
    Msgs.QueueAnswer(false); // not yet shown at every controller
    Frm->Btn_WriteBlack->click();
    ASSERT_EQ(Msgs.Records.size(), 2);
    EXPECT_TRUE(Msgs.Records[1].text.startsWith(QStringLiteral("这张卡是黑名单卡，带有卡号 300")));
    EXPECT_EQ(BlackRecords(), 1);
    EXPECT_EQ(ReadCard().second[0], 300);
}

TEST_F(FrmBlakCards, EveryCommandKeepsItsRight)
{
    AddBlack(QStringLiteral("R1"), QStringLiteral("800"));
    RegisteredCard();
    Open();
    Select({"R1"});
    int dialogs = 0;
    Frm->PersonDialog = [&dialogs](REmpData &) { return ++dialogs, false; };
    ASSERT_TRUE(DataSystem().Run(QStringLiteral("delete from TLog")).ok());
    CheckCommandRights(
        {
            {QStringLiteral("edit"), [this] { Frm->EditInfo(); }, QStringLiteral("EditBlackCard")},
            {QStringLiteral("delete"), [this] { Frm->DelInfo(); }, QStringLiteral("DelBlackCard")},
            {QStringLiteral("white"), [this] { Frm->SetWhite(); }, QStringLiteral("CelBlackCard")},
            {QStringLiteral("write"), [this] { Frm->Btn_WriteBlack->click(); },
             QStringLiteral("RegBlackCard")},
            {QStringLiteral("batch"), [this] { Frm->Btn_BatchBlack->click(); },
             QStringLiteral("RegBlackCard")},
            {QStringLiteral("cancel"), [this] { Frm->Btn_CelBlack->click(); },
             QStringLiteral("RegDelBlackCard")},
            {QStringLiteral("read"), [this] { Frm->Btn_ReadBlack->click(); },
             QStringLiteral("ReadBlackCard")},
            {QStringLiteral("register"), [this] { Frm->Btn_RegCard->click(); }, QStringLiteral("RegCard")},
            {QStringLiteral("unregister"), [this] { Frm->Btn_UnRegCard->click(); },
             QStringLiteral("CelRegCard")},
        },
        [&] {
            return dialogs == 0 && Results.isEmpty() && LogRows().isEmpty() && Codes() == QStringList {"R1"}
            && BlackRecords() == 0 && Frm->Memo_Black->toPlainText().isEmpty()
                && Device->card()->state == CardState::Registered;
        });

    // The encoder commands follow the encoder; "读卡" does not.
    ResetICWriteForTest();
    Frm->SetButton();
    for (QPushButton *b : {Frm->Btn_RegCard, Frm->Btn_UnRegCard, Frm->Btn_WriteBlack, Frm->Btn_BatchBlack,
                           Frm->Btn_ReadBlack, Frm->Btn_CelBlack})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(Frm->Btn_ReadCard->isEnabled());
}

} // namespace
