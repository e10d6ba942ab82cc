#pragma once
// Panels and separator lines that paint themselves from the style set (gradients, frame
// and highlight colours), so no style sheet cascades into their children.

#include <QColor>
#include <QFrame>

// VisualStyle: 0 plain fill, 1 the platform's own look, 2 gradient.
// GradientDirection: 0-2 left to right, 3-5 top to bottom, 6-7 from the centre outwards
// (radial), 8 diagonal up, 9 diagonal down.
class TStypePanel : public QFrame {
    Q_OBJECT

public:
    explicit TStypePanel(QWidget *parent = nullptr);

    int VisualStyle = 1;
    int GradientDirection = 0;
    QColor GradientStart; // invalid: the palette's window colour
    QColor GradientStop;
    QColor FrameColor; // invalid: no frame

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A horizontal or vertical separator. HighlightLocation: 0 none, 1 a highlight line above
// or left of the line, 2 below or right of it.
class TStypeLine : public QWidget {
    Q_OBJECT

public:
    explicit TStypeLine(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    QColor LineColor; // invalid: the palette's mid colour
    QColor HighlightColor;
    int HighlightLocation = 0;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation FOrientation;
};
