/*
 * A card list screen and the base it shares with the blacklist screen. TCardsListModel turns
 * people's identities into rows with a card state, draws cells from the employee registry and from
 * a snapshot of the predefined permissions taken at each fill, colours rows by state, and finds a
 * row by identity through a dense vector with a hash for the rest. TBFrmCardList builds the rows
 * from the search text, the model's extra rows and the chosen range, refreshes rows on live
 * changes, and carries the shared selection, edit and delete steps. TFrmCards adds the encoder
 * buttons and the menu commands for issuing, loss, blacklisting, ranges, import and export, with
 * the dialogs held in function members.
 */
#include "UFrmCards.h"

#include "UAllLostCard.h"

#include "UAllUser.h"
#include "UCardStation.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UCardIssue.h"
#include "UEmployee.h"
#include "UFormPower.h"
#include "UFrmEditEmpAcs.h"
#include "UFrmLostCard.h"
#include "UFileDialogs.h"
#include "UFrmEditEmployee.h"
#include "UFrmImportEmp.h"
#include "UFrmProcess.h"
#include "UFrmWriter.h"
#include "UICWrite.h"
#include "UMessages.h"
#include "UPersonImport.h"
#include "UPublicFun.h"
#include "UResultLine.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "ULiveChanges.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// Looks up a translated text by key and falls back to the UTF-8 default; the key is read as
// Latin-1.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// E.g. issuing to 11 people shows the progress window, to 10 people it does not.
constexpr int ProgressAbove = 10; // more people than this show the progress window
// The same rule for deletion: 31 people or more show progress.
constexpr int DeleteProgressAbove = 30;
// A success resets the count, so with 3 the fourth failure in a row ends the loop; fail, fail, ok,
// fail, fail, fail carries on, and one more failure then stops it.
constexpr int MaxFailuresInARow = 3; // one more ends a multi-person action

// The registry text field behind a column. Columns with their own case in CellText never get here;
// every other column not listed, cPersonCode among them, reads PersonCode.
TEmpText TextField(int column)
{
    switch (column) {
    case TCardsListModel::cCode:
        return TEmpText::EmployeeCode;
    case TCardsListModel::cName:
        return TEmpText::EmployeeName;
    case TCardsListModel::cCard:
        return TEmpText::CardNo;
    case TCardsListModel::cPhone:
        return TEmpText::Phone;
    case TCardsListModel::cNote1:
        return TEmpText::Note1;
    case TCardsListModel::cNote2:
        return TEmpText::note2;
    case TCardsListModel::cNote3:
        return TEmpText::note3;
    case TCardsListModel::cNote4:
        return TEmpText::note4;
    case TCardsListModel::cHome:
        return TEmpText::Home;
    default:
        return TEmpText::PersonCode;
    }
}

} // namespace

// --- the list's rows ------------------------------------------------------------------------

TCardsListModel::TCardsListModel(QObject *parent)
    : TRecordTreeModel<RCardRow>({}, {}, parent)
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // Seventeen columns whose order must match the model's column constants, cNo first and
    // cPersonCode last, since CellText and CompareNodes switch on those numbers.
    SetColumns({{QStringLiteral("序号"), 50, true, right},
                {QStringLiteral("编号"), 80},
                {QStringLiteral("姓名"), 80},
                {QStringLiteral("性别"), 40},
                {QStringLiteral("卡号"), 90, true, right},
                {QStringLiteral("卡状态"), 70},
                {QStringLiteral("分类"), 60},
                {QStringLiteral("权限"), 110},
                {QStringLiteral("有效期"), 90},
                {QStringLiteral("次数"), 50, true, right},
                {QStringLiteral("电话"), 100},
                {QStringLiteral("备注1"), 80},
                {QStringLiteral("备注2"), 80},
                {QStringLiteral("备注3"), 80},
                {QStringLiteral("备注4"), 80},
                {QStringLiteral("地址"), 150},
                {QStringLiteral("身份证"), 150}});
}

