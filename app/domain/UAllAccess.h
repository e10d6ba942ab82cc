#pragma once
// The predefined permissions (TACCESS): named permissions defined once and assigned to many
// persons, with their changes logged. Access strings are made and read by the codec of
// UAccess (MakeAcsString, DecCode).

#include "UAccess.h"
#include "UPublicFun.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QVector>

#include <vector>

class TDataSet;

class TAllAccess {
public:
    TAllAccess(); // loads the list

    // Reloads every row in table order. A row whose access string cannot be read gets an
    // empty permission (empty string, cleared record) and one log entry naming it; the
    // other rows load as usual.
    void InitAllData();

    // Each change is logged with the permission's name; the list changes only on success.
    bool AddAcs(RAcsItem &AData); // AcsSrting made from AcsData; AccessID filled
    // Refused with a message when another workstation changed the permission since AData
    // was read (StoredName, StoredSrting); AData and the list then hold the stored one. On
    // success AData is what was stored.
    bool EditAcs(RAcsItem &AData);
    // Reads one permission again (another workstation changed it): replaced, added in
    // table order, or taken out when it is gone. False when the table cannot be read.
    bool RefreshAccess(int AcsID);
    // Never permission 1 (no question, no log). Otherwise asks the delete question first;
    // a No returns false without a log entry.
    bool DeleteAcs(const RAcsItem &AData);

    // Name of the permission; the "set for this person" text for -1; empty when unknown.
    QString GetAccessName(int AcsID) const;
    QString GetAccessAcsStr(int AcsID) const; // empty when unknown
    bool GetAccessByID(int AcsID, RAcsItem &Value) const;

    const QVector<RAcsItem> &Items() const { return FItems; }

    // Entries of a permission combo box (names with their AccessID, after the shared "all"
    // entry numbered -1 when ShowAll); entry 0 is the one to select.
    QList<RDevInt> ShowInCBox(bool ShowAll) const;
    // Rows of the permission list: items whose name contains Qury (case-sensitive), all for
    // an empty query.
    std::vector<RAcsItem> ShowInVTV(const QString &Qury) const;

private:
    int IndexOf(int AcsID) const;
    static RAcsItem ReadRow(const TDataSet &ds, QStringList &unreadable);
    static void LogUnreadable(const QStringList &unreadable);

    QVector<RAcsItem> FItems;
};

TAllAccess &AllAccess();
// Frees the registry (shut-down; tests start afresh with it).
void FreeAllAccess();
// The registry when it has been loaded; nullptr otherwise.
TAllAccess *LoadedAllAccess();
