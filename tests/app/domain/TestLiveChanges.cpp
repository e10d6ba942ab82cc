// Several workstations on one database: another workstation's changes reach the loaded
// registries through the server's announcements, and an edit of a row changed elsewhere
// since it was read is refused instead of overwriting it. The other workstation is a second
// connection to the same database making the changes the data modules make.

#include "DomainTestEnv.h"
#include "UAllAccess.h"
#include "UAllControl.h"
#include "UEmployee.h"
#include "ULiveChanges.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// A second workstation on the same database: it opens its own named Qt connection, to the SQLite
// file or to the PostgreSQL database, and runs SQL through TDataSystemConfig::Exec with the
// matching dialect. Its changes go around the registries and live-change machinery of this
// process, so they reach them only as another workstation's changes would.
class TOtherStation {
public:
    TOtherStation(TEngine engine, const QString &file, const QString &database)
    {
        // Both branches only register the connection. The local handle is dropped at the end of
        // its block, and the named connection stays in Qt's registry.
        if (engine == TEngine::SQLite) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
            db.setDatabaseName(file);
        } else {
            const RPgServer s = PgServer();
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), Name);
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setUserName(s.user);
            db.setDatabaseName(database);
        }
        Dialect = TSqlDialect(engine == TEngine::SQLite ? TSqlDialect::SQLite : TSqlDialect::PostgreSQL);
        // QSqlDatabase::database with its default open flag opens the registered connection.
        // Opened records whether that worked, and SetUp asserts it.
        Opened = QSqlDatabase::database(Name).isOpen();
    }
    ~TOtherStation()
    {
        // Passing false fetches the handle without reopening it. The temporary is gone before
        // removeDatabase runs, so no handle to the connection is left at removal.
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    void Exec(const QString &sql, const TBinds &binds = {})
    {
        auto q = TDataSystemConfig::Exec(QSqlDatabase::database(Name, false), Dialect, sql, binds);
        // A failing statement fails the test but does not stop it. The message carries the driver
        // error and the SQL text.
        EXPECT_TRUE(q.ok()) << q.error().toStdString() << " in " << sql.toStdString();
    }

    bool Opened = false;

private:
    // The connection name is fixed, so only one TOtherStation may exist at a time.
    const QString Name = QStringLiteral("OtherStation");
    TSqlDialect Dialect;
};

// Events of the announcements as "<kind>:<key>".
struct TSeen {
    // Grows in arrival order and is never trimmed by Watch. Callers clear it between phases.
    QStringList events;
    void Watch()
    {
        TLiveChanges &live = LiveChanges();
        // Every connection uses the live-change object as its context, so the connections end when
        // that object is freed. Each lambda appends to events.
        QObject::connect(&live, &TLiveChanges::PersonChanged, &live,
                         [this](int id) { events << QStringLiteral("person:%1").arg(id); });
        QObject::connect(&live, &TLiveChanges::ControlChanged, &live,
                         [this](int id) { events << QStringLiteral("control:%1").arg(id); });
        QObject::connect(&live, &TLiveChanges::AccessChanged, &live,
                         [this](int id) { events << QStringLiteral("access:%1").arg(id); });
        QObject::connect(&live, &TLiveChanges::UserChanged, &live,
                         [this](int id) { events << QStringLiteral("user:%1").arg(id); });
        QObject::connect(&live, &TLiveChanges::Reloaded, &live,
                         [this] { events << QStringLiteral("reloaded"); });
    }
    // Runs the event loop until every wanted event has come (at most a few seconds).
    bool WaitFor(const QStringList &wanted)
    {
        // At most 5 s in all, however many events are wanted.
        QDeadlineTimer deadline(5000);
        const auto all = [&] {
            for (const QString &w : wanted)
                if (!events.contains(w))
                    return false;
            return true;
        };
        while (!all() && !deadline.hasExpired()) {
            // Announcements are delivered only while the event loop runs. Each pass handles
            // pending events for up to 20 ms, then sleeps 5 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // Checked again after the deadline, so an event handled in the last pass still counts.
        return all();
    }
};

} // namespace

