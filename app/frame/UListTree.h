#pragma once
// The list tree of every screen: a QTreeView over a model that keeps one value record per
// row. Screens supply the record type, the text of each cell and their own comparison;
// sorting works on the node vectors, so 100,000 rows stay quick and no row owns a widget.

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QTreeView>

#include <functional>
#include <vector>

// One column of a list tree as its screen designs it.
struct RTreeColumn {
    QString Caption;
    int Width = 50;
    bool Visible = true;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Node structure, check boxes and sorting; the records live in TRecordTreeModel.
class TListTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int NoNode = -1;

    explicit TListTreeModel(QObject *parent = nullptr);

    // Columns as designed; captions may change later (language, column dialog).
    void SetColumns(const QList<RTreeColumn> &columns);
    const QList<RTreeColumn> &Columns() const { return FColumns; }
    void SetColumnCaption(int column, const QString &caption, const QString &hint = QString());
    QString ColumnCaption(int column) const;

    // Structure. Nodes are numbered in insertion order and keep their number until Clear().
    int TopLevelCount() const { return int(FRoot.size()); }
    int ChildCount(int node) const;
    int Child(int parent, int row) const;
    int ParentOf(int node) const;
    int Level(int node) const; // 0 for top-level rows
    int LiveCount() const { return FLive; }
    bool IsNode(int node) const;
    QModelIndex IndexOf(int node, int column = 0) const;
    int NodeOf(const QModelIndex &index) const;
    QList<int> AllNodes() const; // depth first, in display order
    int NextNode(int node) const; // depth first; NoNode after the last

    void RemoveNode(int node); // with its children
    void Clear();
    // Between BeginUpdate and EndUpdate rows are added without per-row signals (one reset).
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdating > 0; }

    // Check boxes in the first column. With auto tri-state, ticking a row ticks its
    // children and a parent shows whether all, some or none of its children are ticked.
    void SetCheckable(bool on);
    bool Checkable() const { return FCheckable; }
    void SetAutoTristate(bool on) { FAutoTristate = on; }
    bool AutoTristate() const { return FAutoTristate; }
    Qt::CheckState CheckState(int node) const;
    void SetCheckState(int node, Qt::CheckState state);
    void SetAllChecked(bool checked);
    QList<int> CheckedNodes() const; // fully ticked rows, display order

    // What a screen supplies.
    virtual QString CellText(int node, int column) const = 0;
    // 1, 0 or -1 as the first row is greater, equal or smaller. The default compares the
    // cell texts without regard to case.
    virtual int CompareNodes(int a, int b, int column) const;
    // True when the column sorts by its cell texts as CompareValue orders texts: the sort then
    // makes one collation key per row instead of collating at every comparison.
    virtual bool SortsByText(int /*column*/) const { return false; }
    // Colours, icons, fonts of a cell; QVariant() for the tree's own look.
    virtual QVariant CellData(int node, int column, int role) const;

    // Sorting keeps the tree shape; each level is sorted on its own. Column -1 leaves the
    // order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    void CheckStateChanged(int node);

protected:
    // Adds a node; RecordAdded stores its record before views learn of the row.
    int AddNode(int parent);
    virtual void RecordAdded(int /*node*/) { }
    virtual void RecordsCleared() { }
    virtual void RecordRemoved(int /*node*/) { }

private:
    struct RNode {
        int Parent = NoNode;
        int Row = 0;
        bool Alive = true;
        quint8 Check = Qt::Unchecked;
        std::vector<int> Children;
    };

    std::vector<int> &SiblingsOf(int parent) { return parent == NoNode ? FRoot : FNodes[parent].Children; }
    const std::vector<int> &SiblingsOf(int parent) const
    {
        return parent == NoNode ? FRoot : FNodes[parent].Children;
    }
    void Renumber(int parent, int from = 0);
    // cmp gives 1, 0 or -1 as CompareNodes does.
    void SortLevel(std::vector<int> &level, const std::function<int(int, int)> &cmp, Qt::SortOrder order);
    const QString &SortKey(int node, int column) const;
    void MarkDead(int node);
    void SetSubtreeCheck(int node, Qt::CheckState state);
    void UpdateParentChecks(int node);
    void EmitCheckChanged(int node);

    QList<RTreeColumn> FColumns;
    QList<QString> FHints;
    std::vector<RNode> FNodes;
    std::vector<int> FRoot;
    int FLive = 0;
    int FUpdating = 0;
    bool FCheckable = false;
    bool FAutoTristate = true;
    // Cell texts of the sort column, made on demand while a sort runs.
    mutable std::vector<QString> FKeys;
    mutable std::vector<bool> FKeyMade;
    int FKeyColumn = -1;
};

