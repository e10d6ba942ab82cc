/*
 * Builds three stacked dialogs: a time-range picker, a user-list extension of it, and the log
 * query dialog. The range base lays out the "从" and "至" rows of date and time editors on a grid,
 * and fills a popup menu with preset actions that call ApplyPreset. FromTime and ToTime each join
 * a date with its time. TBFrmSelect adds a third grid row holding a user combo, which FillUsers
 * reloads and SelectedUserCode reads. TFrmSelectLog refills the users on each programmatic show;
 * on OK it checks the range, then passes the range and the user code to the log query and closes.
 */
#include "UBFrmSelectTime.h"

#include "UAdminControls.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UPublicObject.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTimeEdit>
#include <QToolButton>

namespace {

QTimeEdit *NewTime(const char *name, const QTime &time, QWidget *parent)
{
    auto *t = new QTimeEdit(time, parent);
    t->setObjectName(QLatin1String(name));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

} // namespace

TBFrmSelectTime::TBFrmSelectTime(QWidget *parent)
    : TBFrmEdit(parent)
{
    QWidget *page = ClientArea();
    FGrid = new QGridLayout(page);
    FGrid->setContentsMargins(20, 16, 20, 16);
    FGrid->setHorizontalSpacing(8);
    FGrid->setVerticalSpacing(10);
    Label_Time = NewNamedLabel("Label_Time", QStringLiteral("时间："), page);
    Label_From = NewNamedLabel("Label_From", QStringLiteral("从"), page);
    PDateFrm = NewDatePicker("PDateFrm", page);
    // Starting at 00:00:00 and ending at 23:59:59 makes a fresh dialog cover the whole of today,
    // the date both pickers start at.
    PTimeFrm = NewTime("PTimeFrm", QTime(0, 0, 0), page);
    Label_To = NewNamedLabel("Label_To", QStringLiteral("至"), page);
    PDateTo = NewDatePicker("PDateTo", page);
    PTimeTo = NewTime("PTimeTo", QTime(23, 59, 59), page);
    Button_Preset = new QToolButton(page);
    Button_Preset->setObjectName(QStringLiteral("Button_Preset"));
    Button_Preset->setText(QStringLiteral("..."));

    PopupPreset = new QMenu(this);
    PopupPreset->setObjectName(QStringLiteral("PopupPreset"));
    // Each call appends to FPresets as well as to the menu, so an action's list position is its
    // call order; PresetAction finds the right action only while that order matches the enum
    // values.
    const auto preset = [this](const char *name, const QString &text, TTimePreset which) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, which] { ApplyPreset(which); });
        PopupPreset->addAction(a);
        FPresets << a;
    };
    preset("MenuItem_Yesterday", QStringLiteral("昨天"), TTimePreset::Yesterday);
    preset("MenuItem_Today", QStringLiteral("今天"), TTimePreset::Today);
    PopupPreset->addSeparator();
    preset("MenuItem_LastWeek", QStringLiteral("上周"), TTimePreset::LastWeek);
    preset("MenuItem_ThisWeek", QStringLiteral("本周"), TTimePreset::ThisWeek);
    PopupPreset->addSeparator();
    preset("MenuItem_LastMonth", QStringLiteral("上个月"), TTimePreset::LastMonth);
    preset("MenuItem_ThisMonth", QStringLiteral("本月"), TTimePreset::ThisMonth);
    preset("MenuItem_NextMonth", QStringLiteral("下个月"), TTimePreset::NextMonth);
    // The menu pops up at the mouse position, not anchored under the button.
    connect(Button_Preset, &QToolButton::clicked, this, [this] { PopupPreset->popup(QCursor::pos()); });

    FGrid->addWidget(Label_Time, 0, 0);
    FGrid->addWidget(Label_From, 0, 1);
    FGrid->addWidget(PDateFrm, 0, 2);
    FGrid->addWidget(PTimeFrm, 0, 3);
    FGrid->addWidget(Button_Preset, 0, 4);
    FGrid->addWidget(Label_To, 1, 1);
    FGrid->addWidget(PDateTo, 1, 2);
    FGrid->addWidget(PTimeTo, 1, 3);
    FGrid->setColumnStretch(2, 1);
    resize(420, 200);
}