// Runs each test for the engine given by GetParam. SetUp frees the singletons so the registries
// load from this test's database, opens the other workstation, and seeds one person, one
// controller and one permission. It keeps their IDs as assigned by the Add calls.
class TLiveChangesTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        // Freeing first drops any registry left loaded from an earlier test.
        FreeAll();
        Other = std::make_unique<TOtherStation>(GetParam(), DbFile, PgDatabase);
        ASSERT_TRUE(Other->Opened);

        REmpData ann;
        ann.Emp.EmployeeCode = QStringLiteral("P1");
        ann.Emp.EmployeeName = QStringLiteral("Ann");
        ASSERT_TRUE(AllEmployee().AddEmployee(ann));
        PersonID = ann.Emp.EmployeeID;
        RICControl gate;
        gate.ControlName = QStringLiteral("Gate A");
        gate.SerialNo = QStringLiteral("S-1");
        gate.Address = 3;
        ASSERT_TRUE(AllControl().AddControl(gate));
        ControlID = gate.ControlID;
        RAcsItem day;
        day.AccessName = QStringLiteral("Day");
        ASSERT_TRUE(AllAccess().AddAcs(day));
        AccessID = day.AccessID;
        // New rows enter the lists at the next load.
        AllEmployee().Refresh();
        AllControl().InitAllData();
        // The seeding may have recorded messages. Clearing them leaves MessageTexts with only what
        // the test itself causes.
        Messages.Records.clear();
    }
    void TearDown() override
    {
        // The second connection is closed before the registries and the base fixture tear down the
        // database.
        Other.reset();
        FreeAll();
        TDomainTest::TearDown();
    }
    static void FreeAll()
    {
        FreeLiveChanges();
        FreeAllEmployee();
        FreeAllControl();
        FreeAllAccess();
    }
    QString Stored(const QString &sql, int id)
    {
        // Reads straight from the database through this workstation's connection, bypassing the
        // registries, to show what is really stored.
        return SqlValue(sql, {{QStringLiteral("id"), id}}).toString();
    }

    std::unique_ptr<TOtherStation> Other;
    int PersonID = 0;
    int ControlID = 0;
    int AccessID = 0;
};

