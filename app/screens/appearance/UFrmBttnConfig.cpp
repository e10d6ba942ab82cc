/*
 * Builds a checklist of toolbar items and keeps their shown state in step with TBttnConfig. The
 * constructor adds one checkable row per item, in the order given, with the item's Key held in
 * Qt::UserRole, and ticks the rows once. showEvent ticks them again from the stored config on
 * every show the program asks for, so a dialog shown again after Cancel loses its unsaved ticks.
 * OKClick collects key and tick pairs in row order and saves them, and it closes the dialog only
 * when the save succeeds.
 */
#include "UFrmBttnConfig.h"

#include "UAllLanguage.h"
#include "UBttnConfig.h"
#include "UMessages.h"

#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmBttnConfig::TFrmBttnConfig(const QList<RToolItem> &items, QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("按钮配置"));
    auto *box = new QVBoxLayout(ClientArea());
    box->setContentsMargins(16, 12, 16, 8);
    auto *label = new QLabel(QStringLiteral("工具栏上显示的按钮："), ClientArea());
    label->setObjectName(QStringLiteral("Label_Buttons"));
    box->addWidget(label);
    CheckList_Buttons = new QListWidget(ClientArea());
    CheckList_Buttons->setObjectName(QStringLiteral("CheckList_Buttons"));
    box->addWidget(CheckList_Buttons, 1);
    for (const RToolItem &item : items) {
        auto *row = new QListWidgetItem(item.Caption, CheckList_Buttons);
        row->setData(Qt::UserRole, item.Key);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    FormShow();
    resize(300, 420);
}

void TFrmBttnConfig::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window;
    // skipping them keeps ticks made before the window was minimized.
    if (!event->spontaneous())
        FormShow();
}

void TFrmBttnConfig::FormShow()
{
    // A fresh config is read on every call, so the ticks follow what was last saved and not what
    // this dialog last held.
    const TBttnConfig config;
    for (int i = 0; i < CheckList_Buttons->count(); ++i) {
        QListWidgetItem *row = CheckList_Buttons->item(i);
        row->setCheckState(config.Shown(row->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TFrmBttnConfig::OKClick()
{
    TBFrmEdit::OKClick();
    QList<RBttnValue> values;
    for (int i = 0; i < CheckList_Buttons->count(); ++i) {
        const QListWidgetItem *row = CheckList_Buttons->item(i);
        values.append({row->data(Qt::UserRole).toString(), row->checkState() == Qt::Checked});
    }
    TBttnConfig config;
    // On a failed save the message is shown and the dialog stays open with the user's ticks
    // intact.
    if (TStatus s = config.Save(values); !s) {
        Messages().Error(s.error());
        return;
    }
    accept();
}
