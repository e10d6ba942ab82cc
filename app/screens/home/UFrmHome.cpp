/*
 * Builds the home screen: a title with a refresh button, a hidden line for a failed automatic
 * backup, a panel of counts, and a four-step checklist whose buttons ask FOnOpenScreen to open the
 * step's screen. RefreshInfo does all the reading. It reloads the controller registry, takes
 * HomeSummary for the current moment, shows each count (hiding those below zero), shows the backup
 * failure, and marks each step done or not. It runs on the refresh button, on SetButton and on
 * every non-spontaneous showing.
 */
#include "UFrmHome.h"

#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "ULocalBackup.h"
#include "UResultLine.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// One checklist row: the caption label's object name, its text and its button's caption.
struct RStepText {
    const char *Name; // object name of the step's caption label
    const char *Text;
    const char *Button;
};
// Entries follow TStep's order, because rows and StepScreen are indexed by it. A new step needs
// both an enum value before stCount and an entry here.
const RStepText Steps[TFrmHome::stCount] = {
    {"Label_StepMaster", "① 制作母卡（每个项目一张，请牢记密码）", "系统卡"},
    {"Label_StepEncoder", "② 用母卡给发卡器授权（发卡器每次断电后都要重新授权）", "系统卡"},
    {"Label_StepControllers", "③ 定义控制器（门禁和电梯控制器）", "控制器"},
    {"Label_StepPermission", "④ 定义权限（可开的门和可到的楼层）", "预定义权限"},
};

} // namespace

TFrmHome::TFrmHome(QWidget *parent)
    : TBFrm(parent)
{
    setWindowTitle(QStringLiteral("首页"));

    QWidget *page = nullptr;
    QVBoxLayout *main = ScrollingPage(&page);

    auto *head = new QHBoxLayout;
    Label_Title = new QLabel(QStringLiteral("首页"), page);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    QFont big = Label_Title->font();
    // The title is 1.5 times the default size; for example, 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    Label_Title->setFont(big);
    Btn_Refresh = new QPushButton(QStringLiteral("刷新"), page);
    Btn_Refresh->setObjectName(QStringLiteral("Btn_Refresh"));
    // With autoDefault off, the button never becomes a default button that Enter would press.
    Btn_Refresh->setAutoDefault(false);
    head->addWidget(Label_Title);
    head->addStretch(1);
    head->addWidget(Btn_Refresh);
    main->addLayout(head);

    // Unnamed: it shows a state, not a caption.
    Value_BackupFailed = new QLabel(page);
    Value_BackupFailed->setWordWrap(true);
    Value_BackupFailed->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));
    // Stays hidden until RefreshInfo finds a failed backup.
    Value_BackupFailed->hide();
    main->addWidget(Value_BackupFailed);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(12);
    main->addLayout(panels);

    GroupBox_Counts = new QGroupBox(QStringLiteral("概况"), page);
    GroupBox_Counts->setObjectName(QStringLiteral("GroupBox_Counts"));
    auto *counts = new QGridLayout(GroupBox_Counts);
    counts->setColumnStretch(1, 1);
    counts->setHorizontalSpacing(16);
    Value_Encoder = AddCount(counts, "Label_Encoder", QStringLiteral("发卡器："));
    Value_Controllers = AddCount(counts, "Label_Controllers", QStringLiteral("控制器："));
    Value_Persons = AddCount(counts, "Label_Persons", QStringLiteral("人员："));
    Value_IssuedCards = AddCount(counts, "Label_IssuedCards", QStringLiteral("已发卡片："));
    Value_CardsToWrite = AddCount(counts, "Label_CardsToWrite", QStringLiteral("需要写卡："));
    Value_BlackToWrite = AddCount(counts, "Label_BlackToWrite", QStringLiteral("黑名单未写卡："));
    Value_EndingSoon = AddCount(counts, "Label_EndingSoon", QStringLiteral("30天内到期的权限："));
    // The stretch row after the last count keeps the counts at the top of the panel.
    counts->setRowStretch(counts->rowCount(), 1);
    panels->addWidget(GroupBox_Counts, 1);

    GroupBox_Steps = new QGroupBox(QStringLiteral("新项目的第一步"), page);
    GroupBox_Steps->setObjectName(QStringLiteral("GroupBox_Steps"));
    auto *steps = new QGridLayout(GroupBox_Steps);
    steps->setColumnStretch(1, 1);
    steps->setHorizontalSpacing(10);
    for (int i = 0; i < stCount; ++i) {
        auto *mark = new QLabel(GroupBox_Steps); // unnamed: it shows a state, not a caption
        mark->setMinimumWidth(24);
        QFont markFont = mark->font();
        markFont.setBold(true);
        mark->setFont(markFont);
        auto *text = new QLabel(QString::fromUtf8(Steps[i].Text), GroupBox_Steps);
        text->setObjectName(QLatin1String(Steps[i].Name));
        text->setWordWrap(true);
        auto *button = new QPushButton(QString::fromUtf8(Steps[i].Button), GroupBox_Steps);
        // Object names count from 1 (Btn_Step1 to Btn_Step4), while i counts from 0.
        button->setObjectName(QStringLiteral("Btn_Step%1").arg(i + 1));
        button->setAutoDefault(false);
        steps->addWidget(mark, i, 0);
        steps->addWidget(text, i, 1);
        steps->addWidget(button, i, 2);
        StepMarks << mark;
        StepButtons << button;
        // The step is captured by value for the click. While FOnOpenScreen is unset, a click does
        // nothing.
        const TStep step = TStep(i);
        connect(button, &QPushButton::clicked, this, [this, step] {
            if (FOnOpenScreen)
                FOnOpenScreen(StepScreen(step));
        });
    }
    // The stretch goes in row stCount, the one after the last step row.
    steps->setRowStretch(stCount, 1);
    panels->addWidget(GroupBox_Steps, 1);
    main->addStretch(1);

    connect(Btn_Refresh, &QPushButton::clicked, this, &TFrmHome::RefreshInfo);
}

