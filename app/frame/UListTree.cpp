/*
 * Implements a tree model and its view for list screens. Nodes live in the FNodes vector and are
 * named by their index there, which also travels as the internal id of every QModelIndex. Each
 * node keeps its parent, its Row among its siblings and its child ids, with FRoot as the top
 * level. Removing a node only marks it and its subtree dead, so ids stay stable and are not reused
 * until Clear empties the vector. Subclasses supply cell texts, extra roles and per-record storage
 * through hooks such as CellText, CellData and RecordAdded. BeginUpdate/EndUpdate turn many
 * changes into one model reset. TListTree shows such a model with fixed row heights, sorts on
 * header clicks and remembers the widths of hidden and stretched columns.
 */
#include "UListTree.h"

#include "UPublicFun.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// ---------------------------------------------------------------- model

TListTreeModel::TListTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// The whole model resets, and every column starts with an empty hint.
void TListTreeModel::SetColumns(const QList<RTreeColumn> &columns)
{
    beginResetModel();
    FColumns = columns;
    FHints = QList<QString>(columns.size());
    endResetModel();
}

// Out-of-range columns are ignored; the view repaints just this header section.
void TListTreeModel::SetColumnCaption(int column, const QString &caption, const QString &hint)
{
    if (column < 0 || column >= FColumns.size())
        return;
    FColumns[column].Caption = caption;
    FHints[column] = hint;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TListTreeModel::ColumnCaption(int column) const
{
    return column >= 0 && column < FColumns.size() ? FColumns[column].Caption : QString();
}

// Removed nodes keep their slot with Alive false, so stale ids fail here instead of reaching a
// dead slot.
bool TListTreeModel::IsNode(int node) const
{
    return node >= 0 && node < int(FNodes.size()) && FNodes[node].Alive;
}

// NoNode stands for the top level; a dead node counts as having no children.
int TListTreeModel::ChildCount(int node) const
{
    if (node != NoNode && !IsNode(node))
        return 0;
    return int(SiblingsOf(node).size());
}

int TListTreeModel::Child(int parent, int row) const
{
    if (parent != NoNode && !IsNode(parent))
        return NoNode;
    const auto &level = SiblingsOf(parent);
    return row >= 0 && row < int(level.size()) ? level[row] : NoNode;
}

int TListTreeModel::ParentOf(int node) const
{
    return IsNode(node) ? FNodes[node].Parent : NoNode;
}

// Counts the ancestors: a top-level node is 0 and its child 1. An invalid node also gives 0,
// because ParentOf returns NoNode.
int TListTreeModel::Level(int node) const
{
    int level = 0;
    for (int p = ParentOf(node); p != NoNode; p = FNodes[p].Parent)
        ++level;
    return level;
}

// The index is built from Row, so Row must be current; removals and sorts renumber it.
QModelIndex TListTreeModel::IndexOf(int node, int column) const
{
    if (!IsNode(node) || column < 0 || column >= FColumns.size())
        return QModelIndex();
    return createIndex(FNodes[node].Row, column, quintptr(node));
}

// Indexes of other models and of removed nodes give NoNode.
int TListTreeModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return NoNode;
    const int node = int(index.internalId());
    return IsNode(node) ? node : NoNode;
}

// A pre-order walk starting at the first top-level node; FLive is exactly the number of nodes it
// visits.
QList<int> TListTreeModel::AllNodes() const
{
    QList<int> out;
    out.reserve(FLive);
    for (int n = Child(NoNode, 0); n != NoNode; n = NextNode(n))
        out.append(n);
    return out;
}

