/*
 * Builds the database-maintenance dialog. Its four groups delete alarm events or card events
 * before a chosen day, compact the database, and back up or restore the local file. Each button
 * has its own slot, every slot first checks the "DBMng" permission, and both delete slots share
 * DeleteEvents. FormShow runs on each programmatic show and hides the compacting and backup groups
 * unless the session uses the local database type. A successful restore sets Restored and closes
 * the dialog.
 */
#include "UFrmDataMG.h"

#include "UAdminControls.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UClock.h"
#include "UDataConn.h"
#include "UFileDialogs.h"
#include "UFormPower.h"
#include "ULocalBackup.h"
#include "UMessages.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QGroupBox *NewGroup(const char *name, const QString &title, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QPushButton *NewButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The notes are long, so the labels wrap inside their group instead of widening the dialog.
QLabel *NewLabel(const char *name, const QString &text, QWidget *parent)
{
    QLabel *l = NewNamedLabel(name, text, parent);
    l->setWordWrap(true);
    return l;
}

// One row of a delete group: label, date, button.
void DeleteRow(QGroupBox *group, QLabel *label, QDateEdit *date, QPushButton *button)
{
    // The layout is installed on the group itself. The label spans both columns above, and only
    // the date column stretches, so the button keeps its size.
    auto *grid = new QGridLayout(group);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(date, 1, 0);
    grid->addWidget(button, 1, 1);
    grid->setColumnStretch(0, 1);
}

// Used by both the backup save dialog and the restore open dialog.
const QString DbFilter = QStringLiteral("Lumora database (*.db);;All files (*)");

} // namespace

TFrmDataMG::TFrmDataMG(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("数据库维护"));
    QWidget *page = ClientArea();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    GroupBox2 = NewGroup("GroupBox2", QStringLiteral("报警数据"), page);
    Label_Alarm = NewLabel("Label_Alarm", QStringLiteral("删除下列日期之前报警数据"), GroupBox2);
    DateTimePicker_Alarm = NewDatePicker("DateTimePicker_Alarm", GroupBox2);
    Button_Alarm = NewButton("Button_Alarm", QStringLiteral("删除"), GroupBox2);
    DeleteRow(GroupBox2, Label_Alarm, DateTimePicker_Alarm, Button_Alarm);

    GroupBox1 = NewGroup("GroupBox1", QStringLiteral("刷卡数据"), page);
    Label_Brush = NewLabel("Label_Brush", QStringLiteral("删除下列日期之前刷卡数据"), GroupBox1);
    TimePicker_Brush = NewDatePicker("TimePicker_Brush", GroupBox1);
    Button_Brush = NewButton("Button_Brush", QStringLiteral("删除"), GroupBox1);
    DeleteRow(GroupBox1, Label_Brush, TimePicker_Brush, Button_Brush);

    GroupBox4 = NewGroup("GroupBox4", QStringLiteral("压缩数据"), page);
    Label_Pack1 = NewLabel("Label_Pack1", QStringLiteral("压缩数据库可以释放磁盘空间并提高程序速度。"), GroupBox4);
    Label_Pack2 = NewLabel("Label_Pack2", QStringLiteral("请不要用其它程序打开数据库文件。"), GroupBox4);
    Button_Pack = NewButton("Button_Pack", QStringLiteral("压缩"), GroupBox4);
    {
        auto *grid = new QGridLayout(GroupBox4);
        grid->addWidget(Label_Pack1, 0, 0);
        grid->addWidget(Label_Pack2, 1, 0);
        grid->addWidget(Button_Pack, 1, 1);
        grid->setColumnStretch(0, 1);
    }

    GroupBox_Backup = NewGroup("GroupBox_Backup", QStringLiteral("备份"), page);
    Label_Backup = NewLabel("Label_Backup", QStringLiteral("卡片和权限的全部数据都在数据库文件中，请定期备份。"),
                            GroupBox_Backup);
    Button_Backup = NewButton("Button_Backup", QStringLiteral("备份数据库"), GroupBox_Backup);
    Button_Restore = NewButton("Button_Restore", QStringLiteral("恢复数据库"), GroupBox_Backup);
    {
        auto *grid = new QGridLayout(GroupBox_Backup);
        grid->addWidget(Label_Backup, 0, 0, 1, 3);
        grid->addWidget(Button_Backup, 1, 1);
        grid->addWidget(Button_Restore, 1, 2);
        grid->setColumnStretch(0, 1);
    }

    // The groups stack in this order: alarm, card, compacting, backup; the final stretch keeps
    // them at the top when the dialog grows.
    for (QWidget *g : {static_cast<QWidget *>(GroupBox2), static_cast<QWidget *>(GroupBox1),
                       static_cast<QWidget *>(GroupBox4), static_cast<QWidget *>(GroupBox_Backup)})
        layout->addWidget(g);
    layout->addStretch(1);

    // A year of history stays unless the operator chooses otherwise: a click without a look
    // at the date deletes little. The dates then stay as last chosen.
    DateTimePicker_Alarm->setDate(Now().date().addYears(-1));
    TimePicker_Brush->setDate(Now().date().addYears(-1));

    BitBtn_OK->hide(); // every action runs on its own button; the dialog only closes
    connect(Button_Alarm, &QPushButton::clicked, this, &TFrmDataMG::AlarmClick);
    connect(Button_Brush, &QPushButton::clicked, this, &TFrmDataMG::BrushClick);
    connect(Button_Pack, &QPushButton::clicked, this, &TFrmDataMG::PackClick);
    connect(Button_Backup, &QPushButton::clicked, this, &TFrmDataMG::BackupClick);
    connect(Button_Restore, &QPushButton::clicked, this, &TFrmDataMG::RestoreClick);
    resize(440, 480);
}

