// The system-card screen against the real encoder library and a simulated encoder.

#include "ScreenFixture.h"
#include "UClock.h"
#include "UFrmWriter.h"
#include "UIniFile.h"
#include "UResultLine.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace encodra::sim;

namespace {

// Two different serials, so the master card and the card that is registered, timed and cancelled
// are told apart on the simulated encoder.
const Serial BlankSerial = {0x11, 0x22, 0x33, 0x44};
const Serial MasterSerial = {0x55, 0x66, 0x77, 0x88};

// Each test gets a freshly built and shown TFrmWriter. The screen's result callback is pointed at
// ResultSink(), so the outcome of every button press can be checked through Results.
class FrmWriter : public TScreenFixture {
protected:
    // The base SetUp runs before the screen is constructed, so the screen sees the prepared
    // folder, configuration and encoder when it is built.
    void SetUp() override
    {
        TScreenFixture::SetUp();
        Frm = std::make_unique<TFrmWriter>();
        Frm->fOnshowResult = ResultSink();
        Frm->show();
    }
    // The screen is destroyed before the base TearDown resets the shared modules, so it never
    // outlives the state it reads.
    void TearDown() override
    {
        Frm.reset();
        TScreenFixture::TearDown();
    }

    std::unique_ptr<TFrmWriter> Frm;
};

// These are the defaults with no ICSector configured: sector 4, the sector field read-only, and
// both password fields empty, masked and limited to 6 characters. The clock label is filled and
// its timer is running.
TEST_F(FrmWriter, ShowsTheConfiguredSectorAndNeverTheSitePassword)
{
    EXPECT_EQ(Frm->Edit_Sector->text(), QStringLiteral("4")); // no ICSector configured
    EXPECT_FALSE(Frm->Edit_Sector->isEnabled());
    EXPECT_TRUE(Frm->Edit_Password->text().isEmpty());
    EXPECT_TRUE(Frm->Edit_Password2->text().isEmpty());
    EXPECT_EQ(Frm->Edit_Password2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Frm->Edit_Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Frm->Edit_Password->maxLength(), 6);
    EXPECT_FALSE(Frm->Label_Now->text().isEmpty());
    EXPECT_TRUE(Frm->TimerClock->isActive());
    EXPECT_EQ(Frm->Btn_MakeMaster->toolTip(),
              QStringLiteral("用发卡器制作一个母卡，每个项目必须有一个母卡。"));

    // The first screen is destroyed before the ini file is changed. ResetConfigForTest then makes
    // the next screen read the configuration again instead of reusing what was loaded.
    Frm.reset();
    {
        TIniFile ini(Dir.File(QStringLiteral("Config.ini")));
        // The sector and the master-card password sit under sections spelled with different case.
        // Only the sector is expected to appear on the next screen.
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("ICSector"), 7).ok());
        ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("MasterCardPassword"),
                                    QStringLiteral("246813"))
                        .ok());
    }
    ResetConfigForTest();
    TFrmWriter other;
    other.show();
    EXPECT_EQ(other.Edit_Sector->text(), QStringLiteral("7"));
    EXPECT_TRUE(other.Edit_Password->text().isEmpty()); // the setting is never shown
    // Texts and hints read back from the caption file the first screen wrote.
    EXPECT_EQ(other.Label_Step2->text(),
              QStringLiteral("② 发卡器授权：用母卡给发卡器授权；发卡器每次断电后都要重新授权。"));
    EXPECT_EQ(other.Btn_Auth->toolTip(),
              QStringLiteral("用母卡给发卡器授权，每次断电后必须授权，发卡器才能使用。"));
}