// Goes to the first child, otherwise to the next sibling of the node or of its nearest ancestor
// that has one. With top-level A (children A1, A2) followed by B, the walk goes A, A1, A2, B: A2
// has no next sibling, so it climbs to A, whose next sibling is B.
int TListTreeModel::NextNode(int node) const
{
    if (!IsNode(node))
        return NoNode;
    if (!FNodes[node].Children.empty())
        return FNodes[node].Children.front();
    for (int n = node; n != NoNode; n = FNodes[n].Parent) {
        const auto &level = SiblingsOf(FNodes[n].Parent);
        const int next = FNodes[n].Row + 1;
        if (next < int(level.size()))
            return level[next];
    }
    return NoNode;
}

// An invalid parent falls back to the top level, and the node is appended at the end. Its id is
// the old vector size, so ids only grow until Clear. Row signals are sent only outside
// BeginUpdate.
int TListTreeModel::AddNode(int parent)
{
    if (parent != NoNode && !IsNode(parent))
        parent = NoNode;
    auto &level = SiblingsOf(parent);
    const int row = int(level.size());
    const bool signal = FUpdating == 0;
    if (signal)
        beginInsertRows(parent == NoNode ? QModelIndex() : IndexOf(parent), row, row);
    const int node = int(FNodes.size());
    RNode n;
    n.Parent = parent;
    n.Row = row;
    FNodes.push_back(std::move(n));
    SiblingsOf(parent).push_back(node); // the reference above may be stale after push_back
    ++FLive;
    // The subclass hook runs before endInsertRows, so its storage for the node already exists when
    // views ask for the new row.
    RecordAdded(node);
    if (signal)
        endInsertRows();
    return node;
}

// Marks the whole subtree dead depth-first, decrementing FLive and calling RecordRemoved once per
// node. The slots stay in place so ids remain stable.
void TListTreeModel::MarkDead(int node)
{
    for (int child : FNodes[node].Children)
        MarkDead(child);
    FNodes[node].Children.clear();
    FNodes[node].Children.shrink_to_fit();
    FNodes[node].Alive = false;
    --FLive;
    RecordRemoved(node);
}

// Unlinks the node from its sibling list, marks its subtree dead and renumbers the siblings after
// it: removing row 1 of [a, b, c] leaves c at Row 1.
void TListTreeModel::RemoveNode(int node)
{
    if (!IsNode(node))
        return;
    const int parent = FNodes[node].Parent;
    const int row = FNodes[node].Row;
    const bool signal = FUpdating == 0;
    if (signal)
        beginRemoveRows(parent == NoNode ? QModelIndex() : IndexOf(parent), row, row);
    auto &level = SiblingsOf(parent);
    level.erase(level.begin() + row);
    MarkDead(node);
    Renumber(parent, row);
    if (signal)
        endRemoveRows();
    // The parent's tri-state is recomputed from a remaining child; when the last child went, the
    // parent keeps its state.
    if (parent != NoNode && FCheckable && FAutoTristate && !FNodes[parent].Children.empty())
        UpdateParentChecks(FNodes[parent].Children.front());
}

// With FNodes emptied, the next AddNode hands out id 0 again.
void TListTreeModel::Clear()
{
    const bool signal = FUpdating == 0;
    if (signal)
        beginResetModel();
    FNodes.clear();
    FRoot.clear();
    FLive = 0;
    RecordsCleared();
    if (signal)
        endResetModel();
}

// Nested calls count up; only the outermost pair resets the model, and row and check signals are
// held back in between.
void TListTreeModel::BeginUpdate()
{
    if (FUpdating++ == 0)
        beginResetModel();
}

void TListTreeModel::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdating > 0 && --FUpdating == 0)
        endResetModel();
}

// Rewrites Row for each sibling from position from onward, so Row equals the position in the list
// again.
void TListTreeModel::Renumber(int parent, int from)
{
    const auto &level = SiblingsOf(parent);
    for (int i = from; i < int(level.size()); ++i)
        FNodes[level[i]].Row = i;
}

// ---------------------------------------------------------------- check boxes

