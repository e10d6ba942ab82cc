#pragma once
// One running copy per user: the first copy listens on a local socket named from
// "Lumora_AcsSoft" and the user id; a second copy finds it, sends "raise" and ends.

#include <QObject>
#include <QString>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // fullName: the socket path; empty gives DefaultServerName().
    explicit TSingleInstance(const QString &fullName = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket in the user's private runtime folder when there is one, else in the
    // temporary folder; the name carries the user id.
    static QString DefaultServerName();

    // True when another copy answered; it has been asked to come to the front.
    bool SendRaiseToRunning();
    // Starts listening (replacing a stale socket of our own). False when the guard cannot
    // be set up; the program then runs unguarded.
    bool Listen();

    const QString &ServerName() const { return FName; }

signals:
    // A second copy asked this one to come to the front.
    void RaiseRequested();

private:
    bool SocketIsOurs() const;

    QString FName;
    QLocalServer *FServer = nullptr;
};
