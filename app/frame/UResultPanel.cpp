/*
 * Builds the result panel from a hidden colour bar under a centred label that lets mouse events
 * through, and animates the bar with a 1 ms timer. ShowResult calls Start, which sets the text and
 * colour and resets the bar to width 0, and then starts the timer. Each tick calls Grow, which
 * widens the bar by 24 pixels and stops the timer once the bar reaches the panel width. Place lays
 * out both children after every change and keeps the label above the bar.
 */
#include "UResultPanel.h"

#include "UFormLangGui.h"

#include <QLabel>
#include <QTimer>

TResultPanel::TResultPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelResult"));
    ColorBar = new QWidget(this);
    ColorBar->setObjectName(QStringLiteral("ColorBar"));
    ColorBar->setAutoFillBackground(true);
    ColorBar->hide();
    LabelResult = new QLabel(this);
    LabelResult->setObjectName(QStringLiteral("LabelResult"));
    LabelResult->setAlignment(Qt::AlignCenter);
    LabelResult->setAttribute(Qt::WA_TransparentForMouseEvents);
    MarkNotCaption(LabelResult); // an outcome, not a caption
    TimerMsg = new QTimer(this);
    TimerMsg->setObjectName(QStringLiteral("TimerMsg"));
    TimerMsg->setInterval(1);
    connect(TimerMsg, &QTimer::timeout, this, [this] {
        if (!Grow())
            TimerMsg->stop();
    });
    setMinimumWidth(220);
}

QColor TResultPanel::ResultColor(bool ok)
{
    return ok ? QColor(125, 125, 255) : QColor(255, 140, 140);
}

QSize TResultPanel::sizeHint() const
{
    // At least 220 wide, with 8 pixels of margin on each side of the text; a 300-pixel text asks
    // for 316.
    return QSize(qMax(220, LabelResult->sizeHint().width() + 16), LabelResult->sizeHint().height());
}

QString TResultPanel::Text() const
{
    return LabelResult->text();
}

void TResultPanel::ShowResult(const QString &text, bool ok)
{
    Start(text, ResultColor(ok));
    TimerMsg->start();
}

void TResultPanel::Start(const QString &text, const QColor &color)
{
    FColor = color;
    LabelResult->setText(text);
    QPalette p = ColorBar->palette();
    p.setColor(QPalette::Window, color);
    ColorBar->setPalette(p);
    FBarWidth = 0;
    FFilled = false;
    // The size hint depends on the text width, so the layout is told to ask for it again.
    updateGeometry();
    Place();
}

bool TResultPanel::Grow()
{
    // Clamped to the panel width: on a 100-wide panel the ticks give 24, 48, 72, 96, 100, and the
    // fifth tick sets FFilled and returns false.
    FBarWidth = qMin(FBarWidth + 24, width());
    FFilled = FBarWidth >= width();
    Place();
    return !FFilled;
}

void TResultPanel::Place()
{
    ColorBar->setGeometry(0, 0, FBarWidth, height());
    // A bar 0 or 1 pixel wide stays hidden, so nothing shows before the first tick.
    ColorBar->setVisible(FBarWidth > 1);
    LabelResult->setGeometry(rect());
    // Keeps the text drawn over the bar.
    LabelResult->raise();
}

void TResultPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A finished bar keeps covering the whole field when the window grows again
    // (un-maximised, then maximised).
    if (FFilled || FBarWidth > width())
        FBarWidth = width();
    Place();
}