// Runs at every Fill, so permissions and colours changed in the options show at the next fill.
// Each predefined permission's level, end date and use count is kept by identity, so Effective
// needs no lookup in AllAccess per cell. Normal and NoCard get invalid colours, which CellData
// turns into no value, leaving the view's defaults.
void TCardsListModel::ReadPermissions()
{
    FPermissions.clear();
    for (const RAcsItem &item : AllAccess().Items())
        FPermissions.insert(item.AccessID, {true, item.AcsData.CardLevel, item.AcsData.EndDate,
                                            item.AcsData.UseTimes, item.AcsData.Times});
    // The personnel state colours of the options: a card that was never written is a new
    // card ("卡号被修改"), one behind the database a changed permission ("权限被修改").
    const REmpColor &back = Config().EmpColor();
    const REmpColor &text = Config().EmpBeforeColor();
    FBack[int(TCardState::NotWritten)] = WinColorToQColor(back.ChangeEmpCardColor);
    FText[int(TCardState::NotWritten)] = WinColorToQColor(text.ChangeEmpCardColor);
    FBack[int(TCardState::ToWrite)] = WinColorToQColor(back.ChangeEmpAccessColor);
    FText[int(TCardState::ToWrite)] = WinColorToQColor(text.ChangeEmpAccessColor);
    FBack[int(TCardState::Expired)] = WinColorToQColor(back.OutTimeEmpColor);
    FText[int(TCardState::Expired)] = WinColorToQColor(text.OutTimeEmpColor);
    FBack[int(TCardState::Normal)] = QColor();
    FText[int(TCardState::Normal)] = QColor();
    FBack[int(TCardState::NoCard)] = QColor();
    FText[int(TCardState::NoCard)] = QColor();
    FDisabledBack = WinColorToQColor(back.DisableEmpColor);
    FDisabledText = WinColorToQColor(text.DisableEmpColor);
}

// One States call for all identities; the rows pair them by position.
std::vector<RCardRow> TCardsListModel::MakeRows(const std::vector<int> &ids) const
{
    const std::vector<TCardState> states = AllCardWrite().States(ids);
    std::vector<RCardRow> rows;
    rows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        rows.push_back({ids[i], states[i]});
    return rows;
}

// The dense vector is sized before the rows are appended because RecordAdded fills it. Example:
// 1000 rows with the highest identity 5000 give 5001 slots; a highest identity of 10000000 is
// capped at 4*1000 + 65536 = 69536 slots, and identities beyond that go to the hash. No rows give
// one slot.
void TCardsListModel::Fill(const std::vector<RCardRow> &rows)
{
    ReadPermissions();
    BeginUpdate();
    Clear();
    // Identities of a list are the registry's slots: dense, but a few may be far out.
    int highest = 0;
    for (const RCardRow &row : rows)
        highest = std::max(highest, row.EmployeeID);
    const std::size_t dense = std::min<std::size_t>(std::size_t(highest) + 1,
                                                    4 * rows.size() + 65536);
    FNodeByID.assign(dense, NoNode);
    for (const RCardRow &row : rows)
        Append(row);
    EndUpdate();
}

// Positive identities inside the vector are looked up there; zero, negative identities (the
// register's rows) and far-out ones in the hash; NoNode when absent.
int TCardsListModel::NodeOfID(int EmployeeID) const
{
    if (EmployeeID > 0 && std::size_t(EmployeeID) < FNodeByID.size())
        return FNodeByID[std::size_t(EmployeeID)];
    return FNodes.value(EmployeeID, NoNode);
}

// The base class registers the node first; the identity then goes to the vector or the hash by the
// same test NodeOfID uses.
void TCardsListModel::RecordAdded(int node)
{
    TRecordTreeModel<RCardRow>::RecordAdded(node);
    const int id = Record(node).EmployeeID;
    if (id > 0 && std::size_t(id) < FNodeByID.size())
        FNodeByID[std::size_t(id)] = node;
    else
        FNodes.insert(id, node);
}

// The identity is read and unmapped before the base class handles the removal.
void TCardsListModel::RecordRemoved(int node)
{
    const int id = Record(node).EmployeeID;
    if (id > 0 && std::size_t(id) < FNodeByID.size())
        FNodeByID[std::size_t(id)] = NoNode;
    else
        FNodes.remove(id);
    TRecordTreeModel<RCardRow>::RecordRemoved(node);
}

// The vector keeps its size and only its entries are reset, so the next Fill's assign replaces it
// anyway.
void TCardsListModel::RecordsCleared()
{
    FNodes.clear();
    std::fill(FNodeByID.begin(), FNodeByID.end(), NoNode);
    TRecordTreeModel<RCardRow>::RecordsCleared();
}

// Rebuilds the row from the stores, its card state included, and replaces the record; a node that
// is not in the model is ignored.
void TCardsListModel::RefreshRow(int node)
{
    if (!IsNode(node))
        return;
    SetRecord(node, MakeRows({Record(node).EmployeeID}).front());
}

// The person's own permission from the registry; an empty RShown when the person has none.
TCardsListModel::RShown TCardsListModel::Own(int slot) const
{
    RShown shown;
    if (const TAllEmployee::RAcsShared *acs = AllEmployee().AcsAt(slot)) {
        shown = {true, acs->AcsData.CardLevel, acs->AcsData.EndDate, acs->AcsData.UseTimes, acs->AcsData.Times};
    }
    return shown;
}

