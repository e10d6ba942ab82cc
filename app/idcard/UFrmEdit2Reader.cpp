/*
 * Dialog that shows the stored port and reader kind as combo selections and writes both back on
 * OK.
 */
#include "UFrmEdit2Reader.h"

#include "UAllConfig.h"
#include "UCardDll.h"
#include "UMessages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QShowEvent>

TFrmEdit2Reader::TFrmEdit2Reader(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("通讯接口"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(20, 16, 20, 16);
    form->setVerticalSpacing(10);
    Label_Com = new QLabel(QStringLiteral("串口："), ClientArea());
    Label_Com->setObjectName(QStringLiteral("Label_Com"));
    CBox_Com = new QComboBox(ClientArea());
    CBox_Com->setObjectName(QStringLiteral("CBox_Com"));
    // The port list holds only COM1, so only a stored index of 0 selects an item.
    CBox_Com->addItem(QStringLiteral("COM1"));
    Label_Type = new QLabel(QStringLiteral("读卡器厂家："), ClientArea());
    Label_Type->setObjectName(QStringLiteral("Label_Type"));
    CBox_Type = new QComboBox(ClientArea());
    CBox_Type->setObjectName(QStringLiteral("CBox_Type"));
    TBCardDll::ShowTypeInCbox(CBox_Type);
    form->addRow(Label_Com, CBox_Com);
    form->addRow(Label_Type, CBox_Type);
    resize(340, 150);
}

void TFrmEdit2Reader::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Only a show the program asked for reloads the stored values. A show from the window system,
    // such as restoring a minimized window, keeps the operator's unsaved choices.
    if (!event->spontaneous())
        FormShow();
}

void TFrmEdit2Reader::FormShow()
{
    // A stored number without an item shows no selection.
    const auto select = [](QComboBox *box, int index) {
        // For example, a stored kind of 5 with three items selects nothing.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    select(CBox_Com, Config().China2Port());
    select(CBox_Type, Config().China2Reader());
}

void TFrmEdit2Reader::OKClick()
{
    TBFrmEdit::OKClick();
    TConfig &config = Config();
    TStatus port = config.SetChina2Port(CBox_Com->currentIndex());
    TStatus kind = config.SetChina2Reader(CBox_Type->currentIndex());
    // Both settings are stored before the check. On failure the port's error is shown if there is
    // one, and the dialog stays open.
    if (!port || !kind) {
        Messages().Error(!port ? port.error() : kind.error());
        return;
    }
    accept();
}