QAction *TBFrmSelectTime::PresetAction(TTimePreset preset) const
{
    // For an index outside the list, QList::value returns nullptr rather than failing, e.g. for a
    // preset value beyond the seven actions added.
    return FPresets.value(int(preset));
}

void TBFrmSelectTime::ApplyPreset(TTimePreset preset)
{
    // Today is read once, so both ends come from the same day; the times are reset so the range
    // spans whole days.
    const RDateRange range = TimePresetRange(preset, Now().date());
    PDateFrm->setDate(range.From);
    PDateTo->setDate(range.To);
    PTimeFrm->setTime(QTime(0, 0, 0));
    PTimeTo->setTime(QTime(23, 59, 59));
}

QDateTime TBFrmSelectTime::FromTime() const
{
    return WallDateTime(PDateFrm->date(), PTimeFrm->time());
}

QDateTime TBFrmSelectTime::ToTime() const
{
    return WallDateTime(PDateTo->date(), PTimeTo->time());
}

TBFrmSelect::TBFrmSelect(QWidget *parent)
    : TBFrmSelectTime(parent)
{
    Label_User = NewNamedLabel("Label_User", QStringLiteral("用户："), ClientArea());
    CBox_User = new QComboBox(ClientArea());
    CBox_User->setObjectName(QStringLiteral("CBox_User"));
    Grid()->addWidget(Label_User, 2, 0);
    // The combo spans columns 1 to 3, under the "从", date and time cells, and leaves the preset
    // button's column empty.
    Grid()->addWidget(CBox_User, 2, 1, 1, 3);
}

void TBFrmSelect::FillUsers()
{
    // The selection is remembered by item data (the user ID), not by index, because the reload may
    // shift positions.
    const QVariant previous = CBox_User->currentData();
    CBox_User->clear();
    for (const RDevInt &item : AllUser().ShowInCBox(true))
        CBox_User->addItem(item.Name, item.Value);
    // Example: if user 7 was chosen and is still listed, it stays chosen; if user 7 is gone, or
    // nothing was chosen, index 0 (the first entry from ShowInCBox) is selected.
    const int again = previous.isValid() ? CBox_User->findData(previous) : -1;
    CBox_User->setCurrentIndex(again >= 0 ? again : 0);
}

QString TBFrmSelect::SelectedUserCode() const
{
    const QVariant id = CBox_User->currentData();
    // An invalid or negative ID gives an empty code, and so does an ID that AllUser no longer
    // knows.
    if (!id.isValid() || id.toInt() < 0)
        return QString();
    const TUser *user = AllUser().GetUser(id.toInt());
    return user ? user->Data().UserCode : QString();
}

TFrmSelectLog::TFrmSelectLog(QWidget *parent)
    : TBFrmSelect(parent)
{
    setWindowTitle(QStringLiteral("日志查询范围"));
}

void TFrmSelectLog::showEvent(QShowEvent *event)
{
    TBFrmSelect::showEvent(event);
    // Spontaneous show events come from the window system, e.g. restoring from minimised; only a
    // show by the program reloads the users, so a restore keeps the operator's choice.
    if (!event->spontaneous())
        FillUsers();
}

void TFrmSelectLog::OKClick()
{
    TBFrmSelect::OKClick();
    RLogSQL query;
    query.FrmTime = FromTime();
    query.ToTime = ToTime();
    // The range is checked before the user is read or any query is built.
    if (!PublicObject().CheckTime(query.FrmTime, query.ToTime))
        return;
    // The user is a bound value, never SQL text.
    query.UserCode = SelectedUserCode();
    AllLog().QLog(query);
    accept();
}
