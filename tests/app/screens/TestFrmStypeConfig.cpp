// The style editor and its name dialog, and the toolbar dialog, on a temporary program folder.

#include "UBttnConfig.h"
#include "UFrmBttnConfig.h"
#include "UFrmStypeConfig.h"
#include "UIniFile.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "app/frame/GuiFixture.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

namespace {

// Every section and key a style set holds, written out by hand (one line per group).
QList<QPair<QString, QString>> ExpectedKeys()
{
    // Each add call pairs every section in its first list with every key in its second, so
    // add({"A", "B"}, {"x", "y"}) yields A/x, A/y, B/x and B/y. Order does not matter to the
    // callers. Ids turns the list into a set, and the OK test only asks whether each pair exists
    // in the file.
    QList<QPair<QString, QString>> out;
    auto add = [&out](const QStringList &sections, const QStringList &keys) {
        for (const QString &s : sections)
            for (const QString &k : keys)
                out.append({s, k});
    };
    // The groups are shared key lists: the panel keys serve four sections and MainTool, and the
    // font keys serve eight sections and MainTool.
    const QStringList panel {"VisualStyle", "GradientDirection", "GradientColorStart", "GradientColorStop", "FlatColor", "BorderOuter"};
    const QStringList line {"Visible", "HighlightLocation", "color", "HighlightColor"};
    const QStringList font {"Name", "Size", "Color", "Charset", "Style"};
    const QStringList tree {"Background", "HeadBackColor", "GridLineColor", "BorderColor", "Color", "BorderWidth"};
    add({"FormPanel", "FormBPanel", "FormLogin", "FormAbort"}, panel);
    add({"FormTopLine", "FormBLine", "FormLoginTopLine", "FormLineBT1", "FormLineBT2"}, line);
    add({"FormFont", "ButtonFont", "VTVHeaderFont", "VTVFont", "VTVLeftFont", "PublishedCapFont", "PublishedTxtFont", "TEdit"}, font);
    // TEdit ends up with both the font keys from the line above and these frame keys, all in the
    // same section.
    add({"TEdit"}, {"FrameHotStyle", "FrameStyle", "BColor", "FrameColor", "FrameHotColor", "FocusColor"});
    add({"Button"}, {"Color", "HotTrackColor", "ThemeAware", "HotTrack"});
    add({"PageControl"}, {"TabColor", "FlatColor", "Unselected"});
    add({"VTV", "VTVLeft"}, tree);
    add({"Progress"}, {"BarStyle", "GradientDirection", "BarColor", "BarColorStop", "BackColor", "BackColorStop", "FlatColor", "BorderColor"});
    add({"StatusBar"}, {"VisualStyle", "GradientDirection", "GradientColorStart", "GradientColorStop", "FlatColor"});
    add({"PopMenuStype"}, {"color", "DisabledColor", "SelectBorderColor", "SelectColor", "SelectFontColor", "IconBackColor",
                           "SeparatorColor", "MenuBarColor", "Gradient", "UseSystemColors", "UseSystemStype"});
    add({"FormBox", "MainFormBox", "FormAbortBox", "FormLingLine"}, {"FlatColor"});
    add({"MainFormBox"}, {"WboxColor"});
    add({"Form"}, {"FormOtherColor"});
    // MainTool gets its own seven keys plus every panel key and every font key, joined into one
    // list before pairing.
    add({"MainTool"}, QStringList {"Heigh", "TextOptions", "ButtonVisualStyle", "ButtonGradientColorStyle", "ButtonGradientColorStart",
                                   "ButtonGradientColorStop", "SelectionFrameColor"}
                          + panel + font);
    // Gives one key per icon, ICO1 through ICO18, all in MainTool.
    for (int i = 1; i <= 18; ++i)
        add({"MainTool"}, {QStringLiteral("ICO%1").arg(i)});
    add({"FormLogin"}, {"FormLoginICO", "FormLoginBackImage"});
    add({"FormAbout"}, {"FormAboutLog", "FormAboutBack"});
    add({"Software"}, {"ICO", "ThirdExe"});
    // Gives eight caption/text pairs, Cap1/Txt1 through Cap8/Txt8, which makes 16 keys in
    // Published.
    for (int i = 1; i <= 8; ++i)
        add({"Published"}, {QStringLiteral("Cap%1").arg(i), QStringLiteral("Txt%1").arg(i)});
    add({"Config"}, {"CloseOpenDoorNemu", "OpenDoorAskUser", "UseKQ"});
    add({"ColorConfig"}, {"Elevate_Open", "Elevate_Close"});
    return out;
}

// Lower-cases both parts and joins them with a slash, so ("FormTopLine", "color") becomes
// "formtopline/color". Comparing two such sets ignores both order and the case of section and key
// names, and any repeated pair collapses to one entry.
QSet<QString> Ids(const QList<QPair<QString, QString>> &keys)
{
    QSet<QString> out;
    for (const auto &k : keys)
        out.insert(k.first.toLower() + QLatin1Char('/') + k.second.toLower());
    return out;
}

class FrmStypeConfig : public TGuiFixture {
protected:
    // Writes five named sets with set 0 as the default. Only sets 0 and 2 get files. Set 0 gets
    // one colour, one real image, one file that is not an image, and one reference to a file that
    // never exists. Set 2 gets a different colour. ResetStypeForTest runs last, once every file is
    // in place.
    void SetUp() override
    {
        TGuiFixture::SetUp();
        TIniFile list(Dir.File(QStringLiteral("icConfig/StypeConfig.ini")));
        for (int i = 0; i < 5; ++i)
            list.WriteString(QStringLiteral("Stype"), QString::number(i), QStringLiteral("风格%1").arg(i));
        list.WriteInteger(QStringLiteral("DefaultSType"), QStringLiteral("DefaultSType"), 0);
        TIniFile set0 = SetFile(0);
        // The preview tests read this value back as QColor(0, 0xFF, 0).
        set0.WriteInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 0x00FF00);
        set0.WriteString(QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO"), QStringLiteral("logo.png"));
        // broken.png is created below with text in it, and gone.png is never created. The images
        // test expects both to show the not-found text.
        set0.WriteString(QStringLiteral("FormLogin"), QStringLiteral("FormLoginBackImage"), QStringLiteral("broken.png"));
        set0.WriteString(QStringLiteral("FormAbout"), QStringLiteral("FormAboutLog"), QStringLiteral("gone.png"));
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        // The image is saved in the set's own folder, next to its Stype.ini, so the bare file
        // names in the ini point at it.
        ASSERT_TRUE(logo.save(Dir.File(QStringLiteral("icConfig/Stype/Stype0/logo.png"))));
        QFile broken(Dir.File(QStringLiteral("icConfig/Stype/Stype0/broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        // Set 2 stores 0x0000FF, and the switch test expects QColor(0xFF, 0, 0) from it. The
        // stored integer therefore puts red in its low byte.
        SetFile(2).WriteInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 0x0000FF);
        ResetStypeForTest();
    }
    // Builds a new TIniFile on set n's Stype.ini on each call. Tests call it again after the form
    // writes, rather than keeping one instance.
    TIniFile SetFile(int n) const
    {
        return TIniFile(Dir.File(QStringLiteral("icConfig/Stype/Stype%1/Stype.ini").arg(n)));
    }
    // Finds the image preview label inside the editor field for section/key. It returns null when
    // the form has no such field, so callers that expect the field either assert on the result or
    // use it directly.
    static QLabel *ImageLabel(TFrmStypeConfig &frm, const QString &section, const QString &key)
    {
        TStypeField *f = frm.Field(section, key);
        return f ? f->findChild<QLabel *>(QStringLiteral("Label_Image")) : nullptr;
    }
};

TEST_F(FrmStypeConfig, SaveAsWithFiveSetsCreatesTheSixthInsideTheStypeFolder)
{
    TFrmStypeConfig frm;
    frm.InitForm();
    EXPECT_EQ(frm.ComboBox_Stype->count(), 5);
    // A name that looks like a path is only a name: the folder is numbered.
    frm.FAskName = [](const QString &current) {
        EXPECT_TRUE(current.isEmpty());
        // The answer has outer blanks, a newline, parent-folder parts and brackets. Only the list
        // entry may carry it.
        return QStringLiteral("  ../../暗色\n[Evil]  ");
    };
    frm.Button_SaveAs->click();

    TAllStype &st = AllStype();
    EXPECT_EQ(st.DefaultSType(), 5);
    ASSERT_EQ(st.StypeSet.size(), 6);
    // The stored name is trimmed, and its inner newline has become a single space. The slashes and
    // brackets stay in the name.
    EXPECT_EQ(st.StypeSet[5].StypeName, QStringLiteral("../../暗色 [Evil]"));
    // The new set becomes the default, and its folder is numbered by its index (5), whatever its
    // name.
    EXPECT_EQ(st.StypeFolder(), Dir.File(QStringLiteral("icConfig/Stype/Stype5/")));
    EXPECT_EQ(frm.ComboBox_Stype->count(), 6);
    EXPECT_EQ(frm.ComboBox_Stype->currentIndex(), 5);
    // Only three folders exist: the two from SetUp and the new Stype5. Sets 1, 3 and 4 never had
    // folders.
    EXPECT_EQ(QDir(Dir.File(QStringLiteral("icConfig/Stype"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList {"Stype0", "Stype2", "Stype5"}));
    // Walks the whole temporary program folder, hidden entries included, to confirm that no part
    // of the typed name reached any file or folder path.
    QDirIterator all(Dir.Path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        EXPECT_FALSE(path.contains(QLatin1String("Evil")) || path.contains(QStringLiteral("暗色"))) << path.toStdString();
    }
    // Every value went into the new set, its images with it; the old set is untouched.
    const TIniFile set5 = SetFile(5);
    // The new set holds set 0's colour, writes out a key set 0 never had, and gets a copy of set
    // 0's image.
    EXPECT_EQ(set5.ReadInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 0), 0x00FF00);
    EXPECT_TRUE(set5.ValueExists(QStringLiteral("PopMenuStype"), QStringLiteral("SelectColor")));
    EXPECT_TRUE(QFileInfo::exists(Dir.File(QStringLiteral("icConfig/Stype/Stype5/logo.png"))));
    // Set 0 still lacks that key, so the full write went only to the new file.
    EXPECT_FALSE(SetFile(0).ValueExists(QStringLiteral("PopMenuStype"), QStringLiteral("SelectColor")));
    // After the save-as the form shows the new set, and its login icon loads from the copied
    // image.
    EXPECT_FALSE(ImageLabel(frm, QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO"))->pixmap().isNull());

    // Cancelling the name dialog changes nothing.
    frm.FAskName = [](const QString &) { return QString(); };
    frm.Button_SaveAs->click();
    EXPECT_EQ(AllStype().StypeSet.size(), 6);
}

TEST_F(FrmStypeConfig, RenamedSetKeepsItsValuesAndTheListFollows)
{
    // Keeps the raw bytes of set 0's file so the rename can be shown to leave it untouched.
    const QByteArray before = ReadAll(SetFile(0).fileName());
    TFrmStypeConfig frm;
    frm.InitForm();
    frm.FAskName = [](const QString &current) {
        // Rename prefills the dialog with the current name of the selected set.
        EXPECT_EQ(current, QStringLiteral("风格0"));
        return QStringLiteral("蓝色");
    };
    frm.Button_Rename->click();
    EXPECT_EQ(AllStype().StypeSet[0].StypeName, QStringLiteral("蓝色"));
    EXPECT_EQ(frm.ComboBox_Stype->itemText(0), QStringLiteral("蓝色"));
    // The default index and set 0's file are both unchanged, so only the list entry and the combo
    // text follow the new name.
    EXPECT_EQ(AllStype().DefaultSType(), 0);
    EXPECT_EQ(ReadAll(SetFile(0).fileName()), before);
}

TEST_F(FrmStypeConfig, NameDialogNeedsAName)
{
    TFrmEditStype dlg;
    dlg.InitForm();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("风格"));
    // Text made only of blanks counts as empty. OK then leaves the dialog open and records exactly
    // one error.
    dlg.Edit_Name->setText(QStringLiteral("   "));
    dlg.BitBtn_OK->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("名称不能为空!")}));
    // The name is trimmed before it is returned, so " 深色 " comes back as "深色".
    dlg.Edit_Name->setText(QStringLiteral(" 深色 "));
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.StypeName(), QStringLiteral("深色"));
}

TEST_F(FrmStypeConfig, OkWritesEveryKeyOfTheSetAndTheProgramTitle)
{
    // The editor offers exactly the keys of a style set.
    EXPECT_EQ(Ids(StypeAllKeys()), Ids(ExpectedKeys()));

    TFrmStypeConfig frm;
    frm.InitForm();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("风格配置"));
    // There are 13 pages. The switch test checks that each one has a section list.
    EXPECT_EQ(frm.PageControl->count(), 13);
    // The program name is typed with outer blanks. Config.ini stores it trimmed, the version as
    // typed, and the in-memory config sees the new name at once.
    frm.Edit_SoftwareName->setText(QStringLiteral(" 门禁管理 "));
    frm.Edit_Ver->setText(QStringLiteral("V2.1"));
    frm.BitBtn_OK->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    // A successful OK records no message at all.
    EXPECT_TRUE(Msgs.Records.isEmpty());

