/*
 * Keeps the operator list (TAllUser, owning one TUser per TUser row) and, apart from it, the
 * logged-in operator as its own TUser held in a static slot. TUser pairs an RUser with its decoded
 * rights in FUserPower. It checks the lock before any right, and lets UserID 1 pass every right
 * check. Login and LoginWithoutPassword build a record and go through FinishLogin, which installs
 * a new logged-in TUser only when it holds the Login right. The list entry and the logged-in copy
 * are different objects, so RefreshUser and SaveEditorPowers copy changes across when the UserIDs
 * match.
 */
#include "UAllUser.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UMessages.h"
#include "UPublicObject.h"

#include <memory>
#include <optional>

namespace {

constexpr int AdministratorID = 1; // has every right, whatever its string holds

// The operator list, made on first use by AllUser.
std::unique_ptr<TAllUser> &Instance()
{
    static std::unique_ptr<TAllUser> instance;
    return instance;
}

// Owned apart from the list, so reloading or freeing the list leaves the logged-in operator in
// place.
std::unique_ptr<TUser> &LoggedIn()
{
    static std::unique_ptr<TUser> user;
    return user;
}

void ShowNoPower()
{
    Messages().Error(LangStr(QStringLiteral("UserNoPower"), QStringLiteral("您没有该操作的权限!")));
}

} // namespace

// --- TUser -------------------------------------------------------------------------------

TUser::TUser(const RUser &AData, TAllUser *owner)
    : TBClass<RUser>(AData)
    , FOwner(owner)
    , FUserPower(AData.PowerStr)
{
}

bool TUser::HasLock(bool ShowDlg) const
{
    // The lock message is shown at most once per check, since HasPowr returns before its own
    // message when locked.
    if (FLock && ShowDlg)
        Messages().Error(LangStr(QStringLiteral("SystemIsLock"), QStringLiteral("系统被锁定!")));
    return FLock;
}

bool TUser::HasPowr(const QString &PwrName, bool ShowDlg) const
{
    if (HasLock(ShowDlg))
        return false;
    // The administrator skips the rights string, but the lock check above still applies.
    const bool granted = FData.UserID == AdministratorID || FUserPower.HasPowr(PwrName);
    if (!granted && ShowDlg)
        ShowNoPower();
    return granted;
}

bool TUser::CheckPassword(const QString &password) const
{
    int id = 0;
    QString power, name;
    // The password is checked by a fresh database login. It counts only when that login reports
    // this user's own UserID.
    return DataSystem().Login(FData.UserCode, password, id, power, name) == RSI_M_OK && id == FData.UserID;
}

bool TUser::EdiTUser(const RUser &AData)
{
    if (DataSystem().EditUser(AData) != RSI_M_OK)
        return false;
    const QString stored = FData.PassWord;
    FData = AData;
    // A typed password is stored hashed; memory keeps what was there (empty keeps it again).
    FData.PassWord = AData.PassWord == stored ? stored : QString();
    return true;
}

bool TUser::SavePower()
{
    // A copy is encoded and sent, so FData changes only after the database accepts it.
    RUser record = FData;
    record.PowerStr = FUserPower.Encode();
    if (DataSystem().SetPower(record) != RSI_M_OK)
        return false;
    FData = record;
    // Decoded again from the stored string, so FUserPower matches what was saved.
    SyUser();
    return true;
}

void TUser::SyUser()
{
    FUserPower.Decode(FData.PowerStr);
}

void TUser::SetData(const RUser &AData)
{
    FData = AData;
    SyUser();
}

// --- TAllUser ----------------------------------------------------------------------------

TAllUser::TAllUser()
{
    InitAllData();
}

TAllUser::~TAllUser()
{
    // A logged-in copy made by this list loses its owner pointer instead of keeping one to a freed
    // list.
    if (LoggedIn() && LoggedIn()->Owner() == this)
        LoggedIn()->SetOwner(nullptr);
}

void TAllUser::InitAllData()
{
    // Cleared first, so an unreadable table leaves an empty list.
    Clear();
    TDataSetPtr ds = DataSystem().GetUserDataSet();
    if (!ds)
        return;
    while (ds->Next()) {
        RUser r = ReadUser(*ds);
        // index is the position in the list at load time.
        r.index = Count();
        Add(std::make_unique<TUser>(r, this));
    }
    ds->Close();
}

RUser TAllUser::ReadUser(const TDataSet &ds)
{
    RUser r;
    r.UserID = ds.Int(ds.FieldIndex(QStringLiteral("UserID")));
    r.UserCode = ds.String(ds.FieldIndex(QStringLiteral("UserCode")));
    r.UserName = ds.String(ds.FieldIndex(QStringLiteral("UserName")));
    r.PassWord = ds.String(ds.FieldIndex(QStringLiteral("UserPassWord")));
    r.PowerStr = ds.String(ds.FieldIndex(QStringLiteral("ICPower")));
    return r;
}

bool TAllUser::RefreshUser(int UserID)
{
    TDataSetPtr ds = DataSystem().OpenDataSet(QStringLiteral("select * from TUser where UserID = :UserID"),
                                              {{QStringLiteral("UserID"), UserID}},
                                              QStringLiteral("TAllUser"), QStringLiteral("RefreshUser"));
    if (!ds)
        return false;
    std::optional<RUser> row;
    if (ds->Next())
        row = ReadUser(*ds);
    ds->Close();
    TUser *user = GetUser(UserID);
    // The row is gone: it leaves the list unless it is the logged-in operator, and the logged-in
    // copy is left as it was.
    if (!row) {
        if (user && !(LoggedIn() && LoggedIn()->Data().UserID == UserID))
            Remove(user);
        return true;
    }
    if (user) {
        // An existing user keeps its list position; a new row is added at the end.
        row->index = user->Data().index;
        user->SetData(*row);
    } else {
        row->index = Count();
        Add(std::make_unique<TUser>(*row, this));
    }
    // Rights given or taken elsewhere apply to the logged-in operator at once.
    if (LoggedIn() && LoggedIn()->Data().UserID == UserID)
        LoggedIn()->SetData(*row);
    return true;
}

