#pragma once
// Keeps the registries in step with the other workstations on a shared PostgreSQL
// database: each change another workstation announces is read again into the registry that
// holds it (only registries already loaded), then told to the screens, which refresh that
// entry. After a reconnect, when announcements may have been missed, the loaded registries
// are read again whole.

#include <QObject>
#include <QString>

class TLiveChanges : public QObject {
    Q_OBJECT

public:
    TLiveChanges(); // listens to the shared connection's announcements

    // One announced change: table in lower case (temployee, tcontrol, taccess, tuser).
    void Apply(const QString &table, int key);
    // Reads every loaded registry again.
    void ReloadAll();

signals:
    void PersonChanged(int EmployeeID);
    void ControlChanged(int ControlID);
    void AccessChanged(int AccessID);
    void UserChanged(int UserID);
    void Reloaded();
};

TLiveChanges &LiveChanges();
// Forgets it (tests, and before the shared connection is made anew).
void FreeLiveChanges();

// The refusal of an edit of a row another workstation changed since it was read.
QString RecordChangedText();