void TListTreeModel::SetCheckable(bool on)
{
    // Only column 0 of the top-level rows is announced as changed.
    if (FCheckable == on)
        return;
    FCheckable = on;
    if (!FRoot.empty() && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(int(FRoot.size()) - 1, 0));
}

Qt::CheckState TListTreeModel::CheckState(int node) const
{
    return IsNode(node) ? Qt::CheckState(FNodes[node].Check) : Qt::Unchecked;
}

// dataChanged is held back during updates, since the reset repaints anyway, but CheckStateChanged
// is always sent, so listeners such as a subclass tracking ticks still see every change.
void TListTreeModel::EmitCheckChanged(int node)
{
    if (FUpdating == 0) {
        const QModelIndex idx = IndexOf(node, 0);
        emit dataChanged(idx, idx, {Qt::CheckStateRole});
    }
    emit CheckStateChanged(node);
}

// Sets the node and all descendants pre-order, signalling only nodes whose state actually changes.
void TListTreeModel::SetSubtreeCheck(int node, Qt::CheckState state)
{
    if (FNodes[node].Check != state) {
        FNodes[node].Check = state;
        EmitCheckChanged(node);
    }
    for (int child : FNodes[node].Children)
        SetSubtreeCheck(child, state);
}

// Walks up the ancestors: all children checked gives Checked, any child not unchecked gives
// PartiallyChecked, otherwise Unchecked. Children Checked and Unchecked make the parent
// PartiallyChecked. The walk stops at the first ancestor whose state does not change, because the
// higher ones depend only on it.
void TListTreeModel::UpdateParentChecks(int node)
{
    for (int p = FNodes[node].Parent; p != NoNode; p = FNodes[p].Parent) {
        bool any = false, all = true;
        for (int c : FNodes[p].Children) {
            const auto s = FNodes[c].Check;
            any = any || s != Qt::Unchecked;
            all = all && s == Qt::Checked;
        }
        const Qt::CheckState state = all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked;
        if (FNodes[p].Check == state)
            break;
        FNodes[p].Check = state;
        EmitCheckChanged(p);
    }
}

void TListTreeModel::SetCheckState(int node, Qt::CheckState state)
{
    if (!IsNode(node))
        return;
    // Without auto tristate only this node changes, so a partial state can be set directly.
    if (!FAutoTristate) {
        if (FNodes[node].Check != state) {
            FNodes[node].Check = state;
            EmitCheckChanged(node);
        }
        return;
    }
    // A partial state is derived from the children, never set by hand.
    if (state == Qt::PartiallyChecked)
        state = Qt::Checked;
    SetSubtreeCheck(node, state);
    UpdateParentChecks(node);
}

// Writes every slot, dead ones included, and sends no CheckStateChanged. It repaints the top level
// first and then each parent's children.
void TListTreeModel::SetAllChecked(bool checked)
{
    const quint8 state = checked ? Qt::Checked : Qt::Unchecked;
    for (auto &n : FNodes)
        n.Check = state;
    if (FUpdating == 0 && !FRoot.empty() && !FColumns.isEmpty()) {
        emit dataChanged(index(0, 0), index(int(FRoot.size()) - 1, 0), {Qt::CheckStateRole});
        // Children are repainted level by level.
        for (int n = 0; n < int(FNodes.size()); ++n) {
            if (FNodes[n].Alive && !FNodes[n].Children.empty()) {
                const QModelIndex p = IndexOf(n);
                emit dataChanged(index(0, 0, p), index(int(FNodes[n].Children.size()) - 1, 0, p),
                                 {Qt::CheckStateRole});
            }
        }
    }
}

// Depth-first order; partially checked nodes are not included.
QList<int> TListTreeModel::CheckedNodes() const
{
    QList<int> out;
    for (int n : AllNodes())
        if (FNodes[n].Check == Qt::Checked)
            out.append(n);
    return out;
}

// ---------------------------------------------------------------- screen hooks

