// Style sets: the list file, reading defaults, colours, fonts and the fresh look.
#include "UIniFile.h"
#include "UListTree.h"
#include "UStype.h"
#include "UStypeControls.h"
#include "mock/TempProgramDir.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Every test gets a fresh temporary program folder and a reset style-set singleton, so the first
// AllStype() call builds its sets from the files inside Dir alone.
class Stype : public ::testing::Test {
protected:
    // Resetting at both ends keeps sets built by one test, with folder paths that point into its
    // own Dir, from reaching the next test.
    void SetUp() override { ResetStypeForTest(); }
    void TearDown() override { ResetStypeForTest(); }

    // Opens the ini file of set n inside Dir; tests write through it before their first AllStype()
    // call, which then reads what they wrote.
    TIniFile SetFile(int n = 0) const
    {
        return TIniFile(Dir.File(QStringLiteral("icConfig/Stype/Stype%1/Stype.ini").arg(n)));
    }

    TTempProgramDir Dir;
};

// With no set on disk, the first AllStype() creates set 0 named Stype0 with its folder and makes
// it the default. Missing keys then read as 0 for integers, true for bools, and empty for strings
// and images. UseKQ starts false and the two door flags start true.
TEST_F(Stype, EmptyConfigFolderGivesStype0WithZerosAndTrue)
{
    TAllStype &st = AllStype();
    ASSERT_EQ(st.StypeSet.size(), 1);
    EXPECT_EQ(st.StypeSet[0].StypeName, QStringLiteral("Stype0"));
    EXPECT_EQ(st.DefaultSType(), 0);
    EXPECT_TRUE(QDir(Dir.File(QStringLiteral("icConfig/Stype/Stype0"))).exists());
    EXPECT_EQ(st.ReadInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart")), 0);
    EXPECT_EQ(st.ReadInteger(QStringLiteral("VTV"), QStringLiteral("GridLineColor")), 0);
    EXPECT_TRUE(st.ReadBool(QStringLiteral("PopMenuStype"), QStringLiteral("UseSystemStype")));
    EXPECT_TRUE(st.ReadBool(QStringLiteral("FormTopLine"), QStringLiteral("Visible")));
    EXPECT_TRUE(st.CloseOpenDoorNemu);
    EXPECT_TRUE(st.OpenDoorAskUser);
    EXPECT_FALSE(st.UseKQ);
    EXPECT_EQ(st.ReadString(QStringLiteral("Software"), QStringLiteral("ThirdExe")), QString());
    EXPECT_EQ(st.ReadImage(QStringLiteral("FormLogin"), QStringLiteral("FormLoginICO")), QString());
}

TEST_F(Stype, FreshSetKeepsThePlatformLook)
{
    const QPalette platform;
    TStypePanel panel;
    TStypeLine line;
    QLineEdit edit;
    TListTree tree;
    QPushButton button;
    // Taken before ApplyEdit so the comparison below catches any font the default set might apply.
    const QFont font = edit.font();
    const TAllStype &st = AllStype();
    st.ApplyPanel(&panel, QStringLiteral("FormPanel"));
    st.ApplyLine(&line, QStringLiteral("FormTopLine"));
    st.ApplyEdit(&edit);
    st.ApplyTree(&tree);
    st.ApplyButton(&button);
    EXPECT_FALSE(panel.GradientStart.isValid());
    EXPECT_FALSE(panel.GradientStop.isValid()); // 500 is the "not set" value, not red
    EXPECT_FALSE(line.LineColor.isValid());
    EXPECT_TRUE(edit.styleSheet().isEmpty());
    EXPECT_EQ(edit.font(), font);
    EXPECT_EQ(edit.palette().color(QPalette::Base), platform.color(QPalette::Base));
    EXPECT_EQ(tree.palette().color(QPalette::Base), platform.color(QPalette::Base));
    EXPECT_FALSE(tree.GridLineColor().isValid());
    EXPECT_EQ(button.palette().color(QPalette::Button), platform.color(QPalette::Button));
}

// Size and Style alone do not make a font: without Name, ApplyFont returns false and leaves the
// widget alone. ButtonFont has a Name, so it sets family, size and style, with Style 1 giving
// italic and not bold, and its colour goes to ButtonText.
TEST_F(Stype, FontSectionWithoutNameLeavesTheFont)
{
    TIniFile ini = SetFile();
    ini.WriteInteger(QStringLiteral("FormFont"), QStringLiteral("Size"), 30);
    ini.WriteInteger(QStringLiteral("FormFont"), QStringLiteral("Style"), 0);
    ini.WriteString(QStringLiteral("ButtonFont"), QStringLiteral("Name"),
                    QStringLiteral("WenQuanYi Micro Hei"));
    ini.WriteInteger(QStringLiteral("ButtonFont"), QStringLiteral("Size"), 12);
    ini.WriteInteger(QStringLiteral("ButtonFont"), QStringLiteral("Style"), 1);
    ini.WriteInteger(QStringLiteral("ButtonFont"), QStringLiteral("Color"), 0x0000FF);
    QWidget form;
    const QFont before = form.font();
    EXPECT_FALSE(AllStype().ApplyFont(&form, QStringLiteral("FormFont")));
    EXPECT_EQ(form.font(), before);

    QPushButton b;
    AllStype().ApplyButton(&b);
    EXPECT_EQ(b.font().family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(b.font().pointSize(), 12);
    EXPECT_TRUE(b.font().italic());
    EXPECT_FALSE(b.font().bold());
    // 0x0000FF comes out red because the stored integer keeps red in its low byte.
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

// Stored integers are laid out as 0x00BBGGRR, so 0x00ECF2FF gives red 0xFF, green 0xF2 and blue
// 0xEC. The two values with high byte 0xFF take their colour from the palette passed in, which is
// why pal gets distinct colours for those roles.
TEST_F(Stype, WindowsColoursConvertAtTheEdge)
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Highlight, QColor(4, 5, 6));
    struct {
        TColor in;
        QColor out;
    } const cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x00ECF2FF, QColor(255, 242, 236)},
        {TColor(0xFF00000F), QColor(1, 2, 3)}, // button face
        {TColor(0xFF00000D), QColor(4, 5, 6)}, // highlight
        {0x1FFFFFFF, QColor()}, // none
    };
    for (const auto &c : cases)
        EXPECT_EQ(WinColorToQColor(c.in, pal), c.out) << std::hex << c.in;
    // The reverse packs R + 256*G + 65536*B: 255 + 242*256 + 236*65536 = 15528703.
    EXPECT_EQ(QColorToWinColor(QColor(255, 242, 236)), 15528703);

    TIniFile ini = SetFile();
    // 16777215 is 0xFFFFFF, so the start is white. A stop of 500 stays invalid even next to a set
    // start, and VisualStyle is copied as stored.
    ini.WriteInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStart"), 16777215);
    ini.WriteInteger(QStringLiteral("FormPanel"), QStringLiteral("GradientColorStop"), 500);
    ini.WriteInteger(QStringLiteral("FormPanel"), QStringLiteral("VisualStyle"), 2);
    TStypePanel panel;
    AllStype().ApplyPanel(&panel, QStringLiteral("FormPanel"));
    EXPECT_EQ(panel.GradientStart, QColor(Qt::white));
    EXPECT_FALSE(panel.GradientStop.isValid());
    EXPECT_EQ(panel.VisualStyle, 2);
}