// A list-tree model holding records of type R. Text and comparison come from the screen,
// either as functions given here or by overriding CellText / CompareNodes.
template<class R> class TRecordTreeModel : public TListTreeModel {
public:
    using TextFn = std::function<QString(const R &, int column)>;
    using CompareFn = std::function<int(const R &, const R &, int column)>;

    explicit TRecordTreeModel(TextFn text = {}, CompareFn compare = {}, QObject *parent = nullptr)
        : TListTreeModel(parent)
        , FText(std::move(text))
        , FCompare(std::move(compare))
    {
    }

    int Append(R record, int parent = NoNode)
    {
        FPending = &record;
        const int node = AddNode(parent);
        FPending = nullptr;
        return node;
    }
    // Replaces every row with top-level rows holding the given records.
    void SetRecords(std::vector<R> records)
    {
        BeginUpdate();
        Clear();
        FRecords.reserve(records.size());
        for (R &r : records)
            Append(std::move(r));
        EndUpdate();
    }
    const R &Record(int node) const { return FRecords[node]; }
    R &Record(int node) { return FRecords[node]; }
    // Replaces a record and repaints its row.
    void SetRecord(int node, R record)
    {
        FRecords[node] = std::move(record);
        if (!Updating())
            emit dataChanged(IndexOf(node, 0), IndexOf(node, columnCount() - 1));
    }

    QString CellText(int node, int column) const override
    {
        return FText ? FText(FRecords[node], column) : QString();
    }
    int CompareNodes(int a, int b, int column) const override
    {
        if (FCompare)
            return FCompare(FRecords[a], FRecords[b], column);
        return TListTreeModel::CompareNodes(a, b, column);
    }

protected:
    void RecordsCleared() override { FRecords.clear(); }
    void RecordRemoved(int node) override { FRecords[node] = R {}; }
    void RecordAdded(int node) override
    {
        if (node >= int(FRecords.size()))
            FRecords.resize(node + 1);
        FRecords[node] = std::move(*FPending);
    }

private:
    R *FPending = nullptr;
    TextFn FText;
    CompareFn FCompare;
    std::vector<R> FRecords;
};

class TListTreeDelegate;

// The list-tree widget of every screen (objectName = the tree's component name, e.g. MVTV).
class TListTree : public QTreeView {
    Q_OBJECT

public:
    explicit TListTree(QWidget *parent = nullptr);

    // Takes the designed widths and visibility of the model's columns.
    void SetListModel(TListTreeModel *model);
    TListTreeModel *ListModel() const { return FModel; }

    // Rows
    int DefaultNodeHeight() const { return FNodeHeight; }
    void SetDefaultNodeHeight(int height); // every row, existing or new
    int FocusedNode() const;
    void SetFocusedNode(int node); // also scrolls it into view
    QList<int> SelectedNodes() const; // display order
    int SelectedCount() const;
    void SelectNode(int node, bool selected = true);
    void ClearSelected();

    // Columns
    int ColumnCount() const;
    bool ColumnVisible(int column) const { return !isColumnHidden(column); }
    void SetColumnVisible(int column, bool visible);
    // The width, also of a hidden column (the width it gets back when shown).
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QList<int> VisibleColumns() const; // in the order shown

    // Header-click sorting: each valid click flips the tree's one direction (so the first
    // click sorts descending) and sorts by the clicked column; a click beside the columns
    // clears the sort column.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortDirection; }
    void HeaderClick(int section);
    void SortTree(int column, Qt::SortOrder direction);

    // Look
    void SetSelectionColor(const QColor &color); // focused and unfocused selection alike
    QColor SelectionColor() const { return FSelectionColor; }
    void SetGridLineColor(const QColor &color); // invalid: no grid lines
    QColor GridLineColor() const { return FGridColor; }

signals:
    void EditRequested();
    void FindNextRequested();
    void Entered();
    void FocusedNodeChanged(int node);
    void SelectionCountChanged(int count);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    TListTreeModel *FModel = nullptr;
    TListTreeDelegate *FDelegate = nullptr;
    int FNodeHeight = 20;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    QColor FSelectionColor;
    QColor FGridColor;
    QHash<int, int> FHiddenWidths;
    QHash<int, int> FGivenWidths; // width each column was given, the stretched last one included
    int LastVisibleColumn() const;
};
