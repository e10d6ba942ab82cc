/*
 * Paints two style-driven widgets: a frame that fills itself plainly or with a gradient and draws
 * an optional one-pixel border, and a two-pixel separator with an optional highlight stroke.
 * TAllStype sets their public colour and style fields and calls update(). Invalid colours fall
 * back to palette colours.
 */
#include "UStypeControls.h"

#include <QPainter>
#include <QStyleOption>

TStypePanel::TStypePanel(QWidget *parent)
    : QFrame(parent)
{
}

void TStypePanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor base = palette().color(QPalette::Window);
    // An unset start takes the Window colour and an unset stop repeats the start, so a gradient
    // needs two different colours; otherwise the fill is flat.
    const QColor start = GradientStart.isValid() ? GradientStart : base;
    const QColor stop = GradientStop.isValid() ? GradientStop : start;
    if (VisualStyle == 2 && start != stop) {
        QGradient *g = nullptr;
        QLinearGradient lin;
        QRadialGradient rad(QRectF(r).center(), qMax(r.width(), r.height()) / 2.0);
        // Directions 3 to 5 run top to bottom and 6 to 7 are radial from the centre. 8 runs from
        // bottom-left to top-right, 9 from top-left to bottom-right, and any other value runs left
        // to right.
        switch (GradientDirection) {
        case 3:
        case 4:
        case 5:
            lin = QLinearGradient(r.topLeft(), r.bottomLeft());
            g = &lin;
            break;
        case 6:
        case 7:
            g = &rad;
            break;
        case 8:
            lin = QLinearGradient(r.bottomLeft(), r.topRight());
            g = &lin;
            break;
        case 9:
            lin = QLinearGradient(r.topLeft(), r.bottomRight());
            g = &lin;
            break;
        default:
            lin = QLinearGradient(r.topLeft(), r.topRight());
            g = &lin;
        }
        g->setColorAt(0, start);
        g->setColorAt(1, stop);
        p.fillRect(r, *g);
    } else if (VisualStyle == 0 || GradientStart.isValid()) {
        p.fillRect(r, start);
    }
    if (FrameColor.isValid()) {
        p.setPen(FrameColor);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.end();
    // The painter is ended before QFrame paints its own frame on top of the fill.
    QFrame::paintEvent(event);
}

TStypeLine::TStypeLine(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , FOrientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize TStypeLine::sizeHint() const
{
    return FOrientation == Qt::Horizontal ? QSize(20, 2) : QSize(2, 20);
}

void TStypeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor line = LineColor.isValid() ? LineColor : palette().color(QPalette::Mid);
    const QColor light = HighlightColor.isValid() ? HighlightColor : palette().color(QPalette::Light);
    const bool h = FOrientation == Qt::Horizontal;
    const QRect r = rect();
    // Two one-pixel strokes: the line and, when asked for, its highlight on one side.
    const int lineAt = HighlightLocation == 1 ? 1 : 0;
    const int lightAt = HighlightLocation == 1 ? 0 : 1;
    auto stroke = [&](int offset, const QColor &c) {
        if (h)
            p.fillRect(QRect(r.left(), r.top() + offset, r.width(), 1), c);
        else
            p.fillRect(QRect(r.left() + offset, r.top(), 1, r.height()), c);
    };
    stroke(lineAt, line);
    if (HighlightLocation == 1 || HighlightLocation == 2)
        stroke(lightAt, light);
}
