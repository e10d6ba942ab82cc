// The reader settings dialog.

#include "app/frame/GuiFixture.h"

#include "UAllConfig.h"
#include "UFrmEdit2Reader.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// The fixture's directory supplies the Config.ini that the dialog reads and writes.
class FrmEdit2Reader : public TGuiFixture { };

TEST_F(FrmEdit2Reader, ShowsAndStoresTheChoice)
{
    TFrmEdit2Reader dlg;
    // The fixture's setup lists one port and three reader types.
    ASSERT_EQ(dlg.CBox_Com->count(), 1);
    EXPECT_EQ(dlg.CBox_Com->itemText(0), QStringLiteral("COM1"));
    ASSERT_EQ(dlg.CBox_Type->count(), 3);
    EXPECT_EQ(dlg.CBox_Type->itemText(0), QStringLiteral("新中新"));
    EXPECT_EQ(dlg.CBox_Type->itemText(1), QStringLiteral("深圳华视"));
    EXPECT_EQ(dlg.CBox_Type->itemText(2), QStringLiteral("第3方读头A"));

    // The reader type is stored before show(), and showing the dialog selects it from the config.
    // Port 0 selects the first item, COM1.
    ASSERT_TRUE(Config().SetChina2Reader(1).ok());
    dlg.show();
    EXPECT_EQ(dlg.CBox_Com->currentIndex(), 0);
    EXPECT_EQ(dlg.CBox_Type->currentIndex(), 1);
    dlg.CBox_Type->setCurrentIndex(2);
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After OK, the chosen type 2 is written, and the port index 0 is stored unchanged.
    Dir.Reset(); // read Config.ini again
    EXPECT_EQ(Config().China2Reader(), 2);
    EXPECT_EQ(Config().China2Port(), 0);

    // A port without an item shows no selection and is stored back as -1.
    ASSERT_TRUE(Config().SetChina2Port(3).ok());
    dlg.show();
    EXPECT_EQ(dlg.CBox_Com->currentIndex(), -1);
    dlg.BitBtn_OK->click();
    Dir.Reset();
    EXPECT_EQ(Config().China2Port(), -1);
}

} // namespace