const QString &TListTreeModel::SortKey(int node, int column) const
{
    // Caches one text per node for the current sort. The cache is sized in sort and is valid only
    // because one sort uses one column.
    if (!FKeyMade[node]) {
        FKeys[node] = CellText(node, column);
        FKeyMade[node] = true;
    }
    return FKeys[node];
}

int TListTreeModel::CompareNodes(int a, int b, int column) const
{
    // Texts in the order readers of the program's language expect (pinyin for Chinese).
    if (FKeyColumn == column && column >= 0)
        return TPublicFun::CompareValue(SortKey(a, column), SortKey(b, column));
    return TPublicFun::CompareValue(CellText(a, column), CellText(b, column));
}

// By default no extra roles; subclasses override this for colours and similar data.
QVariant TListTreeModel::CellData(int, int, int) const
{
    return QVariant();
}

// Stable sorting keeps rows with equal keys in their current order in both directions. It then
// recurses into every child list with more than one entry.
void TListTreeModel::SortLevel(std::vector<int> &level, const std::function<int(int, int)> &cmp,
                               Qt::SortOrder order)
{
    if (order == Qt::AscendingOrder)
        std::stable_sort(level.begin(), level.end(), [&](int a, int b) { return cmp(a, b) < 0; });
    else
        std::stable_sort(level.begin(), level.end(), [&](int a, int b) { return cmp(a, b) > 0; });
    for (int n : level)
        if (FNodes[n].Children.size() > 1)
            SortLevel(FNodes[n].Children, cmp, order);
}

// Persistent indexes are recorded as node ids before the sort and rebuilt from those ids
// afterwards, because ids survive a sort while rows do not.
void TListTreeModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= FColumns.size() || FRoot.empty())
        return;
    const bool signal = FUpdating == 0;
    QModelIndexList before;
    std::vector<int> beforeNodes;
    if (signal) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        before = persistentIndexList();
        beforeNodes.reserve(before.size());
        for (const QModelIndex &i : before)
            beforeNodes.push_back(NodeOf(i));
    }
    FKeys.assign(FNodes.size(), QString());
    FKeyMade.assign(FNodes.size(), false);
    FKeyColumn = column;
    // For text columns a collator key is built once per node; dead nodes get the key of an empty
    // text. Texts whose keys compare equal are ordered case-insensitively by the cached text.
    if (SortsByText(column)) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(FNodes.size());
        for (int n = 0; n < int(FNodes.size()); ++n)
            keys.push_back(TPublicFun::TextSortKey(FNodes[n].Alive ? SortKey(n, column) : QString()));
        SortLevel(
            FRoot,
            [&](int a, int b) {
                const int c = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
                if (c != 0)
                    return c < 0 ? -1 : 1;
                const int t = QString::compare(FKeys[std::size_t(a)], FKeys[std::size_t(b)], Qt::CaseInsensitive);
                return t < 0 ? -1 : (t > 0 ? 1 : 0);
            },
            order);
    } else {
        SortLevel(FRoot, [&](int a, int b) { return CompareNodes(a, b, column); }, order);
    }
    // The caches are freed, and FKeyColumn is reset so a later CompareNodes does not read them.
    FKeyColumn = -1;
    FKeys.clear();
    FKeys.shrink_to_fit();
    FKeyMade.clear();
    FKeyMade.shrink_to_fit();
    // Rows are rewritten for the top level and every child list with more than one entry; a single
    // child already has Row 0.
    Renumber(NoNode);
    for (auto &n : FNodes)
        if (n.Alive && n.Children.size() > 1)
            for (int i = 0; i < int(n.Children.size()); ++i)
                FNodes[n.Children[i]].Row = i;
    if (signal) {
        QModelIndexList after;
        after.reserve(before.size());
        for (int i = 0; i < before.size(); ++i)
            after.append(IndexOf(beforeNodes[i], before[i].column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

// ---------------------------------------------------------------- QAbstractItemModel

QModelIndex TListTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 of a parent has children, which matches what rowCount reports.
    if (column < 0 || column >= FColumns.size())
        return QModelIndex();
    const int p = parent.isValid() ? NodeOf(parent) : NoNode;
    if (parent.isValid() && (p == NoNode || parent.column() != 0))
        return QModelIndex();
    const int node = Child(p, row);
    return node == NoNode ? QModelIndex() : createIndex(row, column, quintptr(node));
}

// The parent index always points at column 0.
QModelIndex TListTreeModel::parent(const QModelIndex &child) const
{
    const int node = NodeOf(child);
    if (node == NoNode)
        return QModelIndex();
    const int p = FNodes[node].Parent;
    return p == NoNode ? QModelIndex() : createIndex(FNodes[p].Row, 0, quintptr(p));
}

int TListTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(FRoot.size());
    if (parent.column() != 0)
        return 0;
    const int node = NodeOf(parent);
    return node == NoNode ? 0 : int(FNodes[node].Children.size());
}

int TListTreeModel::columnCount(const QModelIndex &) const
{
    return int(FColumns.size());
}

// Display text comes from CellText; the check box appears only in column 0 of a checkable model.
// For alignment the subclass's CellData wins, otherwise the column's Align is used.
QVariant TListTreeModel::data(const QModelIndex &index, int role) const
{
    const int node = NodeOf(index);
    if (node == NoNode)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(node, column);
    case Qt::CheckStateRole:
        if (FCheckable && column == 0)
            return int(FNodes[node].Check);
        return QVariant();
    case Qt::TextAlignmentRole: {
        const QVariant own = CellData(node, column, role);
        return own.isValid() ? own : QVariant(int(FColumns[column].Align));
    }
    default:
        return CellData(node, column, role);
    }
}

