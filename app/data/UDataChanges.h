#pragma once
// Changes other workstations made to the shared database, as the server announces them
// (PostgreSQL's LISTEN/NOTIFY): the table and the key of each changed row, never its data.
// The local file has one workstation and announces nothing.

#include <QObject>
#include <QString>

// Channel the schema's triggers notify on; the payload is "<table>:<key>" in lower case.
inline constexpr char ChangeChannel[] = "lumora_change";

class TDataChanges : public QObject {
    Q_OBJECT

public:
    // Parses a payload "<table>:<key>"; false when it is not one.
    static bool ParsePayload(const QString &payload, QString &table, int &key);

signals:
    // A row of table (lower case: temployee, tcontrol, taccess, tuser) was stored or
    // deleted by another connection.
    void Changed(const QString &table, int key);
    // The connection was opened again: announcements may have been missed meanwhile, so
    // everything held in memory is to be read again.
    void Reconnected();
};
