/*
 * A screen that runs card update sessions: the two filters choose which waiting holders are
 * listed, and a single-shot timer steps TCardStation one card at a time while its two callbacks
 * fill the status panel and the session list and drop finished holders from the pending list.
 * Verify and identify each read one card outside a session and show what they found in the memo,
 * verify as an HTML table that sets the card beside the database. The buttons follow the encoder's
 * presence and whether a session runs, and hiding the screen stops a running session. Each command
 * reports through fOnshowResult, with the command button's text as the operation.
 */
#include "UFrmCardStation.h"

#include "UAllAccess.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllUser.h"
#include "UEmployee.h"
#include "UFormPower.h"
#include "UICWrite.h"
#include "UMessages.h"
#include "UNamedControls.h"
#include "UPublicFun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looks up a translated text by key and falls back to the UTF-8 default; the key is read as
// Latin-1, so keys are plain ASCII names.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// The station's buttons are wide enough for their texts in both languages.
QPushButton *MakeWideButton(QWidget *parent, const char *name, const QString &text)
{
    QPushButton *b = MakeButton(parent, name, text);
    b->setMinimumWidth(96);
    return b;
}

// A flat list (no root decoration) that selects one row at a time, its columns sized to their
// contents and the last one taking the rest of the width.
QTreeWidget *MakeList(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setRootIsDecorated(false);
    t->setAlternatingRowColors(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHeaderLabels(headers);
    t->header()->setStretchLastSection(true);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

// The same colour serves the status panel and the session row's outcome column. Done and UpToDate
// share one colour and Refused has its own; Blacklisted, Failed and any value outside the enum
// leave the switch and take the last colour.
QColor OutcomeColor(TStationOutcome outcome)
{
    switch (outcome) {
    case TStationOutcome::Done:
    case TStationOutcome::UpToDate:
        return QColor(40, 160, 60);
    case TStationOutcome::Refused:
        return QColor(230, 140, 20);
    case TStationOutcome::Blacklisted:
    case TStationOutcome::Failed:
        break;
    }
    return QColor(200, 30, 30);
}

QString Escaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// Joins the numbers with a comma and a space, e.g. {3, 7, 12} gives "3, 7, 12"; an empty list
// gives an empty string.
QString Numbers(const QList<int> &list)
{
    QStringList parts;
    for (const int n : list)
        parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// When nothing could be read there is a single line: Status 0 means the card has no permission,
// any other Status is turned into the encoder's result text. Otherwise the lines are the card
// number, the holder, the comparison table and, with a database side, the summary of differences,
// joined by <br>.
QString CardVerifyHtml(const RCardVerify &v)
{
    if (!v.Read && v.Status == 0)
        return Escaped(Lang("VerifyNoPermissionOnCard", "卡片上没有权限"));
    if (!v.Read)
        return Escaped(
            Lang("VerifyNoPermission", "卡片上读不到权限：%1").arg(TICWrite::USBResultText(v.Status)));
    // The spans are the only markup added: every text put inside them has already been escaped, or
    // is a date or a count made only of digits, dashes and colons.
    const QString red = QStringLiteral("<span style=\"color:#c81e1e\">%1</span>");
    const QString blue = QStringLiteral("<span style=\"color:#1e50c8\">%1</span>");
    QStringList rows;
    rows << Escaped(Lang("IdentifyCardNo", "卡号：%1").arg(Config().ShownCardFromEncoder(v.CardNo)));
    // A holder's name and code appear only when the card number has a holder and there is an
    // expected permission; identity 0 gives the no-holder line whatever HasExpected says.
    if (v.Holder.EmployeeID == 0 || !v.HasExpected) {
        rows << Escaped(v.Holder.EmployeeID == 0 ? Lang("IdentifyNoHolder", "本系统无人持有此卡号")
                                                 : Lang("StationNoPermission", "持卡人没有权限可写"));
    } else {
        rows << Escaped(Lang("IdentifyHolder", "持卡人：%1")
                            .arg(v.Holder.EmployeeName + QStringLiteral(" (") + v.Holder.EmployeeCode
                                 + QLatin1Char(')')));
    }
    // Side by side: what the card carries, what the database says.
    const auto doors = [](const RAcsData &a) {
        QList<int> list;
        for (int d = 1; d <= 256; ++d)
            if (HasDoor(a, d))
                list << d;
        return list;
    };
    const auto date
        = [](const RAcsData &a) { return a.EndDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
    // "-" when the permission does not count uses, otherwise its count.
    const auto times
        = [](const RAcsData &a) { return a.UseTimes ? QString::number(a.Times) : QStringLiteral("-"); };
    // The header has a database column only with HasExpected; the row lambda follows the same
    // rule, so every row has as many cells as the header.
    QString table
        = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr><th></th><th>%1</th>")
              .arg(Escaped(Lang("VerifyOnCard", "卡片")));
    if (v.HasExpected)
        table += QStringLiteral("<th>%1</th>").arg(Escaped(Lang("VerifyInDatabase", "数据库")));
    table += QStringLiteral("</tr>");
    // differs colours the card cell red and the database cell blue; only the caption is escaped
    // here, because callers hand in cell texts that are already escaped or hold only digits and
    // separators.
    const auto row = [&](const QString &caption, const QString &card, const QString &db, bool differs) {
        table += QStringLiteral("<tr><td>%1</td><td>%2</td>")
                     .arg(Escaped(caption), differs ? red.arg(card) : card);
        if (v.HasExpected)
            table += QStringLiteral("<td>%1</td>").arg(differs ? blue.arg(db) : db);
        table += QStringLiteral("</tr>");
    };
    // The door row is marked when either of the Diff's door lists is non-empty; the end date,
    // level and times rows each follow their own Diff flag.
    row(Lang("VerifyDoors", "门"), Escaped(Numbers(doors(v.OnCard))), Escaped(Numbers(doors(v.Expected))),
        !v.Diff.DoorsOnlyOnCard.isEmpty() || !v.Diff.DoorsOnlyInDatabase.isEmpty());
    row(Lang("VerifyEndDate", "有效期"), date(v.OnCard), date(v.Expected), v.Diff.EndDate);
    row(Lang("VerifyLevel", "分类"), QString::number(v.OnCard.CardLevel),
        QString::number(v.Expected.CardLevel), v.Diff.CardLevel);
    row(Lang("VerifyTimes", "次数"), times(v.OnCard), times(v.Expected), v.Diff.Times);
    table += QStringLiteral("</table>");
    rows << table;
    // With a database side: one line when Diff.Same(), otherwise a red line for doors only on the
    // card, a blue one for doors only in the database, and lines for each elevator.
    if (v.HasExpected) {
        if (v.Diff.Same()) {
            rows << Escaped(Lang("VerifySame", "卡片与数据库一致"));
        } else {
            if (!v.Diff.DoorsOnlyOnCard.isEmpty())
                rows << red.arg(Escaped(
                    Lang("VerifyDoorsExtra", "卡片多开的门：%1").arg(Numbers(v.Diff.DoorsOnlyOnCard))));
            if (!v.Diff.DoorsOnlyInDatabase.isEmpty())
                rows << blue.arg(Escaped(
                    Lang("VerifyDoorsMissing", "卡片缺少的门：%1").arg(Numbers(v.Diff.DoorsOnlyInDatabase))));
            // An elevator flagged OnlyOnCard or OnlyInDatabase gets its line even when its floor
            // list is empty; the text after the colon is then empty.
            for (const RElevatorDiff &e : v.Diff.Elevators) {
                const QString lift = Lang("VerifyElevator", "电梯%1").arg(e.Address) + QLatin1Char(' ');
                if (!e.FloorsOnlyOnCard.isEmpty() || e.OnlyOnCard)
                    rows << red.arg(Escaped(
                        lift
                        + Lang("VerifyFloorsExtra", "卡片多开的楼层：%1").arg(Numbers(e.FloorsOnlyOnCard))));
                if (!e.FloorsOnlyInDatabase.isEmpty() || e.OnlyInDatabase)
                    rows << blue.arg(Escaped(lift
                                             + Lang("VerifyFloorsMissing", "卡片缺少的楼层：%1")
                                                   .arg(Numbers(e.FloorsOnlyInDatabase))));
            }
        }
    }
    return rows.join(QStringLiteral("<br>"));
}

// Builds the filter row with its four buttons above a splitter: the pending list on the left with
// stretch 2, and the holder's photo, name, large status, counters, memo and session list on the
// right with stretch 3. The timer and the station's two callbacks bound here drive a session;
// nothing runs until Start.
TFrmCardStation::TFrmCardStation(QWidget *parent)
    : TBFrm(parent)
{
    setWindowTitle(QStringLiteral("写卡工作站"));
    QWidget *page = nullptr;
    QVBoxLayout *main = ScrollingPage(&page);

    auto *top = new QHBoxLayout;
    Label_Access = MakeLabel(page, "Label_Access", QStringLiteral("预定义权限："));
    Combo_Access = new QComboBox(page);
    Combo_Access->setObjectName(QStringLiteral("Combo_Access"));
    Combo_Access->setMinimumWidth(140);
    Label_Dept = MakeLabel(page, "Label_Dept", QStringLiteral("部门："));
    Combo_Dept = new QComboBox(page);
    Combo_Dept->setObjectName(QStringLiteral("Combo_Dept"));
    Combo_Dept->setMinimumWidth(100);
    Btn_Start = MakeWideButton(page, "Btn_Start", QStringLiteral("开始"));
    Btn_Stop = MakeWideButton(page, "Btn_Stop", QStringLiteral("停止"));
    Btn_Verify = MakeWideButton(page, "Btn_Verify", QStringLiteral("校验卡片"));
    Btn_Identify = MakeWideButton(page, "Btn_Identify", QStringLiteral("识别卡片"));
    for (QWidget *w : std::initializer_list<QWidget *> {Label_Access, Combo_Access, Label_Dept, Combo_Dept})
        top->addWidget(w);
    top->addStretch(1);
    for (QPushButton *b : {Btn_Start, Btn_Stop, Btn_Verify, Btn_Identify})
        top->addWidget(b);
    main->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, page);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    Label_Pending = MakeLabel(left, "Label_Pending", QStringLiteral("待写卡人员"));
    List_Pending = MakeList(left, "List_Pending",
                            {Lang("StationColCode", "编号"), Lang("StationColName", "姓名"),
                             Lang("StationColCard", "卡号"), Lang("StationColState", "卡状态"),
                             Lang("StationColAccess", "权限")});
    leftLayout->addWidget(Label_Pending);
    leftLayout->addWidget(List_Pending, 1);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QHBoxLayout;
    // Value labels carry no name: the caption file must not keep a holder's name.
    Label_Photo = new QLabel(right);
    Label_Photo->setFixedSize(90, 112);
    Label_Photo->setFrameShape(QFrame::StyledPanel);
    Label_Photo->setScaledContents(true);
    auto *texts = new QVBoxLayout;
    Label_Name = new QLabel(right);
    QFont nameFont = Label_Name->font();
    nameFont.setPointSize(nameFont.pointSize() + 6);
    nameFont.setBold(true);
    Label_Name->setFont(nameFont);
    Label_Status = new QLabel(right);
    Label_Status->setAlignment(Qt::AlignCenter);
    Label_Status->setMinimumHeight(70);
    Label_Status->setWordWrap(true);
    QFont statusFont = Label_Status->font();
    statusFont.setPointSize(statusFont.pointSize() + 12);
    statusFont.setBold(true);
    Label_Status->setFont(statusFont);
    Label_Counts = new QLabel(right);
    texts->addWidget(Label_Name);
    texts->addWidget(Label_Status, 1);
    texts->addWidget(Label_Counts);
    holder->addWidget(Label_Photo, 0, Qt::AlignTop);
    holder->addLayout(texts, 1);
    rightLayout->addLayout(holder);
    Memo_Card = new QTextEdit(right);
    Memo_Card->setObjectName(QStringLiteral("Memo_Card"));
    Memo_Card->setReadOnly(true);
    Memo_Card->setMaximumHeight(150);
    rightLayout->addWidget(Memo_Card);
    List_Session = MakeList(right, "List_Session",
                            {Lang("StationColTime", "时间"), Lang("StationColCard", "卡号"),
                             Lang("StationColName", "姓名"), Lang("StationColOutcome", "结果"),
                             Lang("StationColReason", "说明")});
    rightLayout->addWidget(List_Session, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    main->addWidget(split, 1);

    // Single-shot on purpose: StationStep starts it again only while the station runs, so exactly
    // one step is pending at a time and a stopped station ends the chain.
    TimerStation = new QTimer(this);
    TimerStation->setObjectName(QStringLiteral("TimerStation"));
    TimerStation->setSingleShot(true);
    connect(TimerStation, &QTimer::timeout, this, &TFrmCardStation::StationStep);
    connect(Btn_Start, &QPushButton::clicked, this, &TFrmCardStation::StartClick);
    connect(Btn_Stop, &QPushButton::clicked, this, &TFrmCardStation::StopClick);
    connect(Btn_Verify, &QPushButton::clicked, this, &TFrmCardStation::VerifyClick);
    connect(Btn_Identify, &QPushButton::clicked, this, &TFrmCardStation::IdentifyClick);
    // Either filter reloads the pending list; showEvent blocks these signals while it refills the
    // combos, so a refill does not reload once per item.
    connect(Combo_Access, &QComboBox::currentIndexChanged, this, [this] { RefreshPending(); });
    connect(Combo_Dept, &QComboBox::currentIndexChanged, this, [this] { RefreshPending(); });

    // ShowSeen runs when the station sees a card, ShowCard when it has finished with it; both run
    // inside FStation.Step, that is inside StationStep.
    FStation.OnCardSeen = [this](const RStationCard &card) { ShowSeen(card); };
    FStation.OnCardDone = [this](const RStationCard &card) { ShowCard(card); };
    ShowStatus(Lang("StationReady", "按“开始”后把卡片逐张放到发卡器上"), palette().color(QPalette::Mid));
    ShowCounts();
    SetButton();
}

// The station is stopped before the screen's members go away, since its callbacks use this
// screen's widgets.
TFrmCardStation::~TFrmCardStation()
{
    FStation.Stop();
}

// Start, Verify and Identify need the encoder (BeUSB) and no session; Stop is enabled only during
// a session, and the filters are frozen while it runs.
void TFrmCardStation::SetButton()
{
    const bool present = ICWrite().BeUSB();
    const bool running = FStation.Running();
    Btn_Start->setEnabled(present && !running);
    Btn_Stop->setEnabled(running);
    Btn_Verify->setEnabled(present && !running);
    Btn_Identify->setEnabled(present && !running);
    Combo_Access->setEnabled(!running);
    Combo_Dept->setEnabled(!running);
}

// The combos are rebuilt from the current permissions and people, and the earlier choices are read
// first and restored by their data.
void TFrmCardStation::showEvent(QShowEvent *event)
{
    TBFrm::showEvent(event);
    // The filters offer what exists now.
    {
        const QSignalBlocker quietA(Combo_Access);
        const QSignalBlocker quietD(Combo_Dept);
        // A permission that no longer exists gives findData -1, and std::max turns that into index
        // 0, "all" (data 0).
        const int access = Combo_Access->currentData().toInt();
        const int dept = Combo_Dept->currentIndex() > 0 ? Combo_Dept->currentData().toInt() : -1;
        Combo_Access->clear();
        Combo_Access->addItem(Lang("StationAllAccess", "全部"), 0);
        for (const RAcsItem &item : AllAccess().Items())
            Combo_Access->addItem(item.AccessName, item.AccessID);
        Combo_Access->setCurrentIndex(std::max(0, Combo_Access->findData(access)));
        Combo_Dept->clear();
        Combo_Dept->addItem(Lang("StationAllDept", "全部"), -1);
        const TAllEmployee &emps = AllEmployee();
        QList<int> depts;
        // The departments are the distinct DeptIDs of the people ShowInVTVX returns for an empty
        // query outside the blacklist, sorted ascending and shown as numbers.
        for (const int id : emps.ShowInVTVX(QString(), false)) {
            const int d = emps.Item(emps.IndexOfID(id)).Emp.DeptID;
            if (!depts.contains(d))
                depts << d;
        }
        std::sort(depts.begin(), depts.end());
        for (const int d : depts)
            Combo_Dept->addItem(QString::number(d), d);
        Combo_Dept->setCurrentIndex(dept < 0 ? 0 : std::max(0, Combo_Dept->findData(dept)));
    }
    RefreshPending();
    SetButton();
}

void TFrmCardStation::hideEvent(QHideEvent *event)
{
    // The station belongs to the screen in front: leaving it ends the session.
    if (FStation.Running())
        StopClick();
    TBFrm::hideEvent(event);
}

// Pending takes access 0 for every permission and department -1 for every department. States is
// asked once for all identities and its result is read by position, so states[i] belongs to
// ids[i]. Each row keeps the identity in column 0's UserRole, which ShowCard uses to remove a
// finished holder, and the rows are added in one batch.
void TFrmCardStation::RefreshPending()
{
    const int access = Combo_Access->currentData().toInt();
    const int dept = Combo_Dept->currentIndex() > 0 ? Combo_Dept->currentData().toInt() : -1;
    const std::vector<int> ids = TCardStation::Pending(access, dept);
    const std::vector<TCardState> states = AllCardWrite().States(ids);
    List_Pending->clear();
    QList<QTreeWidgetItem *> items;
    const TAllEmployee &emps = AllEmployee();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int slot = emps.IndexOfID(ids[i]);
        items << new QTreeWidgetItem(QStringList {
            emps.Text(slot, TEmpText::EmployeeCode).toString(),
            emps.Text(slot, TEmpText::EmployeeName).toString(), emps.Text(slot, TEmpText::CardNo).toString(),
            CardStateText(states[i]), AllAccess().GetAccessName(emps.AccessIDAt(slot))});
        items.last()->setData(0, Qt::UserRole, ids[i]);
    }
    List_Pending->addTopLevelItems(items);
    ShowNum(int(ids.size()));
}

// Needs the CardStation right and no running session. The previous session's list and the holder
// panel are cleared, and start(0) makes the first step run once control is back in the event loop.
void TFrmCardStation::StartClick()
{
    if (!FormHasPowr(QStringLiteral("CardStation")) || FStation.Running())
        return;
    List_Session->clear();
    FStation.Start();
    ShowStatus(Lang("StationWaiting", "请放卡…"), palette().color(QPalette::Mid));
    Label_Name->clear();
    Label_Photo->clear();
    ShowCounts();
    SetButton();
    TimerStation->start(0);
}

// The timer stops first so no queued step runs against a stopped station; StationStep also checks
// Running itself.
void TFrmCardStation::StopClick()
{
    TimerStation->stop();
    FStation.Stop();
    ShowStatus(Lang("StationStopped", "已停止"), palette().color(QPalette::Mid));
    SetButton();
}

// A step may end the session by itself; the next one is scheduled only while the station still
// runs, NextDelay milliseconds later.
void TFrmCardStation::StationStep()
{
    if (!FStation.Running())
        return;
    FStation.Step();
    if (FStation.Running())
        TimerStation->start(FStation.NextDelay());
}

// Only the number is shown, with a processing status, until ShowCard replaces them with the
// outcome.
void TFrmCardStation::ShowSeen(const RStationCard &card)
{
    Label_Name->setText(Config().ShownCardFromEncoder(card.CardNo));
    Label_Photo->clear();
    ShowStatus(Lang("StationWriting", "正在处理…"), QColor(40, 100, 200));
}

// The name line is the holder's name, two spaces and the number, or the number alone without a
// holder; a null photo clears the picture. The card's Text follows the outcome on a second line,
// or in the session row's reason column, only when it differs from the outcome text.
void TFrmCardStation::ShowCard(const RStationCard &card)
{
    const QString number = Config().ShownCardFromEncoder(card.CardNo);
    Label_Name->setText(card.EmployeeID ? card.EmployeeName + QStringLiteral("  ") + number : number);
    QImage photo;
    if (card.EmployeeID != 0)
        photo = AllEmployee().ShowEmpPhotoX(AllEmployee().GeREmpDataByID(card.EmployeeID));
    Label_Photo->setPixmap(photo.isNull() ? QPixmap() : QPixmap::fromImage(photo));
    const QString head = TCardStation::OutcomeText(card.Outcome);
    ShowStatus(card.Text == head ? head : head + QLatin1Char('\n') + card.Text, OutcomeColor(card.Outcome));

    auto *item = new QTreeWidgetItem(QStringList {card.At.toString(QStringLiteral("HH:mm:ss")), number,
                                                  card.EmployeeName, head,
                                                  card.Text == head ? QString() : card.Text});
    item->setForeground(3, OutcomeColor(card.Outcome));
    // Index 0: the newest card is at the top of the session list.
    List_Session->insertTopLevelItem(0, item);
    ShowCounts();
    // Only Done and UpToDate remove a holder, and only the first row carrying that identity; the
    // count shown follows the rows left.
    if (card.Outcome == TStationOutcome::Done || card.Outcome == TStationOutcome::UpToDate) {
        // The holder's card is up to date: it leaves the list of those waiting.
        for (int i = 0; i < List_Pending->topLevelItemCount(); ++i)
            if (List_Pending->topLevelItem(i)->data(0, Qt::UserRole).toInt() == card.EmployeeID) {
                delete List_Pending->takeTopLevelItem(i);
                break;
            }
        ShowNum(List_Pending->topLevelItemCount());
    }
}

// The station's counters for the session, refreshed after each card and on start.
void TFrmCardStation::ShowCounts()
{
    const RStationCounts &c = FStation.Counts();
    Label_Counts->setText(Lang("StationCounts", "完成：%1    已是最新：%2    拒绝：%3    失败：%4")
                              .arg(c.Done)
                              .arg(c.UpToDate)
                              .arg(c.Refused)
                              .arg(c.Failed));
}

// White text on the given background; QColor::name gives the #rrggbb form the style sheet needs.
void TFrmCardStation::ShowStatus(const QString &text, const QColor &back)
{
    Label_Status->setText(text);
    Label_Status->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: white; border-radius: 6px; }")
            .arg(back.name()));
}

// ResultOperation is set before the callback so the main window can read which command it reports;
// without a callback only the text is stored.
void TFrmCardStation::ShowResult(bool ok, const QPushButton *command)
{
    ResultOperation = command->text();
    if (fOnshowResult)
        fOnshowResult(ok);
}

// Needs the ReadAuthCard right and is refused while a session runs; the result shown is whether
// the card could be read.
void TFrmCardStation::VerifyClick()
{
    if (!FormHasPowr(QStringLiteral("ReadAuthCard")) || FStation.Running())
        return;
    const RCardVerify v = TCardStation::Verify();
    Memo_Card->setHtml(CardVerifyHtml(v));
    ShowResult(v.Read, Btn_Verify);
}

void TFrmCardStation::IdentifyClick()
{
    // Reads only: no right beyond the lock.
    if (const TUser *user = LoginUser(); FStation.Running() || (user && user->HasLock(true)))
        return;
    // Success means the encoder worked and a card was present; the description is shown either
    // way.
    const RCardIdentity id = TCardStation::Identify();
    Memo_Card->setPlainText(TCardStation::Describe(id));
    ShowResult(id.Nature != TCardNature::EncoderFailed && id.Nature != TCardNature::NoCard, Btn_Identify);
}
