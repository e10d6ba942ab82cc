/*
 * Provides one shared progress window for long operations run on the user-interface thread,
 * created on first use and tracked by a QPointer. showEvent sets running and clears bebreak, so
 * each showing starts a fresh run. The cancel button, Escape, the close button and BreakFrmProcess
 * set bebreak and clear running, while EndProcess clears only running. Process and OnLoadingEmp
 * pump events after each step, which is how a click on "取消" gets handled while the operation's
 * loop is still running.
 */
#include "UFrmProcess.h"

#include "UStype.h"
#include "UStypeControls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrmProcess::TFrmProcess(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("进度条"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The window's own bottom panel is hidden.
    PanelBottom->hide(); // the window has its own "取消"

    auto *box = new QVBoxLayout(ClientArea());
    box->setContentsMargins(16, 12, 16, 12);
    box->setSpacing(8);
    LabelCaption = new QLabel(ClientArea());
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelInfo = new QLabel(ClientArea());
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setMinimumWidth(360);
    ProgressBar = new QProgressBar(ClientArea());
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A range of 0..1 stands until BeginProcess sets the real one.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    Button_Cancel = new QPushButton(QStringLiteral("取消"), ClientArea());
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setAutoDefault(false);
    box->addWidget(LabelCaption);
    box->addWidget(LabelInfo);
    box->addWidget(ProgressBar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Button_Cancel);
    box->addLayout(row);
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { Break(); });
}

void TFrmProcess::loadStype()
{
    TBFrmEdit::loadStype();
    AllStype().ApplyProgress(ProgressBar);
    AllStype().ApplyButton(Button_Cancel);
}

void TFrmProcess::BeginProcess(const QString &ACaption, int Max)
{
    // qMax keeps the maximum at least 1: a QProgressBar with range 0..0 shows a busy indicator
    // instead of a bar.
    ProgressBar->setRange(0, qMax(Max, 1));
    ProgressBar->setValue(0);
    LabelCaption->setText(ACaption);
    LabelInfo->clear();
    Button_Cancel->show();
    show();
    raise();
    QCoreApplication::processEvents();
}

void TFrmProcess::Process(const QString &Info)
{
    LabelInfo->setText(Info);
    // The step stops at the maximum: with Max 3, a fourth call leaves the bar at 3.
    ProgressBar->setValue(qMin(ProgressBar->value() + 1, ProgressBar->maximum()));
    // The operator's "取消" reaches bebreak only while events flow.
    QCoreApplication::processEvents();
}

void TFrmProcess::CanBreak(bool brk)
{
    Button_Cancel->setVisible(brk);
}

void TFrmProcess::OnLoadingEmp(int index, int All)
{
    // Index 1 marks the first employee, so the bar is reset there and cancel is hidden.
    if (index == 1) {
        ProgressBar->setRange(0, qMax(All, 1));
        ProgressBar->setValue(0);
        Button_Cancel->hide();
        show();
    }
    ProgressBar->setValue(qMin(ProgressBar->value() + 1, ProgressBar->maximum()));
    QCoreApplication::processEvents();
}

void TFrmProcess::EndProcess()
{
    // bebreak is left as it was, so a caller can still read whether a break was asked.
    running = false;
    hide();
}

void TFrmProcess::Break()
{
    bebreak = true;
    running = false;
    hide();
}

void TFrmProcess::showEvent(QShowEvent *event)
{
    running = true;
    bebreak = false;
    TBFrmEdit::showEvent(event);
}

void TFrmProcess::closeEvent(QCloseEvent *event)
{
    bebreak = true;
    running = false;
    TBFrmEdit::closeEvent(event);
}

void TFrmProcess::reject()
{
    Break(); // Escape and the window's close button ask for a break like "取消"
}

namespace {
// QPointer turns null when the window is deleted, so FrmProcess creates a new one instead of using
// a dangling pointer.
QPointer<TFrmProcess> &Instance()
{
    static QPointer<TFrmProcess> instance;
    return instance;
}
} // namespace

TFrmProcess &FrmProcess()
{
    if (!Instance())
        Instance() = new TFrmProcess;
    return *Instance();
}

bool FrmProcessRunning()
{
    return Instance() && Instance()->running;
}

void BreakFrmProcess()
{
    // Same effect as the private Break, but only while a run is active.
    if (Instance() && Instance()->running) {
        Instance()->bebreak = true;
        Instance()->running = false;
        Instance()->hide();
    }
}

void FreeFrmProcess()
{
    // Deleting a null pointer is a no-op, so repeated calls do nothing.
    delete Instance().data();
    Instance() = nullptr;
}
