/*
 * Manages operators. TFrmEditUser adds or changes one operator's code, name and password;
 * TFrmEditPassword reuses it with code and name read-only and a current-password row, and the main
 * window reaches a single lazily made instance of it through ShowEditPasswordDialog. TFrmUser
 * lists the registry's users, keeps the edit, rights and delete actions enabled only when they
 * apply, and opens the edit and rights dialogs for the one selected user. After a stored change,
 * FollowEdit copies the new code and name to the other in-memory copy of that operator. The list
 * also reloads on the LiveChanges signals.
 */
#include "UFrmUser.h"

#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UFormPower.h"
#include "UFrmEditUserPower.h"
#include "UMessages.h"
#include "UPublicFun.h"
#include "ULiveChanges.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>

namespace {

// Every password field in these dialogs comes from here, so all of them share one limit of 8
// characters and the same mask.
QLineEdit *NewPasswordEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(8);
    edit->setEchoMode(QLineEdit::Password);
    // The style's own mask character varies; operators know the star.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return edit;
}

void Follow(TUser *copy, const TUser &edited)
{
    // Nothing is done for a null copy, for the edited object itself, or for a different operator.
    if (!copy || copy == &edited || copy->Data().UserID != edited.Data().UserID)
        return;
    // Only the code and name are taken over; every other field keeps the copy's own value.
    RUser record = copy->Data();
    record.UserCode = edited.Data().UserCode;
    record.UserName = edited.Data().UserName;
    record.PassWord.clear(); // a hash read earlier may be stale; empty keeps what is stored
    copy->SetData(record);
}

// The logged-in user and the user list hold separate copies of one operator: after a change
// through one the other follows, so log entries and the status bar carry the stored code and
// name.
void FollowEdit(const TUser &edited)
{
    // With no one logged in there is no second copy to update.
    TUser *self = LoginUser();
    if (!self)
        return;
    Follow(self, edited);
    // GetUser may return the edited object itself; Follow then leaves it alone.
    if (TAllUser *list = self->Owner())
        Follow(list->GetUser(edited.Data().UserID), edited);
    // The name used in log entries changes only when the logged-in operator was the one edited.
    if (self->Data().UserID == edited.Data().UserID)
        DataSystem().SetLogUserName(self->Data().UserName);
}

QPointer<TFrmEditPassword> &PasswordDialog()
{
    // QPointer turns null when the dialog is deleted, so a deleted dialog is never reused.
    static QPointer<TFrmEditPassword> dialog;
    return dialog;
}

std::function<int(TFrmEditPassword &)> &PasswordTestExec()
{
    // Empty unless a test sets it; when set, it replaces the modal exec.
    static std::function<int(TFrmEditPassword &)> exec;
    return exec;
}

} // namespace

// --- TFrmEditUser --------------------------------------------------------------------------

TFrmEditUser::TFrmEditUser(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("新增用户"));
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(20, 16, 20, 16);
    form->setVerticalSpacing(10);

    Label_UserCode = new QLabel(QStringLiteral("用户："), ClientArea());
    Label_UserCode->setObjectName(QStringLiteral("Label_UserCode"));
    Edit_UserCode = new QLineEdit(ClientArea());
    Edit_UserCode->setObjectName(QStringLiteral("Edit_UserCode"));
    Edit_UserCode->setMaxLength(10);
    Label_Name = new QLabel(QStringLiteral("姓名："), ClientArea());
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    Edit_Name = new QLineEdit(ClientArea());
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    Edit_Name->setMaxLength(20);
    Label_Password = new QLabel(QStringLiteral("密码："), ClientArea());
    Label_Password->setObjectName(QStringLiteral("Label_Password"));
    Edit_Password = NewPasswordEdit(QStringLiteral("Edit_Password"), ClientArea());
    Label_RPassword = new QLabel(QStringLiteral("重复密码："), ClientArea());
    Label_RPassword->setObjectName(QStringLiteral("Label_RPassword"));
    Edit_RPassword = NewPasswordEdit(QStringLiteral("Edit_RPassword"), ClientArea());

    form->addRow(Label_UserCode, Edit_UserCode);
    form->addRow(Label_Name, Edit_Name);
    form->addRow(Label_Password, Edit_Password);
    form->addRow(Label_RPassword, Edit_RPassword);
    resize(340, 240);
}