// Only the check box of column 0 is editable. It goes through SetCheckState, so tristate
// propagation and CheckStateChanged apply to clicks too.
bool TListTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int node = NodeOf(index);
    if (node == NoNode || role != Qt::CheckStateRole || !FCheckable || index.column() != 0)
        return false;
    SetCheckState(node, Qt::CheckState(value.toInt()));
    return true;
}

// Cells are selectable but never editable; only column 0 is user-checkable when check boxes are
// on.
Qt::ItemFlags TListTreeModel::flags(const QModelIndex &index) const
{
    if (NodeOf(index) == NoNode)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FCheckable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TListTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return FColumns[section].Caption;
    case Qt::ToolTipRole:
        // An empty hint gives no tooltip at all.
        return FHints[section].isEmpty() ? QVariant() : QVariant(FHints[section]);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool TListTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return false;
    // Display and Edit roles both set the caption.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        FColumns[section].Caption = value.toString();
    else if (role == Qt::ToolTipRole)
        FHints[section] = value.toString();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

// ---------------------------------------------------------------- widget

// Fixed row height and optional grid lines; rows never own widgets.
class TListTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // One fixed height for every row; the view sets it through SetDefaultNodeHeight.
    int Height = 20;
    // An invalid colour, the default, means no grid lines.
    QColor Grid;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(Height);
        return s;
    }
    // Each cell draws its bottom and right edges, which together form the grid.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (Grid.isValid()) {
            painter->save();
            painter->setPen(Grid);
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
    }
};

TListTree::TListTree(QWidget *parent)
    : QTreeView(parent)
{
    FDelegate = new TListTreeDelegate(this);
    setItemDelegate(FDelegate);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    // The last visible column takes the rest of the width, so the list has no empty strip.
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header viewport is filtered to catch clicks beside the last section.
    header()->viewport()->installEventFilter(this);
    // Widths the operator drags are the columns' own; the stretch of the last one is not.
    connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical != LastVisibleColumn() && !isColumnHidden(logical))
            FGivenWidths.insert(logical, size);
    });
    connect(header(), &QHeaderView::sectionClicked, this, &TListTree::HeaderClick);
    // Only a double click on a row asks for editing.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            emit EditRequested();
    });
}

