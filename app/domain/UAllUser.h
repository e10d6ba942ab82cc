#pragma once
// Operators: the list of users, the login, the one logged-in user and the right check that
// every command asks before it acts.
//
// Passwords are never kept in memory in the clear: a record read from the table carries the
// stored (hashed) form, and records made from typed passwords drop them once stored. An
// empty PassWord handed to EdiTUser keeps the stored password.

#include "UBClass.h"
#include "UDataConn.h"
#include "UPublicFun.h"
#include "UUserPower.h"

#include <QList>
#include <QString>

#include <vector>

class TAllUser;

// One operator with its decoded rights.
class TUser : public TBClass<RUser> {
public:
    explicit TUser(const RUser &AData, TAllUser *owner = nullptr);

    TAllUser *Owner() const { return FOwner; }
    void SetOwner(TAllUser *owner) { FOwner = owner; }
    const TUserPower &UserPower() const { return FUserPower; }
    TUserPower &UserPower() { return FUserPower; }

    // True while the main window has locked the program; with ShowDlg "系统被锁定!".
    bool HasLock(bool ShowDlg) const;
    bool Locked() const { return FLock; }
    void SetLock(bool locked) { FLock = locked; }

    // The lock test, then: user 1 has every right, any other user what its string grants.
    // A refusal with ShowDlg shows the lock message or "您没有该操作的权限!".
    bool HasPowr(const QString &PwrName, bool ShowDlg) const;

    // True when password is this user's stored password (checked as at the login, no message).
    bool CheckPassword(const QString &password) const;
    // Stores code, name and (when not empty) password; false, record unchanged, on refusal.
    bool EdiTUser(const RUser &AData);
    // Encodes the current rights, stores them and decodes the stored string again.
    bool SavePower();
    // Decodes the record's rights string again (after the record was replaced).
    void SyUser();
    // Replaces the record (the logged-in copy of a user edited elsewhere) and decodes its rights.
    void SetData(const RUser &AData);

private:
    TAllUser *FOwner = nullptr;
    TUserPower FUserPower;
    bool FLock = false;
};

// Every operator of the table, in table order.
class TAllUser : public TBListClass<TUser> {
public:
    TAllUser(); // loads the list
    ~TAllUser();
    TAllUser(const TAllUser &) = delete;
    TAllUser &operator=(const TAllUser &) = delete;

    // Reloads every user; the list stays empty when the table cannot be read.
    void InitAllData();
    // Reads one user again (another workstation changed it): updated, added, or taken out
    // when it is gone (never the logged-in user). False when the table cannot be read.
    bool RefreshUser(int UserID);

    // The logged-in user's rights string becomes the new user's (when somebody is logged
    // in); on success AData carries the new UserID and the new user is NewObject().
    bool AddUser(RUser &AData);
    // Refuses the logged-in user ("不能删除自己!"); removes the user from table and list.
    bool DeleteUser(TUser *AUser);

    TUser *GetUser(int UserID) const;
    TUser *GetUser(const QString &UserCode) const;

    // Rows of the user list: one record per user, in list order (no passwords).
    std::vector<RUser> ShowInVTV() const;
    // Entries of a user combo box: the user names with their UserID, after the shared "all"
    // entry (number -1) when ShowAll.
    QList<RDevInt> ShowInCBox(bool ShowAll) const;

    // Checks code and password; shows the refusal (no such user, wrong password, database
    // error, no right Login) and returns false, leaving the previous logged-in user as it
    // was. On success the user is the logged-in user and the login is logged.
    bool Login(const QString &AUserCode, const QString &APassword);
    // The automatic login: the configured user of the list, without a password check.
    // False (no message) when the user is not in the list; the right Login still applies.
    bool LoginWithoutPassword(const QString &AUserCode);

    bool IsLogin() const { return FisLogin; }

    // The rights editor's OK: every node in display order, granted when checked or partly
    // checked, stored for the user; when it is the logged-in user the new rights apply at
    // once.
    bool SaveEditorPowers(TUser &AUser, const QVector<TPowerCheck> &states);

private:
    bool FinishLogin(const RUser &record);
    static RUser ReadUser(const TDataSet &ds);

    bool FisLogin = false;
};

// The logged-in user; nullptr before the first successful login.
TUser *LoginUser();
// Makes a copy of the record the logged-in user (tests and the login); nullptr record ends it.
void SetLoginUser(const RUser *record);

// The right check of the screens: false when nobody is logged in (with ShowDlg the no-right
// message is shown then too).
bool UserHasPowr(const QString &key, bool showDlg);

TAllUser &AllUser();
// Frees the registry (shut-down); the next AllUser() loads it again.
void FreeAllUser();
// The registry when it has been loaded; nullptr otherwise.
TAllUser *LoadedAllUser();
// Forgets the user registry and the logged-in user (tests).
void ResetUsersForTest();
