#include "UFrmEditAcsItem.h"

#include "UAcsPanel.h"
#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UClock.h"
#include "UPublicObject.h"
#include "UStypeControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

TFrmEditAcsItem::TFrmEditAcsItem(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("权限明细"));
    QWidget *client = ClientArea();
    auto *outer = new QVBoxLayout(client);
    outer->setContentsMargins(12, 12, 12, 8);

    Panel = new TAcsPanel(client);
    Label_Name = new QLabel(QStringLiteral("名称："), Panel);
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    Edit_Name = new QLineEdit(Panel);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Name->setMaxLength(40);
    Panel->HeadGrid->addWidget(Label_Name, 0, 0);
    Panel->HeadGrid->addWidget(Edit_Name, 0, 1, 1, 3);
    outer->addWidget(Panel, 1);
    // The controller buttons share the bottom row with OK and cancel, at its left.
    Panel->AddTabButtons(PanelBottom, ButtonRow());

    resize(640, 600);
}

void TFrmEditAcsItem::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditAcsItem::FormShow()
{
    // A permission without a real date gets one before the pickers show it, so that the
    // operator sees the date that will be stored.
    if (EndDateUnset(AccessData.AcsData.EndDate))
        AccessData.AcsData.EndDate = DefaultEndDate();
    Panel->ShowAcs(&AccessData.AcsData, true);
    if (AccessData.AccessID != 0) {
        Edit_Name->setText(AccessData.AccessName);
    } else {
        // A new permission starts empty, whatever the dialog showed last.
        Panel->TimeEdit_End->setTime(QTime(0, 0, 0));
        Edit_Name->clear();
    }
    Edit_Name->setFocus();
}

void TFrmEditAcsItem::OKClick()
{
    TBFrmEdit::OKClick();
    const QString name = Edit_Name->text().trimmed();
    if (PublicObject().CheckStrIsNill(name, LangStr(QStringLiteral("AcsName"), QStringLiteral("名称"))))
        return;
    RAcsItem item = AccessData;
    if (!Panel->Collect(item.AcsData))
        return;
    item.AccessName = name;

    // A refused store is logged by the registry; the dialog stays open.
    const bool ok = item.AccessID != 0 ? AllAccess().EditAcs(item) : AllAccess().AddAcs(item);
    if (!ok) {
        if (item.StoredName != AccessData.StoredName || item.StoredSrting != AccessData.StoredSrting) {
            // Changed on another workstation: the dialog shows the stored permission now.
            AccessData = item;
            FormShow();
        }
        return;
    }
    item.AcsSrting = MakeAcsString(item.AcsData);
    AccessData = item;
    accept();
}