// An access identity below 0 means the person's own permission, above 0 a predefined one from the
// snapshot (empty when unknown), and 0 none.
TCardsListModel::RShown TCardsListModel::Effective(int slot) const
{
    const int accessID = AllEmployee().AccessIDAt(slot);
    if (accessID < 0)
        return Own(slot);
    if (accessID > 0)
        return FPermissions.value(accessID);
    return {};
}

QString TCardsListModel::CellText(int node, int column) const
{
    const RCardRow &row = Record(node);
    const TAllEmployee &emps = AllEmployee();
    const int slot = emps.IndexOfID(row.EmployeeID);
    switch (column) {
    case cNo:
        // The number is the row's place in the view, so it follows sorting.
        return QString::number(IndexOf(node).row() + 1);
    case cSex:
        return SexText(emps.SexAt(slot) ? 1 : 0);
    case cCard: {
        const QStringView card = emps.Text(slot, TEmpText::CardNo);
        // Card number "0" is shown blank.
        return card == u"0" ? QString() : card.toString();
    }
    case cState:
        return CardStateText(row.State);
    case cLevel: {
        const RShown p = Effective(slot);
        // Only levels 0 to 2 get a text; other values show nothing.
        return p.Valid && p.CardLevel >= 0 && p.CardLevel <= 2 ? CardTypeText(p.CardLevel) : QString();
    }
    case cAccess:
        return AllAccess().GetAccessName(emps.AccessIDAt(slot));
    case cEndDate: {
        const RShown p = Effective(slot);
        // Dates up to day 100 of the calendar mean none.
        return p.Valid && p.EndDate.isValid() && p.EndDate.date() > QDate(1899, 12, 30).addDays(100)
            ? TPublicFun::DateText(p.EndDate.date())
            : QString();
    }
    case cTimes: {
        const RShown p = Effective(slot);
        return p.Valid && p.UseTimes ? QString::number(p.Times) : QString();
    }
    default:
        return emps.Text(slot, TextField(column)).toString();
    }
}

// Negative, zero or positive like the helpers in TPublicFun. Card numbers compare as card values,
// permissions by identity rather than name, the level, end date and times columns by the person's
// own permission, and the remaining columns by their cell text.
int TCardsListModel::CompareNodes(int a, int b, int column) const
{
    const TAllEmployee &emps = AllEmployee();
    const RCardRow &x = Record(a);
    const RCardRow &y = Record(b);
    const int sa = emps.IndexOfID(x.EmployeeID);
    const int sb = emps.IndexOfID(y.EmployeeID);
    switch (column) {
    case cNo:
        return 0; // the row number is where the row is
    case cSex:
        return TPublicFun::CompareValue(emps.SexAt(sa), emps.SexAt(sb));
    case cCard:
        return TPublicFun::CompareCardValue(emps.Text(sa, TEmpText::CardNo).toString(),
                                            emps.Text(sb, TEmpText::CardNo).toString());
    case cState:
        return TPublicFun::CompareValue(int(x.State), int(y.State));
    case cLevel:
        return TPublicFun::CompareValue(Own(sa).CardLevel, Own(sb).CardLevel);
    case cAccess:
        return TPublicFun::CompareValue(emps.AccessIDAt(sa), emps.AccessIDAt(sb));
    case cEndDate:
        return TPublicFun::CompareTime(Own(sa).EndDate, Own(sb).EndDate);
    case cTimes: {
        // Only two rows that both count their uses have an order.
        const RShown p = Own(sa);
        const RShown q = Own(sb);
        return p.UseTimes && q.UseTimes ? TPublicFun::CompareValue(p.Times, q.Times) : 0;
    }
    default:
        return TPublicFun::CompareValue(CellText(a, column), CellText(b, column));
    }
}

// True for the columns filled from registry text, the identity card column included.
bool TCardsListModel::SortsByText(int column) const
{
    switch (column) {
    case cCode:
    case cName:
    case cPhone:
    case cNote1:
    case cNote2:
    case cNote3:
    case cNote4:
    case cHome:
    case cPersonCode:
        return true;
    default:
        return false;
    }
}

// Supplies only colours. The state's colours apply, and a Normal or NoCard row of a disabled
// person takes the disabled ones instead; register rows (identity 0 or less) never do. An invalid
// colour gives an empty QVariant, leaving the view's default.
QVariant TCardsListModel::CellData(int node, int /*column*/, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return QVariant();
    const RCardRow &row = Record(node);
    QColor back = FBack[std::size_t(row.State)];
    QColor text = FText[std::size_t(row.State)];
    if ((row.State == TCardState::Normal || row.State == TCardState::NoCard) && row.EmployeeID > 0) {
        if (!AllEmployee().EmpEnableAt(AllEmployee().IndexOfID(row.EmployeeID))) {
            back = FDisabledBack;
            text = FDisabledText;
        }
    }
    const QColor &c = role == Qt::BackgroundRole ? back : text;
    return c.isValid() ? QVariant(c) : QVariant();
}