// Sort state is cleared on every model change and on each reset of this model. For each column the
// width is set and recorded while it is shown, and the column is hidden afterwards, so the width
// it gets back when shown is the configured one.
void TListTree::SetListModel(TListTreeModel *model)
{
    FModel = model;
    setModel(model);
    FSortColumn = -1;
    FSortDirection = Qt::AscendingOrder;
    header()->setSortIndicatorShown(false);
    if (!model)
        return;
    // A reload brings the rows back in their stored order: the sort marker would lie.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        FSortColumn = -1;
        FSortDirection = Qt::AscendingOrder;
        header()->setSortIndicatorShown(false);
    });
    FHiddenWidths.clear();
    FGivenWidths.clear();
    const auto &cols = model->Columns();
    for (int i = 0; i < cols.size(); ++i) {
        // The column is shown first, because SetColumnVisible returns early when the state already
        // matches, which would skip recording the width.
        setColumnHidden(i, false);
        header()->resizeSection(i, cols[i].Width);
        FGivenWidths.insert(i, cols[i].Width);
        SetColumnVisible(i, cols[i].Visible);
    }
}

// Hiding saves the current width; showing restores it, if one was saved.
void TListTree::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= ColumnCount() || visible == !isColumnHidden(column))
        return;
    if (visible) {
        setColumnHidden(column, false);
        if (FHiddenWidths.contains(column))
            header()->resizeSection(column, FHiddenWidths.take(column));
    } else {
        FHiddenWidths.insert(column, header()->sectionSize(column));
        setColumnHidden(column, true);
    }
}