// Every invalid input must produce exactly one error box and nothing else: no report sent to the
// encoder, no log row, no result, and the card stays blank.
TEST_F(FrmWriter, MasterCardPasswordRules)
{
    Device->placeCard(SimCard::blank(BlankSerial));
    struct RCase {
        QString Typed;
        QString Again;
        QString Message;
    };
    // The rows cover an empty entry and spaces only, which count as empty. The length check
    // applies after trimming: " 1234 " is 6 characters typed but 4 after trimming, so it fails the
    // same way as "12345". The last two rows are a missing and a different confirmation.
    const RCase cases[] = {
        {QString(), QString(), QStringLiteral("密码不能为空！")},
        {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("密码不能为空！")},
        {QStringLiteral("12345"), QStringLiteral("12345"), QStringLiteral("密码 的长度不正确，必须为 6")},
        {QStringLiteral(" 1234 "), QStringLiteral(" 1234 "), QStringLiteral("密码 的长度不正确，必须为 6")},
        {QStringLiteral("135790"), QString(), QStringLiteral("两次输入的密码不一致！")},
        {QStringLiteral("135790"), QStringLiteral("135791"), QStringLiteral("两次输入的密码不一致！")},
    };
    for (const RCase &c : cases) {
        Msgs.Clear();
        Frm->Edit_Password->setText(c.Typed);
        Frm->Edit_Password2->setText(c.Again);
        Frm->Btn_MakeMaster->click();
        // The typed text is streamed into the assertion so a failing row names itself.
        ASSERT_EQ(Msgs.Records.size(), 1) << c.Typed.toStdString();
        EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
        EXPECT_EQ(Msgs.Records[0].text, c.Message);
    }
    EXPECT_TRUE(Device->receivedReports().empty());
    EXPECT_TRUE(LogRows().isEmpty());
    EXPECT_TRUE(Results.isEmpty());
    EXPECT_EQ(Device->card()->state, CardState::Blank);

    // The valid case leaves no message and wipes both password fields. It turns the blank card
    // into a master for the screen's sector 4, keyed by passwordKey of the typed text, and writes
    // one log row whose Msg is the sector, made by admin.
    Msgs.Clear();
    Frm->Edit_Password->setText(QStringLiteral("135790"));
    Frm->Edit_Password2->setText(QStringLiteral("135790"));
    Frm->Btn_MakeMaster->click();
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_TRUE(Frm->Edit_Password->text().isEmpty()); // not left on the screen
    EXPECT_TRUE(Frm->Edit_Password2->text().isEmpty());
    EXPECT_EQ(Results, QList<bool>({true}));
    const SimCard card = Device->card().value();
    EXPECT_EQ(card.state, CardState::Master);
    EXPECT_EQ(card.registerSector, 4);
    EXPECT_EQ(card.password, passwordKey("135790"));
    const QList<RLogRow> log = LogRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].Title, QStringLiteral("注册母卡"));
    EXPECT_EQ(log[0].Msg, QStringLiteral("4"));
    EXPECT_TRUE(log[0].Return);
    EXPECT_EQ(log[0].UserCode, QStringLiteral("admin"));
}

// Sector 260 does not fit in one byte. Truncating it would give 260 - 256 = 4, the default sector,
// so the screen must refuse it with a message and send nothing to the encoder.
TEST_F(FrmWriter, ASectorBeyondOneByteIsRefusedNotWrapped)
{
    Device->placeCard(SimCard::blank(BlankSerial));
    Frm->Edit_Password->setText(QStringLiteral("530617"));
    Frm->Edit_Password2->setText(QStringLiteral("530617"));
    Frm->Edit_Sector->setText(QStringLiteral("260"));
    Frm->Btn_MakeMaster->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("注册卡扇区 必须是数字，且小于255"));
    EXPECT_TRUE(Device->receivedReports().empty());
}

// The order of work of a new site, as the screen explains it, followed by a time card at a
// fixed clock time that is read back.
TEST_F(FrmWriter, OrderOfWorkAndTimeCard)
{
    // The master card is made on MasterSerial first, so it can authorise the encoder later in the
    // test.
    Device->placeCard(SimCard::blank(MasterSerial));
    Frm->Edit_Password->setText(QStringLiteral("530617"));
    Frm->Edit_Password2->setText(QStringLiteral("530617"));
    Frm->Btn_MakeMaster->click();
    ASSERT_EQ(Device->card()->state, CardState::Master);

    // Without authorisation a blank card cannot be registered.
    Device->placeCard(SimCard::blank(BlankSerial));
    Frm->Btn_RegCard->click();
    // Status 13 is the code that ResultLineText turns into the "not authorised" text checked
    // below.
    EXPECT_EQ(ICWrite().USBResult(), 13);
    // The result line names the button and explains the status.
    EXPECT_EQ(Frm->ResultOperation, QStringLiteral("空白卡片注册"));
    EXPECT_EQ(ResultLineText(Frm->ResultOperation, false, ICWrite().USBResult()),
              QStringLiteral("空白卡片注册：发卡器未授权  操作失败！  请先用母卡给发卡器授权"));

    // A master card for sector 4 and the fixture's Site is what lets Btn_Auth authorise the
    // encoder.
    Device->placeCard(SimCard::master(MasterSerial, 4, Site));
    Frm->Btn_Auth->click();
    EXPECT_EQ(ICWrite().EncoderState(), esAuthorised);
    EXPECT_TRUE(Device->authorised());

    Device->placeCard(SimCard::blank(BlankSerial));
    Frm->Btn_RegCard->click();
    EXPECT_EQ(Device->card()->state, CardState::Registered);

    // A fixed clock makes the time written to the card predictable, so the value read back can be
    // compared exactly.
    SetClockForTest([] { return QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)); });
    Frm->Btn_TimeCard->click();
    Frm->Btn_ReadTime->click();
    EXPECT_EQ(Frm->Label_CardTime->text(), QStringLiteral("2031-12-31 23:59:58"));

    Frm->Btn_UnRegCard->click();
    EXPECT_EQ(Device->card()->state, CardState::Blank);

    // There is one result per click, in click order: make master, the refused register, authorise,
    // register, time card, read time, unregister.
    EXPECT_EQ(Results, QList<bool>({true, false, true, true, true, true, true}));
    const QList<RLogRow> log = LogRows();
    // Authorisation and reading leave no log entry.
    QStringList titles;
    QList<bool> returns;
    for (const RLogRow &r : log) {
        titles << r.Title;
        returns << r.Return;
    }
    // The refused registration is logged with Return false. Authorising and reading the time add
    // no rows, so seven actions leave five rows.
    EXPECT_EQ(titles,
              QStringList({QStringLiteral("注册母卡"), QStringLiteral("卡片注册"), QStringLiteral("卡片注册"),
                           QStringLiteral("制作时间卡"), QStringLiteral("卡片注销")}));
    EXPECT_EQ(returns, QList<bool>({true, false, true, true, true}));
    // Unregistering logs a single space as its message.
    EXPECT_EQ(log.last().Msg, QStringLiteral(" "));
}

