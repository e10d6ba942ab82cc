// Base forms: the dialog OK rule, captions from the language file, the column dialogs.
#include "GuiFixture.h"

#include "UBFrmEdit.h"
#include "UFormLangGui.h"
#include "UFrmEditHead.h"
#include "UIniFile.h"
#include "UListTree.h"
#include "UMessagesGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// A dialog that saves only a non-empty name.
class TFrmTestEdit : public TBFrmEdit {
    Q_OBJECT

public:
    // Every widget and action gets an object name because the caption file is keyed by object
    // name. The "-" action, the blank label and the hidden action are there so the caption test
    // can check that such items get no key.
    TFrmTestEdit()
    {
        setWindowTitle(QStringLiteral("编辑"));
        Edit_Name = new QLineEdit(ClientArea());
        Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
        Label_Name = new QLabel(QStringLiteral("姓名"), ClientArea());
        Label_Name->setObjectName(QStringLiteral("Label_Name"));
        Label_Blank = new QLabel(QStringLiteral("  "), ClientArea());
        Label_Blank->setObjectName(QStringLiteral("Label_Blank"));
        auto *menu = new QMenu(this);
        N_Sep = menu->addAction(QStringLiteral("-"));
        N_Sep->setObjectName(QStringLiteral("N_Sep"));
        N_Hidden = menu->addAction(QStringLiteral("隐藏项"));
        N_Hidden->setObjectName(QStringLiteral("N_Hidden"));
        N_Hidden->setVisible(false);
    }
    QLineEdit *Edit_Name;
    QLabel *Label_Name;
    QLabel *Label_Blank;
    QAction *N_Sep;
    QAction *N_Hidden;
    // The number of accepted saves. It stays 0 while OK is refused for an empty name.
    int Saved = 0;

protected slots:
    // The base handler runs first, but on its own it leaves the dialog open with result 0. An
    // empty name returns here and the dialog stays up. Only a non-empty name counts a save and
    // calls accept(), which closes the dialog as Accepted.
    void OKClick() override
    {
        TBFrmEdit::OKClick();
        if (Edit_Name->text().isEmpty())
            return;
        ++Saved;
        accept();
    }
};

// The base OK handler alone.
class TFrmPlainEdit : public TBFrmEdit {
    Q_OBJECT
};

class Forms : public TGuiFixture {
protected:
    // The language file inside the fixture's directory that InitForm reads captions from and
    // writes missing ones to.
    QString CaptionFile() const { return Dir.File(QStringLiteral("icLanguage/Language0/FormLanguage.ini")); }
};

TEST_F(Forms, OkKeepsTheDialogOpenUntilTheDerivedDialogSaved)
{
    // The base OK handler alone closes nothing. Cancel is the only way out of this dialog, and it
    // closes it as Rejected.
    TFrmPlainEdit plain;
    plain.show();
    plain.BitBtn_OK->click();
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(plain.result(), 0);
    plain.BitBtn_Cancel->click();
    EXPECT_FALSE(plain.isVisible());
    EXPECT_EQ(plain.result(), QDialog::Rejected);

    TFrmTestEdit dlg;
    dlg.show();
    // The first click has an empty name, so the dialog stays open. The second click has "x", so it
    // closes and counts exactly one save.
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(dlg.isVisible());
    dlg.Edit_Name->setText(QStringLiteral("x"));
    dlg.BitBtn_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Saved, 1);
    // These are the default button texts with their '&' mnemonics, before any caption file has
    // been applied.
    EXPECT_EQ(dlg.BitBtn_OK->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.BitBtn_Cancel->text(), QStringLiteral("关闭(&C)"));
}

