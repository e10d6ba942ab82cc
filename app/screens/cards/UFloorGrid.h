#pragma once
// The floor grid of the permission screens: four rows of sixteen cells, the cell in row r,
// column c standing for floor 16r + c + 1 (bit 16r + c of a 64-bit floor mask). Granted
// floors are painted green; a double-click toggles a cell unless the grid only displays.

#include <QColor>
#include <QWidget>

class TFloorGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int Rows = 4;
    static constexpr int Cols = 16;
    // RGB(172, 255, 89)
    static QColor GrantedColor() { return QColor(172, 255, 89); }

    explicit TFloorGrid(QWidget *parent = nullptr);

    quint64 Mask() const { return FMask; }
    void SetMask(quint64 mask); // repaints; emits nothing
    void Clear() { SetMask(0); }

    // Read-only grids show masks but ignore double-clicks; editable ones say how to use them.
    void SetReadOnly(bool on);
    static QString HintText(); // "双击楼层切换"

    bool ReadOnly() const { return FReadOnly; }

    static int Floor(int row, int col) { return row * Cols + col + 1; }
    bool FloorGranted(int floor) const;
    // The cell under a point of the widget; false outside the cells.
    bool CellAt(const QPoint &pos, int &row, int &col) const;
    QRect CellRect(int row, int col) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The operator toggled a cell; mask is the grid's new mask.
    void MaskEdited(quint64 mask);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    quint64 FMask = 0;
    bool FReadOnly = false;
};
