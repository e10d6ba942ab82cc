/*
 * Builds one dialog with two roles, chosen by the First flag: a frameless, always-on-top splash
 * with step and personnel progress bars, or a modal about box that closes on any left click. The
 * constructor builds the layout once. ShowSplash and ShowAbout each run InitForm and FillInfo
 * again and swap the window flags before showing. FillInfo reads the software name and eight
 * caption and value pairs from the style set's "Published" section. Step and OnLoadingEmp advance
 * the bars and call processEvents, so the splash repaints while start-up work keeps the event loop
 * busy.
 */
#include "UFrmStart.h"
#include "UPublicFun.h"

#include "UAllConfig.h"
#include "UPublicObjectGui.h"
#include "UStype.h"
#include "UStypeControls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QDate BuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day.
    return QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
}

QString SoftFileVersionText()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("0.0");
    // An empty application version shows as "0.0"; the date part comes from TPublicFun::DateText.
    return version + QStringLiteral("  ") + TPublicFun::DateText(BuildDate());
}

void ShowStyleImage(QLabel *image, const QString &fileName)
{
    // Short-circuits: an empty name or a path that is not a file never reaches ShowImage, and a
    // failing ShowImage also clears and hides the label.
    const bool shown = !fileName.isEmpty() && QFileInfo(fileName).isFile() && ShowImage(image, fileName);
    if (!shown)
        image->clear();
    image->setVisible(shown);
}

TFrmStart::TFrmStart(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Only the cancel button of the base edit form stays; the event filter exempts it so its own
    // click handling runs.
    BitBtn_OK->hide();

    auto *box = new QVBoxLayout(ClientArea());
    box->setContentsMargins(20, 16, 20, 12);
    box->setSpacing(10);

    ImageBack = new QLabel(ClientArea());
    ImageBack->setObjectName(QStringLiteral("ImageBack"));
    ImageBack->setAlignment(Qt::AlignCenter);
    ImageBack->hide();
    box->addWidget(ImageBack);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    ImageLog = new QLabel(ClientArea());
    ImageLog->setObjectName(QStringLiteral("ImageLog"));
    ImageLog->hide();
    head->addWidget(ImageLog, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    LabelSoftName = new QLabel(ClientArea());
    LabelSoftName->setObjectName(QStringLiteral("LabelSoftName"));
    QFont big = LabelSoftName->font();
    // The title is drawn at 1.8 times the label's default point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    LabelSoftName->setFont(big);
    LabelFileVer = new QLabel(ClientArea());
    LabelFileVer->setObjectName(QStringLiteral("LabelFileVer"));
    titles->addWidget(LabelSoftName);
    titles->addWidget(LabelFileVer);
    titles->addStretch(1);
    head->addLayout(titles, 1);
    box->addLayout(head);

    PanelInfo = new TStypePanel(ClientArea());
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    auto *grid = new QGridLayout(PanelInfo);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(12);
    // Rows are numbered 1 to 8 in the object names but from 0 in the lists and grid rows, so index
    // i in FillInfo is LabelCap{i+1}.
    for (int i = 1; i <= 8; ++i) {
        auto *cap = new QLabel(PanelInfo);
        cap->setObjectName(QStringLiteral("LabelCap%1").arg(i));
        auto *txt = new QLabel(PanelInfo);
        txt->setObjectName(QStringLiteral("LabelTxt%1").arg(i));
        txt->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(cap, i - 1, 0, Qt::AlignRight);
        grid->addWidget(txt, i - 1, 1);
        CapLabels << cap;
        TxtLabels << txt;
    }
    grid->setColumnStretch(1, 1);
    box->addWidget(PanelInfo);

    LabelStart = new QLabel(ClientArea());
    LabelStart->setObjectName(QStringLiteral("LabelStart"));
    LabelPerent = new QLabel(ClientArea());
    LabelPerent->setObjectName(QStringLiteral("LabelPerent"));
    LabelPerent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(LabelStart, 1);
    stepRow->addWidget(LabelPerent);
    box->addLayout(stepRow);
    ProgressBar = new QProgressBar(ClientArea());
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBarEmp = new QProgressBar(ClientArea());
    ProgressBarEmp->setObjectName(QStringLiteral("ProgressBarEmp"));
    ProgressBarEmp->setTextVisible(false);
    ProgressBarEmp->hide();
    box->addWidget(ProgressBar);
    box->addWidget(ProgressBarEmp);
    // The step text, percentage and bars stay hidden until ShowSplash shows them.
    ShowProgress(false);

    // Any click on the window or its labels closes the about box.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    setMinimumWidth(460);
}

void TFrmStart::FillInfo()
{
    const QString name = Config().Software().SoftwareName;
    LabelSoftName->setText(name);
    // An empty software name hides the title label instead of leaving a blank line.
    LabelSoftName->setVisible(!name.isEmpty());
    LabelFileVer->setText(SoftFileVersionText());
    const TAllStype &st = AllStype();
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        const QString cap = st.ReadString(QStringLiteral("Published"), QStringLiteral("Cap%1").arg(i + 1));
        const QString txt = st.ReadString(QStringLiteral("Published"), QStringLiteral("Txt%1").arg(i + 1));
        CapLabels[i]->setText(cap);
        TxtLabels[i]->setText(txt);
        // A row without a value is left out, its caption with it.
        CapLabels[i]->setVisible(!txt.isEmpty());
        TxtLabels[i]->setVisible(!txt.isEmpty());
        any = any || !txt.isEmpty();
    }
    // The whole panel hides when none of the eight rows has a value.
    PanelInfo->setVisible(any);
}