TEST_F(Forms, LoadCaptionWritesMissingKeysAndAppliesStoredOnes)
{
    {
        // The first dialog lives only in this block. InitForm writes the captions it finds into
        // the empty language file, and the assertions below read the result back.
        TFrmTestEdit dlg;
        dlg.InitForm();
    }
    TIniFile ini(CaptionFile());
    const QString s = QStringLiteral("TFrmTestEdit");
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("Caption"), {}), QStringLiteral("编辑"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("Label_Name"), {}), QStringLiteral("姓名"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("BitBtn_OK"), {}), QStringLiteral("确定(&O)"));
    // Object names whose text is exactly "-", text made only of spaces, an invisible action and a
    // line edit produce no key at all.
    EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("N_Sep"))); // "-"
    EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("Label_Blank"))); // blanks
    EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("N_Hidden")));
    EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("Edit_Name")));

    // Once translations are written under the form's section, a fresh dialog shows them. Each
    // tooltip copies the text with the '&' removed, so "&OK" gives "OK".
    ini.WriteString(s, QStringLiteral("Caption"), QStringLiteral("Edit"));
    ini.WriteString(s, QStringLiteral("Label_Name"), QStringLiteral("Name"));
    ini.WriteString(s, QStringLiteral("BitBtn_OK"), QStringLiteral("&OK"));
    TFrmTestEdit dlg;
    dlg.InitForm();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit"));
    EXPECT_EQ(dlg.Label_Name->text(), QStringLiteral("Name"));
    EXPECT_EQ(dlg.Label_Name->toolTip(), QStringLiteral("Name"));
    EXPECT_EQ(dlg.BitBtn_OK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.BitBtn_OK->toolTip(), QStringLiteral("OK"));
}