void TFrmEditUser::showEvent(QShowEvent *event)
{
    TBFrmEdit::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmEditUser::FormShow()
{
    // Cleared first, so what was typed in one showing never shows up in the next.
    Edit_UserCode->clear();
    Edit_Name->clear();
    Edit_Password->clear();
    Edit_RPassword->clear();
    // The title defaults to new user and changes to edit only when User is set.
    setWindowTitle(LangStr(QStringLiteral("NewUser"), QStringLiteral("新增用户")));
    if (User) {
        setWindowTitle(LangStr(QStringLiteral("EditUserA"), QStringLiteral("修改用户")));
        Edit_UserCode->setText(User->Data().UserCode);
        Edit_Name->setText(User->Data().UserName);
    }
    Edit_UserCode->setFocus();
}

void TFrmEditUser::OKClick()
{
    TBFrmEdit::OKClick();
    // An existing user keeps every field not set below.
    RUser record = User ? User->Data() : RUser {};
    // The code is trimmed, so a code of only spaces counts as empty; the name is kept as typed.
    record.UserCode = Edit_UserCode->text().trimmed();
    record.UserName = Edit_Name->text();
    record.PassWord = Edit_Password->text();
    if (record.UserCode.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("UserCodeisNul"), QStringLiteral("帐号不能为空!")));
        return;
    }
    // Any mismatch stops before anything is stored, so the dialog stays open.
    if (Edit_RPassword->text() != Edit_Password->text()) {
        Messages().Error(LangStr(QStringLiteral("UserPINRepeatErr"), QStringLiteral("密码重复错误!")));
        return;
    }
    // For an existing user an empty password keeps the stored one, so there is nothing to warn of.
    if (Edit_RPassword->text().isEmpty() && !User)
        Messages().Error(LangStr(QStringLiteral("UserHasNoPin"), QStringLiteral("没有密码!")));

    // A refusal (a code another user has, a database error already in the log) keeps the
    // dialog open for a correction. Who added or changed which operator goes into the log.
    if (User) {
        // A failed save returns early so the dialog stays open; FollowEdit only runs after a
        // stored change.
        const bool ok = User->EdiTUser(record);
        AllLog().AddLog(LangStr(QStringLiteral("EditUserA"), QStringLiteral("修改用户")), record.UserCode, ok);
        if (!ok)
            return;
        FollowEdit(*User);
    } else {
        TAllUser &users = AllUser();
        const bool ok = users.AddUser(record);
        AllLog().AddLog(LangStr(QStringLiteral("NewUser"), QStringLiteral("新增用户")), record.UserCode, ok);
        if (!ok)
            return;
        // This leaves User set to the added entry; RunEditDialog clears it after exec.
        User = users.NewObject();
    }
    accept();
}

// --- TFrmEditPassword ----------------------------------------------------------------------

TFrmEditPassword::TFrmEditPassword(QWidget *parent)
    : TFrmEditUser(parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    // Code and name come from User by the inherited FormShow and cannot be changed here.
    Edit_UserCode->setReadOnly(true);
    Edit_Name->setReadOnly(true);
    Label_OldPassword = new QLabel(QStringLiteral("当前密码："), ClientArea());
    Label_OldPassword->setObjectName(QStringLiteral("Label_OldPassword"));
    Edit_OldPassword = NewPasswordEdit(QStringLiteral("Edit_OldPassword"), ClientArea());
    // The same limit as the new password, which is 8.
    Edit_OldPassword->setMaxLength(Edit_Password->maxLength());
    // Row 2 puts the current password after the code and name and before the new password.
    if (auto *form = qobject_cast<QFormLayout *>(ClientArea()->layout()))
        form->insertRow(2, Label_OldPassword, Edit_OldPassword);
    Label_Password->setText(QStringLiteral("新密码："));
    Label_RPassword->setText(QStringLiteral("重复新密码："));
}

void TFrmEditPassword::FormShow()
{
    // The base fills code and name from User and clears the other fields; then the
    // current-password field is also cleared and takes focus.
    TFrmEditUser::FormShow();
    Edit_OldPassword->clear();
    setWindowTitle(LangStr(QStringLiteral("EditUserA"), QStringLiteral("修改用户")));
    Edit_OldPassword->setFocus();
}

