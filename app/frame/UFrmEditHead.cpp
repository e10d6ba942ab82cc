/*
 * Builds the two column dialogs of a list screen around a TVTVHeadManager and the list tree it
 * configures. TFrmEditHead loads the manager's column records (from its ini, else from the tree),
 * lets the language layer replace their captions, then has the manager fill a checkable THeadModel
 * shown in VTVHead, where the tick mirrors each record's Visible. TFrmEditHeadData edits one
 * record and hands it back through its Data member. Rows() reads the list back; "应用效果" previews it
 * on the tree without keeping it in FManager.Items, while OK saves file, captions and row height
 * and closes only when saving succeeded.
 */
#include "UFrmEditHead.h"

#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UFormLangGui.h"
#include "UMessages.h"
#include "UPublicObject.h"
#include "UStype.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Trims the text first; when it is not an integer, out keeps its old value. For example " 42 "
// gives 42 and true, while "4x" returns false and leaves out unchanged.
bool ParseInt(const QString &text, int &out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

} // namespace

// ---------------------------------------------------------------- one column

TFrmEditHeadData::TFrmEditHeadData(const RHeadData &data, QWidget *parent)
    : TBFrmEdit(parent)
    , Data(data)
{
    setWindowTitle(QStringLiteral("修改列参数"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(16, 16, 16, 16);
    // The index is shown raw and read-only, while the list's first column shows it plus one: index
    // 0 appears here as 0 but as "1" in the list.
    Edit_Index = new QLineEdit(QString::number(data.index), ClientArea());
    Edit_Index->setObjectName(QStringLiteral("Edit_Index"));
    Edit_Index->setReadOnly(true);
    Edit_Name = new QLineEdit(data.Caption, ClientArea());
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Wide = new QLineEdit(QString::number(data.Wide), ClientArea());
    Edit_Wide->setObjectName(QStringLiteral("Edit_Wide"));
    CheckBox_Visible = new QCheckBox(QStringLiteral("是否显示"), ClientArea());
    CheckBox_Visible->setObjectName(QStringLiteral("CheckBox_Visible"));
    CheckBox_Visible->setChecked(data.Visible);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, ClientArea());
        l->setObjectName(QLatin1String(name));
        return l;
    };
    form->addRow(label("Label_Index", QStringLiteral("序号")), Edit_Index);
    form->addRow(label("Label_Name", QStringLiteral("列名称")), Edit_Name);
    form->addRow(label("Label_Wide", QStringLiteral("宽度")), Edit_Wide);
    form->addRow(QString(), CheckBox_Visible);
    resize(360, 220);
}

// The width must parse as an integer or nothing is taken over. The index is never written back, so
// Data.index still names the same column when EditRow matches it against FManager.Items.
void TFrmEditHeadData::OKClick()
{
    int wide = 0;
    if (!ParseInt(Edit_Wide->text(), wide))
        return; // stays open; the field shows what is wrong
    // Data is changed only after the width passed, so a cancelled dialog or a bad width leaves the
    // caller's record as given.
    Data.Visible = CheckBox_Visible->isChecked();
    Data.Wide = wide;
    Data.Caption = Edit_Name->text();
    accept();
}

// ---------------------------------------------------------------- column list

class TFrmEditHead::THeadModel : public TRecordTreeModel<RHeadData> {
public:
    // Column 0 shows the one-based position (index 0 shows "1"), 1 the caption, 2 the visibility
    // as a language yes/no text, and any other column the width.
    THeadModel()
        : TRecordTreeModel<RHeadData>([](const RHeadData &d, int c) {
            switch (c) {
            case 0:
                return QString::number(d.index + 1);
            case 1:
                return d.Caption;
            case 2:
                return MsgLang().BoolStr(d.Visible);
            default:
                return QString::number(d.Wide);
            }
        })
    {
        // The record is rewritten only when the tick and Visible differ; after EditRow has set
        // both, the handler finds them equal and does nothing.
        connect(this, &TListTreeModel::CheckStateChanged, this, [this](int node) {
            // The tick is the column's visibility.
            const bool visible = CheckState(node) == Qt::Checked;
            if (Record(node).Visible != visible) {
                RHeadData d = Record(node);
                d.Visible = visible;
                SetRecord(node, d);
            }
        });
    }