// Both card steps open screen 0, the system cards; stControllers opens 1 and stPermission opens 2.
// stCount is listed so the switch names every enum value.
int TFrmHome::StepScreen(TStep step)
{
    switch (step) {
    case stControllers:
        return 1;
    case stPermission:
        return 2;
    case stMasterCard:
    case stEncoder:
    case stCount:
        break;
    }
    return 0;
}

QLabel *TFrmHome::AddCount(QGridLayout *grid, const char *name, const QString &caption)
{
    // The row is read before anything is added, so each call appends its caption and value below
    // the earlier ones.
    const int row = grid->rowCount();
    auto *label = new QLabel(caption, grid->parentWidget());
    label->setObjectName(QLatin1String(name));
    auto *value = new QLabel(grid->parentWidget());
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    // The caption goes with its value: a count this build does not track hides both.
    value->setProperty("caption", QVariant::fromValue(static_cast<QObject *>(label)));
    return value;
}

void TFrmHome::ShowCount(QLabel *value, int count)
{
    value->setText(QString::number(count));
    // A negative count means the count is not tracked: -1 hides both the value and its caption,
    // while 0 shows "0".
    const bool tracked = count >= 0;
    value->setVisible(tracked);
    if (auto *caption = qobject_cast<QLabel *>(value->property("caption").value<QObject *>()))
        caption->setVisible(tracked);
}

void TFrmHome::RefreshInfo()
{
    // The controller registry learns of additions only when reloaded, as its list does.
    AllControl().InitAllData();
    // The summary is kept in FSummary, which is what Summary() returns.
    FSummary = HomeSummary(Now());
    Value_Encoder->setText(EncoderStateWord(FSummary.Encoder));
    ShowCount(Value_Controllers, FSummary.Controllers);
    ShowCount(Value_Persons, FSummary.Persons);
    ShowCount(Value_IssuedCards, FSummary.IssuedCards);
    ShowCount(Value_CardsToWrite, FSummary.CardsToWrite);
    ShowCount(Value_BlackToWrite, FSummary.BlackCardsToWrite);
    ShowCount(Value_EndingSoon, FSummary.EndingSoon);
    const RAutoBackupStatus backup = LastAutoBackup();
    // The line is shown only when a backup ran and failed. Its text is set only then; any older
    // text simply stays hidden.
    Value_BackupFailed->setVisible(backup.ran && !backup.ok);
    if (backup.ran && !backup.ok)
        Value_BackupFailed->setText(LangStr(QStringLiteral("AutoBackupFailed"), QStringLiteral("自动备份数据库失败: "))
                                    + backup.text);
    // The order must match TStep, since index i marks step i.
    const bool done[stCount] = {FSummary.MasterCardMade, FSummary.EncoderAuthorised,
                                FSummary.ControllersDefined, FSummary.PermissionDefined};
    for (int i = 0; i < stCount; ++i) {
        // A green check marks a done step and an amber circle a step still to do.
        StepMarks[i]->setText(done[i] ? QStringLiteral("✔") : QStringLiteral("○"));
        StepMarks[i]->setStyleSheet(done[i] ? QStringLiteral("color: rgb(0, 140, 0);")
                                            : QStringLiteral("color: rgb(200, 120, 0);"));
    }
}

void TFrmHome::showEvent(QShowEvent *event)
{
    TBFrm::showEvent(event);
    // Only the application's own showings recount; window-system showings keep the shown counts.
    if (!event->spontaneous())
        RefreshInfo();
}
