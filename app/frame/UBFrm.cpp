/*
 * Adds window dragging by attached controls, plus a callback naming the list tree in use. The
 * event filter watches each attached control, and MouseDown records the cursor offset that later
 * moves shift the window by.
 */
#include "UBFrm.h"

#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

TBFrm::TBFrm(QWidget *parent)
    : TBBFrm(parent)
{
}

void TBFrm::loadStype()
{
    // The broadcast restyle calls only loadStype, so images reload with every style change.
    loadImages();
    TBBFrm::loadStype();
}

void TBFrm::SelectCurVTV(TListTree *VTV)
{
    if (FOnShowCurSelVTV)
        FOnShowCurSelVTV(VTV);
}

void TBFrm::AttachMouseDown(QWidget *control)
{
    if (control)
        control->installEventFilter(this);
}

void TBFrm::MouseDown(QWidget *, const QPoint &globalPos)
{
    FDragging = true;
    // Example: frame at (100, 100) and press at (130, 110) give offset (30, 10); a move to (200,
    // 200) then places the window at (170, 190).
    FDragOffset = globalPos - window()->frameGeometry().topLeft();
}

bool TBFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    // Only a top-level form drags; an embedded one leaves its parent alone. Events always go on to
    // the base, so the control still sees its clicks.
    if (control && isWindow()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton)
                MouseDown(control, me->globalPosition().toPoint());
        } else if (event->type() == QEvent::MouseMove && FDragging) {
            window()->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - FDragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            FDragging = false;
        }
    }
    return TBBFrm::eventFilter(watched, event);
}

QVBoxLayout *TBFrm::ScrollingPage(QWidget **page)
{
    // This sets the form's own layout, so the form must not have one yet.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    *page = new QWidget(scroll);
    (*page)->setObjectName(QStringLiteral("PanelClient"));
    scroll->setWidget(*page);
    auto *main = new QVBoxLayout(*page);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(12);
    return main;
}
