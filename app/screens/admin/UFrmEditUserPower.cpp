/*
 * Shows one operator's rights as a checkable tree and stores them again. Fill copies the
 * power-tree nodes in order, hanging each non-root node under the latest root, and gives each node
 * the tick from the editor states for the given power. On a showing the dialog refills the model
 * from User, or from an empty power when User is null, and opens every branch. OK reads the ticks
 * back with States, one per node from AllNodes(), and hands them to SaveEditorPowers.
 */
#include "UFrmEditUserPower.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UMessages.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TPowerTreeModel::TPowerTreeModel(QObject *parent)
    : TRecordTreeModel<RPowerTree>({}, {}, parent)
{
    SetColumns({{QStringLiteral("权限"), 260}});
    SetCheckable(true);
}

QString TPowerTreeModel::CellText(int node, int column) const
{
    return column == 0 ? Record(node).CaptionShow : QString();
}

void TPowerTreeModel::Fill(const TUserPower &power)
{
    const QVector<RPowerTree> &nodes = PowerTree().Nodes();
    const QVector<TPowerCheck> states = PowerTree().EditorStates(power);
    BeginUpdate();
    Clear();
    SetAutoTristate(false); // the stored ticks as they are; clicks then follow the usual rules
    int root = NoNode;
    for (int i = 0; i < nodes.size(); ++i) {
        // Roots, and any node before the first root, go to the top level; every other node goes
        // under the last root seen. Example: R1, a, R2, b gives a under R1 and b under R2.
        const int node = Append(nodes[i], nodes[i].isRoot || root == NoNode ? NoNode : root);
        if (nodes[i].isRoot)
            root = node;
        // If the editor states are fewer than the nodes, the missing nodes load as Unchecked.
        const TPowerCheck state = states.value(i, TPowerCheck::Unchecked);
        SetCheckState(node, state == TPowerCheck::Checked ? Qt::Checked
                                : state == TPowerCheck::Partial ? Qt::PartiallyChecked
                                                                : Qt::Unchecked);
    }
    // Turned back on only after every row holds its stored tick, so loading cannot recompute
    // parents from their children.
    SetAutoTristate(true);
    EndUpdate();
}

QVector<TPowerCheck> TPowerTreeModel::States() const
{
    QVector<TPowerCheck> states;
    for (int node : AllNodes()) {
        // A partly ticked node comes back as Partial, which the save treats as granted.
        const Qt::CheckState c = CheckState(node);
        states << (c == Qt::Checked ? TPowerCheck::Checked
                   : c == Qt::PartiallyChecked ? TPowerCheck::Partial
                                               : TPowerCheck::Unchecked);
    }
    return states;
}

TFrmEditUserPower::TFrmEditUserPower(QWidget *parent)
    : TBFrmEdit(parent)
    , FModel(this)
{
    setWindowTitle(QStringLiteral("用户权限设置"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    PageControl = new QTabWidget(ClientArea());
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheet_General = new QWidget(PageControl);
    TabSheet_General->setObjectName(QStringLiteral("TabSheet_General"));
    PageControl->addTab(TabSheet_General, QStringLiteral("常规"));
    auto *page = new QVBoxLayout(TabSheet_General);
    page->setContentsMargins(4, 4, 4, 4);
    VTV = new TListTree(TabSheet_General);
    VTV->setObjectName(QStringLiteral("VTV"));
    VTV->SetListModel(&FModel);
    VTV->setRootIsDecorated(true);
    page->addWidget(VTV);
    layout->addWidget(PageControl);
    resize(380, 520);
}

void TFrmEditUserPower::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Spontaneous show events, such as the window being restored, do not refill, so ticks not yet
    // saved survive.
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditUserPower::FormShow()
{
    // No User gives a tree with no rights ticked.
    FModel.Fill(User ? User->UserPower() : TUserPower());
    VTV->expandAll();
}

void TFrmEditUserPower::OKClick()
{
    TBFrmEdit::OKClick();
    // Without a user the dialog closes as accepted, and nothing is stored or logged.
    if (!User) {
        accept();
        return;
    }
    const bool ok = AllUser().SaveEditorPowers(*User, FModel.States());
    // Who gave whom which rights: the access system's own audit trail.
    AllLog().AddLog(LangStr(QStringLiteral("EditUserPower"), QStringLiteral("权限设置")), User->Data().UserCode, ok);
    // On failure the error is shown, but the dialog still closes as accepted.
    if (!ok)
        Messages().Error(LangStr(QStringLiteral("SavePowerErr"), QStringLiteral("保存权限发生错误!")));
    accept();
}
