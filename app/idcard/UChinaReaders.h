#pragma once
// The three reader kinds behind one call for the personnel editor: one adapter per kind,
// created on first use and kept (a library that did not load is not tried again).

#include "UCardDll.h"
#include "UChReader.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// What the personnel editor takes from a card, whatever the kind.
struct RIDCardRead {
    QString Name;
    int GenderCode = -1; // kinds 0 and 1: the card's gender code
    QString SexText; // kind 2: the sex as delivered
    QString Nation;
    QDateTime Birthday; // invalid when the card's date is none
    QString Address;
    QString IDNumber;
    QImage Photo; // null when there is none to show
    QString PhotoError; // kinds 0 and 1: why the photo file could not be read
};

TCardDll &CardDll();
TCardDllHuaShi &CardDllHuaShi();
TChReader &ChReader();
// The adapter of a kind (China2Reader); nullptr for an unknown kind.
TBCardDll *ChinaReader(int kind);

// Reads a card with the adapter of the kind. The state says how it ended; card is filled only
// when it is TReadState::Read.
TReadState ReadIDCard(int kind, int port, RIDCardRead &card);
// The one line an operator sees for a reader that cannot be used (library missing, reader not
// found); empty for the other states.
QString ReaderStateText(int kind, TReadState state);

// Frees the adapters (and closes their libraries); the next use creates them again.
void FreeChinaReaders();