bool TAllUser::AddUser(RUser &AData)
{
    // A new user starts with the creator's rights string. With nobody logged in, AData's own
    // string is kept.
    if (const TUser *creator = LoginUser())
        AData.PowerStr = creator->Data().PowerStr;
    if (DataSystem().AddUser(AData) != RSI_M_OK)
        return false;
    RUser record = AData;
    record.index = Count();
    record.PassWord.clear(); // stored hashed; never kept in the clear
    Add(std::make_unique<TUser>(record, this));
    return true;
}

bool TAllUser::DeleteUser(TUser *AUser)
{
    if (!AUser)
        return false;
    const TUser *self = LoginUser();
    // Deleting one's own account is refused with a message, before the database is touched.
    if (self && self->Data().UserID == AUser->Data().UserID) {
        Messages().Error(LangStr(QStringLiteral("DoNotDelSelf"), QStringLiteral("不能删除自己!")));
        return false;
    }
    if (DataSystem().DelUser(AUser->Data()) != RSI_M_OK)
        return false;
    Remove(AUser);
    return true;
}

TUser *TAllUser::GetUser(int UserID) const
{
    // Linear search returning the first match; nullptr when there is none.
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Data().UserID == UserID)
            return Item(i);
    return nullptr;
}

TUser *TAllUser::GetUser(const QString &UserCode) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Data().UserCode == UserCode)
            return Item(i);
    return nullptr;
}

std::vector<RUser> TAllUser::ShowInVTV() const
{
    std::vector<RUser> rows;
    rows.reserve(std::size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        RUser r = Item(i)->Data();
        // Rows for display never carry the password field.
        r.PassWord.clear();
        rows.push_back(r);
    }
    return rows;
}

QList<RDevInt> TAllUser::ShowInCBox(bool ShowAll) const
{
    QList<RDevInt> items;
    // The optional "all" item comes first, with ID -1.
    if (ShowAll)
        items.append({PublicObject().AllStr(), -1});
    for (int i = 0; i < Count(); ++i)
        items.append({Item(i)->Data().UserName, Item(i)->Data().UserID});
    return items;
}

bool TAllUser::FinishLogin(const RUser &record)
{
    // Built from the record alone. HasPowr shows the lock or no-right message when it refuses.
    auto candidate = std::make_unique<TUser>(record, this);
    // A user without the right Login never becomes the logged-in user; at an unlock the
    // locked user stays in place.
    if (!candidate->HasPowr(QStringLiteral("Login"), true))
        return false;
    LoggedIn() = std::move(candidate);
    DataSystem().SetLogUserName(record.UserName);
    FisLogin = true;
    // Each successful login is logged with the title "login".
    AllLog().AddLog(QStringLiteral("login"), LangStr(QStringLiteral("Login"), QStringLiteral("登陆")), true);
    return true;
}

bool TAllUser::Login(const QString &AUserCode, const QString &APassword)
{
    RUser record;
    const TRSI rsi
        = DataSystem().Login(AUserCode, APassword, record.UserID, record.PowerStr, record.UserName);
    if (rsi != RSI_M_OK) {
        // The refusal code is turned into its message before returning false.
        PublicObject().DoTRSI(rsi);
        return false;
    }
    record.UserCode = AUserCode;
    // Keeps the list position when the user is listed; otherwise index keeps its default.
    if (const TUser *listed = GetUser(record.UserID))
        record.index = listed->Data().index;
    return FinishLogin(record);
}

bool TAllUser::LoginWithoutPassword(const QString &AUserCode)
{
    // Only a user already in the list can log in this way, and no password is checked.
    const TUser *listed = GetUser(AUserCode);
    if (!listed)
        return false;
    RUser record = listed->Data();
    record.PassWord.clear();
    return FinishLogin(record);
}

bool TAllUser::SaveEditorPowers(TUser &AUser, const QVector<TPowerCheck> &states)
{
    AUser.UserPower().SetItems(PowerTree().EditorPowers(states));
    if (!AUser.SavePower())
        return false;
    TUser *self = LoginUser();
    // The logged-in copy of the same user takes the new data at once.
    if (self && self != &AUser && self->Data().UserID == AUser.Data().UserID)
        self->SetData(AUser.Data());
    return true;
}

// --- the logged-in user ------------------------------------------------------------------

TUser *LoginUser()
{
    return LoggedIn().get();
}

void SetLoginUser(const RUser *record)
{
    if (record)
        LoggedIn() = std::make_unique<TUser>(*record, Instance().get());
    else
        LoggedIn().reset();
    // Logging out clears the log's user name.
    DataSystem().SetLogUserName(record ? record->UserName : QString());
}

bool UserHasPowr(const QString &key, bool showDlg)
{
    const TUser *user = LoginUser();
    // With nobody logged in, every right is denied.
    if (!user) {
        if (showDlg)
            ShowNoPower();
        return false;
    }
    return user->HasPowr(key, showDlg);
}

TAllUser &AllUser()
{
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllUser>();
    return *instance;
}

TAllUser *LoadedAllUser()
{
    return Instance().get();
}

void FreeAllUser()
{
    // The logged-in user is kept; the list's destructor clears that user's owner pointer.
    Instance().reset();
}

void ResetUsersForTest()
{
    // Clears both the logged-in user and the list, so the next AllUser reloads from the table.
    LoggedIn().reset();
    Instance().reset();
}