TEST_P(TLiveChangesTest, AnEditOfARowChangedElsewhereIsRefusedAndTheStoredOneShown)
{
    // All three copies are read before the other workstation changes the rows, so each copy is
    // stale from then on.
    REmpData person = AllEmployee().GeREmpDataByID(PersonID);
    RICControl gate = AllControl().GetControlByID(ControlID);
    RAcsItem day;
    ASSERT_TRUE(AllAccess().GetAccessByID(AccessID, day));

    // Sixty seconds past the stopped test clock, so the person's and controller's stamps differ
    // from the ones just read.
    const QDateTime later = Clock.addSecs(60);
    Other->Exec(
        QStringLiteral("update TEmployee set EmployeeName = 'Bob', TimeStamp = :t where EmployeeID = :id"),
        {{QStringLiteral("t"), later}, {QStringLiteral("id"), PersonID}});
    Other->Exec(QStringLiteral("update TControl set Name = 'Gate B', TimeTamp = :t where ControlID = :id"),
                {{QStringLiteral("t"), later}, {QStringLiteral("id"), ControlID}});
    // No stamp is set on the permission, yet the edit below is refused all the same.
    Other->Exec(QStringLiteral("update TACCESS set AccessName = 'Night' where AccessID = :id"),
                {{QStringLiteral("id"), AccessID}});

    person.Emp.EmployeeName = QStringLiteral("Ann 2");
    EXPECT_FALSE(AllEmployee().EditEmp(person));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(PersonID).Emp.EmployeeName, QStringLiteral("Bob"));
    REmpData issue = person;
    EXPECT_FALSE(AllEmployee().EditEmpCardAcs(issue, true));
    // A refused card-and-permission edit also overwrites the caller's copy with the stored row.
    EXPECT_EQ(issue.Emp.EmployeeName, QStringLiteral("Bob")); // the caller gets the stored person

    gate.ControlName = QStringLiteral("Gate A 2");
    EXPECT_FALSE(AllControl().EditControl(gate));
    // The refusal reason is kept after the call and read through LastRSI. The caller's gate is
    // replaced with the stored controller.
    EXPECT_EQ(AllControl().LastRSI(), RSI_M_Changed);
    EXPECT_EQ(gate.ControlName, QStringLiteral("Gate B"));
    EXPECT_EQ(AllControl().GetControlByID(ControlID).ControlName, QStringLiteral("Gate B"));

    day.AccessName = QStringLiteral("Day 2");
    EXPECT_FALSE(AllAccess().EditAcs(day));
    EXPECT_EQ(AllAccess().GetAccessName(AccessID), QStringLiteral("Night"));

    // One record-changed message for each of the four refused edits.
    EXPECT_EQ(MessageTexts(), QStringList(4, RecordChangedText()));
    EXPECT_EQ(Stored(QStringLiteral("select EmployeeName from TEmployee where EmployeeID = :id"), PersonID),
              QStringLiteral("Bob"));
    EXPECT_EQ(Stored(QStringLiteral("select Name from TControl where ControlID = :id"), ControlID),
              QStringLiteral("Gate B"));
    EXPECT_EQ(Stored(QStringLiteral("select AccessName from TACCESS where AccessID = :id"), AccessID),
              QStringLiteral("Night"));

    // What is shown now can be edited, twice in the same millisecond too (the clock stands
    // still here): each change moves the guard, so the first copy is stale afterwards.
    REmpData fresh = AllEmployee().GeREmpDataByID(PersonID);
    fresh.Emp.EmployeeName = QStringLiteral("Bob 2");
    // The first edit of a fresh copy succeeds and moves the guard. The same copy, sent again at
    // 454, is then refused even though the clock has not moved.
    EXPECT_TRUE(AllEmployee().EditEmp(fresh));
    fresh.Emp.EmployeeName = QStringLiteral("Bob 3");
    EXPECT_FALSE(AllEmployee().EditEmp(fresh));
    REmpData again = AllEmployee().GeREmpDataByID(PersonID);
    again.Emp.EmployeeName = QStringLiteral("Bob 3");
    EXPECT_TRUE(AllEmployee().EditEmp(again));
    // gate was refreshed to the stored row by the refusal above, so it is current now.
    EXPECT_TRUE(AllControl().EditControl(gate));
    EXPECT_TRUE(AllControl().EditControl(gate)); // Data carries the new stamp
    RAcsItem night;
    ASSERT_TRUE(AllAccess().GetAccessByID(AccessID, night));
    night.AccessName = QStringLiteral("Night 2");
    EXPECT_TRUE(AllAccess().EditAcs(night));
    EXPECT_EQ(Stored(QStringLiteral("select EmployeeName from TEmployee where EmployeeID = :id"), PersonID),
              QStringLiteral("Bob 3"));
}

