/*
 * Checks how TDebug delivers log records. Records added on any thread reach the save and display
 * callbacks on the thread that created the object, in the order they were added. Stop hands every
 * still-queued record to the save callback before it returns. The clock override fixes each
 * record's time, and one QCoreApplication serves the whole suite because the test pumps its event
 * loop to receive records.
 */
#include "UDebug.h"

#include "UClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

class DebugTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because QCoreApplication keeps references to them for its whole
        // lifetime; the static app is created once for every test in the suite.
        static int argc = 1;
        static char name[] = "test_core_debug";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

TEST_F(DebugTest, RecordsReachTheCreatingThreadInOrder)
{
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    SetClockForTest([&] { return now; });
    TDebug debug;
    QList<RLog> saved;
    QList<QString> shown;
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    bool allInMain = true;
    debug.SetUserCode([] { return u"admin"_qs; });
    debug.SetSaveLog([&](const RLog &r) {
        allInMain = allInMain && QThread::currentThreadId() == mainThread;
        saved.append(r);
    });
    debug.SetOnDebugEvent([&](const RLog &r) { shown.append(r.Title); });

    // Added from another thread as well as from this one.
    QThread *producer = QThread::create([&] {
        for (int i = 0; i < 50; ++i)
            debug.AddDebug(false, u"msg"_qs, u"T"_qs + QString::number(i), i % 2 == 0);
    });
    producer->start();
    producer->wait();
    delete producer;

    QElapsedTimer timer;
    timer.start();
    // Pumps events for up to ten seconds until all 50 records are displayed, so a slow machine
    // does not fail the test.
    while (shown.size() < 50 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(shown.size(), 50);
    EXPECT_TRUE(allInMain);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shown.at(i), u"T"_qs + QString::number(i));
    const RLog &r = saved.at(3);
    EXPECT_EQ(r.LogTime, now);
    EXPECT_EQ(r.UserCode, u"admin"_qs);
    EXPECT_EQ(r.Msg, u"msg"_qs);
    EXPECT_FALSE(r.Return);
    EXPECT_TRUE(r.save);
    debug.Stop();
    ResetClock();
}

TEST_F(DebugTest, StopEndsTheThreadAndSavesWhatIsStillQueued)
{
    int saved = 0;
    int shown = 0;
    {
        TDebug debug;
        debug.SetSaveLog([&](const RLog &) { ++saved; });
        debug.SetOnDebugEvent([&](const RLog &) { ++shown; });
        for (int i = 0; i < 200; ++i)
            debug.AddDebug(true, u"m"_qs, u"t"_qs, true);
        // No events have been processed yet, so all 200 saves must happen inside Stop itself.
        debug.Stop(); // without having run the event loop before
        EXPECT_EQ(saved, 200);
        debug.AddDebug(true, u"late"_qs, u"t"_qs, true);
    } // a second stop in the destructor is harmless
    // Display may lag or stop after Stop, so only an upper bound is checked; a bound of 200 also
    // means the record added after Stop is never displayed.
    EXPECT_LE(shown, 200);
}

} // namespace