void TFrmEditPassword::OKClick()
{
    TBFrmEdit::OKClick();
    // The code comes from User alone, so without a User it is empty and the check below stops with
    // an error.
    RUser record = User ? User->Data() : RUser {};
    record.PassWord = Edit_Password->text();
    if (record.UserCode.isEmpty()) {
        Messages().Error(LangStr(QStringLiteral("CodeisNul"), QStringLiteral("帐号不能为空!")));
        return;
    }
    if (Edit_RPassword->text() != Edit_Password->text()) {
        Messages().Error(LangStr(QStringLiteral("CoderepeatErr"), QStringLiteral("密码重复错误!")));
        return;
    }
    if (!User)
        return;
    if (Edit_Password->text().isEmpty()) { // both empty: the password stays, nothing to store
        accept();
        return;
    }
    const QString title = LangStr(QStringLiteral("ChangePassword"), QStringLiteral("修改密码"));
    // The current password is only checked when a new one is given; a wrong one is logged as a
    // failure and the field is emptied for another try.
    if (!User->CheckPassword(Edit_OldPassword->text())) {
        AllLog().AddLog(title, LangStr(QStringLiteral("OldPasswordErr"), QStringLiteral("当前密码错误！")),
                        false);
        Messages().Error(LangStr(QStringLiteral("OldPasswordErr"), QStringLiteral("当前密码错误！")));
        Edit_OldPassword->clear();
        Edit_OldPassword->setFocus();
        return;
    }
    // Both edits empty keep the stored password: no "没有密码!" here, the user keeps one.
    const bool ok = User->EdiTUser(record);
    AllLog().AddLog(title, record.UserCode, ok);
    if (!ok)
        return;
    // The other copy of the operator follows only after the password was stored.
    FollowEdit(*User);
    accept();
}

// --- the main window's dialog ---------------------------------------------------------------

bool ShowEditPasswordDialog(QWidget *parent)
{
    QPointer<TFrmEditPassword> &dialog = PasswordDialog();
    // A dialog made for another parent is deleted and made again under the new one.
    if (dialog && dialog->parentWidget() != parent)
        delete dialog.data();
    if (!dialog)
        dialog = new TFrmEditPassword(parent);
    // User is set on every call, so the dialog always edits whoever is logged in now.
    dialog->User = LoginUser();
    int result = QDialog::Rejected;
    if (PasswordTestExec()) {
        // InitForm and a non-spontaneous show let showEvent run FormShow as exec would, before the
        // test code takes over.
        dialog->InitForm();
        dialog->show();
        result = PasswordTestExec()(*dialog);
        // The test callback may have deleted the dialog, so the pointer is checked again.
        if (dialog)
            dialog->hide();
    } else {
        result = dialog->exec();
    }
    if (dialog)
        dialog->User = nullptr; // the logged-in user may change before the next showing
    return result == QDialog::Accepted;
}

TFrmEditPassword *ExistingFrmEditPassword()
{
    return PasswordDialog().data();
}

void FreeFrmEditPassword()
{
    // Deleting nulls the QPointer, so the next ShowEditPasswordDialog makes a new dialog.
    delete PasswordDialog().data();
}

void SetEditPasswordExecForTest(std::function<int(TFrmEditPassword &)> exec)
{
    PasswordTestExec() = std::move(exec);
}

// --- the user list --------------------------------------------------------------------------

TUserListModel::TUserListModel(QObject *parent)
    : TRecordTreeModel<RUser>({}, {}, parent)
{
    SetColumns({{QStringLiteral("用户"), 140}, {QStringLiteral("用户名"), 200}});
}

QString TUserListModel::CellText(int node, int column) const
{
    const RUser &u = Record(node);
    return column == 0 ? u.UserCode : column == 1 ? u.UserName : QString();
}

int TUserListModel::CompareNodes(int a, int b, int column) const
{
    // Both columns sort by the text they show.
    return TPublicFun::CompareValue(CellText(a, column), CellText(b, column));
}

TFrmUser::TFrmUser(QWidget *parent)
    : TBFrmManager(parent)
    , FModel(this)
{
    setWindowTitle(QStringLiteral("用户管理"));
    // Changes made elsewhere and full reloads rebuild the list.
    connect(&LiveChanges(), &TLiveChanges::UserChanged, this, [this] { ShowList(); });
    connect(&LiveChanges(), &TLiveChanges::Reloaded, this, [this] { ShowList(); });
    SetListModel(&FModel);
    MenuItem_Add->setText(QStringLiteral("新增用户(&N)..."));
    MenuItem_Edit->setText(QStringLiteral("修改用户(&E)..."));
    MenuItem_Power = new QAction(QStringLiteral("权限设置(&P)..."), this);
    MenuItem_Power->setObjectName(QStringLiteral("MenuItem_Power"));
    // The rights entry goes just before delete in the popup menu.
    PopupMenu->insertAction(MenuItem_Del, MenuItem_Power);
    connect(MenuItem_Power, &QAction::triggered, this, &TFrmUser::EditPower);
    Button_Add->setText(QStringLiteral("新增用户"));
    Button_Edit->setText(QStringLiteral("修改用户"));

    // Connected after the base's own handlers, so these states win; the menu checks again
    // when it pops up.
    connect(MVTV, &TListTree::SelectionCountChanged, this, &TFrmUser::UpdateUserMenu);
    connect(&FModel, &QAbstractItemModel::modelReset, this, &TFrmUser::UpdateUserMenu);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TFrmUser::UpdateUserMenu);
    // Sets the states once before any selection exists.
    UpdateUserMenu();
}