TEST_F(Forms, SexAndLanguageListsFromTheLanguageFiles)
{
    QComboBox box;
    // With the "all" entry the list starts with 全部, whose data is -1. The entries after it carry
    // sex codes, so index 2 (女) has data 1. Without the "all" entry the first item is 男.
    ShowSex(MsgLang(), true, &box);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(box.itemData(0).toInt(), -1);
    EXPECT_EQ(box.itemText(2), QStringLiteral("女"));
    EXPECT_EQ(box.itemData(2).toInt(), 1);
    EXPECT_EQ(box.currentIndex(), 0);
    ShowSex(MsgLang(), false, &box);
    EXPECT_EQ(box.itemText(0), QStringLiteral("男"));

    TIniFile langs(Dir.File(QStringLiteral("icLanguage/LanguageConfig.ini")));
    langs.WriteString(QStringLiteral("Language"), QStringLiteral("1"), QStringLiteral("中文"));
    langs.WriteString(QStringLiteral("Language"), QStringLiteral("2"), QStringLiteral("English"));
    langs.WriteInteger(QStringLiteral("DefaultLang"), QStringLiteral("DefaultLang"), 1);
    // Dir.Reset() drops the cached config so that LangTypes() reads the two languages just
    // written.
    Dir.Reset();
    QMenu menu;
    // The stale "old" action and the second ShowInMenu call check that the menu is emptied first:
    // two actions remain, not five. DefaultLang 1 checks the second entry, so the index counts
    // from 0 while the keys count from 1.
    menu.addAction(QStringLiteral("old"));
    int clicked = -1;
    ShowInMenu(LangTypes(), &menu, [&](int i) { clicked = i; });
    ShowInMenu(LangTypes(), &menu, [&](int i) { clicked = i; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("English"));
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    // Triggering an action hands its zero-based index to the callback and moves the check mark to
    // it, leaving one action checked.
    menu.actions()[0]->trigger();
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
}

namespace {
// A one-field record. The display lambda shows A in every column.
struct RCol {
    QString A;
};
} // namespace

TEST_F(Forms, ColumnDialogValidatesHeightThenSavesWidthsVisibilityCaptionsAndHeight)
{
    TRecordTreeModel<RCol> model([](const RCol &r, int) { return r.A; });
    // Two designed columns, 60 and 70 wide, with no stored settings yet.
    model.SetColumns({{QStringLiteral("甲"), 60}, {QStringLiteral("乙"), 70}});
    TListTree tree;
    tree.setObjectName(QStringLiteral("MVTV"));
    tree.SetListModel(&model);
    // The manager and the dialog are keyed by the form name "TFrmSome". That name picks the table
    // file ICTFrmSome.ini and the caption section used below.
    TVTVHeadManager manager(QStringLiteral("TFrmSome"));
    TFrmEditHead dlg(manager, tree, QStringLiteral("TFrmSome"), CaptionLang());
    dlg.InitForm();
    QList<RHeadData> rows = dlg.Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].Caption, QStringLiteral("乙"));
    EXPECT_EQ(rows[1].Wide, 70);
    // The row height starts at 20. A maximum length of 3 limits the typed height to at most three
    // characters.
    EXPECT_EQ(dlg.Edit_Heigh->text(), QStringLiteral("20"));
    EXPECT_EQ(dlg.Edit_Heigh->maxLength(), 3);

    // Untick the second column; its "是否显示" cell turns pink.
    dlg.VTVHead->ListModel()->SetCheckState(1, Qt::Unchecked);
    // Column 2 of the dialog's own list shows the visibility as text, so unticking row 1 turns it
    // into 否.
    EXPECT_EQ(dlg.VTVHead->ListModel()->CellText(1, 2), QStringLiteral("否"));
    EXPECT_EQ(dlg.VTVHead->ListModel()
                  ->data(dlg.VTVHead->ListModel()->IndexOf(1, 2), Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(255, 242, 236));

    // The one-column dialog: a width that is not an integer keeps it open, silently.
    QTimer::singleShot(0, [&] {
        auto *edit = qobject_cast<TFrmEditHeadData *>(QApplication::activeModalWidget());
        ASSERT_NE(edit, nullptr);
        edit->Edit_Wide->setText(QStringLiteral("wide"));
        edit->BitBtn_OK->click();
        EXPECT_TRUE(edit->isVisible());
        edit->Edit_Wide->setText(QStringLiteral("99"));
        edit->Edit_Name->setText(QStringLiteral("首列"));
        edit->BitBtn_OK->click();
    });
    dlg.EditRow(0);
    EXPECT_EQ(dlg.Rows()[0].Wide, 99);
    EXPECT_EQ(dlg.Rows()[0].Caption, QStringLiteral("首列"));
    // The rejected width "wide" recorded no message, unlike a bad height.
    EXPECT_TRUE(Msgs.Records.isEmpty());

    dlg.show();
    // A non-numeric height shows one error and keeps the column dialog open. Nothing is applied to
    // the tree until a valid height is given.
    dlg.Edit_Heigh->setText(QStringLiteral("ab"));
    dlg.BitBtn_OK->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral(" 必须是数字!"));

    // 300 passes the check. OK then applies the edited width, visibility and caption to the tree
    // and model, and closes the dialog.
    dlg.Edit_Heigh->setText(QStringLiteral("300"));
    dlg.BitBtn_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(tree.ColumnWidth(0), 99);
    EXPECT_FALSE(tree.ColumnVisible(1));
    EXPECT_EQ(model.ColumnCaption(0), QStringLiteral("首列"));
    EXPECT_EQ(tree.DefaultNodeHeight(), 30); // 300 is stored and reads back as 30
    // Sections are named after the tree's object name: MVTVWide holds W<n>, MVTVVisible holds
    // V<n>, and MVTV holds Heigh. Captions go in the form's section under MVTV<n>.
    TIniFile table(Dir.File(QStringLiteral("icConfig/Table/ICTFrmSome.ini")));
    EXPECT_EQ(table.ReadInteger(QStringLiteral("MVTVWide"), QStringLiteral("W0"), 0), 99);
    EXPECT_FALSE(table.ReadBool(QStringLiteral("MVTVVisible"), QStringLiteral("V1"), true));
    EXPECT_EQ(table.ReadInteger(QStringLiteral("MVTV"), QStringLiteral("Heigh"), 0), 300);
    TIniFile captions(CaptionFile());
    EXPECT_EQ(captions.ReadString(QStringLiteral("TFrmSome"), QStringLiteral("MVTV0"), {}),
              QStringLiteral("首列"));
}

TEST_F(Forms, MessageBoxesShowTheirTextAsPlainText)
{
    TQtMessages boxes;
    // The text carries markup and an image tag, so any format other than plain text would render
    // them.
    const QString text = QStringLiteral("<b>Tür 1</b><img src=x>");
    struct RSeen {
        QString Text;
        Qt::TextFormat Format = Qt::AutoText;
        QString Title;
    } seen;
    // Each box is read and answered as soon as it is up.
    auto answer = [&seen](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&seen, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = {box->text(), box->textFormat(), box->windowTitle()};
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Ok);
    boxes.Error(text);
    EXPECT_EQ(seen.Text, text);
    EXPECT_EQ(seen.Format, Qt::PlainText);
    answer(QMessageBox::Ok);
    boxes.Info(text);
    EXPECT_EQ(seen.Format, Qt::PlainText);
    answer(QMessageBox::Yes);
    // Ask returns true when Yes is pressed and false when No is pressed.
    EXPECT_TRUE(boxes.Ask(text));
    EXPECT_EQ(seen.Format, Qt::PlainText);
    answer(QMessageBox::No);
    EXPECT_FALSE(boxes.Ask(text));
}

#include "TestForms.moc"
