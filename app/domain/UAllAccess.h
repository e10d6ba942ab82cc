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
    // Never permission 1 (no question, no log). A permission nobody holds: the delete
    // question first; a No returns false without a log entry. A permission persons hold:
    // the operator is told how many and chooses the permission they move to; without a
    // choice nothing is deleted (no log entry), with one as DeleteAcsMovingHolders.
    bool DeleteAcs(const RAcsItem &AData);
    // Moves every holder of AData to the predefined permission MoveTo and deletes AData,
    // stored together or not at all (no question); a refusal is told in a message. Never
    // permission 1, nor a move to AData itself or to a permission that is not there.
    bool DeleteAcsMovingHolders(const RAcsItem &AData, int MoveTo);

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
    // The moves to target (none without holders) and the deletion in one group, logged.
    bool StoreDeletion(const RAcsItem &AData, const RAcsItem &target);
    static RAcsItem ReadRow(const TDataSet &ds, QStringList &unreadable);
    static void LogUnreadable(const QStringList &unreadable);

    QVector<RAcsItem> FItems;
};

TAllAccess &AllAccess();
// Frees the registry (shut-down; tests start afresh with it).
void FreeAllAccess();
// The registry when it has been loaded; nullptr otherwise.
TAllAccess *LoadedAllAccess();
