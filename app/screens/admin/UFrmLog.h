#pragma once
// The operation log: the entries of the last query in a list (successful and failed entries
// in their configured colours), one entry in full, the query dialog, and the deletion of the
// selected entries with progress, stopping after the sixth failure.

#include "UBFrmEdit.h"
#include "UBFrmManager.h"
#include "ULogRecord.h"
#include "UListTree.h"

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class TFrmSelectLog;

// Rows of the log list: 序号, 用户, 时间, 事件, 详细, 结果 and a hidden 计算机 column.
class TLogListModel : public TRecordTreeModel<RLog> {
public:
    explicit TLogListModel(QObject *parent = nullptr);
    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;
    QVariant CellData(int node, int column, int role) const override;
};

// The selected rows of a list, deleted one by one in selection order; the progress window
// is shown for more than 10 rows.
class TAllBDelete {
public:
    // Forgets the last batch, remembers the tree and takes its selected rows.
    void Start(TListTree *tree);
    int Count() const { return int(FNodes.size()); }
    const QList<int> &Nodes() const { return FNodes; }
    bool ShowsProgress() const { return Count() > 10; }

    // Runs deleteOne for every row; a deleted row leaves the list. Stops after the sixth
    // failure or when the operator cancels the progress window. Gives the number deleted.
    int Run(const QString &caption, const std::function<bool(int node)> &deleteOne,
            const std::function<QString(int node)> &info);

    static constexpr int MaxFailures = 6;

private:
    TListTree *FTree = nullptr;
    QList<int> FNodes;
};

TAllBDelete &AllBDelete();

// One entry in full, read-only, with only a close button.
class TFrmLogInfo : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmLogInfo(QWidget *parent = nullptr);

    RLog LogInfo;

    QLineEdit *Edit_Time;
    QLineEdit *Edit_User;
    QLineEdit *Edit_Title;
    QPlainTextEdit *Memo_Msg;
    QLineEdit *Edit_Result;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

class TFrmLog : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFrmLog(QWidget *parent = nullptr);
    ~TFrmLog() override;

    TLogListModel &Model() { return FModel; }
    TFrmLogInfo &InfoDialog();
    TFrmSelectLog &SelectDialog();

    void EditInfo() override; // "详细..."
    void DelInfo() override;
    void QueryInfo() override;
    void RefreshInfo() override;

    // Shows what the log registry holds.
    void ShowList();

private:
    TLogListModel FModel;
    TFrmLogInfo *FInfo = nullptr;
    TFrmSelectLog *FSelect = nullptr;
};
