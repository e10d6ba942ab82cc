#pragma once
// The column dialogs of a list screen: TFrmEditHead ("配置列") lists the tree's columns with
// caption, visibility and width and the row height; TFrmEditHeadData ("修改列参数") edits
// one column.

#include "UBFrmEdit.h"
#include "UListTree.h"
#include "UVTVHeadManager.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFormLang;

class TFrmEditHeadData : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditHeadData(const RHeadData &data, QWidget *parent = nullptr);

    RHeadData Data; // the edited record after OK

    QLineEdit *Edit_Index;
    QLineEdit *Edit_Name;
    QLineEdit *Edit_Wide;
    QCheckBox *CheckBox_Visible;

protected slots:
    void OKClick() override;
};

class TFrmEditHead : public TBFrmEdit {
    Q_OBJECT

public:
    TFrmEditHead(TVTVHeadManager &manager, TListTree &VTV, const QString &className, TFormLang &lang,
                 QWidget *parent = nullptr);

    TListTree *VTVHead;
    QLineEdit *Edit_Heigh;
    QPushButton *BitBtn_GetFromVTV;
    QPushButton *BitBtn_Reload;
    QPushButton *BitBtn_Apply;
    QMenu *PopupMenu;
    QAction *MenuItem_Modify;

    // The rows as listed now.
    QList<RHeadData> Rows() const;
    // Opens TFrmEditHeadData on a row and takes its result.
    void EditRow(int node);

    void loadLanguage() override;

    static constexpr int HiddenColor = 15528703; // red 255, green 242, blue 236

protected slots:
    void OKClick() override;

private:
    void ShowRows(const QList<RHeadData> &rows);
    void GetFromVTV();
    void Reload();
    void ApplyEffect();

    class THeadModel;
    TVTVHeadManager &FManager;
    TListTree &FVTV;
    QString FClassName;
    TFormLang &FLang;
    THeadModel *FModel;
};