TFrmUser::~TFrmUser() = default;

TFrmEditUser &TFrmUser::EditDialog()
{
    if (!FEdit)
        FEdit = new TFrmEditUser(this);
    return *FEdit;
}

TFrmEditUserPower &TFrmUser::PowerDialog()
{
    if (!FPower)
        FPower = new TFrmEditUserPower(this);
    return *FPower;
}

void TFrmUser::showEvent(QShowEvent *event)
{
    TBFrmManager::showEvent(event);
    // The list is read again from the registry on every non-spontaneous showing.
    if (!event->spontaneous())
        ShowList();
}

void TFrmUser::ShowList()
{
    FModel.SetRecords(AllUser().ShowInVTV());
    // The first row gets focus and selection, so edit and rights have a target at once.
    if (FModel.TopLevelCount() > 0) {
        const int first = FModel.Child(TListTreeModel::NoNode, 0);
        MVTV->SetFocusedNode(first);
        MVTV->SelectNode(first);
    }
    ShowCounts();
    UpdateUserMenu();
}

TUser *TFrmUser::SelectedUser() const
{
    // Exactly one row must be selected; with none or several, every action that needs a user is
    // disabled.
    if (MVTV->SelectedCount() != 1)
        return nullptr;
    const int node = MVTV->SelectedNodes().value(0, TListTreeModel::NoNode);
    // The row gives only an ID; the live TUser comes from the registry, and null if it is no
    // longer there.
    return FModel.IsNode(node) ? AllUser().GetUser(FModel.Record(node).UserID) : nullptr;
}

void TFrmUser::UpdateUserMenu()
{
    TUser *user = SelectedUser();
    const TUser *self = LoginUser();
    MenuItem_Edit->setEnabled(user != nullptr);
    MenuItem_Power->setEnabled(user != nullptr);
    // Delete needs one selected user, at least two users in the list, an ID other than 1, and a
    // user who is not the one logged in. Example: a list holding only user 1 leaves delete
    // disabled.
    MenuItem_Del->setEnabled(user && FModel.TopLevelCount() > 1 && user->Data().UserID != 1
                             && !(self && self->Data().UserID == user->Data().UserID));
}

void TFrmUser::RefreshInfo()
{
    if (!FormHasPowr(QStringLiteral("ManageUser")))
        return;
    // Reloads the registry before the list is rebuilt from it.
    AllUser().InitAllData();
    ShowList();
}

void TFrmUser::AddInfo()
{
    if (FormHasPowr(QStringLiteral("EditUser")))
        RunEditDialog(nullptr);
}

void TFrmUser::EditInfo()
{
    if (!FormHasPowr(QStringLiteral("EditUser")))
        return;
    if (TUser *user = SelectedUser())
        RunEditDialog(user);
}

void TFrmUser::RunEditDialog(TUser *user)
{
    TFrmEditUser &dlg = EditDialog();
    dlg.User = user;
    // The list is rebuilt only when the dialog was accepted.
    if (dlg.exec() == QDialog::Accepted)
        ShowList();
    dlg.User = nullptr; // the list may lose the user before the next showing
}

void TFrmUser::DelInfo()
{
    if (!FormHasPowr(QStringLiteral("DelUser")))
        return;
    TUser *user = SelectedUser();
    // Checked again here because the action can be reached whatever the menu state.
    if (!user || FModel.TopLevelCount() <= 1)
        return;
    // ID 1 is refused with the message about the system administrator.
    if (user->Data().UserID == 1) {
        Messages().Error(LangStr(QStringLiteral("DoNotDelAdmin"), QStringLiteral("不能删除系统管理员!")));
        return;
    }
    if (!MsgLang().AskToDelete(LangStr(QStringLiteral("User"), QStringLiteral("用户")), user->Data().UserName))
        return;
    // The registry refuses the logged-in user with its own message.
    const QString code = user->Data().UserCode;
    const bool ok = AllUser().DeleteUser(user);
    // Only a successful deletion is logged here.
    if (ok)
        AllLog().AddLog(LangStr(QStringLiteral("DeleteUser"), QStringLiteral("删除用户")), code, true);
    // Rebuilt either way, so a refused deletion still shows the registry as it is.
    ShowList();
}

void TFrmUser::EditPower()
{
    if (!FormHasPowr(QStringLiteral("EditUserAuth")))
        return;
    TUser *user = SelectedUser();
    if (!user)
        return;
    TFrmEditUserPower &dlg = PowerDialog();
    dlg.User = user;
    // The result is not looked at; the rights dialog stores and logs on its own OK.
    dlg.exec();
    // Cleared so the dialog never keeps a user the list may lose before the next showing.
    dlg.User = nullptr;
}
