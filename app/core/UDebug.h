#pragma once
// TDebug: a queue of log records filled from anywhere and drained by an idle-priority
// thread, which hands each record to the thread that created the queue (the GUI thread)
// to be saved through the operation log and shown.

#include "ULogRecord.h"

#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class TDebug : public QObject {
public:
    using TRecordHandler = std::function<void(const RLog &)>;

    // Starts the thread; records are delivered in the thread this object lives in.
    explicit TDebug(QObject *parent = nullptr);
    ~TDebug() override; // stops

    // Queues a record stamped with the present time and the current user's code, marked to
    // be saved as a log record.
    void AddDebug(bool hand, const QString &msg, const QString &Title, bool Return);

    // Saves a marked record (the operation log); set at start-up.
    void SetSaveLog(TRecordHandler save);
    // Called for every record after saving (FOnDebugEvent).
    void SetOnDebugEvent(TRecordHandler event);
    // Gives the current user's code for the stamp.
    void SetUserCode(std::function<QString()> userCode);

    // Ends the thread, keeping the caller's events flowing until it has ended. Records still
    // queued are then saved here, so no log entry is lost at shut-down.
    void Stop();

private:
    class TWorker;
    void Deliver(const RLog &record);
    bool TakeOldest(RLog *record);

    QMutex CS;
    QWaitCondition FWake;
    QQueue<RLog> FQueue;
    bool isExit = false;
    TRecordHandler FSaveLog;
    TRecordHandler FOnDebugEvent;
    std::function<QString()> FUserCode;
    QThread *FThread = nullptr;
};
