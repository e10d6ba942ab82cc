#pragma once
// A form that reports the list tree in use to the main window and can be dragged by any
// control it attaches.

#include "UBBFrm.h"

class QVBoxLayout;
class TListTree;

class TBFrm : public TBBFrm {
    Q_OBJECT

public:
    explicit TBFrm(QWidget *parent = nullptr);

    std::function<void(TListTree *)> FOnShowCurSelVTV;

    void loadStype() override; // images first, then the base look
    void SelectCurVTV(TListTree *VTV);
    // Left-dragging the control moves the window.
    void AttachMouseDown(QWidget *control);
    virtual void MouseDown(QWidget *control, const QPoint &globalPos);

public slots:
    void CloseClick() { close(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A page that scrolls when the window is smaller than its content; returns the page's
    // layout (margins 16, spacing 12). The page is the "PanelClient" of the style sets.
    QVBoxLayout *ScrollingPage(QWidget **page);

private:
    QPoint FDragOffset;
    bool FDragging = false;
};