TEST_P(TLiveChangesTest, ChangesOfAnotherWorkstationReachTheLoadedRegistries)
{
    // Only PostgreSQL connections announce changes; the SQLite run checks just that.
    if (GetParam() == TEngine::SQLite) {
        // The local file has one workstation: nothing to listen to.
        EXPECT_FALSE(DataSystem().AnnouncesChanges());
        return;
    }
    ASSERT_TRUE(DataSystem().AnnouncesChanges());
    // The user registry is created before the change, so the announcement finds it loaded.
    AllUser();
    TSeen seen;
    seen.Watch();

    Other->Exec(QStringLiteral("update TEmployee set EmployeeName = 'Bob' where EmployeeID = :id"),
                {{QStringLiteral("id"), PersonID}});
    // The person gets an explicit ID, 500, so its event is known in advance. The controller's ID
    // is assigned by the server and read back through this workstation's connection.
    Other->Exec(QStringLiteral("insert into TEmployee (EmployeeID, EmployeeCode, EmployeeName, CardNo) "
                               "values (500, 'P500', 'Cid', '0')"));
    Other->Exec(
        QStringLiteral("insert into TControl (Name, Serial, Type, ICAddress) values ('Lift', 'S-2', 0, 1)"));
    Other->Exec(QStringLiteral("update TACCESS set AccessName = 'Night' where AccessID = :id"),
                {{QStringLiteral("id"), AccessID}});
    Other->Exec(QStringLiteral("update TUser set UserName = 'Chief' where UserID = 1"));
    const int liftID
        = SqlValue(QStringLiteral("select ControlID from TControl where Serial = 'S-2'")).toInt();
    // On timeout the failure lists every event that did arrive.
    ASSERT_TRUE(seen.WaitFor({QStringLiteral("person:%1").arg(PersonID), QStringLiteral("person:500"),
                              QStringLiteral("control:%1").arg(liftID),
                              QStringLiteral("access:%1").arg(AccessID), QStringLiteral("user:1")}))
        << seen.events.join(QLatin1Char(' ')).toStdString();

    // The registries hold the other workstation's values with no explicit reload by the test.
    EXPECT_EQ(AllEmployee().GeREmpDataByID(PersonID).Emp.EmployeeName, QStringLiteral("Bob"));
    EXPECT_EQ(AllEmployee().GeREmpDataByCode(QStringLiteral("P500")).Emp.EmployeeID, 500);
    EXPECT_EQ(AllControl().GetControlBySerial(QStringLiteral("S-2")).ControlName, QStringLiteral("Lift"));
    EXPECT_EQ(AllAccess().GetAccessName(AccessID), QStringLiteral("Night"));
    EXPECT_EQ(AllUser().GetUser(1)->Data().UserName, QStringLiteral("Chief"));

    // This workstation's own change is in its registry already and is not announced to it.
    seen.events.clear();
    REmpData own = AllEmployee().GeREmpDataByID(PersonID);
    own.Emp.EmployeeName = QStringLiteral("Bob 2");
    ASSERT_TRUE(AllEmployee().EditEmp(own));
    Other->Exec(QStringLiteral("update TACCESS set AccessName = 'Night 2' where AccessID = :id"),
                {{QStringLiteral("id"), AccessID}});
    // The other workstation's later change marks that announcements have been delivered. The
    // person's ID must not be among them.
    ASSERT_TRUE(seen.WaitFor({QStringLiteral("access:%1").arg(AccessID)}));
    EXPECT_FALSE(seen.events.contains(QStringLiteral("person:%1").arg(PersonID)));

    // Changes made while the connection was down are read at the reconnect.
    DataSystem().CloseConnection();
    // Made while this workstation is disconnected, so it can arrive only through the reload at
    // reconnect.
    Other->Exec(QStringLiteral("update TEmployee set EmployeeName = 'Dan' where EmployeeID = :id"),
                {{QStringLiteral("id"), PersonID}});
    ASSERT_TRUE(DataSystem().EnsureOpen().ok());
    // After a reconnect a single Reloaded event is expected in place of per-row events, and the
    // registry then shows the change.
    ASSERT_TRUE(seen.WaitFor({QStringLiteral("reloaded")}));
    EXPECT_EQ(AllEmployee().GeREmpDataByID(PersonID).Emp.EmployeeName, QStringLiteral("Dan"));
}

// Instantiates the fixture's tests for the engines this macro names, and each run gets its engine
// from GetParam.
LUMORA_DB_ENGINES(TLiveChangesTest);
