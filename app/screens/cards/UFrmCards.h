#pragma once
// The card holders: every person not on the blacklist with the card number, the permission
// the card must carry and the card's state. From here cards are issued to one person or
// many, written on the encoder, registered and cancelled, found by the card on the encoder,
// and people are edited, deleted and moved to the blacklist.
//
// Rows hold only the identity and the card state; every cell is read from the personnel
// registry when it is painted, so the list costs a few bytes per person.

#include "UAllBlackWrite.h"
#include "UAllCardWrite.h"
#include "UBFrmManager.h"
#include "UEmpRecord.h"
#include "UListTree.h"

#include <QColor>
#include <QHash>

#include <array>
#include <functional>

class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

struct RCardRow {
    int EmployeeID = 0;
    TCardState State = TCardState::Normal; // on the blacklist: the card state of its colours
    TBlackState Black = TBlackState::NoCard; // on the blacklist only
};

class TCardsListModel : public TRecordTreeModel<RCardRow> {
public:
    enum TColumn {
        cNo, // "序号"
        cCode, // "编号"
        cName, // "姓名"
        cSex, // "性别"
        cCard, // "卡号"
        cState, // "卡状态"
        cLevel, // "分类"
        cAccess, // "权限"
        cEndDate, // "有效期"
        cTimes, // "次数"
        cPhone, // "电话"
        cNote1, // "备注1" .. "备注4"
        cNote2,
        cNote3,
        cNote4,
        cHome, // "地址"
        cPersonCode, // "身份证"
        cCount,
    };

    explicit TCardsListModel(QObject *parent = nullptr);

    // Reads the predefined permissions and the state colours (before filling or repainting).
    void ReadPermissions();
    // The rows of the persons with these identities, their states computed, in that order.
    virtual std::vector<RCardRow> MakeRows(const std::vector<int> &ids) const;
    // The range item (1 + its state) a row belongs to.
    virtual int RangeOf(const RCardRow &row) const { return 1 + int(row.State); }
    // Rows that are no person of the registry (negative identities), matching the search.
    virtual std::vector<RCardRow> MoreRows(const QString & /*query*/) const { return {}; }
    // One row per person, in the given order.
    void Fill(const std::vector<RCardRow> &rows);
    // The node showing the person; NoNode when none.
    int NodeOfID(int EmployeeID) const;
    // Recomputes the row's card state and repaints it.
    void RefreshRow(int node);

    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;
    QVariant CellData(int node, int column, int role) const override;
    bool SortsByText(int column) const override;

protected:
    void RecordAdded(int node) override;
    void RecordRemoved(int node) override;
    void RecordsCleared() override;

private:
    // What the columns show of a permission.
    struct RShown {
        bool Valid = false;
        int CardLevel = 0;
        QDateTime EndDate;
        bool UseTimes = false;
        int Times = 0;
    };
    RShown Effective(int slot) const; // the person's effective permission
    RShown Own(int slot) const; // the person's own record (the sort key of three columns)

    QHash<int, RShown> FPermissions; // predefined, by AccessID
    // The node of each identity shown: by index for the dense identities of a fill, in the
    // hash for the rest.
    std::vector<int> FNodeByID;
    QHash<int, int> FNodes;
    std::array<QColor, CardStateCount> FBack; // by TCardState; invalid: the list's own
    std::array<QColor, CardStateCount> FText;
    QColor FDisabledBack;
    QColor FDisabledText;
};

// What the card list and the blacklist share: the holders of one side of the blacklist in
// the same columns, the search box with "读卡", the range items of the context menu, the
// personnel editor and deletion.
class TBFrmCardList : public TBFrmManager {
    Q_OBJECT

public:
    // model: the screen's rows (the screen takes it over); showBlack: which side of the
    // blacklist it lists.
    TBFrmCardList(TCardsListModel *model, bool showBlack, QWidget *parent = nullptr);

    QLabel *Label_Search;
    QLineEdit *EditSearch;
    QTimer *TimerQury;
    QPushButton *Btn_ReadCard; // "读卡"
    QActionGroup *RangeGroup;

    std::vector<REmpData> CardsList; // the selected people of a multi-person action
    int Range = 0; // 0 all, else the model's RangeOf of the rows shown

    // The personnel editor: the person (identity 0 for a new one); on OK the person stored.
    std::function<bool(REmpData &Employee)> PersonDialog;

    TCardsListModel &Model() { return *FModel; }

    void loadStype() override;
    void RefreshQury() override;

    void FormShow();
    void FormActivate();
    void TimerQuryTimer();
    void SetRange(int range);
    void ReadCardClick(); // "读卡"

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    // A checkable range item of the context menu showing the rows of RangeOf tag (0: all).
    QAction *AddRange(const char *name, const QString &text, int tag);
    // CardsList := the selected rows' people (display order); rows of no person left out.
    void TakeSelected();
    // The personnel editor for the focused row, with the right key.
    void EditFocused(const QString &right);
    // Deletes the selected people after the delete question about objectText.
    void DeleteSelected(const QString &right, const QString &objectText);
    void ShowEncoderResult(bool ok, const QPushButton *command);

private:
    TCardsListModel *FModel;
    bool FShowBlack;
};

class TFrmCards : public TBFrmCardList {
    Q_OBJECT

public:
    explicit TFrmCards(QWidget *parent = nullptr);

    QPushButton *Btn_RegCard; // "空白卡片注册"
    QPushButton *Btn_UnRegCard; // "卡片注销"
    QPushButton *Btn_WriteAcs; // "写入权限"
    QPushButton *Btn_Identify; // "识别卡片": what lies on the encoder
    QAction *MenuItem_Issue; // "发卡授权"
    QAction *MenuItem_Black; // "转黑名单"
    QAction *MenuItem_Lost; // "挂失补卡"
    QAction *NShowAll; // every holder
    QAction *NNotWritten; // "未写卡"
    QAction *NToWrite; // "待写卡"
    QAction *NExpired; // "已过期"
    QAction *NNoCard; // "无卡"
    QAction *MenuItem_Import; // "导入人员"
    QAction *MenuItem_Export; // "导出人员"

    // The issue dialog this screen opens; tests put their own in. It gets the number of
    // people and the first of them, and on OK gives back that person with the chosen
    // permission (stored already when the dialog was for one person).
    std::function<bool(int EmpCount, REmpData &Employee)> IssueDialog;
    // The import wizard; true when persons were stored. Tests put their own in.
    std::function<bool()> ImportDialog;

    void SetButton() override;
    void AddInfo() override;
    void EditInfo() override;
    void DelInfo() override;
    void RefreshInfo() override;

    void IssueCard(); // "发卡授权"
    void SetBlack(); // "转黑名单"
    void LostCardClick(); // "挂失补卡": the focused person
    // The "挂失补卡" dialog for the person; true when it changed something (tests replace it).
    std::function<bool(REmpData &person)> LostDialog;
    void WriteAcsClick(); // "写入权限"
    void IdentifyClick(); // "识别卡片"
    void RegCardClick(); // "空白卡片注册"
    void UnRegCardClick(); // "卡片注销"
    void ImportClick(); // "导入人员"
    void ExportClick(); // "导出人员": the selected persons, or all listed

private:
    // Stores the person in its row and recomputes the row's state.
    void ShowPerson(const REmpData &person);
};
