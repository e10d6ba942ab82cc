#pragma once
// The operation-result line of the main window and the card-issue dialog: a text over a
// colour bar that sweeps in from the left, blue for success and red for failure.

#include <QColor>
#include <QWidget>

class QLabel;
class QTimer;

class TResultPanel : public QWidget {
    Q_OBJECT

public:
    explicit TResultPanel(QWidget *parent = nullptr);

    // RGB(125, 125, 255) for success, RGB(255, 140, 140) for failure.
    static QColor ResultColor(bool ok);

    QLabel *LabelResult;
    QWidget *ColorBar;
    QTimer *TimerMsg; // 1 ms: one Grow a tick until the bar fills the panel

    // Shows the text and sweeps the bar in the outcome's colour.
    void ShowResult(const QString &text, bool ok);
    // Shows the text and restarts the bar at width 0 (without sweeping it).
    void Start(const QString &text, const QColor &color);
    // One tick of the sweep: the bar grows by 24 pixels; false once it fills the panel.
    bool Grow();
    int BarWidth() const { return FBarWidth; }
    QString Text() const;
    QColor Color() const { return FColor; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Place();
    int FBarWidth = 0;
    bool FFilled = false; // the sweep has reached the right edge
    QColor FColor;
};
