/*
 * Handles cards laid on the encoder one at a time through a step-driven state machine. Step runs
 * one stage per call: Poll, then IdentifyCurrent, WriteCurrent, VerifyCurrent and RecordCurrent.
 * Every path ends in Finish, which counts the outcome, logs it, lists the card, calls OnCardDone
 * and returns to Idle. The card in hand travels between stages in FCurrent, FHolder, FPermission,
 * FVerified and FVerifyStatus, so Start must reset them before a run. Identify, Describe and
 * Verify read a card without writing it. Compare and AsOnCard measure a card's permission against
 * the database as far as the card format can hold it, and Pending lists the persons whose card
 * still needs a write.
 */
#include "UCardStation.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UCardIssue.h"
#include "UClock.h"
#include "UEmployee.h"

#include <algorithm>

namespace {

// Looks up the translated text for key, with def, read as UTF-8, as its default text.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// Encoder status codes as USBResult reports them. Only these are told apart here; every other
// failed read counts as an encoder failure.
constexpr quint8 StatusNoCard = 1;
constexpr quint8 StatusWrongKey = 4; // the card refuses the site's key
constexpr quint8 StatusNotAuthorised = 13;
constexpr int DoorsOnCard = 256; // door addresses 129..176 are not on the card; AsOnCard clears them
// The number of elevator slots in AcsSTAddr and AcsSTLevel that Compare scans; an address of 0
// marks an unused slot.
constexpr int SlotsOnCard = 6;

// A registered card never written reads as zeros.
bool NothingWritten(const TUSBSector &sector)
{
    return std::all_of(sector.begin(), sector.end(), [](quint8 b) { return b == 0; });
}

// The card number as the operator reads it.
QString CardText(int CardNo)
{
    return Config().ShownCardFromEncoder(CardNo);
}

// The person whose card number matches the encoder's number. EmployeeID is 0 when nobody holds it,
// and every caller tests that.
REmployee HolderOfCard(int CardNo)
{
    return AllEmployee().HolderOfEncoderCard(CardNo).Emp;
}

// Joins with ", ": {3, 17} gives "3, 17", and an empty list gives an empty string.
QString NumberList(const QList<int> &numbers)
{
    QStringList parts;
    for (const int n : numbers)
        parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

QString EndDateText(const QDateTime &end)
{
    return end.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Failed breaks out to the fallback return, so any value not listed also reads as failed.
QString TCardStation::OutcomeText(TStationOutcome Outcome)
{
    switch (Outcome) {
    case TStationOutcome::Done:
        return Lang("StationDone", "完成");
    case TStationOutcome::UpToDate:
        return Lang("StationUpToDate", "已是最新");
    case TStationOutcome::Refused:
        return Lang("StationRefused", "拒绝");
    case TStationOutcome::Blacklisted:
        return Lang("StationBlackCard", "黑名单卡");
    case TStationOutcome::Failed:
        break;
    }
    return Lang("StationFailed", "失败");
}

// Also forgets the last card seen, so a card still lying on the encoder from an earlier run is
// handled again.
void TCardStation::Start()
{
    FCounts = {};
    FCards.clear();
    FCurrent.reset();
    FLastCard.reset();
    FPhase = Idle;
}

// Drops the card in hand without Finish, so it is never counted, logged or listed; Step does
// nothing until Start.
void TCardStation::Stop()
{
    FPhase = Stopped;
    FCurrent.reset();
}

// Each call does a single stage, and the phase that stage sets picks the next one, so the caller
// sets the pace.
void TCardStation::Step()
{
    switch (FPhase) {
    case Stopped:
        return;
    case Idle:
        Poll();
        return;
    case Seen:
        IdentifyCurrent();
        return;
    case Identified:
        WriteCurrent();
        return;
    case Written:
        VerifyCurrent();
        return;
    case Verified:
        RecordCurrent();
        return;
    }
}

void TCardStation::Poll()
{
    int card = 0;
    if (!ICWrite().USBReadCardno(card)) {
        // Only an empty field makes the next card new; an encoder hiccup does not.
        if (ICWrite().USBResult() == StatusNoCard)
            FLastCard.reset();
        return;
    }
    // FLastCard keeps a card that stays on the encoder from being handled twice. Only a read that
    // reports no card clears it.
    if (FLastCard == card)
        return; // still lying there, handled already
    FLastCard = card;
    RStationCard seen;
    seen.CardNo = card;
    seen.At = Now();
    // FCurrent holds the card until Finish. OnCardSeen gets it before any holder or card content
    // has been read.
    FCurrent = seen;
    FPhase = Seen;
    if (OnCardSeen)
        OnCardSeen(*FCurrent);
}

void TCardStation::IdentifyCurrent()
{
    // Reached only in phase Seen, after Poll has set FCurrent.
    RStationCard &card = *FCurrent;
    FHolder = HolderOfCard(card.CardNo);
    card.EmployeeID = FHolder.EmployeeID;
    card.EmployeeCode = FHolder.EmployeeCode;
    card.EmployeeName = FHolder.EmployeeName;

    // Checked before the holder is looked up, so a lost card is refused even when nobody holds its
    // number.
    if (AllLostCard().IsLost(card.CardNo)) {
        // A card reported lost, or left with a deleted holder, in someone's hand.
        AllLog().AddLog(Lang("LostCardSeen", "挂失卡"), CardText(card.CardNo), false);
        Finish(TStationOutcome::Blacklisted, Lang("StationLostCardText", "挂失卡，禁止写卡"));
        return;
    }
    if (FHolder.EmployeeID != 0) {
        // The holder's row as the database has it now: another workstation may have
        // blacklisted or deleted the person, or moved the card, without this one knowing.
        TAllEmployee &emps = AllEmployee();
        if (!emps.RefreshPerson(FHolder.EmployeeID)) {
            Finish(TStationOutcome::Failed, Lang("StationNoDatabase", "无法读取持卡人的数据，未写卡"));
            return;
        }
        // Replaces the in-memory match with the refreshed row. A row that is gone reads as
        // EmployeeID 0 and is refused as deleted.
        FHolder = emps.GeREmpDataByID(FHolder.EmployeeID).Emp;
        if (FHolder.EmployeeID == 0 || FHolder.Deleted) {
            Finish(TStationOutcome::Refused, Lang("StationDeleted", "卡片属于已删除的人员"));
            return;
        }
        // The number was given to someone else on another workstation after this one loaded the
        // person.
        if (!Config().EncoderCardMatches(card.CardNo, FHolder.CardNo)) {
            Finish(TStationOutcome::Refused, Lang("StationHolderChanged", "此卡号已在其他工作站改给他人，未写卡"));
            return;
        }
    }

    if (FHolder.EmployeeID != 0 && FHolder.isBlackCard) {
        // A lost or withdrawn card in someone's hand: never written, always reported.
        AllLog().AddLog(Lang("BlackCardSeen", "黑名单卡"),
                        CardText(card.CardNo) + QLatin1Char(' ') + FHolder.EmployeeCode, false);
        Finish(TStationOutcome::Blacklisted, Lang("StationBlackCardText", "黑名单卡，禁止写卡"));
        return;
    }

    // The card's content serves two purposes: naming the former owner of an ownerless card, and
    // skipping the write when the card is already right.
    RAcsImage image;
    const bool read = ICWrite().USBReadAcsImage(image);
    if (FHolder.EmployeeID == 0) {
        // Nobody here holds the number; what the card carries may still say whose it was.
        QString reason = Lang("StationNoHolder", "无主卡片：本系统无人持有此卡");
        // A refused key means the card belongs to another site rather than simply being unowned.
        if (!read && ICWrite().USBResult() == StatusWrongKey) {
            reason = Lang("StationOtherSite", "非本系统卡片");
        } else if (read && image.Sector0[7] == CardKindAccess && !NothingWritten(image.Sector0)) {
            // The card's own record of its holder is a 24-bit value at offset 13 of sector 0,
            // stored one below the EmployeeID: 41 names person 42.
            const int id = TCOMTool::Get24(image.Sector0.data() + 13) + 1;
            const REmployee former = AllEmployee().GeREmpDataByID(id).Emp;
            if (former.EmployeeID != 0 && former.Deleted)
                reason = Lang("StationDeleted", "卡片属于已删除的人员");
        }
        Finish(TStationOutcome::Refused, reason);
        return;
    }
    // The holder is known but the content could not be read. A wrong key is a refusal; any other
    // failure is reported with the encoder's error text.
    if (!read) {
        if (ICWrite().USBResult() == StatusWrongKey)
            Finish(TStationOutcome::Refused, Lang("StationOtherSite", "非本系统卡片"));
        else
            Finish(TStationOutcome::Failed, ICWrite().GetLastErrorString());
        return;
    }
    const std::optional<RAcsData> permission = TCardIssue::EffectivePermission(FHolder);
    if (!permission) {
        Finish(TStationOutcome::Refused, Lang("StationNoPermission", "持卡人没有权限可写"));
        return;
    }
    // Kept for WriteCurrent and RecordCurrent, which run on later Step calls.
    FPermission = *permission;
    // Equal but for the random byte the writer draws anew each time.
    const RAcsImage expected = TICWrite::MakeAcsImage(FHolder.EmployeeID, FPermission, image.Sector0[9]);
    if (expected.Sector0 == image.Sector0 && expected.Sector1 == image.Sector1) {
        // A card that is already right but recorded in another state is marked complete here, so
        // Pending stops listing its holder.
        if (AllCardWrite().State(FHolder.EmployeeID) != TCardState::Normal)
            TCardIssue::RecordWrite(FHolder, FPermission, true);
        Finish(TStationOutcome::UpToDate, OutcomeText(TStationOutcome::UpToDate));
        return;
    }
    FPhase = Identified;
}

void TCardStation::WriteCurrent()
{
    TICWrite &w = ICWrite();
    // WriteCard writes to the number Poll read and logs the attempt whatever the outcome.
    if (!TCardIssue::WriteCard(FHolder, FCurrent->CardNo, FPermission)) {
        const QString why = w.GetLastErrorString();
        // Another card was laid on the encoder during the write.
        if (w.USBResult() == TICWrite::CardSwapped) {
            // The card laid in its place got nothing; the first is recorded only if it got a part.
            if (w.CardIncomplete())
                TCardIssue::RecordWrite(FHolder, FPermission, false);
            Finish(TStationOutcome::Refused, why);
            return;
        }
        // Whatever reached the card, it no longer carries what the database knows.
        TCardIssue::RecordWrite(FHolder, FPermission, false);
        Finish(TStationOutcome::Failed, w.CardIncomplete() ? why : why + QLatin1Char(' ') + TICWrite::CardIncompleteText());
        return;
    }
    FPhase = Written;
}

void TCardStation::VerifyCurrent()
{
    // The status is kept so that RecordCurrent can tell a swapped card apart from a mismatch on
    // read-back.
    FVerified = ICWrite().USBVerifyAcs(FCurrent->CardNo);
    FVerifyStatus = ICWrite().USBResult();
    FPhase = Verified;
}

void TCardStation::RecordCurrent()
{
    // Not read back equal: the card must be written again.
    TCardIssue::RecordWrite(FHolder, FPermission, FVerified);
    // Verified gives Done, a swap gives Refused and any other mismatch gives Failed, and both
    // failure texts say the card is incomplete.
    if (FVerified)
        Finish(TStationOutcome::Done, OutcomeText(TStationOutcome::Done));
    else if (FVerifyStatus == TICWrite::CardSwapped)
        Finish(TStationOutcome::Refused,
               TICWrite::USBResultText(TICWrite::CardSwapped) + QLatin1Char(' ') + TICWrite::CardIncompleteText());
    else
        Finish(TStationOutcome::Failed,
               Lang("StationVerifyFailed", "读回校验不一致") + QLatin1Char(' ')
                   + TICWrite::CardIncompleteText());
}

// Copies the card before FCurrent is reset, so the log, the list and the callback all see the
// final outcome. Blacklisted is counted under Refused.
void TCardStation::Finish(TStationOutcome Outcome, const QString &Text)
{
    RStationCard card = *FCurrent;
    card.Outcome = Outcome;
    card.Text = Text;
    FCurrent.reset();
    FPhase = Idle;
    switch (Outcome) {
    case TStationOutcome::Done:
        ++FCounts.Done;
        break;
    case TStationOutcome::UpToDate:
        ++FCounts.UpToDate;
        break;
    case TStationOutcome::Refused:
    case TStationOutcome::Blacklisted:
        ++FCounts.Refused;
        break;
    case TStationOutcome::Failed:
        ++FCounts.Failed;
        break;
    }
    // Only Done and UpToDate are logged as successes.
    const bool good = Outcome == TStationOutcome::Done || Outcome == TStationOutcome::UpToDate;
    AllLog().AddLog(Lang("CardStation", "写卡工作站"),
                    CardText(card.CardNo) + QLatin1Char(' ') + card.EmployeeCode + QLatin1Char(' ') + Text,
                    good);
    FCards.push_back(card);
    if (OnCardDone)
        OnCardDone(card);
}

// AccessID 0 matches any permission and a negative DeptID matches any department. Persons whose
// card number is empty or "0" are skipped.
std::vector<int> TCardStation::Pending(int AccessID, int DeptID)
{
    const TAllEmployee &emps = AllEmployee();
    std::vector<int> ids;
    for (const int id : emps.ShowInVTVX(QString(), false)) {
        const int slot = emps.IndexOfID(id);
        const QStringView card = emps.Text(slot, TEmpText::CardNo).trimmed();
        if (card.isEmpty() || card == QLatin1String("0"))
            continue;
        if (AccessID != 0 && emps.AccessIDAt(slot) != AccessID)
            continue;
        if (DeptID >= 0 && emps.Item(slot).Emp.DeptID != DeptID)
            continue;
        ids.push_back(id);
    }
    // The states are read in one batch and are indexed in parallel with ids.
    const std::vector<TCardState> states = AllCardWrite().States(ids);
    std::vector<int> pending;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (states[i] == TCardState::NotWritten || states[i] == TCardState::ToWrite)
            pending.push_back(ids[i]);
    return pending;
}

// Reads the card and writes nothing, with no holder refresh. Status keeps the result of the last
// encoder command, and Describe shows it for EncoderFailed.
RCardIdentity TCardStation::Identify()
{
    RCardIdentity id;
    TICWrite &w = ICWrite();
    if (!w.USBReadCardno(id.CardNo)) {
        id.Status = w.USBResult();
        id.Nature = id.Status == StatusNoCard ? TCardNature::NoCard : TCardNature::EncoderFailed;
        return id;
    }
    id.Holder = HolderOfCard(id.CardNo);
    if (id.Holder.EmployeeID != 0)
        id.HolderState = AllCardWrite().State(id.Holder.EmployeeID);
    TUSBSector sector0 {};
    const bool read = w.USBReadRegSector(0, sector0);
    id.Status = w.USBResult();
    if (!read) {
        switch (id.Status) {
        case StatusNoCard:
            id.Nature = TCardNature::NoCard;
            break;
        case StatusWrongKey:
            id.Nature = TCardNature::Foreign;
            break;
        case StatusNotAuthorised:
            id.Nature = TCardNature::NotAuthorised;
            break;
        default:
            id.Nature = TCardNature::EncoderFailed;
        }
        return id;
    }
    // The first and second 16 bytes of sector 0: a time card keeps its data in the first, a
    // black-list card in the second.
    TUSBBlock block0 {}, block1 {};
    std::copy_n(sector0.begin(), 16, block0.begin());
    std::copy_n(sector0.begin() + 16, 16, block1.begin());
    if (NothingWritten(sector0)) {
        id.Nature = TCardNature::Empty;
        return id;
    }
    // Byte 7 of sector 0 holds the card kind, the same byte that IdentifyCurrent tests.
    switch (sector0[7]) {
    case CardKindAccess: {
        RAcsImage image;
        image.Sector0 = sector0;
        // A permission card needs sector 1 too; a failure there is reported like the first read.
        if (!w.USBReadRegSector(1, image.Sector1)) {
            id.Status = w.USBResult();
            id.Nature = id.Status == StatusNoCard ? TCardNature::NoCard : TCardNature::EncoderFailed;
            return id;
        }
        TICWrite::ReadAcsImage(image, id.Permission);
        id.CardHolderID = TCOMTool::Get24(sector0.data() + 13) + 1;
        id.Nature = TCardNature::Permission;
        break;
    }
    case CardKindTime:
        TICWrite::ReadTimeBlock(block0, id.Time);
        id.Nature = TCardNature::Time;
        break;
    case CardKindBlack:
    case CardKindCancelBlack: {
        quint8 act = 0;
        const bool black = TICWrite::ReadBlackBlock(block1, act, id.Numbers);
        // A black-list card counts only when its block decodes and its action byte repeats the
        // kind byte; otherwise it is Unknown.
        id.Nature = !black || act != sector0[7] ? TCardNature::Unknown
            : act == CardKindBlack              ? TCardNature::Black
                                                : TCardNature::CancelBlack;
        break;
    }
    default:
        id.Nature = TCardNature::Unknown;
    }
    return id;
}

// NoCard and EncoderFailed give a single line. Every other nature starts with the card number and
// ends with the holder line, joined by newlines.
QString TCardStation::Describe(const RCardIdentity &Card)
{
    QStringList lines;
    const auto holderLine = [&](const REmployee &e) {
        return Lang("IdentifyHolder", "持卡人：%1")
            .arg(e.EmployeeName + QStringLiteral(" (") + e.EmployeeCode + QLatin1Char(')'));
    };
    switch (Card.Nature) {
    case TCardNature::NoCard:
        return Lang("IdentifyNoCard", "发卡器上没有卡片");
    case TCardNature::EncoderFailed:
        return TICWrite::USBResultText(Card.Status);
    default:
        break;
    }
    lines << Lang("IdentifyCardNo", "卡号：%1").arg(CardText(Card.CardNo));
    switch (Card.Nature) {
    case TCardNature::NotAuthorised:
        lines << Lang("IdentifyNotAuthorised", "发卡器未授权，无法读出卡片内容");
        break;
    case TCardNature::Foreign:
        lines << Lang("IdentifyForeign", "空白卡、母卡或其他系统的卡（发卡器无法区分）");
        break;
    case TCardNature::Empty:
        lines << Lang("IdentifyEmpty", "本系统已注册的卡片，尚未写入内容");
        break;
    case TCardNature::Permission: {
        lines << Lang("IdentifyPermission", "权限卡");
        const REmployee written = AllEmployee().GeREmpDataByID(Card.CardHolderID).Emp;
        // A deleted former holder is named only when nobody holds the number now.
        if (Card.Holder.EmployeeID == 0 && written.EmployeeID != 0 && written.Deleted)
            lines << Lang("StationDeleted", "卡片属于已删除的人员");
        lines << Lang("IdentifyEndDate", "有效期：%1").arg(EndDateText(Card.Permission.EndDate));
        break;
    }
    case TCardNature::Time: {
        const RCardTime &t = Card.Time;
        // The year is kept as two digits and shown as 20YY: a Year of 7 prints as 2007.
        lines << Lang("IdentifyTime", "时间卡：%1")
                     .arg(QStringLiteral("20%1-%2-%3 %4:%5:%6")
                              .arg(t.Year, 2, 10, QLatin1Char('0'))
                              .arg(t.Month, 2, 10, QLatin1Char('0'))
                              .arg(t.Day, 2, 10, QLatin1Char('0'))
                              .arg(t.Hour, 2, 10, QLatin1Char('0'))
                              .arg(t.Minute, 2, 10, QLatin1Char('0'))
                              .arg(t.Second, 2, 10, QLatin1Char('0')));
        break;
    }
    case TCardNature::Black:
    case TCardNature::CancelBlack: {
        QList<int> numbers;
        // Zero entries are left out of the number list.
        for (const int n : Card.Numbers)
            if (n != 0)
                numbers << n;
        lines << (Card.Nature == TCardNature::Black ? Lang("IdentifyBlack", "黑名单卡：%1")
                                                    : Lang("IdentifyCancelBlack", "删除黑名单卡：%1"))
                     .arg(NumberList(numbers));
        break;
    }
    case TCardNature::Unknown:
        lines << Lang("IdentifyUnknown", "本系统已注册的卡片，内容无法识别");
        break;
    default:
        break;
    }
    if (Card.Holder.EmployeeID != 0) {
        lines << holderLine(Card.Holder);
        if (Card.Holder.isBlackCard)
            lines << Lang("StationBlackCard", "黑名单卡");
        else
            lines << Lang("IdentifyState", "卡状态：%1").arg(CardStateText(Card.HolderState));
    } else {
        lines << Lang("IdentifyNoHolder", "本系统无人持有此卡号");
    }
    return lines.join(QLatin1Char('\n'));
}

// Passes the value through a card image built with person 0 and random byte 0, so it loses exactly
// what a real card would lose. Two values compared after this differ only where a card could show
// it.
RAcsData TCardStation::AsOnCard(const RAcsData &Value)
{
    RAcsData onCard;
    // Door bytes 16..21 are not read from the card: they stay cleared.
    TICWrite::ReadAcsImage(TICWrite::MakeAcsImage(0, Value, 0), onCard);
    return onCard;
}

RAcsDiff TCardStation::Compare(const RAcsData &OnCard, const RAcsData &Expected)
{
    // Both sides are normalised, so a difference in a part the card cannot keep is never reported.
    const RAcsData card = AsOnCard(OnCard);
    const RAcsData db = AsOnCard(Expected);
    RAcsDiff diff;
    for (int door = 1; door <= DoorsOnCard; ++door) {
        const bool c = HasDoor(card, door), d = HasDoor(db, door);
        if (c && !d)
            diff.DoorsOnlyOnCard << door;
        else if (d && !c)
            diff.DoorsOnlyInDatabase << door;
    }
    // Elevators by address: the same elevator may sit in another slot.
    const auto floorsOf = [](const RAcsData &a, int address) -> std::optional<quint64> {
        for (int slot = 0; slot < SlotsOnCard; ++slot)
            if (a.AcsSTAddr[slot] == address)
                return a.AcsSTLevel[slot];
        return std::nullopt;
    };
    // The union of the nonzero addresses on both sides, without duplicates and sorted, so each
    // elevator is reported once in address order.
    QList<int> addresses;
    for (const RAcsData *a : {&card, &db})
        for (int slot = 0; slot < SlotsOnCard; ++slot)
            if (a->AcsSTAddr[slot] != 0 && !addresses.contains(a->AcsSTAddr[slot]))
                addresses << a->AcsSTAddr[slot];
    std::sort(addresses.begin(), addresses.end());
    for (const int address : addresses) {
        const std::optional<quint64> c = floorsOf(card, address), d = floorsOf(db, address);
        RElevatorDiff e;
        e.Address = address;
        e.OnlyOnCard = c && !d;
        e.OnlyInDatabase = d && !c;
        const quint64 cm = c.value_or(0), dm = d.value_or(0);
        // Floors 1 to 64 map to bits 0 to 63: floor 3 is the bit of value 4.
        for (int floor = 1; floor <= 64; ++floor) {
            const quint64 bit = quint64(1) << (floor - 1);
            if ((cm & bit) && !(dm & bit))
                e.FloorsOnlyOnCard << floor;
            else if ((dm & bit) && !(cm & bit))
                e.FloorsOnlyInDatabase << floor;
        }
        if (e.OnlyOnCard || e.OnlyInDatabase || !e.FloorsOnlyOnCard.isEmpty()
            || !e.FloorsOnlyInDatabase.isEmpty())
            diff.Elevators << e;
    }
    diff.EndDate = card.EndDate != db.EndDate;
    diff.CardLevel = card.CardLevel != db.CardLevel;
    // The times count is compared only when the card side uses times; otherwise only the UseTimes
    // flags are compared.
    diff.Times = card.UseTimes != db.UseTimes || (card.UseTimes && card.Times != db.Times);
    diff.AllST = card.AllST != db.AllST;
    return diff;
}

// Read stays false for a card that cannot be read, is blank or holds no permission. HasExpected,
// and with it Diff, is set only when a holder exists and has an effective permission.
RCardVerify TCardStation::Verify()
{
    RCardVerify v;
    TICWrite &w = ICWrite();
    RAcsImage image;
    if (!w.USBReadCardno(v.CardNo) || !w.USBReadAcsImage(image)) {
        v.Status = w.USBResult();
        return v;
    }
    // Taken after both reads succeed, so it is the status of the image read.
    v.Status = w.USBResult();
    if (NothingWritten(image.Sector0) || !TICWrite::ReadAcsImage(image, v.OnCard))
        return v; // not a permission card
    v.Read = true;
    // OnCard is normalised here as well as inside Compare; normalising twice yields the same
    // value, so Diff is unaffected.
    v.OnCard = AsOnCard(v.OnCard);
    v.Holder = HolderOfCard(v.CardNo);
    if (v.Holder.EmployeeID != 0) {
        if (const std::optional<RAcsData> expected = TCardIssue::EffectivePermission(v.Holder)) {
            v.HasExpected = true;
            v.Expected = AsOnCard(*expected);
        }
    }
    if (v.HasExpected)
        v.Diff = Compare(v.OnCard, v.Expected);
    return v;
}