void TFrmDataMG::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmDataMG::FormShow()
{
    // The dates stay as last chosen; the file groups only for the local file.
    const bool local = DataSystem().SessionDBType() == DBTYPE_LOCAL;
    GroupBox4->setVisible(local);
    GroupBox_Backup->setVisible(local);
}

void TFrmDataMG::AlarmClick()
{
    DeleteEvents(true);
}

void TFrmDataMG::BrushClick()
{
    DeleteEvents(false);
}

void TFrmDataMG::DeleteEvents(bool alarm)
{
    const QDate day = (alarm ? DateTimePicker_Alarm : TimePicker_Brush)->date();
    // If the permission check fails, the method returns before anything is counted, asked or
    // deleted.
    if (!FormHasPowr(QStringLiteral("DBMng")))
        return;
    const QString object = alarm ? LangStr(QStringLiteral("AlarmData"), QStringLiteral("报警数据"))
                                 : LangStr(QStringLiteral("CardEventData"), QStringLiteral("刷卡数据"));
    const QString failedText = alarm
        ? LangStr(QStringLiteral("DeleteAlarmEventErr"), QStringLiteral("删除报警数据发生错误!"))
        : LangStr(QStringLiteral("DeleteCardEventErr"), QStringLiteral("删除刷卡数据发生错误!"));
    // The cut-off is midnight at the start of the chosen day; both the count and the delete use
    // it, so the number in the question and the rows removed cover the same span.
    const QDateTime before = WallDateTime(day, QTime(0, 0));
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The question says what goes: the day and the number of rows.
    const TResult<qint64> count = alarm ? DataSystem().CountAlarmEvents(before) : DataSystem().CountCardEvents(before);
    // A failed count shows the delete error and deletes nothing.
    if (!count) {
        Messages().Error(failedText);
        return;
    }
    // With zero rows the method ends with a notice and asks nothing.
    if (count.value() == 0) {
        Messages().Info(LangStr(QStringLiteral("NoEventsBefore"), QStringLiteral("%1之前没有%2。")).arg(dayText, object));
        return;
    }
    if (!MsgLang().AskToDelete(object, LangStr(QStringLiteral("EventsBeforeDay"), QStringLiteral("(%1之前的 %2 条记录)"))
                                           .arg(dayText)
                                           .arg(count.value())))
        return;
    // Example: with 120 rows counted and the question accepted, a successful delete logs the
    // number the delete reports, while a failed one logs the counted 120 and is marked failed.
    qint64 deleted = 0;
    const bool ok = alarm ? DataSystem().DeleteAlarmEvent(before, &deleted) : DataSystem().DeleteCardEvent(before, &deleted);
    // The log entry is written whether or not the delete succeeded, and its last argument records
    // which.
    AllLog().AddLog(LangStr(QStringLiteral("DeleteEventsLog"), QStringLiteral("删除事件数据")),
                    LangStr(QStringLiteral("DeleteEventsLogText"), QStringLiteral("%1: %2之前, %3 条"))
                        .arg(object, dayText)
                        .arg(ok ? deleted : count.value()),
                    ok);
    if (ok)
        Messages().Info(LangStr(QStringLiteral("FinishDelete"), QStringLiteral("删除完成!")));
    else
        Messages().Error(failedText);
}

