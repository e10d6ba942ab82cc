#pragma once
// The operator list and its dialogs: add or edit one user, and the logged-in user's own
// password.
//
// A stored password is never shown: the password edits start empty every time, and an empty
// password for an existing user keeps the stored one. A new user may be created without a
// password (after the notice "没有密码!").

#include "UBFrmEdit.h"
#include "UBFrmManager.h"
#include "UDataConn.h"
#include "UListTree.h"

#include <functional>

class QLabel;
class QLineEdit;
class TFrmEditUserPower;
class TUser;

class TFrmEditUser : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditUser(QWidget *parent = nullptr);

    // The user being edited; nullptr adds a new one, which becomes User once it is stored.
    TUser *User = nullptr;

    QLabel *Label_UserCode;
    QLineEdit *Edit_UserCode;
    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_Password;
    QLineEdit *Edit_Password;
    QLabel *Label_RPassword;
    QLineEdit *Edit_RPassword;

    // Fills the controls from User (the showing step; also run by showEvent).
    virtual void FormShow();

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};

// The logged-in user's password: code and name shown read-only, the current password (so
// that nobody at an unlocked workstation can take the account over), the two new ones. The
// change is logged.
class TFrmEditPassword : public TFrmEditUser {
    Q_OBJECT

public:
    explicit TFrmEditPassword(QWidget *parent = nullptr);

    QLabel *Label_OldPassword;
    QLineEdit *Edit_OldPassword;

    void FormShow() override;

protected slots:
    void OKClick() override;
};

// The main window's "修改密码": the dialog for the logged-in user, created on first use over
// parent and reused; true when it closed with OK.
bool ShowEditPasswordDialog(QWidget *parent);
// The dialog when it exists, else nullptr.
TFrmEditPassword *ExistingFrmEditPassword();
// Frees the dialog (tests; the main window's children go with it anyway).
void FreeFrmEditPassword();
// Tests answer the modal run themselves (the dialog is shown and set up as usual); an empty
// function restores exec().
void SetEditPasswordExecForTest(std::function<int(TFrmEditPassword &)> exec);

// The user list's rows: code and name, both sorted as text.
class TUserListModel : public TRecordTreeModel<RUser> {
public:
    explicit TUserListModel(QObject *parent = nullptr);
    QString CellText(int node, int column) const override;
    int CompareNodes(int a, int b, int column) const override;
};

// The operators: add and edit through TFrmEditUser, delete (never user 1, never oneself, never
// the last user), the rights of one user through TFrmEditUserPower.
class TFrmUser : public TBFrmManager {
    Q_OBJECT

public:
    explicit TFrmUser(QWidget *parent = nullptr);
    ~TFrmUser() override;

    QAction *MenuItem_Power;

    TUserListModel &Model() { return FModel; }
    // Created on first use and kept.
    TFrmEditUser &EditDialog();
    TFrmEditUserPower &PowerDialog();

    void AddInfo() override;
    void EditInfo() override;
    void DelInfo() override;
    void RefreshInfo() override;
    void EditPower();

    // Fills the list from the registry (the showing step).
    void ShowList();
    // The user of the focused row, when exactly one row is selected.
    TUser *SelectedUser() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateUserMenu();
    // The user dialog for user (nullptr: a new one); the list is refilled after OK.
    void RunEditDialog(TUser *user);

    TUserListModel FModel;
    TFrmEditUser *FEdit = nullptr;
    TFrmEditUserPower *FPower = nullptr;
};