// Searches in visual order from the right, so moved sections count where they are shown; -1 when
// every column is hidden.
int TListTree::LastVisibleColumn() const
{
    for (int v = header()->count() - 1; v >= 0; --v) {
        const int logical = header()->logicalIndex(v);
        if (!header()->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

// For a hidden column the remembered width, 0 if none. A last column set to 100 but stretched to
// 300 reports 100.
int TListTree::ColumnWidth(int column) const
{
    if (isColumnHidden(column))
        return FHiddenWidths.value(column, 0);
    // The stretched last column shows wider than it is set; settings keep the set width.
    if (column == LastVisibleColumn() && FGivenWidths.contains(column))
        return FGivenWidths.value(column);
    return header()->sectionSize(column);
}

// Negative widths are ignored. A hidden column only remembers the width and gets it when shown
// again.
void TListTree::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount() || width < 0)
        return;
    FGivenWidths.insert(column, width);
    if (isColumnHidden(column))
        FHiddenWidths.insert(column, width);
    else
        header()->resizeSection(column, width);
}

// Heights of zero or less are ignored. The icon side is height minus 4 when that is positive (20
// gives 16), else the height itself. The delayed layout is needed because uniform row heights are
// cached.
void TListTree::SetDefaultNodeHeight(int height)
{
    if (height <= 0)
        return;
    FNodeHeight = height;
    FDelegate->Height = height;
    setIconSize(QSize(height - 4 > 0 ? height - 4 : height, height - 4 > 0 ? height - 4 : height));
    scheduleDelayedItemsLayout();
}

int TListTree::FocusedNode() const
{
    return FModel ? FModel->NodeOf(currentIndex()) : TListTreeModel::NoNode;
}

// An unknown node makes the current index invalid; the selection is left unchanged.
void TListTree::SetFocusedNode(int node)
{
    if (!FModel)
        return;
    const QModelIndex i = FModel->IndexOf(node);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    if (i.isValid())
        scrollTo(i);
}

// Selected rows are returned in depth-first display order, using a position table indexed by node
// id.
QList<int> TListTree::SelectedNodes() const
{
    QList<int> out;
    if (!FModel || !selectionModel())
        return out;
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    out.reserve(rows.size());
    for (const QModelIndex &i : rows)
        out.append(FModel->NodeOf(i));
    // Display order: by position in the depth-first walk.
    if (out.size() > 1) {
        const QList<int> all = FModel->AllNodes();
        std::vector<int> pos(size_t(all.isEmpty() ? 0 : *std::max_element(all.begin(), all.end()) + 1), 0);
        for (int k = 0; k < all.size(); ++k)
            pos[all[k]] = k;
        std::sort(out.begin(), out.end(), [&](int a, int b) { return pos[a] < pos[b]; });
    }
    return out;
}

int TListTree::SelectedCount() const
{
    return selectionModel() ? int(selectionModel()->selectedRows(0).size()) : 0;
}

void TListTree::SelectNode(int node, bool selected)
{
    if (!FModel || !selectionModel())
        return;
    const QModelIndex i = FModel->IndexOf(node);
    if (!i.isValid())
        return;
    // Rows makes the whole row selected, matching the row selection behaviour.
    selectionModel()->select(i,
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

void TListTree::ClearSelected()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

int TListTree::ColumnCount() const
{
    return FModel ? FModel->columnCount() : 0;
}

QList<int> TListTree::VisibleColumns() const
{
    QList<int> out;
    for (int v = 0; v < header()->count(); ++v) {
        const int logical = header()->logicalIndex(v);
        if (!isColumnHidden(logical))
            out.append(logical);
    }
    return out;
}

// The direction flips on every click, also when moving to another column. As SetListModel and
// resets start from ascending, the first click sorts descending.
void TListTree::HeaderClick(int section)
{
    // A section of -1, sent by the event filter, clears the sort column and its marker; the
    // direction is kept.
    if (!FModel || section < 0 || section >= FModel->columnCount()) {
        FSortColumn = -1;
        header()->setSortIndicatorShown(false);
        return;
    }
    FSortColumn = section;
    FSortDirection = FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    SortTree(FSortColumn, FSortDirection);
}

// The header marker is set before the model sorts, and is shown only for a real column.
void TListTree::SortTree(int column, Qt::SortOrder direction)
{
    if (!FModel)
        return;
    FSortColumn = column;
    FSortDirection = direction;
    header()->setSortIndicatorShown(column >= 0);
    header()->setSortIndicator(column, direction);
    FModel->sort(column, direction);
}

// Highlight and its text colour are set for both the active and inactive groups, so the selection
// keeps its colour when the tree loses focus.
void TListTree::SetSelectionColor(const QColor &color)
{
    if (!color.isValid())
        return;
    FSelectionColor = color;
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, color);
        // Readable text on whatever colour the settings chose.
        pal.setColor(group, QPalette::HighlightedText, color.lightness() > 140 ? Qt::black : Qt::white);
    }
    setPalette(pal);
}

void TListTree::SetGridLineColor(const QColor &color)
{
    FGridColor = color;
    FDelegate->Grid = color;
    viewport()->update();
}

// F3 without modifiers asks for the next match; Enter asks for editing only when there is a
// current row. Both keys stop here and do not reach QTreeView.
void TListTree::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        emit FindNextRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit EditRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TListTree::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    // Sent after the base handling, so the focus state is current for listeners.
    emit Entered();
}

bool TListTree::eventFilter(QObject *watched, QEvent *event)
{
    // Clicks beside the last column reach no section: they clear the sort column.
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && header()->logicalIndexAt(me->position().toPoint()) < 0)
            HeaderClick(-1);
    }
    return QTreeView::eventFilter(watched, event);
}

void TListTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // The count is taken after the base class updated the selection.
    emit SelectionCountChanged(SelectedCount());
}

void TListTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // The node id is NoNode when there is no model or no current row.
    emit FocusedNodeChanged(FModel ? FModel->NodeOf(current) : TListTreeModel::NoNode);
}
