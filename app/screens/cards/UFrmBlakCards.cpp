/*
 * Manages blacklisted card numbers and the encoder cards that carry them to the controllers. The
 * list model holds two kinds of rows. A positive ID is a blacklisted employee; a negative ID is a
 * lost-card register entry, stored as −LostID. Both kinds take their state and colour from
 * AllBlackWrite. Each command follows the same pattern: TakeSelected fills CardsList and
 * SelectedLost adds the selected register entries. One command then writes a single blacklist or
 * cancel card, runs a TBlackBatch over several cards, reads a card, registers or unregisters a
 * blank card, or restores numbers to the whitelist. Restoring a number that was already delivered
 * can be followed by cancel cards for it.
 */
#include "UFrmBlakCards.h"

#include "UAllConfig.h"

#include "UAllLanguage.h"
#include "UEmployee.h"
#include "UFormPower.h"
#include "UICWrite.h"
#include "UMessages.h"
#include "UPublicObject.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

QString Lang(const char *key, const char *def)
{
    // Keys are plain ASCII, while the default texts are UTF-8 source literals, so each string is
    // decoded accordingly.
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

QString MakeText(quint8 Act)
{
    // Any act other than CardKindBlack gets the cancel text, including an act read back from a
    // card.
    return Act == CardKindBlack ? Lang("MakeCardBlack", "制作黑名单卡")
                                : Lang("MakeCelCardBlack", "制作取消黑名单卡");
}

QString NumbersText(const TBlackNumbers &numbers)
{
    QStringList lines;
    for (const qint64 n : numbers)
        lines << (n == 0 ? QStringLiteral("0") : Config().ShownCardFromEncoder(int(n)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// --- the rows -------------------------------------------------------------------------------

TBlackListModel::TBlackListModel(QObject *parent)
    : TCardsListModel(parent)
{
    // The state column carries the time of the last blacklist card.
    QList<RTreeColumn> columns = Columns();
    // For this list the inherited state column shows the blacklist card's state instead of the
    // write state.
    columns[cState].Caption = QStringLiteral("黑名单卡");
    columns[cState].Width = 220;
    // The appended column becomes cSource, which tells a person row from a register row.
    columns.append({QStringLiteral("类别"), 160});
    SetColumns(columns);
}

RCardRow TBlackListModel::LostRow(const TAllLostCard::REntry &entry) const
{
    // A number is coloured as still to write while it is undelivered or while its cancel card is
    // owed. The row ID is the negated LostID, so LostID 7 becomes row −7.
    const TBlackState state = AllBlackWrite().LostState(entry.Number, entry.Data);
    TCardState colour = TCardState::Normal;
    if (state == TBlackState::NotDelivered || state == TBlackState::CancelOwed)
        colour = TCardState::NotWritten;
    else if (state == TBlackState::Expired)
        colour = TCardState::Expired;
    return {-entry.Data.LostID, colour, state};
}

std::vector<RCardRow> TBlackListModel::MoreRows(const QString &query) const
{
    std::vector<RCardRow> rows;
    for (const TAllLostCard::REntry &e : AllLostCard().Entries()) {
        const RCardRow row = LostRow(e);
        if (row.Black == TBlackState::NoCard)
            continue; // found again before it was ever delivered: nothing owed
        // An empty query keeps every entry. Otherwise the employee code or name must contain the
        // query, ignoring case, or the shown card number must contain it exactly.
        if (!query.isEmpty() && !e.Data.EmployeeCode.contains(query, Qt::CaseInsensitive)
            && !e.Data.EmployeeName.contains(query, Qt::CaseInsensitive)
            && !Config().ShownCardFromEncoder(int(e.Number)).contains(query))
            continue;
        rows.push_back(row);
    }
    return rows;
}

std::vector<RCardRow> TBlackListModel::MakeRows(const std::vector<int> &ids) const
{
    // States are fetched for all IDs in one call and indexed in parallel with ids. Register IDs
    // skip their entry and build the row from the register instead.
    const std::vector<TBlackState> states = AllBlackWrite().States(ids);
    std::vector<RCardRow> rows;
    rows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0) { // a number of the register
            const TAllLostCard::REntry *entry = AllLostCard().Find(-ids[i]);
            // A register entry that has since vanished still gets a row, in the Normal colour with
            // the NoCard state.
            rows.push_back(entry ? LostRow(*entry) : RCardRow {ids[i], TCardState::Normal, TBlackState::NoCard});
            continue;
        }
        // The card list's colours: a number still to travel stands out like a card to write.
        TCardState colour = TCardState::Normal;
        // Person rows change colour only for NotDelivered and Expired.
        if (states[i] == TBlackState::NotDelivered)
            colour = TCardState::NotWritten;
        else if (states[i] == TBlackState::Expired)
            colour = TCardState::Expired;
        rows.push_back({ids[i], colour, states[i]});
    }
    return rows;
}

QString TBlackListModel::CellText(int node, int column) const
{
    const RCardRow &row = Record(node);
    // Register rows draw every cell from the entry except the row number. They are all empty if
    // the entry is gone.
    if (row.EmployeeID < 0) {
        const TAllLostCard::REntry *entry = AllLostCard().Find(-row.EmployeeID);
        if (!entry)
            return QString();
        switch (column) {
        case cNo:
            return TCardsListModel::CellText(node, column);
        case cCode:
            return entry->Data.EmployeeCode;
        case cName:
            return entry->Data.EmployeeName;
        case cCard:
            return Config().ShownCardFromEncoder(int(entry->Number));
        case cState:
            return BlackStateText(row.Black, AllBlackWrite().DeliveredAt(entry->Number));
        case cEndDate:
            // An invalid end date shows as an empty cell rather than a formatted date.
            return entry->Data.CardEnd.isValid() ? entry->Data.CardEnd.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        case cSource:
            return TAllLostCard::ReasonText(entry->Data.Reason);
        default:
            return QString();
        }
    }
    if (column == cSource)
        return Lang("BlackSourcePerson", "黑名单人员");
    if (column != cState)
        return TCardsListModel::CellText(node, column);
    QDateTime at;
    // Only delivered numbers show a time. Every other state gets an invalid QDateTime. A card
    // number that does not parse is looked up as 0.
    if (row.Black == TBlackState::Delivered) {
        const TAllEmployee &emps = AllEmployee();
        at = AllBlackWrite().DeliveredAt(
            BlackCardValue(emps.Text(emps.IndexOfID(row.EmployeeID), TEmpText::CardNo)).value_or(0));
    }
    return BlackStateText(row.Black, at);
}

int TBlackListModel::CompareNodes(int a, int b, int column) const
{
    // The state column sorts by the enum's order.
    if (column == cState)
        return int(Record(a).Black) - int(Record(b).Black);
    // Rows of the register have none of a person's sort keys: their texts are compared.
    if (column == cSource || Record(a).EmployeeID < 0 || Record(b).EmployeeID < 0)
        return CellText(a, column).compare(CellText(b, column));
    return TCardsListModel::CompareNodes(a, b, column);
}

// --- the screen -----------------------------------------------------------------------------

TFrmBlakCards::TFrmBlakCards(QWidget *parent)
    : TBFrmCardList(new TBlackListModel, true, parent)
{
    setWindowTitle(QStringLiteral("黑名单管理"));

    // The encoder's commands in a panel right of the list.
    auto *row = new QWidget(PanelClient);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The list moves into a horizontal row with stretch 1, so the command panel keeps only the
    // width it needs.
    PanelClient->layout()->removeWidget(MVTV);
    rowLayout->addWidget(MVTV, 1);
    // Which kind of row it is belongs beside the state, not beyond the right edge.
    MVTV->header()->moveSection(TBlackListModel::cSource, TBlackListModel::cState + 1);
    auto *panel = new QWidget(row);
    panel->setObjectName(QStringLiteral("PanelRight"));
    auto *buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Builds one command button. The object name is set from name, a tooltip is added only when a
    // hint is given, and clicked is wired to the given member slot.
    const auto button = [this, panel, buttons](const char *name, const QString &text, const QString &hint,
                                               void (TFrmBlakCards::*slot)()) {
        auto *b = new QPushButton(text, panel);
        b->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            b->setToolTip(hint);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    Btn_RegCard
        = button("Btn_RegCard", QStringLiteral("空白卡片注册"), QString(), &TFrmBlakCards::RegCardClick);
    Btn_UnRegCard
        = button("Btn_UnRegCard", QStringLiteral("卡片注销"), QString(), &TFrmBlakCards::UnRegCardClick);
    Btn_WriteBlack = button("Btn_WriteBlack", QStringLiteral("写入黑名单卡"),
                            Lang("BlackCardHint", "把黑名单卡号保存到一个空白的注册卡上。"),
                            &TFrmBlakCards::WriteBlackClick);
    Btn_BatchBlack
        = button("Btn_BatchBlack", QStringLiteral("批量写入黑名单卡"),
                 Lang("BatchBlackHint", "把选中的或全部未写入的黑名单卡号依次写到多张注册卡上，每张5个。"),
                 &TFrmBlakCards::BatchBlackClick);
    // The memo is output only: it lists what the last write, batch or read put on or found on a
    // card.
    Memo_Black = new QPlainTextEdit(panel);
    Memo_Black->setObjectName(QStringLiteral("Memo_Black"));
    Memo_Black->setReadOnly(true);
    Memo_Black->setMaximumWidth(180);
    buttons->addWidget(Memo_Black, 1);
    Btn_ReadBlack
        = button("Btn_ReadBlack", QStringLiteral("读出黑名单卡"),
                 Lang("ReadBlackHint", "从卡中读出保存的黑名单卡号记录。"), &TFrmBlakCards::ReadBlackClick);
    Btn_CelBlack
        = button("Btn_CelBlack", QStringLiteral("取消卡中黑名单"),
                 Lang("CelBlackHint", "把需要取消的黑名单卡号保存到卡片上"), &TFrmBlakCards::CelBlackClick);
    rowLayout->addWidget(panel);
    PanelClient->layout()->addWidget(row);

    // "恢复白名单" and the range items first in the menu; people come from the card list only.
    MenuItem_Add->setVisible(false);
    Button_Add->hide();
    MenuItem_White = new QAction(QStringLiteral("恢复白名单"), this);
    MenuItem_White->setObjectName(QStringLiteral("MenuItem_White"));
    connect(MenuItem_White, &QAction::triggered, this, &TFrmBlakCards::SetWhite);
    // Range 0 means all rows. Each other range is 1 plus a TBlackState value, so no state collides
    // with 0.
    NShowAll = AddRange("NShowAll", QStringLiteral("全部"), 0);
    NNotDelivered = AddRange("NNotDelivered", QStringLiteral("未写入"), 1 + int(TBlackState::NotDelivered));
    NDelivered = AddRange("NDelivered", QStringLiteral("已写入"), 1 + int(TBlackState::Delivered));
    NExpired = AddRange("NExpired", QStringLiteral("已过期"), 1 + int(TBlackState::Expired));
    // The new items go before the menu's existing first action. If the menu is empty, the null
    // anchor makes Qt append them instead.
    QAction *first = PopupMenu->actions().value(0);
    PopupMenu->insertAction(first, MenuItem_White);
    PopupMenu->insertSeparator(first);
    PopupMenu->insertActions(first, {NShowAll, NNotDelivered, NDelivered, NExpired});
    PopupMenu->insertSeparator(first);
    SetButton();
}

void TFrmBlakCards::SetButton()
{
    // "读卡" stays enabled: it tells without an encoder that there is none.
    const bool encoder = ICWrite().BeUSB();
    for (QPushButton *b :
         {Btn_RegCard, Btn_UnRegCard, Btn_WriteBlack, Btn_BatchBlack, Btn_ReadBlack, Btn_CelBlack})
        b->setEnabled(encoder);
}

void TFrmBlakCards::RefreshInfo()
{
    // All four stores refresh before the query, because the rows read employees, card writes,
    // blacklist writes and the register.
    AllEmployee().Refresh();
    AllCardWrite().Refresh();
    AllBlackWrite().Refresh();
    AllLostCard().Refresh();
    RefreshQury();
}

void TFrmBlakCards::EditInfo()
{
    EditFocused(QStringLiteral("EditBlackCard"));
}

void TFrmBlakCards::DelInfo()
{
    DeleteSelected(QStringLiteral("DelBlackCard"), Lang("EmpBlack", "黑名单"));
}

void TFrmBlakCards::RefreshStates()
{
    TCardsListModel &model = Model();
    // Each top-level row is recomputed in place, which updates states and colours without
    // reloading the list.
    for (int row = 0; row < model.TopLevelCount(); ++row)
        model.RefreshRow(model.Child(TListTreeModel::NoNode, row));
}

bool TFrmBlakCards::CardNumbers(std::vector<qint64> &numbers, bool skipNone)
{
    // A card number that does not parse stops the scan and returns false; the numbers gathered so
    // far are left in place. With skipNone, zero values are left out. Register numbers already
    // present are not added again, so persons 1200 and 0 plus a register entry 1200 with skipNone
    // give {1200}.
    numbers.clear();
    for (const REmpData &person : CardsList) {
        const std::optional<qint64> value = BlackCardValue(person.Emp.CardNo);
        if (!value) {
            PublicObject().VarIsNumeric(person.Emp.CardNo.trimmed(), Lang("CardNo", "卡号"));
            return false;
        }
        if (*value != 0 || !skipNone)
            numbers.push_back(*value);
    }
    for (const TAllLostCard::REntry &e : SelectedLost())
        if (std::find(numbers.begin(), numbers.end(), e.Number) == numbers.end())
            numbers.push_back(e.Number);
    return true;
}

std::vector<TAllLostCard::REntry> TFrmBlakCards::SelectedLost() const
{
    std::vector<TAllLostCard::REntry> entries;
    for (const int node : MVTV->SelectedNodes()) {
        // Model() is not const, so this cast is needed to read from it. Only negative IDs are
        // looked up in the register, and each matching entry is copied.
        const int id = const_cast<TFrmBlakCards *>(this)->Model().Record(node).EmployeeID;
        if (const TAllLostCard::REntry *e = id < 0 ? AllLostCard().Find(-id) : nullptr)
            entries.push_back(*e);
    }
    return entries;
}

void TFrmBlakCards::WriteBlackClick()
{
    if (FormHasPowr(QStringLiteral("RegBlackCard")))
        WriteSelected(CardKindBlack, Btn_WriteBlack);
}

void TFrmBlakCards::CelBlackClick()
{
    if (FormHasPowr(QStringLiteral("RegDelBlackCard")))
        WriteSelected(CardKindCancelBlack, Btn_CelBlack);
}

void TFrmBlakCards::WriteSelected(quint8 Act, const QPushButton *command)
{
    TakeSelected();
    // The limit counts person rows and register rows together, against the BlackCardNumbers slots
    // a single card holds.
    const std::size_t selected = CardsList.size() + SelectedLost().size();
    if (selected == 0)
        return;
    if (int(selected) > BlackCardNumbers) {
        Messages().Error(Lang("CardBlackNum5", "黑名单数量不得超过5！"));
        return;
    }
    const QString count
        = Act == CardKindBlack ? Lang("BlackCardNum", ",数量：") : Lang("CelBlackCardNum", ",数量：");
    if (!MsgLang().AskToDo(MakeText(Act), count + QString::number(selected)))
        return;
    std::vector<qint64> numbers;
    if (!CardNumbers(numbers, false))
        return;
    // The card starts all zero, so slots beyond the copied numbers stay 0.
    TBlackNumbers card {};
    std::copy(numbers.begin(), numbers.end(), card.begin());
    // Only a Written result counts as success. The memo and row states change only on success.
    const bool ok = AllBlackWrite().WriteCard(Act, card) == TBlackWriteResult::Written;
    ShowEncoderResult(ok, command);
    if (ok) {
        QStringList lines {MakeText(Act)};
        // A blacklist card lists the persons' card numbers as entered plus the register numbers. A
        // cancel card lists all of its slots.
        if (Act == CardKindBlack) {
            for (const REmpData &person : CardsList)
                lines << person.Emp.CardNo;
            for (const TAllLostCard::REntry &e : SelectedLost())
                lines << Config().ShownCardFromEncoder(int(e.Number));
        } else {
            lines << NumbersText(card);
        }
        Memo_Black->setPlainText(lines.join(QLatin1Char('\n')));
        RefreshStates();
    }
    // Only the blacklist write clears CardsList here.
    if (Act == CardKindBlack)
        CardsList.clear();
    ShowCounts();
}

void TFrmBlakCards::ReadBlackClick()
{
    if (!FormHasPowr(QStringLiteral("ReadBlackCard")))
        return;
    quint8 act = 0;
    TBlackNumbers card {};
    std::array<int, BlackCardNumbers> read {};
    // The encoder returns the card's act and five numbers. They are copied into TBlackNumbers so
    // NumbersText can show them like a written card.
    const bool ok = ICWrite().USBReadBlackCard(act, read[0], read[1], read[2], read[3], read[4]);
    ShowEncoderResult(ok, Btn_ReadBlack);
    if (!ok)
        return;
    for (std::size_t i = 0; i < read.size(); ++i)
        card[i] = quint32(read[i]);
    Memo_Black->setPlainText(Lang("ReadBlackCard", "读出黑名单") + QLatin1Char('\n') + MakeText(act)
                             + QLatin1Char('\n') + NumbersText(card));
}

void TFrmBlakCards::BatchBlackClick()
{
    if (!FormHasPowr(QStringLiteral("RegBlackCard")))
        return;
    // Several selected rows, or else every number that must still travel.
    TakeSelected();
    std::vector<qint64> numbers;
    // With at most one row selected, every number still to deliver is written, minus zeros. With
    // several rows selected, only their numbers are written.
    if (CardsList.size() + SelectedLost().size() <= 1) {
        numbers = AllBlackWrite().NumbersToDeliver();
        std::erase(numbers, 0);
    } else if (!CardNumbers(numbers, true)) {
        // CardsList is cleared on both paths before the confirmation prompt, so a declined batch
        // leaves nothing selected behind.
        CardsList.clear();
        return;
    }
    CardsList.clear();
    if (numbers.empty())
        return;
    // This is ceiling division. If BlackCardNumbers is 5, then 12 numbers need (12 + 4) / 5 = 3
    // cards.
    const int cards = (int(numbers.size()) + BlackCardNumbers - 1) / BlackCardNumbers;
    if (!MsgLang().AskToDo(Lang("BatchBlackCard", "批量写入黑名单卡"),
                           Lang("BlackCardNum", ",数量：") + QString::number(numbers.size())
                               + Lang("BlackCardCards", "，卡片：") + QString::number(cards)))
        return;
    WriteBatch(CardKindBlack, numbers, Btn_BatchBlack);
}

void TFrmBlakCards::WriteBatch(quint8 Act, const std::vector<qint64> &numbers, const QPushButton *command)
{
    // Run is given two callbacks. The first builds the prompt before each card and returns the
    // operator's answer. The second receives each write's result and the numbers that card
    // carried.
    TBlackBatch batch(Act, numbers);
    QString failure;
    QStringList written {MakeText(Act)};
    batch.Run(
        [&] {
            const QString progress
                = Lang("BlackBatchProgress", "已写 %1 张卡，还剩 %2 个卡号，需要 %3 张卡。")
                      .arg(batch.CardsWritten())
                      .arg(batch.NumbersLeft())
                      .arg(batch.CardsNeeded());
            QString text = Lang("LayNextBlackCard", "请放下一张已注册的卡片，然后点击确定")
                + QLatin1Char('\n') + progress;
            // The previous card's failure is placed above the next prompt, so the operator sees
            // why the numbers are still pending.
            if (!failure.isEmpty())
                text = failure + QLatin1Char('\n') + text;
            return Messages().AskOkCancel(text);
        },
        [&](TBlackWriteResult result, const TBlackNumbers &card) {
            const bool ok = result == TBlackWriteResult::Written;
            ShowEncoderResult(ok, command);
            // Each result replaces the stored failure, so after the run it holds only the last
            // card's failure, if any.
            failure.clear();
            if (ok) {
                written << NumbersText(card);
                Memo_Black->setPlainText(written.join(QLatin1Char('\n')));
                return;
            }
            // The card's numbers stay to travel: they go on the next card laid.
            const QString retry = Lang("BlackBatchRetry", "这张卡的卡号仍未写入。");
            if (result == TBlackWriteResult::SameCard)
                failure = TBlackBatch::SameCardText() + QLatin1Char(' ') + retry;
            else if (result == TBlackWriteResult::Declined)
                failure = retry;
            else
                failure = ICWrite().GetLastErrorString() + QLatin1Char(' ') + retry;
        });
    // A failure left when the run ends, for example after Cancel, is reported once as an error.
    if (!failure.isEmpty())
        Messages().Error(failure);
    RefreshStates();
    ShowCounts();
}

void TFrmBlakCards::SetWhite()
{
    if (!FormHasPowr(QStringLiteral("CelBlackCard")))
        return;
    // Whether a number was delivered decides what is owed: other workstations may have
    // written blacklist cards since this one read them.
    AllBlackWrite().Refresh();
    // The selection is taken only after the refresh, so the delivery checks below see current
    // data.
    TakeSelected();
    const std::vector<TAllLostCard::REntry> lost = SelectedLost();
    const std::size_t selected = CardsList.size() + lost.size();
    // An empty selection or a declined prompt still clears CardsList.
    if (selected == 0
        || !MsgLang().AskToDo(Lang("SetCardWhite", "恢复白名单"),
                              Lang("EmployeeDelNum", ",数量：") + QString::number(selected))) {
        CardsList.clear();
        return;
    }
    // Numbers the controllers were told about stay refused there until a cancel card comes.
    std::vector<qint64> delivered;
    std::vector<REmployee> restored;
    for (REmpData &person : CardsList) {
        const std::optional<qint64> card = BlackCardValue(person.Emp.CardNo);
        // Delivery is checked before SetBlack or Restore changes the records.
        const bool wasDelivered = card && *card != 0 && AllBlackWrite().DeliveredAt(*card).isValid();
        if (AllEmployee().SetBlack(person, false)) {
            // A person's row is removed only when SetBlack succeeds.
            Model().RemoveNode(Model().NodeOfID(person.Emp.EmployeeID));
            if (wasDelivered) {
                delivered.push_back(*card);
                restored.push_back(person.Emp);
            }
        }
    }
    for (const TAllLostCard::REntry &e : lost) {
        const bool wasDelivered = AllBlackWrite().DeliveredAt(e.Number).isValid();
        // A delivered register number keeps its row while its cancel card is owed. Undelivered
        // entries leave the list.
        if (!AllLostCard().Restore(e.Data.LostID, wasDelivered))
            continue;
        if (wasDelivered)
            delivered.push_back(e.Number);
        else
            Model().RemoveNode(Model().NodeOfID(-e.Data.LostID));
    }
    CardsList.clear();
    ShowCounts();
    // Cancel cards are offered only to operators who may make them. Without that right, the
    // delivered numbers go straight to the register step below.
    if (!delivered.empty() && FormHasPowr(QStringLiteral("RegDelBlackCard"))) {
        QStringList texts;
        for (const qint64 n : delivered)
            texts << Config().ShownCardFromEncoder(int(n));
        if (Messages().Ask(
                Lang("NeedCelBlackCard", "这些卡号已写入黑名单卡，控制器要收到取消黑名单卡后才会重新接受这些卡：")
                + texts.join(QStringLiteral(", ")) + QLatin1Char('\n')
                + Lang("AskCelBlackCard", "现在制作取消黑名单卡吗？")))
            WriteBatch(CardKindCancelBlack, delivered, Btn_CelBlack);
    }
    // A cancel card still owed is not forgotten: the register keeps the number.
    for (const REmployee &person : restored)
        if (AllBlackWrite().DeliveredAt(BlackCardValue(person.CardNo).value_or(0)).isValid())
            AllLostCard().OweCancelCard(person);
    // OweCancelCard can add register rows, so a full query runs. Otherwise recolouring the rows is
    // enough.
    if (!restored.empty())
        RefreshQury();
    else
        RefreshStates();
}

void TFrmBlakCards::RegCardClick()
{
    // The rights check runs first. The encoder's success or failure is then shown against the
    // button that was pressed.
    if (FormHasPowr(QStringLiteral("RegCard")))
        ShowEncoderResult(ICWrite().USBRegistICCard(), Btn_RegCard);
}

void TFrmBlakCards::UnRegCardClick()
{
    if (FormHasPowr(QStringLiteral("CelRegCard")))
        ShowEncoderResult(ICWrite().USBUnRegistICCard(), Btn_UnRegCard);
}
