#pragma once
// The blacklisted people in the card list's columns, with whether each card number has been
// carried on a blacklist card yet (a lost card opens doors until the controllers have seen
// one). Writes blacklist and cancel-blacklist cards, five numbers each or as a batch of
// cards, reads them back, and returns people to the card list.

#include "UAllLostCard.h"
#include "UFrmCards.h"

class QPlainTextEdit;

// The card list's rows, whose state column says whether the card number has travelled, and
// the numbers of the register of lost cards (identity -LostID) whose holder has another card
// or was deleted; a last column says which a row is.
class TBlackListModel : public TCardsListModel {
public:
    static constexpr int cSource = cCount; // "类别"

    explicit TBlackListModel(QObject *parent = nullptr);

    std::vector<RCardRow> MakeRows(const std::vector<int> &ids) const override;
    std::vector<RCardRow> MoreRows(const QString &query) const override;
    int RangeOf(const RCardRow &row) const override { return 1 + int(row.Black); }
    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;

private:
    RCardRow LostRow(const TAllLostCard::REntry &entry) const;
};

class TFrmBlakCards : public TBFrmCardList {
    Q_OBJECT

public:
    explicit TFrmBlakCards(QWidget *parent = nullptr);

    QPushButton *Btn_RegCard; // "空白卡片注册"
    QPushButton *Btn_UnRegCard; // "卡片注销"
    QPushButton *Btn_WriteBlack; // "写入黑名单卡"
    QPushButton *Btn_BatchBlack; // "批量写入黑名单卡"
    QPlainTextEdit *Memo_Black; // the numbers of the last card written or read
    QPushButton *Btn_ReadBlack; // "读出黑名单卡"
    QPushButton *Btn_CelBlack; // "取消卡中黑名单"
    QAction *MenuItem_White; // "恢复白名单"
    QAction *NShowAll;
    QAction *NNotDelivered; // "未写入"
    QAction *NDelivered; // "已写入"
    QAction *NExpired; // "已过期"

    void SetButton() override;
    void EditInfo() override;
    void DelInfo() override;
    void RefreshInfo() override;

    void WriteBlackClick(); // "写入黑名单卡"
    void CelBlackClick(); // "取消卡中黑名单"
    void ReadBlackClick(); // "读出黑名单卡"
    void BatchBlackClick(); // "批量写入黑名单卡"
    void SetWhite(); // "恢复白名单"
    void RegCardClick(); // "空白卡片注册"
    void UnRegCardClick(); // "卡片注销"

private:
    // One card of kind Act with the selected people's numbers (at most five).
    void WriteSelected(quint8 Act, const QPushButton *command);
    // The numbers of CardsList; false (the numeric message shown) when a text is no number.
    bool CardNumbers(std::vector<qint64> &numbers, bool skipNone);
    // The register's entries among the selected rows.
    std::vector<TAllLostCard::REntry> SelectedLost() const;
    // Writes the numbers on as many cards of kind Act as they need, the operator laying each.
    void WriteBatch(quint8 Act, const std::vector<qint64> &numbers, const QPushButton *command);
    void RefreshStates();
};