// SaveAsStype appends set 1, creates folder Stype1 and makes it the default. The value, the new
// name and the default index must survive a reread, and both list widgets must show the two sets
// with the default marked.
TEST_F(Stype, SetsAreAddedRenamedListedAndSwitched)
{
    TAllStype &st = AllStype();
    ASSERT_TRUE(st.SaveAsStype(QStringLiteral("蓝色")).ok());
    EXPECT_EQ(st.DefaultSType(), 1);
    ASSERT_EQ(st.StypeSet.size(), 2);
    EXPECT_EQ(st.StypeSet[0].StypeName, QStringLiteral("Stype0"));
    EXPECT_TRUE(QDir(Dir.File(QStringLiteral("icConfig/Stype/Stype1"))).exists());
    ASSERT_TRUE(
        st.WriteString(QStringLiteral("Software"), QStringLiteral("ICO"), QStringLiteral(" app.png ")).ok());
    // The value comes back without the surrounding spaces, and ReadImage joins it to the default
    // set's folder.
    EXPECT_EQ(st.ValueOf(QStringLiteral("ICO")), QStringLiteral("app.png"));
    EXPECT_EQ(st.ReadImage(QStringLiteral("Software"), QStringLiteral("ICO")),
              Dir.File(QStringLiteral("icConfig/Stype/Stype1/app.png")));
    ASSERT_TRUE(st.EditStypeName(QStringLiteral("深蓝")).ok());

    // Dropping the singleton forces a fresh read of the files, so the checks below see only what
    // reached disk.
    ResetStypeForTest(); // as read at the next start
    TAllStype &again = AllStype();
    EXPECT_EQ(again.DefaultSType(), 1);
    EXPECT_EQ(again.StypeSet[1].StypeName, QStringLiteral("深蓝"));
    // The key lookup ignores case.
    EXPECT_EQ(again.ValueOf(QStringLiteral("ico")), QStringLiteral("app.png"));

    QComboBox box;
    again.ShowSTypeInCbox(&box);
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), 1);
    QMenu menu;
    int chosen = -1;
    // The callback receives the index of the triggered action, here set 0.
    again.ShowSTypeInMenu(&menu, [&](int i) { chosen = i; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    menu.actions()[0]->trigger();
    EXPECT_EQ(chosen, 0);
    ASSERT_TRUE(again.SetDefaultSType(0).ok());
    // Set 0 has no ICO entry, so after the switch the value is empty: lookups follow the default
    // set.
    EXPECT_EQ(again.ValueOf(QStringLiteral("ICO")), QString());
}

} // namespace