    // Only the visibility cell of a hidden column gets the HiddenColor background with black text;
    // every other cell and role falls back to the view's default through an empty QVariant.
    QVariant CellData(int node, int column, int role) const override
    {
        if (role == Qt::BackgroundRole && column == 2 && !Record(node).Visible)
            return WinColorToQColor(HiddenColor);
        if (role == Qt::ForegroundRole && column == 2 && !Record(node).Visible)
            return QColor(Qt::black);
        return QVariant();
    }
};

TFrmEditHead::TFrmEditHead(TVTVHeadManager &manager, TListTree &VTV, const QString &className,
                           TFormLang &lang, QWidget *parent)
    : TBFrmEdit(parent)
    , FManager(manager)
    , FVTV(VTV)
    , FClassName(className)
    , FLang(lang)
{
    setWindowTitle(QStringLiteral("配置列"));
    auto *v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(12, 12, 12, 12);
    VTVHead = new TListTree(ClientArea());
    VTVHead->setObjectName(QStringLiteral("VTVHead"));
    VTVHead->setSelectionMode(QAbstractItemView::SingleSelection);
    VTVHead->setContextMenuPolicy(Qt::CustomContextMenu);
    // Created without a parent, then parented to the dialog so it is deleted with it.
    FModel = new THeadModel;
    FModel->setParent(this);
    FModel->SetColumns({{LangStr(QStringLiteral("FrmEditHead_STR0"), QStringLiteral("序号")), 60},
                        {LangStr(QStringLiteral("FrmEditHead_STR1"), QStringLiteral("列名称")), 160},
                        {LangStr(QStringLiteral("FrmEditHead_STR2"), QStringLiteral("是否显示")), 80},
                        {LangStr(QStringLiteral("FrmEditHead_STR3"), QStringLiteral("宽度")), 60}});
    // Without auto tristate each tick changes only its own row, which suits this flat list of
    // columns.
    FModel->SetCheckable(true);
    FModel->SetAutoTristate(false);
    VTVHead->SetListModel(FModel);
    v->addWidget(VTVHead, 1);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("行高"), ClientArea());
    label->setObjectName(QStringLiteral("Label_Heigh"));
    Edit_Heigh = new QLineEdit(ClientArea());
    Edit_Heigh->setObjectName(QStringLiteral("Edit_Heigh"));
    Edit_Heigh->setMaxLength(3);
    Edit_Heigh->setMaximumWidth(60);
    BitBtn_GetFromVTV = new QPushButton(QStringLiteral("从界面获取"), ClientArea());
    BitBtn_GetFromVTV->setObjectName(QStringLiteral("BitBtn_GetFromVTV"));
    BitBtn_Reload = new QPushButton(QStringLiteral("重新加载"), ClientArea());
    BitBtn_Reload->setObjectName(QStringLiteral("BitBtn_Reload"));
    BitBtn_Apply = new QPushButton(QStringLiteral("应用效果"), ClientArea());
    BitBtn_Apply->setObjectName(QStringLiteral("BitBtn_Apply"));
    // None of these buttons may become the dialog's default button and take the Enter meant for
    // OK.
    for (QPushButton *b : {BitBtn_GetFromVTV, BitBtn_Reload, BitBtn_Apply})
        b->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(Edit_Heigh);
    row->addStretch(1);
    row->addWidget(BitBtn_GetFromVTV);
    row->addWidget(BitBtn_Reload);
    row->addWidget(BitBtn_Apply);
    v->addLayout(row);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    MenuItem_Modify = PopupMenu->addAction(QStringLiteral("修改"));
    MenuItem_Modify->setObjectName(QStringLiteral("MenuItem_Modify"));
    connect(MenuItem_Modify, &QAction::triggered, this, [this] { EditRow(VTVHead->FocusedNode()); });
    connect(VTVHead, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(VTVHead->viewport()->mapToGlobal(pos)); });
    connect(VTVHead, &TListTree::EditRequested, this, [this] { EditRow(VTVHead->FocusedNode()); });
    connect(BitBtn_GetFromVTV, &QPushButton::clicked, this, &TFrmEditHead::GetFromVTV);
    connect(BitBtn_Reload, &QPushButton::clicked, this, &TFrmEditHead::Reload);
    connect(BitBtn_Apply, &QPushButton::clicked, this, &TFrmEditHead::ApplyEffect);

    // The configured selection colour is used only when it is non-zero and converts to a valid
    // colour.
    const QColor sel = WinColorToQColor(Config().ColorLineSelect(), VTVHead->palette());
    if (Config().ColorLineSelect() != 0 && sel.isValid())
        VTVHead->SetSelectionColor(sel);
    // When LoadFrmIni reports false, the columns are read from the tree as it is shown now.
    if (!FManager.LoadFrmIni(FVTV))
        FManager.LoadFrmVTV(FVTV);
    // A copy, so the language captions are put in before ShowRows writes the rows back into
    // FManager.Items.
    QList<RHeadData> rows = FManager.Items;
    ShowVTVColumnCaption(FLang, FClassName, FVTV, rows);
    ShowRows(rows);
    Edit_Heigh->setText(QString::number(FManager.GetHeigh(FVTV.objectName())));
    resize(560, 420);
}

