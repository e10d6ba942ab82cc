// A list screen with 1,000 generated rows and an edit dialog beside it, to look at the
// framework's windows (run under Xvfb for a screenshot). Settings go to a temporary folder.
#include "UBFrmEdit.h"
#include "UBFrmManager.h"
#include "UListTree.h"
#include "UMessagesGui.h"
#include "UProgramDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "UFormLangGui.h"

namespace {

struct RDemoPerson {
    int ID = 0;
    QString Name;
    QString CardNo;
    QString Dept;
    bool Female = false;
};

class TFrmDemoEdit : public TBFrmEdit {
    Q_OBJECT

public:
    // Builds the form inside ClientArea() with three labelled rows prefilled with sample values;
    // each edit, combo and label gets a fixed object name.
    explicit TFrmDemoEdit(QWidget *parent = nullptr)
        : TBFrmEdit(parent)
    {
        setWindowTitle(QStringLiteral("编辑人员"));
        auto *form = new QFormLayout(ClientArea());
        form->setContentsMargins(16, 16, 16, 16);
        Edit_Name = new QLineEdit(QStringLiteral("张三丰"), ClientArea());
        Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
        Edit_CardNo = new QLineEdit(QStringLiteral("0012345678"), ClientArea());
        Edit_CardNo->setObjectName(QStringLiteral("Edit_CardNo"));
        CBox_Sex = new QComboBox(ClientArea());
        CBox_Sex->setObjectName(QStringLiteral("CBox_Sex"));
        ShowSex(MsgLang(), false, CBox_Sex);
        auto *l1 = new QLabel(QStringLiteral("姓名："), ClientArea());
        l1->setObjectName(QStringLiteral("Label_Name"));
        auto *l2 = new QLabel(QStringLiteral("卡号："), ClientArea());
        l2->setObjectName(QStringLiteral("Label_CardNo"));
        auto *l3 = new QLabel(QStringLiteral("性别："), ClientArea());
        l3->setObjectName(QStringLiteral("Label_Sex"));
        form->addRow(l1, Edit_Name);
        form->addRow(l2, Edit_CardNo);
        form->addRow(l3, CBox_Sex);
        resize(380, 230);
    }

    QLineEdit *Edit_Name;
    QLineEdit *Edit_CardNo;
    QComboBox *CBox_Sex;

protected slots:
    // A name that is empty or only spaces leaves the dialog open with no message; any other name
    // calls accept(), so exec() returns Accepted.
    void OKClick() override
    {
        if (!Edit_Name->text().trimmed().isEmpty())
            accept();
    }
};

// Fills its list model once, in the constructor; EditInfo opens a new edit dialog each time it is
// called.
class TFrmDemoList : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFrmDemoList(QWidget *parent = nullptr)
        : TBFrmManager(parent)
    {
        setWindowTitle(QStringLiteral("人员管理"));
        // The column order here has to match the switch in FModel's cell function: 0 ID, 1 name, 2
        // sex, 3 card number, 4 department.
        FModel.SetColumns({{QStringLiteral("ID"), 60},
                           {QStringLiteral("姓名"), 120},
                           {QStringLiteral("性别"), 60},
                           {QStringLiteral("卡号"), 110},
                           {QStringLiteral("部门"), 160}});
        SetListModel(&FModel);
        const QStringList family = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"),
                                    QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨")};
        const QStringList given
            = {QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"),
               QStringLiteral("静"), QStringLiteral("强"), QStringLiteral("磊")};
        std::vector<RDemoPerson> rows;
        // Row i gets ID i+1, a family name cycling every 6 rows, a given name changing every 6
        // rows, a department from 1 to 9, and Female on every third row (i = 0, 3, 6...). The card
        // number is 1000000 plus (i*7919) mod 900000, since % binds with *, padded to 10 digits: i
        // = 200 gives 1583800 mod 900000 = 683800, so "0001683800".
        for (int i = 0; i < 1000; ++i)
            rows.push_back({i + 1, family[i % family.size()] + given[(i / 6) % given.size()],
                            QStringLiteral("%1").arg(1000000 + i * 7919 % 900000, 10, 10, QLatin1Char('0')),
                            QStringLiteral("第%1事业部 / 门禁组").arg(i % 9 + 1), i % 3 == 0});
        FModel.SetRecords(std::move(rows));
    }

    void EditInfo() override
    {
        // The dialog lives on the stack and exec() blocks until it closes; its fields start from
        // the constructor's samples, not from the selected row.
        TFrmDemoEdit dlg(this);
        dlg.exec();
    }

private:
    // Maps a record and a column index to its cell text; any index other than 0 to 3 falls to the
    // department. The sex column follows the current MsgLang().
    TRecordTreeModel<RDemoPerson> FModel {[](const RDemoPerson &r, int c) {
        switch (c) {
        case 0:
            return QString::number(r.ID);
        case 1:
            return r.Name;
        case 2:
            return MsgLang().EmpSex(r.Female);
        case 3:
            return r.CardNo;
        default:
            return r.Dept;
        }
    }};
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // Settings written by the windows land in the temporary folder, which QTemporaryDir removes
    // when main returns.
    SetProgramDirForTest(folder.path() + QLatin1Char('/'));
    InstallGuiMessages();

    TFrmDemoList list;
    list.resize(760, 560);
    list.move(0, 0);
    list.show();
    // Selects and focuses the same row, then gives the tree the keyboard focus, so the screenshot
    // shows an active, highlighted row.
    list.MVTV->SelectNode(list.MVTV->ListModel()->Child(-1, 2));
    list.MVTV->SetFocusedNode(list.MVTV->ListModel()->Child(-1, 2));
    list.MVTV->setFocus();

    // A second, separate window, placed past the list's 760-pixel width so the two do not overlap.
    TFrmDemoEdit dialog;
    dialog.move(790, 40);
    dialog.show();

    // With --menu, the list's popup menu opens 300 ms after start, once the event loop runs, at a
    // point inside the tree viewport mapped to screen coordinates.
    if (app.arguments().contains(QStringLiteral("--menu")))
        QTimer::singleShot(300, &list, [&list] {
            list.PopupMenu->popup(list.MVTV->viewport()->mapToGlobal(QPoint(200, 120)));
        });
    return app.exec();
}

#include "GuiDemo.moc"