void TFrmDataMG::PackClick()
{
    if (!FormHasPowr(QStringLiteral("DBMng")))
        return;
    // Answering no ends without compacting; the result of CampDataBase picks the message, and
    // nothing is logged.
    if (!Messages().Ask(LangStr(QStringLiteral("isCampDataBase"), QStringLiteral("是否压缩数据库 ?"))))
        return;
    if (DataSystem().CampDataBase())
        Messages().Info(LangStr(QStringLiteral("CampDataBaseOK"), QStringLiteral("压缩数据完成")));
    else
        Messages().Error(LangStr(QStringLiteral("CampDataBaseErr"), QStringLiteral("压缩数据发生错误!")));
}

void TFrmDataMG::BackupClick()
{
    if (!FormHasPowr(QStringLiteral("DBMng")))
        return;
    TLocalBackup backup(DataSystem());
    const QString database = backup.DatabaseFile();
    // Example: a database file "access.db" gives "access-yyyyMMdd-HHmmss.db" with the current
    // time, inside the backup folder that LocalBackupFolder returns for it, so backups made in
    // different seconds get different names.
    const QString suggested = LocalBackupFolder(database) + QLatin1Char('/') + QFileInfo(database).completeBaseName()
        + QLatin1Char('-') + Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".db");
    const QString target = FileDialogs().SaveFileName(
        this, LangStr(QStringLiteral("BackupCaption"), QStringLiteral("备份数据库")), suggested, DbFilter,
        QStringLiteral("db"));
    // An empty name from the save dialog ends without backing up or logging.
    if (target.isEmpty())
        return;
    const TStatus done = backup.Backup(target);
    // The log text is the target on success, and the target followed by the error on failure.
    AllLog().AddLog(LangStr(QStringLiteral("BackupCaption"), QStringLiteral("备份数据库")),
                    done ? target : target + QStringLiteral(": ") + done.error(), done.ok());
    if (done)
        Messages().Info(LangStr(QStringLiteral("BackupOK"), QStringLiteral("备份数据库完成: ")) + target);
    else
        Messages().Error(LangStr(QStringLiteral("BackupErr"), QStringLiteral("备份数据库发生错误!")) + QLatin1Char('\n')
                         + done.error());
}

void TFrmDataMG::RestoreClick()
{
    if (!FormHasPowr(QStringLiteral("DBMng")))
        return;
    TLocalBackup backup(DataSystem());
    const QString chosen = FileDialogs().OpenFileName(
        this, LangStr(QStringLiteral("RestoreCaption"), QStringLiteral("恢复数据库")),
        LocalBackupFolder(backup.DatabaseFile()), DbFilter);
    if (chosen.isEmpty())
        return;
    if (!Messages().Ask(LangStr(QStringLiteral("isRestoreDataBase"),
                                QStringLiteral("当前数据库将被所选的备份替换 (当前文件另存在 Backup 文件夹中)。是否继续?"))))
        return;
    QString aside;
    // Restore reports through aside the path where the replaced database was kept.
    const TStatus done = backup.Restore(chosen, &aside);
    const QString title = LangStr(QStringLiteral("RestoreCaption"), QStringLiteral("恢复数据库"));
    // On failure, only a failed log entry and the error appear; Restored is left as it was and the
    // dialog stays open.
    if (!done) {
        AllLog().AddLog(title, chosen + QStringLiteral(": ") + done.error(), false);
        Messages().Error(LangStr(QStringLiteral("RestoreErr"), QStringLiteral("恢复数据库发生错误，当前数据库保持不变!"))
                         + QLatin1Char('\n') + done.error());
        return;
    }
    // Restored is set only after a successful restore, before the dialog closes.
    Restored = true;
    // The entry goes into the restored database: its history then tells where it came from.
    AllLog().AddLog(title,
                    LangStr(QStringLiteral("RestoreLogText"), QStringLiteral("%1 已恢复; 原数据库另存为 %2")).arg(chosen, aside),
                    true);
    Messages().Info(LangStr(QStringLiteral("RestoreOK"), QStringLiteral("数据库已恢复。原数据库已保存为: ")) + aside
                    + QLatin1Char('\n')
                    + LangStr(QStringLiteral("RestoreRestart"), QStringLiteral("程序将关闭，请重新启动程序。")));
    // accept() closes the dialog only after the notice that asks for a restart.
    accept();
}
