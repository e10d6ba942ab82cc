/*
 * Runs the operation-log screen. TLogListModel turns RLog records into rows, coloured by the
 * configured pair for successful or failed entries. TAllBDelete is one shared batch: Start takes
 * the tree's selection, and Run deletes row by row through a callback, optionally with the
 * progress window. TFrmLog links the menu actions to these: details opens the read-only
 * TFrmLogInfo, delete runs the batch through AllLog, and query and refresh reload the model from
 * the registry. Each of these actions, except details, first checks its right by name.
 */
#include "UFrmLog.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UBFrmSelectTime.h"
#include "UFormPower.h"
#include "UFrmProcess.h"
#include "UPublicFun.h"
#include "UStype.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace {

// A colour pair left at 0 (never set) keeps the list's own look.
QVariant RecColor(const RShowColor &colors, int role)
{
    // Both values must be zero for the default look; one set value is enough to colour both roles.
    if (colors.ColorBefore == 0 && colors.ColoerBack == 0)
        return {};
    if (role == Qt::ForegroundRole)
        return WinColorToQColor(colors.ColorBefore);
    if (role == Qt::BackgroundRole)
        return WinColorToQColor(colors.ColoerBack);
    return {};
}

} // namespace

TLogListModel::TLogListModel(QObject *parent)
    : TRecordTreeModel<RLog>({}, {}, parent)
{
    SetColumns({{QStringLiteral("序号"), 70, true, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("用户"), 90},
                {QStringLiteral("时间"), 150},
                {QStringLiteral("事件"), 150},
                {QStringLiteral("详细"), 260},
                {QStringLiteral("结果"), 60},
                {QStringLiteral("计算机"), 90, false}});
}

QString TLogListModel::CellText(int node, int column) const
{
    const RLog &l = Record(node);
    switch (column) {
    case 0:
        return QString::number(l.LogID);
    case 1:
        return l.UserCode;
    case 2:
        return TPublicFun::DateTimeText(l.LogTime);
    case 3:
        return l.Title;
    case 4:
        return l.Msg;
    case 5:
        return MsgLang().GetOKFailStr(l.Return);
    case 6:
        return l.Computer;
    default:
        return QString();
    }
}

int TLogListModel::CompareNodes(int a, int b, int column) const
{
    const RLog &x = Record(a);
    const RLog &y = Record(b);
    switch (column) {
    case 0:
        return TPublicFun::CompareValue(x.LogID, y.LogID);
    case 2:
        // The arguments are swapped, so an ascending sort on this column lists the newest entries
        // first.
        return TPublicFun::CompareTime(y.LogTime, x.LogTime); // the later entry first
    case 5:
        return TPublicFun::CompareValue(x.Return, y.Return);
    default:
        // Columns without their own rule compare by the text they show.
        return TPublicFun::CompareValue(CellText(a, column), CellText(b, column));
    }
}

QVariant TLogListModel::CellData(int node, int column, int role) const
{
    // A true Return takes the normal colour pair and a false one the error pair; every other role
    // falls through to the base model.
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole)
        return RecColor(Record(node).Return ? Config().LogRecColor() : Config().LogErrRecColor(), role);
    return TRecordTreeModel<RLog>::CellData(node, column, role);
}

// --- batch deletion --------------------------------------------------------------------------

void TAllBDelete::Start(TListTree *tree)
{
    FTree = tree;
    // A null tree gives an empty batch, so a following Run deletes nothing and returns 0.
    FNodes = tree ? tree->SelectedNodes() : QList<int> {};
}

int TAllBDelete::Run(const QString &caption, const std::function<bool(int node)> &deleteOne,
                     const std::function<QString(int node)> &info)
{
    // The progress window only appears above 10 rows: 10 selected run silently, 11 show it.
    const bool progress = ShowsProgress();
    TFrmProcess *window = progress ? &FrmProcess() : nullptr;
    if (window) {
        // The progress window is shared, so a cancel left over from an earlier run is cleared
        // before this one starts.
        window->bebreak = false;
        window->BeginProcess(caption, Count());
    }
    TListTreeModel *model = FTree ? FTree->ListModel() : nullptr;
    int deleted = 0;
    int failures = 0;
    for (int node : FNodes) {
        // The text is read before deleteOne and before the row can leave the model.
        const QString text = info(node);
        if (deleteOne(node)) {
            // The row is only removed if the model still has it.
            if (model && model->IsNode(node))
                model->RemoveNode(node);
            ++deleted;
        } else if (++failures >= MaxFailures) {
            break;
        }
        if (window) {
            window->Process(text);
            // Cancel is checked after each row, so the row in hand always finishes first.
            if (window->bebreak)
                break;
        }
    }
    if (window)
        window->EndProcess();
    // The nodes are cleared, so a second Run without a new Start does nothing.
    FNodes.clear();
    return deleted;
}

TAllBDelete &AllBDelete()
{
    // A single instance for the program: each Start replaces the previous batch.
    static TAllBDelete instance;
    return instance;
}

// --- one entry ----------------------------------------------------------------------------

