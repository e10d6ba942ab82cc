/*
 * Editing dialog frame. A back panel holds a top line over the client area the derived dialog
 * fills. A bottom panel holds a separator and a right-aligned OK/Close row. OK only resets the
 * result, and Close rejects.
 */
#include "UBFrmEdit.h"

#include "UStype.h"
#include "UStypeControls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TBFrmEdit::TBFrmEdit(QWidget *parent)
    : TBFrm(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    PanelBack = new TStypePanel(this);
    PanelBack->setObjectName(QStringLiteral("PanelBack"));
    auto *back = new QVBoxLayout(PanelBack);
    back->setContentsMargins(0, 0, 0, 0);
    back->setSpacing(0);
    LineTop = new TStypeLine(Qt::Horizontal, PanelBack);
    LineTop->setObjectName(QStringLiteral("LineTop"));
    back->addWidget(LineTop); // spans the full width from the left edge
    FClient = new QWidget(PanelBack);
    // The client area between the top line and the bottom panel, under the object name the style
    // sets use for client pages.
    FClient->setObjectName(QStringLiteral("PanelClient"));
    back->addWidget(FClient, 1);

    PanelBottom = new TStypePanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QVBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 8);
    bottom->setSpacing(8);
    SeparatorLine = new TStypeLine(Qt::Horizontal, PanelBottom);
    SeparatorLine->setObjectName(QStringLiteral("SeparatorLine"));
    bottom->addWidget(SeparatorLine);
    // Kept in FButtonRow. The leading stretch pushes the buttons right, 12 pixels from each edge.
    auto *buttons = FButtonRow = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("确定(&O)"), PanelBottom);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    // OK is the default button and Close is not auto-default, so Enter presses OK.
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("关闭(&C)"), PanelBottom);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setAutoDefault(false);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    bottom->addLayout(buttons);

    // The back panel takes all extra height (stretch 1); the bottom panel keeps its natural height
    // at the foot.
    outer->addWidget(PanelBack, 1);
    outer->addWidget(PanelBottom);

    connect(BitBtn_OK, &QPushButton::clicked, this, &TBFrmEdit::OKClick);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBFrmEdit::OKClick()
{
    setResult(0); // stays open; the derived dialog closes with OK after saving
}

void TBFrmEdit::loadStype()
{
    // The base look goes over the whole form first; the lines and panels then get their form-frame
    // entries.
    TBFrm::loadStype();
    const TAllStype &st = AllStype();
    st.ApplyLine(LineTop, QStringLiteral("FormTopLine"));
    st.ApplyLine(SeparatorLine, QStringLiteral("FormBLine"));
    st.ApplyPanel(PanelBack, QStringLiteral("FormPanel"));
    st.ApplyPanel(PanelBottom, QStringLiteral("FormBPanel"));
    st.ApplyFrameColor(PanelBack, QStringLiteral("FormBox"));
    st.ApplyEdits(PanelBack, false);
    st.ApplyEdits(PanelBottom, false);
    st.ApplyButton(BitBtn_OK);
    st.ApplyButton(BitBtn_Cancel);
}
