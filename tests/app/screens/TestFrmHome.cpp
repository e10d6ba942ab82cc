// The home screen: counts and first steps as the registries give them, and the step buttons
// opening their screens.

#include "ScreenFixture.h"
#include "UFrmHome.h"

#include <QLabel>
#include <QPushButton>

namespace {

class FrmHome : public TScreenFixture { };

TEST_F(FrmHome, ShowsCountsAndTheFirstStepsOfTheSite)
{
    TFrmHome home;
    QList<int> opened;
    home.FOnOpenScreen = [&opened](int screen) { opened << screen; };
    home.show();
    EXPECT_EQ(home.Value_Encoder->text(), QString::fromUtf8("已连接"));
    EXPECT_EQ(home.Value_Controllers->text(), QStringLiteral("0"));
    EXPECT_EQ(home.Value_Persons->text(), QStringLiteral("0"));
    EXPECT_EQ(home.Value_CardsToWrite->text(), QStringLiteral("0"));
    EXPECT_EQ(home.Value_BlackToWrite->text(), QStringLiteral("0"));
    EXPECT_TRUE(home.Value_BlackToWrite->isVisibleTo(&home));
    for (QLabel *mark : home.StepMarks)
        EXPECT_EQ(mark->text(), QString::fromUtf8("○"));

    // The site's first steps, then the screen counts again.
    Device->placeCard(encodra::sim::SimCard::master({1, 2, 3, 4}, 4, Site));
    ASSERT_TRUE(ICWrite().USBAuthWriter());
    ASSERT_TRUE(AllLog().AddLog(QString::fromUtf8("注册母卡"), QStringLiteral("4"), true));
    RICControl door;
    door.ControlName = QStringLiteral("北门");
    door.SerialNo = QStringLiteral("S1");
    door.Address = 1;
    ASSERT_TRUE(AllControl().AddControl(door));
    RAcsItem permission;
    permission.AccessName = QStringLiteral("北门");
    permission.AcsData.AcsDoorAddr[0] = 1;
    ASSERT_TRUE(AllAccess().AddAcs(permission));
    home.Btn_Refresh->click();
    EXPECT_EQ(home.Value_Encoder->text(), QString::fromUtf8("已授权"));
    EXPECT_EQ(home.Value_Controllers->text(), QStringLiteral("1"));
    for (QLabel *mark : home.StepMarks)
        EXPECT_EQ(mark->text(), QString::fromUtf8("✔"));

    // Each step's screen is one click away: system cards, controllers, permissions.
    for (QPushButton *b : home.StepButtons)
        b->click();
    EXPECT_EQ(opened, (QList<int> {0, 0, 1, 2}));
}

} // namespace