TFrmLogInfo::TFrmLogInfo(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("日志"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(20, 16, 20, 16);
    form->setVerticalSpacing(8);
    // Adds one label and a read-only edit as a form row and returns the edit, so FormShow can fill
    // it.
    const auto line = [this, form](const char *label, const char *name, const QString &text) {
        auto *l = new QLabel(text, ClientArea());
        l->setObjectName(QLatin1String(label));
        auto *e = new QLineEdit(ClientArea());
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        form->addRow(l, e);
        return e;
    };
    Edit_Time = line("Label_Time", "Edit_Time", QStringLiteral("时间："));
    Edit_User = line("Label_User", "Edit_User", QStringLiteral("用户："));
    Edit_Title = line("Label_Title", "Edit_Title", QStringLiteral("事件："));
    auto *msgLabel = new QLabel(QStringLiteral("详细："), ClientArea());
    msgLabel->setObjectName(QStringLiteral("Label_Msg"));
    Memo_Msg = new QPlainTextEdit(ClientArea());
    Memo_Msg->setObjectName(QStringLiteral("Memo_Msg"));
    Memo_Msg->setReadOnly(true);
    form->addRow(msgLabel, Memo_Msg);
    Edit_Result = line("Label_Result", "Edit_Result", QStringLiteral("结果："));
    BitBtn_OK->hide();
    resize(460, 360);
}

void TFrmLogInfo::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmLogInfo::FormShow()
{
    // Filled from LogInfo on each showing, so the caller sets LogInfo before exec.
    Edit_Time->setText(TPublicFun::DateTimeText(LogInfo.LogTime));
    Edit_User->setText(LogInfo.UserCode);
    Edit_Title->setText(LogInfo.Title);
    Memo_Msg->setPlainText(LogInfo.Msg);
    Edit_Result->setText(MsgLang().GetOKFailStr(LogInfo.Return));
}

// --- the log list -----------------------------------------------------------------------------

TFrmLog::TFrmLog(QWidget *parent)
    : TBFrmManager(parent)
    , FModel(this)
{
    setWindowTitle(QStringLiteral("日志管理"));
    SetListModel(&FModel);
    // Several rows can be selected at once, which is what the batch deletion works on.
    MVTV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MenuItem_Add->setVisible(false);
    MenuItem_Edit->setText(QStringLiteral("详细..."));
    MenuItem_Query->setVisible(true);
    Button_Edit->setText(QStringLiteral("详细"));
    ShowList(); // whatever the registry holds until the first refresh or query
}

TFrmLog::~TFrmLog() = default;

TFrmLogInfo &TFrmLog::InfoDialog()
{
    // Created on first use and owned by this form, so the default destructor leaves its deletion
    // to Qt.
    if (!FInfo)
        FInfo = new TFrmLogInfo(this);
    return *FInfo;
}

TFrmSelectLog &TFrmLog::SelectDialog()
{
    if (!FSelect)
        FSelect = new TFrmSelectLog(this);
    return *FSelect;
}

void TFrmLog::ShowList()
{
    FModel.SetRecords(AllLog().ShowInVTV());
    ShowCounts();
}

void TFrmLog::EditInfo()
{
    const QList<int> selected = MVTV->SelectedNodes();
    // Only the first selected row is shown, even when several are selected.
    if (selected.isEmpty() || !FModel.IsNode(selected.first()))
        return;
    TFrmLogInfo &dlg = InfoDialog();
    // The record is copied into the dialog, so later changes to the list do not change an open
    // dialog.
    dlg.LogInfo = FModel.Record(selected.first());
    dlg.exec();
}

void TFrmLog::DelInfo()
{
    if (!FormHasPowr(QStringLiteral("DelLog")))
        return;
    const int count = MVTV->SelectedCount();
    if (count == 0)
        return;
    // The question names how many rows, not which.
    if (!MsgLang().AskToDelete(LangStr(QStringLiteral("Log"), QStringLiteral("日志")), QString::number(count)))
        return;
    TAllBDelete &batch = AllBDelete();
    batch.Start(MVTV);
    const QString title = LangStr(QStringLiteral("DeleteLog"), QStringLiteral("删除日志"));
    // Each row is deleted through the registry; rows that succeed leave the list inside Run, so no
    // reload is needed.
    const int deleted = batch.Run(
        title, [this](int node) { return AllLog().DeleteLog(FModel.Record(node)); },
        [this](int node) { return FModel.Record(node).Title; });
    // The count is logged even when it is 0, for example after the first row failed six times in
    // the batch or was cancelled.
    AllLog().AddLog(title, QString::number(deleted));
    // Only the counters are updated here; the rows already left in Run.
    ShowCounts();
}

void TFrmLog::QueryInfo()
{
    if (!FormHasPowr(QStringLiteral("QueryLog")))
        return;
    // The list is rebuilt from the registry only when the dialog is accepted.
    if (SelectDialog().exec() == QDialog::Accepted)
        ShowList();
}

void TFrmLog::RefreshInfo()
{
    if (!FormHasPowr(QStringLiteral("QueryLog")))
        return;
    // QLog runs again with the registry's own QData, then the list shows the result.
    AllLog().QLog(AllLog().QData());
    ShowList();
}