// --- what the two lists share ---------------------------------------------------------------

TBFrmCardList::TBFrmCardList(TCardsListModel *model, bool showBlack, QWidget *parent)
    : TBFrmManager(parent)
    , FModel(model)
    , FShowBlack(showBlack)
{
    // The screen takes ownership of the model through setParent.
    FModel->setParent(this);
    SetListModel(FModel);
    // Another workstation changed a person: that row shows the stored version.
    connect(&LiveChanges(), &TLiveChanges::PersonChanged, this, [this](int id) {
        const int node = FModel->NodeOfID(id);
        if (node != TListTreeModel::NoNode)
            FModel->RefreshRow(node);
    });
    connect(&LiveChanges(), &TLiveChanges::Reloaded, this, [this] { RefreshQury(); });

    // Typing restarts the search timer, whose timeout runs TimerQuryTimer; the read card button
    // goes at position 2 of the search row.
    const RSearchBox search = AddSearchBox(QStringLiteral("EditSearch"), [this] { TimerQuryTimer(); });
    Label_Search = search.Label;
    EditSearch = search.Edit;
    TimerQury = search.Timer;
    Btn_ReadCard = new QPushButton(QStringLiteral("读卡"), PanelTop);
    Btn_ReadCard->setObjectName(QStringLiteral("Btn_ReadCard"));
    search.Row->insertWidget(2, Btn_ReadCard);
    connect(Btn_ReadCard, &QPushButton::clicked, this, &TBFrmCardList::ReadCardClick);

    RangeGroup = new QActionGroup(this);
    RangeGroup->setExclusive(true);

    // The default person editor: on OK the edited copy is handed back and true returned, otherwise
    // the person is untouched.
    PersonDialog = [this](REmpData &person) {
        TFrmEditEmployee dlg(this);
        dlg.Employee = person;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        person = dlg.Employee;
        return true;
    };
}

// Tag 0 means every row; the action starts checked when its tag is the current Range, and
// triggering it calls SetRange.
QAction *TBFrmCardList::AddRange(const char *name, const QString &text, int tag)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setData(tag);
    a->setChecked(tag == Range);
    RangeGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { SetRange(tag); });
    return a;
}

// The top panel's edits take the stored style after the base has applied its own.
void TBFrmCardList::loadStype()
{
    TBFrmManager::loadStype();
    AllStype().ApplyEdits(PanelTop, false);
}

