/*
 * Paints a 4 × 16 grid of floor cells from a 64-bit mask and lets a double-click flip one floor's
 * bit. CellRect is the one source of cell geometry: painting uses it to lay out cells and CellAt
 * uses it for hit-testing, so the two agree at any widget size. SetMask repaints without emitting
 * anything. A double-click edit repaints and then emits MaskEdited with the new mask. SetReadOnly
 * blocks edits and clears the tooltip.
 */
#include "UFloorGrid.h"

#include "UAllLanguage.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int CellW = 30;
constexpr int CellH = 24;
} // namespace

TFloorGrid::TFloorGrid(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(HintText());
}

QString TFloorGrid::HintText()
{
    return LangStr(QStringLiteral("FloorGridHint"), QStringLiteral("双击楼层切换"));
}

void TFloorGrid::SetReadOnly(bool on)
{
    FReadOnly = on;
    // A read-only grid gets an empty tooltip, so no hint appears over a grid that cannot be
    // edited.
    setToolTip(on ? QString() : HintText());
}

void TFloorGrid::SetMask(quint64 mask)
{
    // An unchanged mask returns early and skips the repaint.
    if (FMask == mask)
        return;
    FMask = mask;
    update();
}

bool TFloorGrid::FloorGranted(int floor) const
{
    // Floor n tests bit n − 1. For example, floor 17 (row 1, column 0) tests bit 16. The range
    // check comes first, so the shift stays within 0..63.
    return floor >= 1 && floor <= Rows * Cols && (FMask >> (floor - 1)) & 1u;
}

QRect TFloorGrid::CellRect(int row, int col) const
{
    // The cells share the width; the last column takes what the division leaves.
    const int w = qMax(1, width() - 1);
    // Multiplying before dividing spreads the remainder across columns. With w = 100, the columns
    // end at 6, 12, 18, 25, … 100, so each is 6 or 7 wide and the last one ends exactly at w. The
    // 1 taken off the width keeps the right and bottom outlines inside the widget.
    const int x0 = col * w / Cols;
    const int x1 = (col + 1) * w / Cols;
    const int h = qMax(1, height() - 1);
    const int y0 = row * h / Rows;
    const int y1 = (row + 1) * h / Rows;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool TFloorGrid::CellAt(const QPoint &pos, int &row, int &col) const
{
    // Each QRect ends one pixel before the next cell starts, so a point matches at most one cell.
    // Points on the outer right or bottom line match none.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            if (CellRect(r, c).contains(pos)) {
                row = r;
                col = c;
                return true;
            }
    return false;
}

QSize TFloorGrid::sizeHint() const
{
    // The extra pixel in each direction holds the closing outline.
    return QSize(Cols * CellW + 1, Rows * CellH + 1);
}

QSize TFloorGrid::minimumSizeHint() const
{
    return QSize(Cols * 22 + 1, Rows * CellH + 1);
}

void TFloorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool on = isEnabled();
    const QPalette &pal = palette();
    const QColor grid = pal.color(QPalette::Mid);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            const QRect cell = CellRect(r, c);
            const int floor = Floor(r, c);
            const bool granted = FloorGranted(floor);
            // Granted cells keep the green fill even when the widget is disabled. Other cells use
            // Base when enabled and Window when disabled.
            QColor back = granted ? GrantedColor() : pal.color(on ? QPalette::Base : QPalette::Window);
            if (granted && !on)
                back = back.darker(115); // still readable as granted while the grid is off
            p.fillRect(cell, back);
            p.setPen(grid);
            p.drawRect(cell);
            QFont f = font();
            f.setBold(granted);
            p.setFont(f);
            // Text stays in the active colour on granted cells, so their numbers remain readable
            // while the grid is disabled.
            p.setPen(on || granted ? pal.color(QPalette::Active, QPalette::Text)
                                   : pal.color(QPalette::Disabled, QPalette::Text));
            p.drawText(cell, Qt::AlignCenter, QString::number(floor));
        }
    }
}

void TFloorGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    int r = 0, c = 0;
    // Read-only or disabled grids, other mouse buttons and points outside the cells are passed on
    // to QWidget unhandled.
    if (FReadOnly || !isEnabled() || event->button() != Qt::LeftButton
        || !CellAt(event->position().toPoint(), r, c)) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // XOR flips a single bit. For example, row 3, column 15 is floor 64, which flips bit 63.
    FMask ^= quint64(1) << (Floor(r, c) - 1);
    update();
    emit MaskEdited(FMask);
}