    const TIniFile set0 = SetFile(0);
    // Collects every absent pair so that a single failure names all of them.
    QStringList missing;
    for (const auto &k : ExpectedKeys())
        if (!set0.ValueExists(k.first, k.second))
            missing << k.first + QLatin1Char('/') + k.second;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    // Values that were there stay; defaults are written as their defaults.
    EXPECT_EQ(set0.ReadInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 0), 0x00FF00);
    EXPECT_EQ(set0.ReadString(QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO"), QString()), QStringLiteral("logo.png"));
    // Keys set 0 never had are written with default values: TEdit/BColor as 100, FormFont Size as
    // 18 and Style as -1, Name as empty, and the Config flags as the strings "0" and "1".
    EXPECT_EQ(set0.ReadInteger(QStringLiteral("TEdit"), QStringLiteral("BColor"), 0), 100);
    EXPECT_EQ(set0.ReadInteger(QStringLiteral("FormFont"), QStringLiteral("Size"), 0), 18);
    EXPECT_EQ(set0.ReadInteger(QStringLiteral("FormFont"), QStringLiteral("Style"), 0), -1);
    EXPECT_EQ(set0.ReadString(QStringLiteral("FormFont"), QStringLiteral("Name"), QStringLiteral("x")), QString());
    EXPECT_EQ(set0.ReadString(QStringLiteral("Config"), QStringLiteral("UseKQ"), QString()), QStringLiteral("0"));
    EXPECT_EQ(set0.ReadString(QStringLiteral("Config"), QStringLiteral("OpenDoorAskUser"), QString()), QStringLiteral("1"));
    const TIniFile config(Dir.File(QStringLiteral("Config.ini")));
    EXPECT_EQ(config.ReadString(QStringLiteral("CLIENT"), QStringLiteral("SoftwareName"), QString()), QStringLiteral("门禁管理"));
    EXPECT_EQ(config.ReadString(QStringLiteral("CLIENT"), QStringLiteral("ver"), QString()), QStringLiteral("V2.1"));
    EXPECT_EQ(Config().Software().SoftwareName, QStringLiteral("门禁管理"));
}

TEST_F(FrmStypeConfig, PreviewFollowsEachChangeAndNothingIsStoredBeforeOk)
{
    TFrmStypeConfig frm;
    frm.InitForm();
    // Finds the widget named PreviewWidget inside the group box Preview_<section>. The test looks
    // it up again after each change instead of keeping the old pointer.
    auto preview = [&frm](const QString &section) {
        auto *box = frm.findChild<QGroupBox *>(QStringLiteral("Preview_") + section);
        return box ? box->findChild<QWidget *>(QStringLiteral("PreviewWidget")) : nullptr;
    };
    auto *panel = qobject_cast<TStypePanel *>(preview(QStringLiteral("FormPanel")));
    ASSERT_NE(panel, nullptr);
    // Before any edit, the preview shows set 0's stored 0x00FF00.
    EXPECT_EQ(panel->GradientStart, QColor(0, 0xFF, 0));

    TStypeField *start = frm.Field(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"));
    ASSERT_NE(start, nullptr);
    // Queues the colour the next colour dialog will return, so clicking Button_Color picks it
    // without user input.
    Dialogs.setNextColor(QColor(0x20, 0x30, 0x40));
    start->findChild<QToolButton *>(QStringLiteral("Button_Color"))->click();
    panel = qobject_cast<TStypePanel *>(preview(QStringLiteral("FormPanel")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GradientStart, QColor(0x20, 0x30, 0x40));
    // Back to the platform's colour.
    start->findChild<QToolButton *>(QStringLiteral("Button_ColorDefault"))->click();
    // After Button_ColorDefault the preview colour is an invalid QColor.
    EXPECT_FALSE(qobject_cast<TStypePanel *>(preview(QStringLiteral("FormPanel")))->GradientStart.isValid());

    // The font field is addressed by its section with an empty key, so one field covers the whole
    // font section.
    TStypeField *font = frm.Field(QStringLiteral("FormFont"), QString());
    ASSERT_NE(font, nullptr);
    QFont chosen(QStringLiteral("DejaVu Sans"), 11);
    chosen.setItalic(true);
    // Queues an italic 11-point font for the next font dialog.
    Dialogs.setNextFont(chosen);
    font->findChild<QPushButton *>(QStringLiteral("Button_Font"))->click();
    auto *label = qobject_cast<QLabel *>(preview(QStringLiteral("FormFont")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().pointSize(), 11);
    EXPECT_TRUE(label->font().italic());

    // Nothing reaches the file before OK: the font name is still absent and the colour is still
    // the one from SetUp.
    EXPECT_FALSE(SetFile(0).ValueExists(QStringLiteral("FormFont"), QStringLiteral("Name")));
    EXPECT_EQ(SetFile(0).ReadInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 0), 0x00FF00);
    frm.BitBtn_OK->click();
    // After OK the chosen font name and Style 1 for italic are stored. The cleared colour is
    // stored as 0, and reading it with the fallback 1 shows the key is really there.
    EXPECT_EQ(SetFile(0).ReadString(QStringLiteral("FormFont"), QStringLiteral("Name"), QString()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(SetFile(0).ReadInteger(QStringLiteral("FormFont"), QStringLiteral("Style"), 0), 1);
    EXPECT_EQ(SetFile(0).ReadInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 1), 0);
}

TEST_F(FrmStypeConfig, ImagesMissingOrNotImagesShowNotFound)
{
    TFrmStypeConfig frm;
    frm.InitForm();
    struct RCase {
        QString Section, Key;
        bool Found;
        QString Text;
    };
    const QString notFound = QStringLiteral("未找到");
    // Four cases. A real image loads and shows no text. A text file named .png and a missing file
    // both show 未找到. A key with no value shows neither an image nor text.
    for (const RCase &c : {RCase {"FormLogin", "FormLoginICO", true, QString()},
                           RCase {"FormLogin", "FormLoginBackImage", false, notFound},
                           RCase {"FormAbout", "FormAboutLog", false, notFound},
                           RCase {"FormAbout", "FormAboutBack", false, QString()}}) {
        SCOPED_TRACE(c.Key.toStdString());
        QLabel *l = ImageLabel(frm, c.Section, c.Key);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(!l->pixmap().isNull(), c.Found);
        EXPECT_EQ(l->text(), c.Text);
    }
    // Choosing a file that is not an image is refused; an image is copied into the set.
    QTemporaryDir outside;
    const QString text = outside.filePath(QStringLiteral("readme.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text");
    f.close();
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString image = outside.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(img.save(image));
    TStypeField *back = frm.Field(QStringLiteral("FormAbout"), QStringLiteral("FormAboutBack"));
    // Choosing the text file is refused with one error, and the field stays empty.
    Dialogs.setNextFileName(text);
    back->findChild<QToolButton *>(QStringLiteral("Button_Browse"))->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
    EXPECT_TRUE(back->findChild<QLineEdit *>()->text().isEmpty());
    Dialogs.setNextFileName(image); // the set has a logo.png of its own already
    back->findChild<QToolButton *>(QStringLiteral("Button_Browse"))->click();
    // The image is copied into the set's folder with _1 added to its name to avoid the existing
    // logo.png. The field holds the bare new file name.
    EXPECT_EQ(back->findChild<QLineEdit *>()->text(), QStringLiteral("logo_1.png"));
    EXPECT_TRUE(QFileInfo::exists(Dir.File(QStringLiteral("icConfig/Stype/Stype0/logo_1.png"))));
    EXPECT_FALSE(ImageLabel(frm, QStringLiteral("FormAbout"), QStringLiteral("FormAboutBack"))->pixmap().isNull());
}

TEST_F(FrmStypeConfig, ChoosingAnotherSetLoadsIt)
{
    TFrmStypeConfig frm;
    frm.InitForm();
    // SwitchStype(2) makes set 2 the default both in memory and in StypeConfig.ini, and moves the
    // combo to it.
    frm.SwitchStype(2);
    EXPECT_EQ(AllStype().DefaultSType(), 2);
    EXPECT_EQ(TIniFile(Dir.File(QStringLiteral("icConfig/StypeConfig.ini")))
                  .ReadInteger(QStringLiteral("DefaultSType"), QStringLiteral("DefaultSType"), -1),
              2);
    EXPECT_EQ(frm.ComboBox_Stype->currentIndex(), 2);
    auto *box = frm.findChild<QGroupBox *>(QStringLiteral("Preview_FormPanel"));
    auto *panel = box->findChild<TStypePanel *>(QStringLiteral("PreviewWidget"));
    ASSERT_NE(panel, nullptr);
    // The preview now shows set 2's colour. Set 2 has no login icon, so that label is empty rather
    // than showing not-found.
    EXPECT_EQ(panel->GradientStart, QColor(0xFF, 0, 0));
    EXPECT_EQ(ImageLabel(frm, QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO"))->text(), QString());
    // Every key is one click on a page and one on a section away.
    for (int p = 0; p < frm.PageControl->count(); ++p)
        EXPECT_NE(frm.SectionList(frm.PageControl->widget(p)->objectName()), nullptr);
}

TEST_F(FrmStypeConfig, ToolbarDialogTicksStoresAndShowsItemsWithoutAKey)
{
    // Stores Action_Log as hidden ("0"). The other two items have no key at all.
    TIniFile(Dir.File(QStringLiteral("icConfig/bttnConfig.ini"))).WriteString(QStringLiteral("MainButton"), QStringLiteral("Action_Log"), QStringLiteral("0"));
    // Each pair is an internal name and the caption shown in the list, in list order.
    TFrmBttnConfig dlg({{QStringLiteral("Action_Log"), QStringLiteral("日志")},
                        {QStringLiteral("ToolSpacer1"), QStringLiteral("分隔线")},
                        {QStringLiteral("Action_About"), QStringLiteral("关于")}});
    dlg.InitForm();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("按钮配置"));
    ASSERT_EQ(dlg.CheckList_Buttons->count(), 3);
    // Action_Log is unticked because its stored value is "0".
    EXPECT_EQ(dlg.CheckList_Buttons->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dlg.CheckList_Buttons->item(1)->checkState(), Qt::Checked); // no key: shown
    EXPECT_EQ(dlg.CheckList_Buttons->item(2)->text(), QStringLiteral("关于"));
    // Flips both of the first two items before OK.
    dlg.CheckList_Buttons->item(0)->setCheckState(Qt::Checked);
    dlg.CheckList_Buttons->item(1)->setCheckState(Qt::Unchecked);
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // A freshly built TBttnConfig reads what OK wrote.
    const TBttnConfig stored;
    EXPECT_TRUE(stored.Shown(QStringLiteral("Action_Log")));
    // The lower-case lookup still finds ToolSpacer1 as hidden, and a name that was never stored
    // counts as shown.
    EXPECT_FALSE(stored.Shown(QStringLiteral("toolspacer1")));
    EXPECT_TRUE(stored.Shown(QStringLiteral("Action_About")));
    EXPECT_TRUE(stored.Shown(QStringLiteral("Action_Nothing")));
}

} // namespace