// The card carries a door permission rather than a time. Reading it therefore reports failure with
// encoder status 0, and the stale label text is cleared.
TEST_F(FrmWriter, APermissionCardIsNoTimeCard)
{
    Device->placeCard(SimCard::registered(BlankSerial, 4, Site));
    Device->authorise(4, Site);
    RAcsData acs;
    SetDoor(acs, 3);
    acs.EndDate = QDateTime(QDate(2030, 1, 2), QTime(3, 4));
    ASSERT_TRUE(ICWrite().USBWriteAcs(1, 0x332211, acs));

    Frm->Label_CardTime->setText(QStringLiteral("old"));
    Frm->Btn_ReadTime->click();
    EXPECT_EQ(Results, QList<bool>({false}));
    EXPECT_EQ(ICWrite().USBResult(), 0); // read fine, but not a time card
    EXPECT_TRUE(Frm->Label_CardTime->text().isEmpty());
}

// All eight buttons are enabled while an encoder is present, and the warning label is hidden.
TEST_F(FrmWriter, ButtonsFollowTheEncoder)
{
    const QList<QPushButton *> buttons
        = {Frm->Btn_MakeMaster, Frm->Btn_CancelMaster, Frm->Btn_Auth,     Frm->Btn_UnAuth,
           Frm->Btn_RegCard,    Frm->Btn_UnRegCard,    Frm->Btn_TimeCard, Frm->Btn_ReadTime};
    for (QPushButton *b : buttons)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(Frm->Label_NoEncoder->isVisible());

    // Resetting the simulator empties its bus, so FindUSBWrite finds nothing. SetButton is then
    // called directly so the screen re-checks the encoder.
    EncoderSimulator::instance().reset();
    EXPECT_FALSE(ICWrite().FindUSBWrite());
    Frm->SetButton();
    for (QPushButton *b : buttons)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(Frm->Label_NoEncoder->isVisible());

    // A screen made while no encoder is known starts disabled too.
    TFrmWriter fresh;
    fresh.show();
    EXPECT_FALSE(fresh.Btn_ReadTime->isEnabled());
}

// Each button asks for exactly one right, the one paired with it in the table.
TEST_F(FrmWriter, RightsAndQuestions)
{
    struct RCase {
        QPushButton *Button;
        QString Right;
    };
    const RCase cases[] = {
        {Frm->Btn_MakeMaster, QStringLiteral("MastCard")},
        {Frm->Btn_CancelMaster, QStringLiteral("CelMastCard")},
        {Frm->Btn_Auth, QStringLiteral("Writer")},
        {Frm->Btn_UnAuth, QStringLiteral("CelWriter")},
        {Frm->Btn_RegCard, QStringLiteral("RegCard")},
        {Frm->Btn_UnRegCard, QStringLiteral("CelRegCard")},
        {Frm->Btn_TimeCard, QStringLiteral("RegTimeCard")},
        {Frm->Btn_ReadTime, QStringLiteral("CelRegTimeCard")},
    };
    Device->placeCard(SimCard::blank(BlankSerial));
    // With Allow false every right is denied, so no click may reach the encoder, report a result
    // or show a message.
    Allow = false;
    for (const RCase &c : cases) {
        RightsAsked.clear();
        c.Button->click();
        EXPECT_EQ(RightsAsked, QStringList({c.Right}));
    }
    EXPECT_TRUE(Device->receivedReports().empty());
    EXPECT_TRUE(Results.isEmpty());
    EXPECT_TRUE(Msgs.Records.isEmpty());

    // A question answered No ends the action silently.
    Allow = true;
    // The encoder is authorised first, so withdrawing the authorisation has something to act on.
    Device->authorise(4, Site);
    // No answer is queued, so each confirmation is answered No and only the question itself is
    // recorded.
    Frm->Btn_CancelMaster->click();
    Frm->Btn_UnAuth->click();
    ASSERT_EQ(Msgs.Records.size(), 2);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("是否注销母卡？"));
    EXPECT_EQ(Msgs.Records[1].text, QStringLiteral("是否清除发卡器的授权？"));
    EXPECT_TRUE(Device->receivedReports().empty());
    EXPECT_TRUE(Results.isEmpty());

    // A queued Yes lets the next confirmation through, so the authorisation is actually withdrawn.
    Msgs.QueueAnswer(true);
    Frm->Btn_UnAuth->click();
    EXPECT_FALSE(Device->authorised());
    EXPECT_EQ(Results, QList<bool>({true}));
    EXPECT_TRUE(LogRows().isEmpty()); // withdrawing the authorisation is not logged
}

} // namespace