void TFrmStart::loadImages()
{
    const TAllStype &st = AllStype();
    ShowStyleImage(ImageLog, st.ReadImage(QStringLiteral("FormAbout"), QStringLiteral("FormAboutLog")));
    ShowStyleImage(ImageBack, st.ReadImage(QStringLiteral("FormAbout"), QStringLiteral("FormAboutBack")));
    FillInfo();
}

void TFrmStart::loadStype()
{
    TBFrmEdit::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyPanel(PanelInfo, QStringLiteral("FormAbort"));
    st.ApplyFrameColor(PanelInfo, QStringLiteral("FormAbortBox"));
    for (QLabel *l : CapLabels)
        st.ApplyFont(l, QStringLiteral("PublishedCapFont"));
    for (QLabel *l : TxtLabels)
        st.ApplyFont(l, QStringLiteral("PublishedTxtFont"));
    st.ApplyProgress(ProgressBar);
    st.ApplyProgress(ProgressBarEmp);
}

void TFrmStart::ShowProgress(bool show)
{
    LabelStart->setVisible(show);
    LabelPerent->setVisible(show);
    ProgressBar->setVisible(show);
    if (!show)
        ProgressBarEmp->hide();
}

void TFrmStart::ShowSplash(int Parts)
{
    // Set before the window shows, so clicks on the splash do not close it.
    First = true;
    InitForm();
    FillInfo();
    // Changing the window flags hides a visible widget, which is why show() follows below.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    PanelBottom->hide();
    // qMax keeps at least one step, so Parts 0 gives a 0..1 bar and the percentage in Step never
    // divides by zero.
    ProgressBar->setRange(0, qMax(Parts, 1));
    ProgressBar->setValue(0);
    LabelStart->clear();
    LabelPerent->setText(QStringLiteral("0%"));
    ShowProgress(true);
    adjustSize();
    show();
    raise();
    // Paints the splash at once, before start-up work continues without returning to the event
    // loop.
    QCoreApplication::processEvents();
}

void TFrmStart::Step(const QString &text)
{
    // Clamped at the maximum, so extra Step calls stay at 100%.
    ProgressBar->setValue(qMin(ProgressBar->value() + 1, ProgressBar->maximum()));
    if (!text.isEmpty())
        LabelStart->setText(text);
    // Integer percentage, e.g. step 3 of 8 gives 300 / 8 = 37%.
    LabelPerent->setText(QString::number(ProgressBar->value() * 100 / qMax(ProgressBar->maximum(), 1))
                         + QLatin1Char('%'));
    QCoreApplication::processEvents();
}

void TFrmStart::OnLoadingEmp(int index, int All)
{
    // An index of 0 or 1 restarts the bar from zero and shows it.
    if (index <= 1) {
        ProgressBarEmp->setValue(0);
        ProgressBarEmp->show();
    }
    // The size may grow while the list fills.
    ProgressBarEmp->setMaximum(qMax(All, 1));
    ProgressBarEmp->setValue(qMin(index, ProgressBarEmp->maximum()));
    // Repaint now and then, not for every person.
    if (index <= 1 || index >= All || index % 500 == 0)
        QCoreApplication::processEvents();
}

int TFrmStart::ShowAbout()
{
    // Clearing First enables click-to-close in mousePressEvent and eventFilter.
    First = false;
    InitForm();
    FillInfo();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    PanelBottom->show();
    ShowProgress(false);
    adjustSize();
    // The flags change above hid the window; exec shows it again, modally, and its result is
    // returned.
    return exec();
}

void TFrmStart::mousePressEvent(QMouseEvent *event)
{
    // While it serves as splash, the press goes to the base class instead.
    if (!First && event->button() == Qt::LeftButton) {
        close();
        return;
    }
    TBFrmEdit::mousePressEvent(event);
}

bool TFrmStart::eventFilter(QObject *watched, QEvent *event)
{
    // Filters the children hooked in the constructor; the cancel button is exempt, and returning
    // true swallows the press that closed the box.
    if (!First && event->type() == QEvent::MouseButtonPress && watched != BitBtn_Cancel) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            close();
            return true;
        }
    }
    return TBFrmEdit::eventFilter(watched, event);
}
