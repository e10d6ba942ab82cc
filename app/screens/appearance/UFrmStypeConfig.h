#pragma once
// The style editor: the current style set page by page (title bars, dialogs, login,
// menus, lists, icons...), each page a list of its sections, each section its keys as
// colour pickers, lists, check boxes, font buttons and image fields above a preview that
// follows every change. The set list at the top switches sets; "另存为..." and
// "修改名称..." ask for a name in TFrmEditStype. OK writes every key into the current set
// and the program title and version into Config.ini.

#include "UBFrmEdit.h"
#include "UResult.h"
#include "UStypeKeys.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QTemporaryDir;
class TAllStype;

// One key of the set (or a font group's five keys) in the editor.
class TStypeField : public QWidget {
    Q_OBJECT

public:
    TStypeField(const QString &section, const RStypeKey &key, QWidget *parent);

    const QString Section;
    const RStypeKey Key;

    virtual void Load(const TAllStype &st) = 0;
    virtual TStatus Store(TAllStype &st) const = 0;

signals:
    void Changed();
};

// Asks for the name of a style set; OK only with a name that is not blank.
class TFrmEditStype : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditStype(QWidget *parent = nullptr);

    QLabel *Label_Name;
    QLineEdit *Edit_Name;

    QString StypeName() const;

protected slots:
    void OKClick() override;
};

class TFrmStypeConfig : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmStypeConfig(QWidget *parent = nullptr);
    ~TFrmStypeConfig() override;

    QLabel *Label_Stype;
    QComboBox *ComboBox_Stype;
    QPushButton *Button_SaveAs;
    QPushButton *Button_Rename;
    QTabWidget *PageControl;
    QLineEdit *Edit_SoftwareName;
    QLineEdit *Edit_Ver;

    // The field of a key (for a font group: key empty), nullptr when there is none.
    TStypeField *Field(const QString &section, const QString &key) const;
    // The section lists of the pages, by page object name.
    QListWidget *SectionList(const QString &page) const;

    // Asks the name of a new set (tests replace it); empty when cancelled.
    std::function<QString(const QString &current)> FAskName;

    void SaveAs();
    void Rename();
    void SwitchStype(int index);
    void loadStype() override;

protected slots:
    void OKClick() override;

private:
    void BuildPage(const RStypePage &page);
    QWidget *BuildSection(const RStypeSection &section, QWidget *parent);
    void LoadValues();
    void RefreshPreview(const RStypeSection &section);
    TStatus StoreAll(TAllStype &st) const;
    void CopyImages(const QString &fromFolder, const QString &toFolder) const;
    QString AskName(const QString &current);

    struct RSectionUi {
        RStypeSection Section;
        QWidget *PreviewBox = nullptr;
        QList<TStypeField *> Fields;
    };
    QList<std::shared_ptr<RSectionUi>> FSections;
    std::unique_ptr<QTemporaryDir> FPreviewDir;
    std::unique_ptr<TAllStype> FPreview;
    bool FLoading = false;
};
