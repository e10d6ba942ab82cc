/*
 * Collects log records from any thread in a queue. An idle-priority worker thread hands them one
 * at a time, in order, to the thread the TDebug object lives in, and waits for each delivery to
 * finish. CS guards the queue, the exit flag and the three handlers, and FWake wakes the worker
 * when a record arrives or when Stop begins. Stop ends the worker and then delivers whatever is
 * still queued, with saving only.
 */
#include "UDebug.h"

#include "UClock.h"

#include <QCoreApplication>
#include <QMutexLocker>

class TDebug::TWorker : public QThread {
public:
    explicit TWorker(TDebug *owner)
        : FOwner(owner)
    {
    }

protected:
    void run() override
    {
        RLog record;
        // The loop ends when TakeOldest reports the exit flag.
        while (FOwner->TakeOldest(&record)) {
            // Saving and showing belong to the owner's thread; wait for it like a synchronise.
            QMetaObject::invokeMethod(
                FOwner, [this, record] { FOwner->Deliver(record); }, Qt::BlockingQueuedConnection);
        }
    }

private:
    TDebug *FOwner;
};

TDebug::TDebug(QObject *parent)
    : QObject(parent)
{
    FThread = new TWorker(this);
    FThread->start(QThread::IdlePriority);
}

TDebug::~TDebug()
{
    Stop();
}

void TDebug::AddDebug(bool hand, const QString &msg, const QString &Title, bool Return)
{
    RLog record;
    record.LogTime = Now();
    record.Msg = msg;
    record.Title = Title;
    record.Return = Return;
    record.Hand = hand;
    record.save = true;
    // FUserCode is called while CS is held.
    QMutexLocker locker(&CS);
    if (FUserCode)
        record.UserCode = FUserCode();
    FQueue.enqueue(record);
    FWake.wakeOne();
}

void TDebug::SetSaveLog(TRecordHandler save)
{
    QMutexLocker locker(&CS);
    FSaveLog = std::move(save);
}

void TDebug::SetOnDebugEvent(TRecordHandler event)
{
    QMutexLocker locker(&CS);
    FOnDebugEvent = std::move(event);
}

void TDebug::SetUserCode(std::function<QString()> userCode)
{
    QMutexLocker locker(&CS);
    FUserCode = std::move(userCode);
}

bool TDebug::TakeOldest(RLog *record)
{
    QMutexLocker locker(&CS);
    // Sleeps while the queue is empty instead of polling every millisecond.
    while (FQueue.isEmpty() && !isExit)
        FWake.wait(&CS);
    // Once the flag is set, it returns false even if records remain; Stop delivers those itself.
    if (isExit)
        return false;
    *record = FQueue.dequeue();
    return true;
}

void TDebug::Deliver(const RLog &record)
{
    TRecordHandler save;
    TRecordHandler event;
    {
        QMutexLocker locker(&CS);
        // The handlers are copied under the lock and called outside it, so a handler can call the
        // setters without blocking on CS.
        save = FSaveLog;
        event = FOnDebugEvent;
    }
    if (record.save && save)
        save(record);
    if (event)
        event(record);
}

void TDebug::Stop()
{
    // A second Stop, for example from the destructor, returns here.
    if (!FThread)
        return;
    {
        QMutexLocker locker(&CS);
        isExit = true;
        // Clearing the event handler means the leftover records are saved but not shown.
        FOnDebugEvent = nullptr;
        FWake.wakeAll();
    }
    // The worker may be waiting for this thread to take a record: keep events flowing.
    while (!FThread->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete FThread;
    FThread = nullptr;

    QQueue<RLog> rest;
    {
        QMutexLocker locker(&CS);
        rest.swap(FQueue);
    }
    for (const RLog &record : std::as_const(rest))
        Deliver(record);
}