// Only a show the program asks for runs FormShow; a spontaneous one, coming from the window
// system, does not.
void TBFrmCardList::showEvent(QShowEvent *event)
{
    TBFrmManager::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Each time the window gains activation, FormActivate checks whether the blacklist moved.
void TBFrmCardList::changeEvent(QEvent *event)
{
    TBFrmManager::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TBFrmCardList::FormShow()
{
    SetButton();
    RefreshQury();
}

// The flag is reset before the refresh, so a later activation does not refresh again for the same
// change.
void TBFrmCardList::FormActivate()
{
    // People moved across the blacklist on the other list come or go.
    if (!AllEmployee().BlackChange())
        return;
    AllEmployee().SetBlackChange(false);
    RefreshQury();
}

// Rows are the registry's people for QuryStr (the blacklisted side when FShowBlack) plus the
// model's MoreRows. Range 0 keeps every row; any other keeps those whose RangeOf equals it, e.g.
// on the card list the range action for ToWrite has tag 1 + int(TCardState::ToWrite). Afterwards
// the view's sort column, if any, is applied again, and the first row is focused and selected.
void TBFrmCardList::RefreshQury()
{
    std::vector<RCardRow> rows = FModel->MakeRows(AllEmployee().ShowInVTVX(QuryStr, FShowBlack));
    for (RCardRow &more : FModel->MoreRows(QuryStr))
        rows.push_back(more);
    if (Range > 0)
        std::erase_if(rows, [this](const RCardRow &row) { return FModel->RangeOf(row) != Range; });
    FModel->Fill(rows);
    if (MVTV->SortColumn() >= 0)
        MVTV->SortTree(MVTV->SortColumn(), MVTV->SortDirection());
    if (FModel->TopLevelCount() > 0) {
        const int first = FModel->Child(TListTreeModel::NoNode, 0);
        MVTV->SetFocusedNode(first);
        MVTV->SelectNode(first);
    }
    ShowCounts();
}

// Only a changed trimmed text runs the query, e.g. adding a trailing space does not.
void TBFrmCardList::TimerQuryTimer()
{
    TimerQury->stop();
    const QString text = EditSearch->text().trimmed();
    if (text != QuryStr) {
        QuryStr = text;
        RefreshQury();
    }
}

// The matching action is checked here too, so a call from code shows the same choice as a click.
void TBFrmCardList::SetRange(int range)
{
    Range = range;
    for (QAction *item : RangeGroup->actions())
        if (item->data().toInt() == range)
            item->setChecked(true);
    RefreshQury();
}

// Without a command the operation text is empty.
void TBFrmCardList::ShowEncoderResult(bool ok, const QPushButton *command)
{
    showResult(ok, command ? command->text() : QString());
}

// The number is put into the search box with signals blocked, so the search timer is not
// restarted, and the query runs at once with the number in the form the registry shows.
void TBFrmCardList::ReadCardClick()
{
    int card = 0;
    const bool ok = ICWrite().USBReadCardno(card);
    ShowEncoderResult(ok, Btn_ReadCard);
    if (!ok)
        return;
    {
        const QSignalBlocker quiet(EditSearch);
        EditSearch->setText(Config().ShownCardFromEncoder(card)); // as the registry shows card numbers
    }
    TimerQury->stop();
    QuryStr = EditSearch->text().trimmed();
    RefreshQury();
}

// Register rows (identity 0 or less) carry no person and are skipped.
void TBFrmCardList::TakeSelected()
{
    CardsList.clear();
    for (int node : MVTV->SelectedNodes())
        if (FModel->Record(node).EmployeeID > 0)
            CardsList.push_back(AllEmployee().GeREmpDataByID(FModel->Record(node).EmployeeID));
}

// The row is refreshed only when the dialog was accepted; a register row or no focused row does
// nothing.
void TBFrmCardList::EditFocused(const QString &right)
{
    if (!FormHasPowr(right) || !PersonDialog)
        return;
    const int node = MVTV->FocusedNode();
    if (!FModel->IsNode(node) || FModel->Record(node).EmployeeID <= 0)
        return; // no person: a number of the register of lost cards
    REmpData person = AllEmployee().GeREmpDataByID(FModel->Record(node).EmployeeID);
    if (!PersonDialog(person))
        return;
    FModel->RefreshRow(node);
}

// One question with the count, then each selected person is deleted and their row removed. A
// cancel in the progress window or a run of failures ends the loop early; the rows of those not
// deleted stay.
void TBFrmCardList::DeleteSelected(const QString &right, const QString &objectText)
{
    if (!FormHasPowr(right))
        return;
    TakeSelected();
    if (CardsList.empty())
        return;
    if (!MsgLang().AskToDelete(objectText, Lang("EmployeeDelNum", ",数量：") + QString::number(CardsList.size()))) {
        CardsList.clear();
        return;
    }
    // A written card leaves with its holder only if it is back in the office; otherwise its
    // number must still reach the controllers.
    const auto written = std::count_if(CardsList.begin(), CardsList.end(),
                                       [](const REmpData &p) { return TAllLostCard::CardWritten(p.Emp); });
    TAllEmployee &emps = AllEmployee();
    // The registry's old-card answer is saved here and restored at the end, so the answer given
    // for this batch applies only to this run.
    const TOldCard oldCards = emps.OldCardAnswer();
    if (written > 0)
        emps.SetOldCardAnswer(Messages().Ask(Lang("AskCardsReturned", "其中 %1 人的卡片写入过。卡片是否已收回？").arg(written))
                                  ? TOldCard::Returned
                                  : TOldCard::NotReturned);
    const bool progress = int(CardsList.size()) > DeleteProgressAbove;
    if (progress)
        FrmProcess().BeginProcess(Lang("Delete", "删除"), int(CardsList.size()));
    int failures = 0;
    for (const REmpData &person : CardsList) {
        if (progress) {
            FrmProcess().Process(person.Emp.EmployeeName);
            if (FrmProcess().bebreak)
                break;
        }
        if (AllEmployee().DeleteEmp(person)) {
            FModel->RemoveNode(FModel->NodeOfID(person.Emp.EmployeeID));
            failures = 0;
        } else if (++failures > MaxFailuresInARow) {
            break;
        }
    }
    if (progress)
        FrmProcess().EndProcess();
    emps.SetOldCardAnswer(oldCards);
    CardsList.clear();
    ShowCounts();
}

// --- the card list --------------------------------------------------------------------------

TFrmCards::TFrmCards(QWidget *parent)
    : TBFrmCardList(new TCardsListModel, false, parent)
{
    setWindowTitle(QStringLiteral("卡片管理"));

    // The encoder's commands below the list.
    auto *bottom = new QWidget(PanelBottom);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Each button is added to the row below the list in call order and wired to its slot.
    const auto button = [this, bottom, buttons](const char *name, const QString &text, void (TFrmCards::*slot)()) {
        auto *b = new QPushButton(text, bottom);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    Btn_RegCard = button("Btn_RegCard", QStringLiteral("空白卡片注册"), &TFrmCards::RegCardClick);
    Btn_UnRegCard = button("Btn_UnRegCard", QStringLiteral("卡片注销"), &TFrmCards::UnRegCardClick);
    Btn_WriteAcs = button("Btn_WriteAcs", QStringLiteral("写入权限"), &TFrmCards::WriteAcsClick);
    Btn_Identify = button("Btn_Identify", QStringLiteral("识别卡片"), &TFrmCards::IdentifyClick);
    buttons->addStretch(1);
    PanelBottom->layout()->addWidget(bottom);
    PanelBottom->show();

    // "发卡授权" and "转黑名单" first in the tree's menu, then the range items.
    MenuItem_Issue = new QAction(QStringLiteral("发卡授权"), this);
    MenuItem_Issue->setObjectName(QStringLiteral("MenuItem_Issue"));
    connect(MenuItem_Issue, &QAction::triggered, this, &TFrmCards::IssueCard);
    MenuItem_Black = new QAction(QStringLiteral("转黑名单"), this);
    MenuItem_Black->setObjectName(QStringLiteral("MenuItem_Black"));
    connect(MenuItem_Black, &QAction::triggered, this, &TFrmCards::SetBlack);
    MenuItem_Lost = new QAction(QStringLiteral("挂失补卡"), this);
    MenuItem_Lost->setObjectName(QStringLiteral("MenuItem_Lost"));
    connect(MenuItem_Lost, &QAction::triggered, this, &TFrmCards::LostCardClick);
    // Tags are 0 for all and 1 + a card state otherwise, the same numbers RefreshQury compares
    // with RangeOf.
    NShowAll = AddRange("NShowAll", QStringLiteral("全部"), 0);
    NNotWritten = AddRange("NNotWritten", QStringLiteral("未写卡"), 1 + int(TCardState::NotWritten));
    NToWrite = AddRange("NToWrite", QStringLiteral("待写卡"), 1 + int(TCardState::ToWrite));
    NExpired = AddRange("NExpired", QStringLiteral("已过期"), 1 + int(TCardState::Expired));
    NNoCard = AddRange("NNoCard", QStringLiteral("无卡"), 1 + int(TCardState::NoCard));
    // Inserting before the menu's first action places these groups above the base's items; on an
    // empty menu value(0) is null and inserting before null appends.
    QAction *first = PopupMenu->actions().value(0);
    PopupMenu->insertActions(first, {MenuItem_Issue, MenuItem_Lost, MenuItem_Black});
    PopupMenu->insertSeparator(first);
    PopupMenu->insertActions(first, {NShowAll, NNotWritten, NToWrite, NExpired, NNoCard});
    PopupMenu->insertSeparator(first);
    MenuItem_Import = new QAction(QStringLiteral("导入人员"), this);
    MenuItem_Import->setObjectName(QStringLiteral("MenuItem_Import"));
    connect(MenuItem_Import, &QAction::triggered, this, &TFrmCards::ImportClick);
    MenuItem_Export = new QAction(QStringLiteral("导出人员"), this);
    MenuItem_Export->setObjectName(QStringLiteral("MenuItem_Export"));
    connect(MenuItem_Export, &QAction::triggered, this, &TFrmCards::ExportClick);
    PopupMenu->insertActions(first, {MenuItem_Import, MenuItem_Export});
    PopupMenu->insertSeparator(first);

    ImportDialog = [this] { return RunImportEmployees(this); };
    // The loss dialog hands back the person and reports whether anything changed, however it was
    // closed.
    LostDialog = [this](REmpData &person) {
        TFrmLostCard dlg(person, this);
        dlg.exec();
        person = dlg.Person();
        return dlg.Changed();
    };
    // The count tells the dialog how many people share the chosen settings; on OK it hands back
    // the edited person.
    IssueDialog = [this](int count, REmpData &person) {
        TFrmEditEmpAcs dlg(this);
        dlg.EmpCount = count;
        dlg.Employee = person;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        person = dlg.Employee;
        return true;
    };
    SetButton();
}

// Every encoder button, the base's read card button among them, follows BeUSB at the moment of the
// call.
void TFrmCards::SetButton()
{
    const bool encoder = ICWrite().BeUSB();
    for (QPushButton *b : {Btn_RegCard, Btn_UnRegCard, Btn_WriteAcs, Btn_ReadCard, Btn_Identify})
        b->setEnabled(encoder);
}

// Success means the encoder worked and a card was present; the description is shown in a message
// either way.
void TFrmCards::IdentifyClick()
{
    // Reads only: no right beyond the lock, like "读卡".
    if (const TUser *user = LoginUser(); user && user->HasLock(true))
        return;
    const RCardIdentity card = TCardStation::Identify();
    ShowEncoderResult(card.Nature != TCardNature::EncoderFailed && card.Nature != TCardNature::NoCard,
                      Btn_Identify);
    Messages().Info(TCardStation::Describe(card));
}

// The registry and the card-write store are reloaded before the rows are rebuilt, since MakeRows
// reads the states from AllCardWrite.
void TFrmCards::RefreshInfo()
{
    AllEmployee().Refresh();
    AllCardWrite().Refresh();
    RefreshQury();
}

void TFrmCards::ImportClick()
{
    if (!FormHasPowr(QStringLiteral("ImportEmployee")) || !ImportDialog)
        return;
    if (ImportDialog())
        RefreshInfo();
}

void TFrmCards::ExportClick()
{
    if (!FormHasPowr(QStringLiteral("Print"))) // the framework's export right
        return;
    // The selected persons when several are selected, otherwise every person listed.
    std::vector<int> ids;
    const QList<int> selected = MVTV->SelectedNodes();
    TCardsListModel &model = Model();
    if (selected.size() > 1) {
        for (const int node : selected)
            ids.push_back(model.Record(node).EmployeeID);
    } else {
        for (int row = 0; row < model.TopLevelCount(); ++row)
            ids.push_back(model.Record(model.Child(TListTreeModel::NoNode, row)).EmployeeID);
    }
    // xlsx is the default suffix; an empty name means the dialog was cancelled.
    const QString file = FileDialogs().SaveFileName(
        this, LangStr(QStringLiteral("ExportEmp"), QStringLiteral("导出人员")), QString(),
        LangStr(QStringLiteral("XlsxFilter"), QStringLiteral("Excel 工作簿")) + QStringLiteral(" (*.xlsx);;CSV (*.csv)"),
        QStringLiteral("xlsx"));
    if (file.isEmpty())
        return;
    const TStatus written = ExportPersons(file, ids);
    if (!written)
        Messages().Error(written.error());
    else if (FOnShowMessage)
        FOnShowMessage(LangStr(QStringLiteral("ExportEmpDone"), QStringLiteral("已导出 %1 人")).arg(ids.size()));
}

// Refreshes the person's row only when it is listed.
void TFrmCards::ShowPerson(const REmpData &person)
{
    const int node = Model().NodeOfID(person.Emp.EmployeeID);
    if (node != TListTreeModel::NoNode)
        Model().RefreshRow(node);
}

// Identity 0 after the dialog means nothing was stored. The new identity goes into the current
// order at the focused row, e.g. focus on the third row of a, b, c, d gives a, b, new, c, d;
// without focus it goes last. The list is refilled from these identities without the search or
// range filters, then the new row is focused and selected.
void TFrmCards::AddInfo()
{
    if (!FormHasPowr(QStringLiteral("EditEmployee")) || !PersonDialog) // the personnel editor's right
        return;
    REmpData person; // identity 0: a new one
    if (!PersonDialog(person) || person.Emp.EmployeeID == 0)
        return;
    // The new person's row goes before the focused one.
    TCardsListModel &model = Model();
    const int focused = MVTV->FocusedNode();
    const int before = model.IsNode(focused) ? model.IndexOf(focused).row() : model.TopLevelCount();
    std::vector<int> ids;
    for (int row = 0; row < model.TopLevelCount(); ++row) {
        if (row == before)
            ids.push_back(person.Emp.EmployeeID);
        ids.push_back(model.Record(model.Child(TListTreeModel::NoNode, row)).EmployeeID);
    }
    if (before >= model.TopLevelCount())
        ids.push_back(person.Emp.EmployeeID);
    // The registry lists a new person at once; a load in case it could not.
    if (AllEmployee().IndexOfID(person.Emp.EmployeeID) < 0)
        AllEmployee().Refresh();
    model.Fill(model.MakeRows(ids));
    const int node = model.NodeOfID(person.Emp.EmployeeID);
    MVTV->ClearSelected();
    MVTV->SetFocusedNode(node);
    MVTV->SelectNode(node);
    ShowCounts();
}

void TFrmCards::EditInfo()
{
    EditFocused(QStringLiteral("EditEmployee")); // the personnel editor's right
}

void TFrmCards::DelInfo()
{
    DeleteSelected(QStringLiteral("DelEmployee"), Lang("Employee", "人员"));
}

// The first selected person is the template the dialog edits. For one person the dialog stores the
// result itself; for several, IssueToMany applies the chosen settings to each, stopping after the
// allowed run of failures or when the callback returns false. Without a progress window
// processEvents keeps the screen responsive.
void TFrmCards::IssueCard()
{
    if (!FormHasPowr(QStringLiteral("IsureCard")) || !IssueDialog)
        return;
    TakeSelected();
    if (CardsList.empty())
        return;
    REmpData chosen = CardsList.front();
    const int count = int(CardsList.size());
    if (!IssueDialog(count, chosen)) {
        // Closed without OK, the dialog for one person may still have saved or written the
        // card: the row shows what is stored now.
        if (count == 1)
            ShowPerson(CardsList.front());
        CardsList.clear();
        return;
    }
    if (count == 1) {
        ShowPerson(chosen); // the dialog stored it
    } else {
        const bool progress = count > ProgressAbove;
        if (progress)
            FrmProcess().BeginProcess(QStringLiteral("Card"), count);
        AllEmployee().IssueToMany(CardsList, chosen, MaxFailuresInARow, [this, progress](const REmpData &person, bool ok) {
            if (ok)
                ShowPerson(person); // stored for good: the row may say so
            if (!progress) {
                QApplication::processEvents();
                return true;
            }
            FrmProcess().Process(person.Emp.EmployeeName);
            return !FrmProcess().bebreak;
        });
        if (progress)
            FrmProcess().EndProcess();
    }
    CardsList.clear();
    ShowCounts();
}

void TFrmCards::SetBlack()
{
    if (!FormHasPowr(QStringLiteral("SetBlackCard")))
        return;
    TakeSelected();
    // The question comes even when nothing is selected.
    if (!MsgLang().AskToDo(Lang("SetBlackCard", "设置黑名单"),
                           Lang("EmployeeDelNum", ",数量：") + QString::number(CardsList.size()))) {
        CardsList.clear();
        return;
    }
    // Each person who moves to the blacklist leaves the list; those SetBlack refuses keep their
    // rows.
    for (REmpData &person : CardsList)
        if (AllEmployee().SetBlack(person, true))
            Model().RemoveNode(Model().NodeOfID(person.Emp.EmployeeID));
    CardsList.clear();
    ShowCounts();
}

// Uses the blacklist right; the focused row must be a person, since register rows have no holder
// to mark lost.
void TFrmCards::LostCardClick()
{
    if (!FormHasPowr(QStringLiteral("SetBlackCard")))
        return;
    const int node = MVTV->FocusedNode();
    if (!Model().IsNode(node) || Model().Record(node).EmployeeID <= 0 || !LostDialog)
        return;
    REmpData person = AllEmployee().GeREmpDataByID(Model().Record(node).EmployeeID);
    if (LostDialog(person))
        Model().RefreshRow(node);
}

// Written, WriteFailed and ReadFailed used the encoder, so they report a result and refresh the
// row; the other outcomes report nothing here.
void TFrmCards::WriteAcsClick()
{
    if (!FormHasPowr(QStringLiteral("WriteAuthCard")))
        return;
    const int node = MVTV->FocusedNode();
    if (!Model().IsNode(node))
        return;
    const REmpData person = AllEmployee().GeREmpDataByID(Model().Record(node).EmployeeID);
    const TWriteAcsResult result = TCardIssue::WritePermission(person.Emp);
    switch (result) {
    case TWriteAcsResult::Written:
    case TWriteAcsResult::WriteFailed:
    case TWriteAcsResult::ReadFailed:
        ShowEncoderResult(result == TWriteAcsResult::Written, Btn_WriteAcs);
        Model().RefreshRow(node);
        break;
    case TWriteAcsResult::NoPerson:
    case TWriteAcsResult::NoPermission:
    case TWriteAcsResult::CardDiffers:
        break;
    }
}

void TFrmCards::RegCardClick()
{
    if (!FormHasPowr(QStringLiteral("RegCard")))
        return;
    // The result line shows whether registering the blank card succeeded.
    ShowEncoderResult(RegisterBlankCard(), Btn_RegCard);
}

void TFrmCards::UnRegCardClick()
{
    if (!FormHasPowr(QStringLiteral("CelRegCard")))
        return;
    // The result line shows whether cancelling the card's registration succeeded.
    ShowEncoderResult(CancelCardRegistration(), Btn_UnRegCard);
}