void TFrmEditHead::loadLanguage()
{
    // Only the base class's texts are reloaded.
    TBFrmEdit::loadLanguage();
}

// After this call the manager's Items and the model hold the same records, because the manager
// fills the model from Items.
void TFrmEditHead::ShowRows(const QList<RHeadData> &rows)
{
    FManager.Items = rows;
    FManager.ShowVTVHeadSet(*FModel);
}

// Records come in AllNodes order, which for this flat list is the order shown, including any
// header sort.
QList<RHeadData> TFrmEditHead::Rows() const
{
    QList<RHeadData> out;
    for (int n : FModel->AllNodes())
        out.append(FModel->Record(n));
    return out;
}

// An invalid node, such as NoNode when no row has focus, does nothing.
void TFrmEditHead::EditRow(int node)
{
    if (!FModel->IsNode(node))
        return;
    TFrmEditHeadData dlg(FModel->Record(node), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Record, tick and the manager's entry with the same index are all updated, so a later Reload
    // still shows the edit.
    FModel->SetRecord(node, dlg.Data);
    FModel->SetCheckState(node, dlg.Data.Visible ? Qt::Checked : Qt::Unchecked);
    for (RHeadData &d : FManager.Items)
        if (d.index == dlg.Data.index)
            d = dlg.Data;
}

// Discards the list's changes and rereads the tree's current columns; unlike Reload, captions do
// not pass through ShowVTVColumnCaption.
void TFrmEditHead::GetFromVTV()
{
    FManager.LoadFrmVTV(FVTV);
    ShowRows(FManager.Items);
}

// The tree is reread only when Items is empty. Ticks made in the list change the model but not
// Items, so Reload drops them while keeping edits made through EditRow.
void TFrmEditHead::Reload()
{
    if (FManager.Items.isEmpty())
        FManager.LoadFrmVTV(FVTV);
    QList<RHeadData> rows = FManager.Items;
    ShowVTVColumnCaption(FLang, FClassName, FVTV, rows);
    ShowRows(rows);
    Edit_Heigh->setText(QString::number(FManager.GetHeigh(FVTV.objectName())));
}

// ApplyToVTV works from FManager.Items, so the listed rows are swapped in for the call and the old
// Items restored. The row height is applied only when it parses as a number above zero.
void TFrmEditHead::ApplyEffect()
{
    const QList<RHeadData> rows = Rows();
    const QList<RHeadData> kept = FManager.Items; // applied, not taken over
    FManager.Items = rows;
    FManager.ApplyToVTV(FVTV);
    FManager.Items = kept;
    ApplyVTVColumnCaption(FVTV, rows);
    int h = 0;
    if (ParseInt(Edit_Heigh->text(), h) && h > 0)
        TVTVHeadManager::SetVTVHeigh(FVTV, h);
}

// The row height must pass VarIsNumeric or the dialog stays open. The columns are applied and
// their captions saved even when writing the file fails; the height is stored only after a
// successful save.
void TFrmEditHead::OKClick()
{
    if (!PublicObject().VarIsNumeric(Edit_Heigh->text().trimmed(), QString()))
        return;
    FManager.Items = Rows();
    TStatus saved = FManager.SaveToFile(FVTV);
    FManager.ApplyToVTV(FVTV);
    SaveVTVColumnCaption(FLang, FClassName, FVTV, FManager.Items);
    if (saved)
        saved = FManager.SetHeigh(FVTV.objectName(), Edit_Heigh->text().trimmed().toInt());
    // The tree takes the stored height back from the manager, so after a failed save it keeps the
    // old height.
    TVTVHeadManager::SetVTVHeigh(FVTV, FManager.GetHeigh(FVTV.objectName()));
    // On failure the error is shown and the dialog stays open.
    if (!saved) {
        Messages().Error(saved.error());
        return;
    }
    accept();
}
