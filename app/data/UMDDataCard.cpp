/*
 * Reads and writes a person's card row in TEmployee and the card-write, blacklist-write and
 * lost-card logs, all through one TDataSystem. FullEdit is the shared full-row update behind
 * adding (reusing a deleted row), editing and deleting. GuardStamp adds an optimistic check on
 * TimeStamp, and NothingUpdated explains a guarded update that changed no row. AddEmployee keeps
 * FNoFreeRowIn between calls to skip the search for free rows within a batch where none was found.
 * Only one instance is used, built on the first MDCard() call.
 */
#include "UMDDataCard.h"

#include "UAllConfig.h"

#include <QSqlError>

#include <memory>

namespace {

// Class name passed with every log entry and every OpenDataSet call from this file.
const QString ClassName = QStringLiteral("TMDCard");
constexpr int DefaultPIN = 7395; // every full edit stores the site's default PIN
// Upper bound on tries to claim a deleted row before AddEmployee falls back to inserting a new
// one.
constexpr int ReuseAttempts = 5;

// Function-local static that holds the shared instance; MDCard fills it and ResetMDCardForTest
// empties it.
std::unique_ptr<TMDCard> &Instance()
{
    static std::unique_ptr<TMDCard> instance;
    return instance;
}

QString Id(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

TMDCard::TMDCard(TDataSystem &system)
    : FSystem(system)
{
}

void TMDCard::Log(const QString &error, const QString &funName)
{
    FSystem.LogSoftInfo(error, ClassName, funName);
}

// Every TEmployee column that callers read, without Photo. GetEmployeeDataSetOne and
// GetEmpDataSet(true) use "select *" instead.
const QString &TMDCard::ListColumns()
{
    static const QString columns = QStringLiteral(
        "EmployeeID, EmployeeCode, EmployeeName, EnglishName, CardNo, pin, EmpEnable, Sex, Birthday, "
        "PersonCode, Home, Phone, Email, Car, JobID, DeptID, RegDate, EndDate, ACCESSID, Deleted, Leave, "
        "LeaveDate, BeKQ, Password, MapID, XPoint, YPoint, MapVisible, OwnerDoor, LastEventID, Event2EmpID, "
        "Status, ShowCardNo, Note1, Note2, Note3, Note4, Note5, TimeStamp, isBlackCard, AcsString");
    return columns;
}

// nullopt adds no condition. An invalid stamp asks the dialect to match a row whose TimeStamp is
// null, with no bind. A valid stamp is bound as LoadedStamp. Either way, a row changed since it
// was loaded no longer matches, and the update counts zero rows.
void TMDCard::GuardStamp(QString &sql, TBinds &binds, const std::optional<QDateTime> &loadedStamp) const
{
    if (!loadedStamp)
        return;
    const bool null = !loadedStamp->isValid();
    sql += QStringLiteral(" and ") + FSystem.Dialect().SameMoment(Id("TimeStamp"), Id("LoadedStamp"), null);
    if (!null)
        binds.append({Id("LoadedStamp"), *loadedStamp});
}

// Runs after an update that changed no row. If the update was guarded and the row exists (a
// nonzero lookup), someone else changed it, which gives RSI_M_Changed. An unguarded update, a
// missing row or a failed lookup gives -1.
TRSI TMDCard::NothingUpdated(int EmployeeID, const std::optional<QDateTime> &loadedStamp)
{
    if (loadedStamp) {
        const auto there = FSystem.LookDataExist(Id("EmployeeID"), Id("EmployeeID"), Id("TEmployee"), EmployeeID);
        if (there && there.value() != 0)
            return RSI_M_Changed;
    }
    return static_cast<TRSI>(-1);
}

// Gives Done when a row changed, Missing when none matched (absent, already reused or stamp
// mismatch), Duplicate on a uniqueness violation, and Failed on any other error, which is logged.
TMDCard::TEditResult TMDCard::FullEdit(const REmployee &AData, bool onlyIfDeleted,
                                       const std::optional<QDateTime> &loadedStamp, bool withAcs)
{
    // Deleting a row frees one, so the cached "no free row in this batch" is cleared and the next
    // AddEmployee searches again.
    if (AData.Deleted)
        FNoFreeRowIn = 0; // a row becomes free
    QString sql = QStringLiteral(
        "update TEmployee set CardNo = :CardNo, PIN = :PIN, EmpEnable = :EmpEnable, EmployeeCode = "
        ":EmployeeCode, "
        "EmployeeName = :EmployeeName, ACCESSID = :ACCESSID, Sex = :Sex, Home = :Home, Phone = :Phone, "
        "Email = :Email, Car = :Car, PersonCode = :PersonCode, Note1 = :Note1, Note2 = :Note2, Note3 = "
        ":Note3, "
        "Note4 = :Note4, BirthDay = :BirthDay, RegDate = :RegDate, EndDate = :EndDate, TimeStamp = "
        ":TimeStamp, "
        "isBlackCard = :isBlackCard, Deleted = :Deleted where EmployeeID = :EmployeeID");
    TBinds binds {{Id("CardNo"), AData.CardNo},
                  {Id("PIN"), DefaultPIN},
                  {Id("EmpEnable"), AData.EmpEnable},
                  {Id("EmployeeCode"), AData.EmployeeCode},
                  {Id("EmployeeName"), AData.EmployeeName},
                  {Id("ACCESSID"), AData.AccessID},
                  {Id("Sex"), AData.Sex},
                  {Id("Home"), AData.Home},
                  {Id("Phone"), AData.Phone},
                  {Id("Email"), AData.Email},
                  {Id("Car"), AData.Car},
                  {Id("PersonCode"), AData.PersonCode},
                  {Id("Note1"), AData.Note1},
                  {Id("Note2"), AData.note2},
                  {Id("Note3"), AData.note3},
                  {Id("Note4"), AData.note4},
                  {Id("BirthDay"), AData.Birthday},
                  {Id("RegDate"), AData.RegDate},
                  {Id("EndDate"), AData.AcsData.EndDate},
                  {Id("TimeStamp"), AData.TimeStamp},
                  {Id("isBlackCard"), AData.isBlackCard},
                  {Id("Deleted"), AData.Deleted},
                  {Id("EmployeeID"), AData.EmployeeID}};
    if (onlyIfDeleted) {
        // Taking over a deleted row: the new person must not inherit the former holder's
        // photo, permission or job, so those columns are written as a new row would have them.
        sql.replace(QStringLiteral(" where EmployeeID"),
                    withAcs ? QStringLiteral(", JobID = :JobID, DeptID = :DeptID, AcsString = :AcsString, Photo = NULL"
                                             " where EmployeeID")
                            : QStringLiteral(", JobID = :JobID, DeptID = :DeptID, AcsString = NULL, Photo = NULL"
                                             " where EmployeeID"));
        binds.append({Id("JobID"), AData.JobID});
        binds.append({Id("DeptID"), AData.DeptID});
        if (withAcs)
            binds.append({Id("AcsString"), AData.AcsString});
        // Only while the row is still free, so that two workstations adding at once never
        // write the same row.
        sql += QStringLiteral(" and Deleted = :WasDeleted");
        binds.append({Id("WasDeleted"), true});
    }
    // The stamp condition is appended after the where clause, so it is AND-ed with the id test and
    // with the Deleted test.
    GuardStamp(sql, binds, loadedStamp);
    const auto n = FSystem.ExecCount(sql, binds);
    if (!n) {
        if (n.errorKind() == TErrorKind::Duplicate)
            return TEditResult::Duplicate;
        Log(n.error(), QStringLiteral("EditEmpX"));
        return TEditResult::Failed;
    }
    // ExecCount gives the number of rows changed; only one row can match the EmployeeID.
    return n.value() > 0 ? TEditResult::Done : TEditResult::Missing;
}

// Prefers to take over a row marked deleted and only inserts when none can be had.
// AData.Emp.EmployeeID receives the row's id on success.
TRSI TMDCard::AddEmployee(REmpData &AData, bool WithCardAcs)
{
    const TSqlDialect &dialect = FSystem.Dialect();
    // The where clause travels as part of the table text, so the dialect only adds its own way of
    // taking the first row.
    const QString freeRow = dialect.SelectFirst(QStringLiteral("EmployeeID"),
                                                       QStringLiteral("TEmployee where Deleted = :Deleted"));
    const quint64 batch = FSystem.OpenBatch();
    // The search is skipped when the current batch (nonzero) already found no free row. For
    // example, the first add in batch 7 finds none and stores 7, so later adds in batch 7 insert
    // directly until a deletion resets FNoFreeRowIn. With batch 0 the search always runs.
    for (int attempt = 0; attempt < ReuseAttempts && (batch == 0 || batch != FNoFreeRowIn); ++attempt) {
        const auto id = [&]() -> int {
            const auto found = FSystem.SelectValue(freeRow, {{Id("Deleted"), true}});
            // A failed lookup is logged and treated like "no free row", so the add still proceeds
            // by inserting.
            if (!found) {
                Log(found.error() + QLatin1Char(' ') + freeRow, QStringLiteral("GetEmpDelIDX"));
                return 0;
            }
            return found.value().toInt();
        }();
        if (id <= 0) {
            FNoFreeRowIn = batch;
            break;
        }
        REmployee emp = AData.Emp;
        emp.EmployeeID = id;
        // onlyIfDeleted makes the update match only while the row is still deleted, and no stamp
        // guard applies to a reused row.
        switch (FullEdit(emp, true, std::nullopt, WithCardAcs)) {
        case TEditResult::Done:
            AData.Emp.EmployeeID = id;
            return RSI_M_OK;
        case TEditResult::Failed:
            return RSI_M_Other;
        case TEditResult::Duplicate:
            return RSI_M_Exist;
        case TEditResult::Missing:
            // After ReuseAttempts rows lost in this way, control falls through to the insert.
            continue; // taken by another workstation meanwhile: look again
        }
    }

    // The insert path lets the database assign EmployeeID and writes no Photo, so a new row starts
    // without one.
    const REmployee &e = AData.Emp;
    TBinds values {{QStringLiteral("EmpEnable"), e.EmpEnable},
                   {QStringLiteral("EmployeeCode"), e.EmployeeCode},
                   {QStringLiteral("EmployeeName"), e.EmployeeName},
                   {QStringLiteral("ACCESSID"), e.AccessID},
                   {QStringLiteral("Sex"), e.Sex},
                   {QStringLiteral("JobID"), e.JobID},
                   {QStringLiteral("DeptID"), e.DeptID},
                   {QStringLiteral("Home"), e.Home},
                   {QStringLiteral("Phone"), e.Phone},
                   {QStringLiteral("Email"), e.Email},
                   {QStringLiteral("Car"), e.Car},
                   {QStringLiteral("PersonCode"), e.PersonCode},
                   {QStringLiteral("BirthDay"), e.Birthday},
                   {QStringLiteral("RegDate"), e.RegDate},
                   {QStringLiteral("EndDate"), e.AcsData.EndDate},
                   {QStringLiteral("Note1"), e.Note1},
                   {QStringLiteral("Note2"), e.note2},
                   {QStringLiteral("Note3"), e.note3},
                   {QStringLiteral("Note4"), e.note4},
                   {QStringLiteral("TimeStamp"), e.TimeStamp},
                   {QStringLiteral("Deleted"), e.Deleted},
                   {QStringLiteral("isBlackCard"), e.isBlackCard}};
    // Without WithCardAcs, CardNo and AcsString are not named and keep whatever the table gives a
    // new row.
    if (WithCardAcs)
        values.append({{QStringLiteral("CardNo"), e.CardNo}, {QStringLiteral("AcsString"), e.AcsString}});
    const auto key = FSystem.InsertReturningKey(QStringLiteral("TEmployee"), QStringLiteral("EmployeeID"), values);
    if (!key) {
        // On insert, a uniqueness violation is reported as RSI_M_Exist and is not logged.
        if (key.errorKind() == TErrorKind::Duplicate)
            return RSI_M_Exist; // the card is in use by another person
        Log(key.error(), QStringLiteral("AddEmpX"));
        return RSI_M_Other;
    }
    AData.Emp.EmployeeID = key.value();
    return RSI_M_OK;
}

// Writes the main columns but leaves JobID, DeptID, AcsString and Photo as they are. A zero-row
// result is passed to NothingUpdated, which tells a concurrent change from a missing row.
TRSI TMDCard::EditEmployee(const REmpData &AData, const std::optional<QDateTime> &loadedStamp)
{
    switch (FullEdit(AData.Emp, false, loadedStamp)) {
    case TEditResult::Done:
        return RSI_M_OK;
    case TEditResult::Missing:
        return NothingUpdated(AData.Emp.EmployeeID, loadedStamp);
    case TEditResult::Duplicate:
        return RSI_M_Exist;
    case TEditResult::Failed:
        break;
    }
    return RSI_M_Other;
}

// A soft delete. The person's TEvent, TKQInfo and TKQRecess rows go first, and each failure is
// only logged. The row is then kept, marked deleted and emptied of card number ("0"), employee
// code and person code, so AddEmployee can later reuse it.
TRSI TMDCard::DelEmployee(const REmpData &AData)
{
    static const QString deletions[] = {
        QStringLiteral("delete from TEvent  WHERE   EmployeeID   =  :EmployeeID "),
        QStringLiteral("delete from TKQInfo WHERE   EmployeeID   =  :EmployeeID "),
        QStringLiteral("delete from TKQRecess WHERE   EmployeeID =  :EmployeeID "),
    };
    for (const QString &sql : deletions) {
        const auto n = FSystem.ExecCount(sql, {{Id("EmployeeID"), AData.Emp.EmployeeID}});
        if (!n)
            Log(n.error(), sql);
    }
    REmployee emp = AData.Emp;
    emp.Deleted = true;
    emp.CardNo = QStringLiteral("0");
    emp.EmployeeCode.clear();
    emp.PersonCode.clear();
    // This update has no stamp guard. Because emp.Deleted is true, FullEdit also clears
    // FNoFreeRowIn.
    switch (FullEdit(emp, false)) {
    case TEditResult::Done:
        return RSI_M_OK;
    case TEditResult::Missing:
        return RSI_M_NotExist;
    case TEditResult::Duplicate: // blanking never takes a value; kept for completeness
    case TEditResult::Failed:
        break;
    }
    return RSI_M_Other;
}

// With MCards the card number is left untouched and only permission, access text, end date and
// stamp change. Otherwise CardNo is written too and may hit a uniqueness violation.
TRSI TMDCard::EditEmpCardAcs(const REmpData &AData, bool MCards, const std::optional<QDateTime> &loadedStamp)
{
    const REmployee &e = AData.Emp;
    QString sql = QStringLiteral("update TEmployee set ");
    TBinds binds;
    if (!MCards) {
        sql += QStringLiteral("CardNo = :CardNo, ");
        binds.append({Id("CardNo"), e.CardNo});
    }
    sql += QStringLiteral(
        "ACCESSID = :ACCESSID, AcsString = :AcsString, EndDate = :EndDate, TimeStamp = :TimeStamp "
        "where EmployeeID = :EmployeeID");
    binds.append({{Id("ACCESSID"), e.AccessID},
                  {Id("AcsString"), e.AcsString},
                  {Id("EndDate"), e.AcsData.EndDate},
                  {Id("TimeStamp"), e.TimeStamp},
                  {Id("EmployeeID"), e.EmployeeID}});
    GuardStamp(sql, binds, loadedStamp);
    const auto n = FSystem.ExecCount(sql, binds);
    if (!n) {
        if (n.errorKind() == TErrorKind::Duplicate)
            return RSI_M_Exist; // the card is in use by another person
        Log(n.error(), QStringLiteral("EditEmpX"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : NothingUpdated(e.EmployeeID, loadedStamp);
}

// The update is unguarded. When no row has that id the result is -1, not RSI_M_NotExist.
TRSI TMDCard::EditEmpBlack(const REmpData &AData, bool isBlack)
{
    const auto n = FSystem.ExecCount(
        QStringLiteral("update TEmployee set isBlackCard = :isBlackCard, TimeStamp = :TimeStamp "
                       "where EmployeeID = :EmployeeID"),
        {{Id("isBlackCard"), isBlack},
         {Id("TimeStamp"), AData.Emp.TimeStamp},
         {Id("EmployeeID"), AData.Emp.EmployeeID}});
    if (!n) {
        Log(n.error(), QStringLiteral("EditEmpBlack"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : static_cast<TRSI>(-1);
}

TRSI TMDCard::EditEmployeePhoto(int EmployeeID, const QByteArray &Photo)
{
    // An empty picture is stored as no photo.
    const QVariant bytes = Photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(Photo);
    const auto n = FSystem.ExecCount(
        QStringLiteral("update TEmployee Set Photo = :Photo where EmployeeID=:EmployeeID"),
        {{Id("Photo"), bytes}, {Id("EmployeeID"), EmployeeID}});
    if (!n) {
        Log(n.error(), QStringLiteral("EditEmployeePhoto"));
        return RSI_M_Other;
    }
    return n.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

// One person's row with the ListColumns columns. GetEmployeeDataSetOne gives the same row with
// every column.
TDataSetPtr TMDCard::GetEmpDataSetOf(int EmployeeID)
{
    return FSystem.OpenDataSet(QStringLiteral("select ") + ListColumns()
                                   + QStringLiteral(" from TEmployee where EmployeeID = :EmployeeID"),
                               {{Id("EmployeeID"), EmployeeID}}, ClassName, QStringLiteral("GetEmpDataSetOf"));
}

// Unlike the OpenDataSet calls, this runs the query itself, logs the error with its SQL, and
// returns nullptr on failure.
TDataSetPtr TMDCard::GetEmpDataSet(bool All)
{
    const QString sql = All
        ? QStringLiteral("select *  from  TEmployee order by EmployeeID")
        : QStringLiteral("select ") + ListColumns() + QStringLiteral(" from TEmployee order by EmployeeID");
    auto q = FSystem.Run(sql);
    if (!q) {
        Log(q.error() + QLatin1Char(' ') + sql, QStringLiteral("GetEmpDataSet"));
        return nullptr;
    }
    return std::make_unique<TDataSet>(std::move(q.value()));
}

TDataSetPtr TMDCard::GetEmployeeDataSetOne(int EmployeeID)
{
    return FSystem.OpenDataSet(QStringLiteral("select * from TEmployee\nwhere EmployeeID =:EmployeeID"),
                               {{Id("EmployeeID"), EmployeeID}}, ClassName,
                               QStringLiteral("GetEmployeeDataSetOne"));
}

// On success the key given by the database is stored back into AData.WriteID.
TRSI TMDCard::AddCardWrite(RCardWrite &AData)
{
    const auto key = FSystem.InsertReturningKey(QStringLiteral("TCardWrite"), QStringLiteral("WriteID"),
                                                {{Id("EmployeeID"), AData.EmployeeID},
                                                 {Id("CardNo"), AData.CardNo},
                                                 {Id("AcsString"), AData.AcsString},
                                                 {Id("WriteTime"), AData.WriteTime},
                                                 {Id("UserCode"), AData.UserCode},
                                                 {Id("Complete"), AData.Complete}});
    if (!key) {
        Log(key.error(), QStringLiteral("AddCardWrite"));
        return RSI_M_Other;
    }
    AData.WriteID = key.value();
    return RSI_M_OK;
}

namespace {
// Column order matches the positions that GetCardWriteObj reads, 0 to 6.
const QString CardWriteColumns =
    QStringLiteral("w.WriteID, w.EmployeeID, w.CardNo, w.AcsString, w.WriteTime, w.UserCode, w.Complete");
}

TDataSetPtr TMDCard::GetLastCardWrites()
{
    // The newest row of each person: the highest key, as keys grow with every write.
    return FSystem.OpenDataSet(QStringLiteral("select ") + CardWriteColumns
                                   + QStringLiteral(" from TCardWrite w join (select EmployeeID, max(WriteID) as "
                                                    "LastID from TCardWrite group by EmployeeID) l on "
                                                    "w.WriteID = l.LastID order by w.EmployeeID"),
                               {}, ClassName, QStringLiteral("GetLastCardWrites"));
}

// Every write for one person, newest first by WriteID.
TDataSetPtr TMDCard::GetCardWriteHistory(int EmployeeID)
{
    return FSystem.OpenDataSet(QStringLiteral("select ") + CardWriteColumns
                                   + QStringLiteral(" from TCardWrite w where w.EmployeeID = :EmployeeID "
                                                    "order by w.WriteID desc"),
                               {{Id("EmployeeID"), EmployeeID}}, ClassName,
                               QStringLiteral("GetCardWriteHistory"));
}

// Reads by position, so it needs a dataset with CardWriteColumns in their order, as
// GetLastCardWrites and GetCardWriteHistory give.
RCardWrite TMDCard::GetCardWriteObj(const TDataSet &ds)
{
    RCardWrite w;
    w.WriteID = ds.Int(0);
    w.EmployeeID = ds.Int(1);
    w.CardNo = ds.String(2);
    w.AcsString = ds.String(3);
    w.WriteTime = ds.DateTime(4);
    w.UserCode = ds.String(5);
    w.Complete = ds.Bool(6);
    return w;
}

TRSI TMDCard::AddBlackCardWrite(RBlackCardWrite &AData)
{
    // The five card slots Cards[0] to Cards[4] go to columns Card1 to Card5.
    const auto key = FSystem.InsertReturningKey(QStringLiteral("TBlackCardWrite"), QStringLiteral("WriteID"),
                                                {{Id("Act"), AData.Act},
                                                 {Id("Card1"), AData.Cards[0]},
                                                 {Id("Card2"), AData.Cards[1]},
                                                 {Id("Card3"), AData.Cards[2]},
                                                 {Id("Card4"), AData.Cards[3]},
                                                 {Id("Card5"), AData.Cards[4]},
                                                 {Id("WriteTime"), AData.WriteTime},
                                                 {Id("UserCode"), AData.UserCode}});
    if (!key) {
        Log(key.error(), QStringLiteral("AddBlackCardWrite"));
        return RSI_M_Other;
    }
    AData.WriteID = key.value();
    return RSI_M_OK;
}

TDataSetPtr TMDCard::GetBlackCardWrites()
{
    return FSystem.OpenDataSet(
        QStringLiteral("select WriteID, Act, Card1, Card2, Card3, Card4, Card5, WriteTime, "
                       "UserCode from TBlackCardWrite order by WriteID"),
        {}, ClassName, QStringLiteral("GetBlackCardWrites"));
}

RBlackCardWrite TMDCard::GetBlackCardWriteObj(const TDataSet &ds)
{
    RBlackCardWrite w;
    w.WriteID = ds.Int(0);
    w.Act = ds.Int(1);
    for (int i = 0; i < 5; ++i)
        w.Cards[std::size_t(i)] = ds.Value(2 + i).toLongLong();
    w.WriteTime = ds.DateTime(7);
    w.UserCode = ds.String(8);
    return w;
}

TRSI TMDCard::AddLostCard(RLostCard &AData)
{
    // The lost reason is stored as its integer value and converted back to TLostReason by
    // GetLostCardObj.
    const auto key = FSystem.InsertReturningKey(QStringLiteral("TLostCard"), QStringLiteral("LostID"),
                                                {{Id("CardNo"), AData.CardNo},
                                                 {Id("EmployeeID"), AData.EmployeeID},
                                                 {Id("EmployeeCode"), AData.EmployeeCode},
                                                 {Id("EmployeeName"), AData.EmployeeName},
                                                 {Id("Reason"), int(AData.Reason)},
                                                 {Id("LostTime"), AData.LostTime},
                                                 {Id("UserCode"), AData.UserCode},
                                                 {Id("CardEnd"), AData.CardEnd},
                                                 {Id("CardLevel"), AData.CardLevel},
                                                 {Id("Restored"), AData.Restored}});
    if (!key) {
        Log(key.error(), QStringLiteral("AddLostCard"));
        return RSI_M_Other;
    }
    AData.LostID = key.value();
    return RSI_M_OK;
}

// Zero rows changed means no lost-card entry has that id, which gives RSI_M_NotExist.
TRSI TMDCard::SetLostCardRestored(int LostID, bool Restored)
{
    const auto changed
        = FSystem.ExecCount(QStringLiteral("update TLostCard set Restored = :Restored where LostID = :LostID"),
                            {{Id("Restored"), Restored}, {Id("LostID"), LostID}});
    if (!changed) {
        Log(changed.error(), QStringLiteral("SetLostCardRestored"));
        return RSI_M_Other;
    }
    return changed.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

TRSI TMDCard::DelLostCard(int LostID)
{
    const auto changed = FSystem.ExecCount(QStringLiteral("delete from TLostCard where LostID = :LostID"),
                                           {{Id("LostID"), LostID}});
    if (!changed) {
        Log(changed.error(), QStringLiteral("DelLostCard"));
        return RSI_M_Other;
    }
    return changed.value() > 0 ? RSI_M_OK : RSI_M_NotExist;
}

TDataSetPtr TMDCard::GetLostCards()
{
    return FSystem.OpenDataSet(
        QStringLiteral("select LostID, CardNo, EmployeeID, EmployeeCode, EmployeeName, Reason, LostTime, "
                       "UserCode, CardEnd, CardLevel, Restored from TLostCard order by LostID"),
        {}, ClassName, QStringLiteral("GetLostCards"));
}

// Positions follow the column order of GetLostCards.
RLostCard TMDCard::GetLostCardObj(const TDataSet &ds)
{
    RLostCard c;
    c.LostID = ds.Int(0);
    c.CardNo = ds.String(1);
    c.EmployeeID = ds.Int(2);
    c.EmployeeCode = ds.String(3);
    c.EmployeeName = ds.String(4);
    c.Reason = TLostReason(ds.Int(5));
    c.LostTime = ds.DateTime(6);
    c.UserCode = ds.String(7);
    c.CardEnd = ds.DateTime(8);
    c.CardLevel = ds.Int(9);
    c.Restored = ds.Bool(10);
    return c;
}

// Returns true only when a live (not deleted) row holds value in column and that row is not
// EmployeeID. column is spliced into the SQL text, while the value is bound. Only the first row
// found counts. For example, checking a code held by row 30 on behalf of row 12 gives true, and
// checking on behalf of row 30 gives false. Errors and no match give false.
bool TMDCard::CheckValue(const QString &column, int EmployeeID, const QString &value, const QString &funName)
{
    auto q = FSystem.Run(QStringLiteral("select EmployeeID from TEmployee where deleted = :Deleted and ")
                             + column + QStringLiteral(" =:Value"),
                         {{Id("Deleted"), false}, {Id("Value"), value}});
    if (!q) {
        Log(q.error(), funName);
        return false;
    }
    QSqlQuery &query = q.value();
    if (!query.next()) {
        if (query.lastError().isValid())
            Log(query.lastError().text(), funName);
        return false;
    }
    const int id = query.value(0).toInt();
    query.finish();
    // A found id of 0 or less counts as taken by someone else.
    return id > 0 ? id != EmployeeID : true;
}

bool TMDCard::CheckCard(int EmployeeID, const QString &CardNo)
{
    // The typed card number is first converted to its stored form, and the comparison uses that
    // form.
    const auto stored = Config().SaveInputCard(CardNo);
    if (!stored)
        return false; // not a card number: nobody can hold it
    return CheckValue(QStringLiteral("CardNO"), EmployeeID, stored.value(), QStringLiteral("CheckCard"));
}

// Fills Name and Code of the first live person other than EmployeeID who holds the card. "0", the
// value DelEmployee writes, never counts as a holder.
bool TMDCard::CardHolder(int EmployeeID, const QString &CardNo, QString &Name, QString &Code)
{
    const auto stored = Config().SaveInputCard(CardNo);
    if (!stored || stored.value() == QLatin1String("0"))
        return false;
    auto q = FSystem.Run(
        QStringLiteral("select EmployeeName, EmployeeCode from TEmployee where deleted = :Deleted "
                       "and CardNO = :Value and EmployeeID <> :EmployeeID"),
        {{Id("Deleted"), false}, {Id("Value"), stored.value()}, {Id("EmployeeID"), EmployeeID}});
    if (!q) {
        Log(q.error(), QStringLiteral("CardHolder"));
        return false;
    }
    QSqlQuery &query = q.value();
    if (!query.next()) {
        if (query.lastError().isValid())
            Log(query.lastError().text(), QStringLiteral("CardHolder"));
        return false;
    }
    Name = query.value(0).toString();
    Code = query.value(1).toString();
    query.finish();
    return true;
}

// Counts the live people who hold permission AccessID, or returns -1 when the query fails.
int TMDCard::CountAccessHolders(int AccessID)
{
    auto q = FSystem.Run(
        QStringLiteral("select count(*) from TEmployee where deleted = :Deleted and ACCESSID = :AccessID"),
        {{Id("Deleted"), false}, {Id("AccessID"), AccessID}});
    if (!q) {
        Log(q.error(), QStringLiteral("CountAccessHolders"));
        return -1;
    }
    QSqlQuery &query = q.value();
    if (!query.next()) {
        Log(query.lastError().text(), QStringLiteral("CountAccessHolders"));
        return -1;
    }
    const int count = query.value(0).toInt();
    query.finish();
    return count;
}

bool TMDCard::CheckCode(int EmployeeID, const QString &Code)
{
    return CheckValue(QStringLiteral("EmployeeCode"), EmployeeID, Code, QStringLiteral("CheckCode"));
}

bool TMDCard::CheckNO(int EmployeeID, const QString &PersonCode)
{
    return CheckValue(QStringLiteral("PersonCode"), EmployeeID, PersonCode, QStringLiteral("CheckNO"));
}

// Built on the first call with DataSystem() and reused after that.
TMDCard &MDCard()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TMDCard>(DataSystem());
    return *instance;
}

// Drops the shared instance, so the next MDCard() call builds a new one with empty state.
void ResetMDCardForTest()
{
    Instance().reset();
}
