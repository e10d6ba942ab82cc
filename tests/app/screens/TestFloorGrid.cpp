// The floor grid on its own: cell numbering, double-click toggling, read-only display.

#include "UFloorGrid.h"
#include "mock/TempProgramDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void DoubleClick(TFloorGrid &grid, int row, int col)
{
    QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellRect(row, col).center());
}

TEST(FloorGrid, CellsNumberFloorsRowByRow)
{
    TFloorGrid grid;
    grid.resize(grid.sizeHint());
    EXPECT_EQ(TFloorGrid::Floor(0, 0), 1);
    EXPECT_EQ(TFloorGrid::Floor(0, 15), 16);
    EXPECT_EQ(TFloorGrid::Floor(2, 3), 36);
    EXPECT_EQ(TFloorGrid::Floor(3, 15), 64);
    // Every cell is hit where it is drawn.
    for (int r = 0; r < TFloorGrid::Rows; ++r)
        for (int c = 0; c < TFloorGrid::Cols; ++c) {
            int hr = -1, hc = -1;
            ASSERT_TRUE(grid.CellAt(grid.CellRect(r, c).center(), hr, hc));
            EXPECT_EQ(std::make_pair(hr, hc), std::make_pair(r, c));
        }
}

TEST(FloorGrid, DoubleClickTogglesTheFloorUnderTheMouse)
{
    TTempProgramDir dir;
    TFloorGrid grid;
    // An editable grid says how to use it; a read-only one does not offer it.
    EXPECT_EQ(grid.toolTip(), QStringLiteral("双击楼层切换"));
    grid.SetReadOnly(true);
    EXPECT_TRUE(grid.toolTip().isEmpty());
    grid.SetReadOnly(false);
    EXPECT_EQ(grid.toolTip(), QStringLiteral("双击楼层切换"));
    grid.resize(640, 120);
    grid.show();
    QSignalSpy edited(&grid, &TFloorGrid::MaskEdited);
    DoubleClick(grid, 2, 3);
    EXPECT_EQ(grid.Mask(), quint64(1) << 35);
    EXPECT_TRUE(grid.FloorGranted(36));
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0][0].value<quint64>(), quint64(1) << 35);
    DoubleClick(grid, 3, 15);
    EXPECT_EQ(grid.Mask(), (quint64(1) << 35) | (quint64(1) << 63));
    DoubleClick(grid, 2, 3);
    EXPECT_EQ(grid.Mask(), quint64(1) << 63);

    // Shown masks do not count as edits; a read-only or disabled grid ignores clicks.
    grid.SetMask(0xFFFF);
    EXPECT_EQ(edited.size(), 3);
    grid.SetReadOnly(true);
    DoubleClick(grid, 0, 0);
    grid.SetReadOnly(false);
    grid.setEnabled(false);
    DoubleClick(grid, 0, 1);
    EXPECT_EQ(grid.Mask(), quint64(0xFFFF));
    EXPECT_EQ(edited.size(), 3);
}

} // namespace
