/*
 * InitForm runs once, at the first Polish event, guarded by two flags. The broadcast slots reload
 * captions and look only after that. Both counts are stored so they can be sent again.
 */
#include "UBBFrm.h"

#include "UAllLanguage.h"
#include "UFormBroadcast.h"
#include "UFormLangGui.h"
#include "UStype.h"
#include "UVTVHeadManager.h"

#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

TBBFrm::TBBFrm(QWidget *parent)
    : QDialog(parent)
{
    // Before InitForm has run the reload is skipped, because InitForm loads everything itself.
    connect(&FormBroadcast(), &TFormBroadcast::ReloadStype, this, [this] {
        if (FInitialised)
            loadStype();
    });
    connect(&FormBroadcast(), &TFormBroadcast::ReloadLanguage, this, [this] {
        if (FInitialised)
            loadLanguage();
    });
}

TBBFrm::~TBBFrm() = default;

void TBBFrm::InitForm()
{
    if (FInitialised || FInitialising)
        return;
    // FInitialising stops a nested call from running the loads twice. The column settings exist
    // before any load, so overrides can use them.
    FInitialising = true;
    VTVHeadManager();
    loadLanguage();
    loadStype();
    loadImages();
    FInitialising = false;
    FInitialised = true;
}

bool TBBFrm::event(QEvent *event)
{
    // Polish arrives before the form is first shown, so captions and look are in place for the
    // first paint.
    if (event->type() == QEvent::Polish)
        InitForm();
    return QDialog::event(event);
}

TVTVHeadManager &TBBFrm::VTVHeadManager()
{
    // Created on first use with the form's section name, and kept for the form's lifetime.
    if (!FVTVHeadManager)
        FVTVHeadManager = std::make_unique<TVTVHeadManager>(FormSection(this));
    return *FVTVHeadManager;
}

void TBBFrm::loadLanguage()
{
    LoadCaption(CaptionLang(), this);
}

void TBBFrm::loadStype()
{
    const TAllStype &st = AllStype();
    // Only menus existing at this call are styled; menus created later wait for the next reload.
    for (QMenu *menu : findChildren<QMenu *>())
        st.ApplyPopupMenu(menu);
    st.ApplyFont(this, QStringLiteral("FormFont"));
    // Every edit of the form, also those inside group boxes and pages: their text takes the
    // edit colours, not the form's.
    st.ApplyEdits(this, false);
    // Every push and tool button takes the button look, so its text keeps its own background
    // (a toolbar's buttons take the toolbar's).
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if ((qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b)) && !qobject_cast<QToolBar *>(b->parentWidget()))
            st.ApplyButton(b);
}

void TBBFrm::ShowNum(int num)
{
    // The count is stored even without a callback, so RepainNumShow can send it again.
    NumShow = num;
    if (FOnShowMessage)
        FOnShowMessage(LangStr(QStringLiteral("Num"), QStringLiteral("数量：")) + QString::number(num));
}

void TBBFrm::ShowSelectNum(int num)
{
    NumSelectShow = num;
    if (FOnShowMessage2)
        FOnShowMessage2(LangStr(QStringLiteral("SelectedNum"), QStringLiteral("选中数量："))
                        + QString::number(num));
}

void TBBFrm::RepainNumShow()
{
    // Sends both stored counts again with the current language text.
    ShowNum(NumShow);
    ShowSelectNum(NumSelectShow);
}
