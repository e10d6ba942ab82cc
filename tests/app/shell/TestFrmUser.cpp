// The user dialog and the change-password dialog against a throwaway database: refusals keep
// them open, stored passwords are never shown, an empty password keeps the stored one, and a
// changed password is the one the next login needs.
#include "StartupFixture.h"
#include "UFrmMain.h"
#include "UFrmUser.h"

#include <QAction>

// Fixture for the user dialogs: each test starts logged in as admin with an empty password, so
// LoginUser() is admin until a test logs in again.
class TFrmUserTest : public TStartupFixture {
protected:
    void SetUp() override
    {
        TStartupFixture::SetUp();
        ASSERT_TRUE(AllUser().Login(QStringLiteral("admin"), QString()));
    }
    void TearDown() override
    {
        // Teardown runs in a fixed order: the main window first, then the password dialog's exec
        // hook back to its default, then the shared password dialog, so the next test finds no
        // dialog left from this one.
        Main.reset();
        SetEditPasswordExecForTest({});
        FreeFrmEditPassword();
        TStartupFixture::TearDown();
    }

    // Types into the four edits and presses OK; true when the dialog is still open.
    static bool Save(TFrmEditUser &dlg, const QString &code, const QString &name, const QString &pw,
                     const QString &repeat)
    {
        dlg.Edit_UserCode->setText(code);
        dlg.Edit_Name->setText(name);
        dlg.Edit_Password->setText(pw);
        dlg.Edit_RPassword->setText(repeat);
        dlg.BitBtn_OK->click();
        // A refused save leaves the dialog shown and not accepted; an accepted save closes it, so
        // either check alone would also pass for a dialog that was never shown.
        return dlg.isVisible() && dlg.result() != QDialog::Accepted;
    }

    // A fresh start of the program: the user list read again, then the typed login.
    bool FreshLogin(const QString &code, const QString &password)
    {
        // Dropping the cached list makes the login read what was stored, so the test checks what
        // was written rather than the in-memory copy.
        ResetUsersForTest();
        return AllUser().Login(code, password);
    }

    std::unique_ptr<TFrmMain> Main;
};

TEST_F(TFrmUserTest, RefusedSavesKeepTheDialogOpenAndStoreNothing)
{
    AddUser(QStringLiteral("dave"), QStringLiteral("pw"), AdminPower);
    AllUser().InitAllData();
    TUser *dave = AllUser().GetUser(QStringLiteral("dave"));
    ASSERT_NE(dave, nullptr);
    // When existing is set the case edits dave, otherwise it adds a new user; an empty messages
    // list means the refusal shows no notice at all.
    struct RCase {
        const char *what;
        bool existing;
        QString code, pw, repeat;
        QStringList messages;
    };
    const QList<RCase> cases {
        {"blank code",
         false,
         QStringLiteral("   "),
         QString(),
         QString(),
         {QString::fromUtf8("帐号不能为空!")}},
        {"repeat differs",
         false,
         QStringLiteral("bob"),
         QStringLiteral("abc"),
         QStringLiteral("abd"),
         {QString::fromUtf8("密码重复错误!")}},
        {"repeat missing",
         false,
         QStringLiteral("bob"),
         QStringLiteral("abc"),
         QString(),
         {QString::fromUtf8("密码重复错误!")}},
        {"new user, code taken",
         false,
         QStringLiteral("admin"),
         QStringLiteral("x"),
         QStringLiteral("x"),
         {}},
        {"edit, code taken", true, QStringLiteral("admin"), QString(), QString(), {}},
        {"edit, blank code", true, QString(), QString(), QString(), {QString::fromUtf8("帐号不能为空!")}},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so Texts() holds only this case's notices.
        Msgs.Clear();
        TFrmEditUser dlg;
        dlg.User = c.existing ? dave : nullptr;
        dlg.show();
        EXPECT_TRUE(Save(dlg, c.code, QStringLiteral("Name"), c.pw, c.repeat));
        EXPECT_EQ(Texts(), c.messages);
        // A refused new user must not get an object, and a refused edit must leave the dialog on
        // dave.
        EXPECT_EQ(dlg.User, c.existing ? dave : nullptr);
    }
    // After a fresh read only admin and dave exist, and dave keeps his name although "Name" was
    // typed in the edit cases.
    AllUser().InitAllData();
    EXPECT_EQ(AllUser().Count(), 2);
    EXPECT_EQ(AllUser().GetUser(QStringLiteral("dave"))->Data().UserName, QStringLiteral("dave"));
}

TEST_F(TFrmUserTest, ANewUserWithoutPasswordIsAddedAfterTheNoticeWithTheCreatorsRights)
{
    TFrmEditUser dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("新增用户"));
    // The code "  carol " is trimmed, so GetUser("carol") finds the new user; Save is false
    // because the dialog closes after the no-password notice.
    EXPECT_FALSE(Save(dlg, QStringLiteral("  carol "), QStringLiteral("Carol"), QString(), QString()));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("没有密码!")});
    ASSERT_NE(dlg.User, nullptr);
    EXPECT_EQ(dlg.User, AllUser().GetUser(QStringLiteral("carol")));
    EXPECT_EQ(dlg.User->Data().UserName, QStringLiteral("Carol"));
    // A new user takes the power string of whoever is logged in, here admin.
    EXPECT_EQ(dlg.User->Data().PowerStr, LoginUser()->Data().PowerStr);

    // Reused for another new user: the edits are cleared on showing.
    dlg.User = nullptr;
    dlg.show();
    EXPECT_TRUE(dlg.Edit_UserCode->text().isEmpty());
    EXPECT_TRUE(dlg.Edit_Name->text().isEmpty());

    // No password was stored, so an empty one logs in after a fresh read.
    EXPECT_TRUE(FreshLogin(QStringLiteral("carol"), QString()));
}

TEST_F(TFrmUserTest, AnExistingUsersPasswordIsNeverShownAndAnEmptyOneKeepsIt)
{
    AddUser(QStringLiteral("dave"), QStringLiteral("secret1"), AdminPower);
    AllUser().InitAllData();
    TFrmEditUser dlg;
    dlg.User = AllUser().GetUser(QStringLiteral("dave"));
    ASSERT_NE(dlg.User, nullptr);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("修改用户"));
    EXPECT_EQ(dlg.Edit_UserCode->text(), QStringLiteral("dave"));
    EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("dave"));
    for (QLineEdit *e : {dlg.Edit_Password, dlg.Edit_RPassword}) {
        EXPECT_TRUE(e->text().isEmpty());
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->maxLength(), 8);
    }
    dlg.Edit_Password->setText(QStringLiteral("ab"));
    // The edit masks each character, so "ab" shows as "**".
    EXPECT_EQ(dlg.Edit_Password->displayText(), QStringLiteral("**"));
    EXPECT_EQ(dlg.Edit_UserCode->maxLength(), 10);
    EXPECT_EQ(dlg.Edit_Name->maxLength(), 20);

    // Renamed with the password edits left empty: no notice, the password stays.
    EXPECT_FALSE(Save(dlg, QStringLiteral("dave"), QStringLiteral("David"), QString(), QString()));
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_TRUE(FreshLogin(QStringLiteral("dave"), QStringLiteral("secret1")));
    EXPECT_EQ(LoginUser()->Data().UserName, QStringLiteral("David"));

    // A typed password replaces it.
    dlg.User = AllUser().GetUser(QStringLiteral("dave"));
    dlg.show();
    EXPECT_TRUE(dlg.Edit_Password->text().isEmpty());
    EXPECT_FALSE(Save(dlg, QStringLiteral("dave"), QStringLiteral("David"), QStringLiteral("new2"),
                      QStringLiteral("new2")));
    EXPECT_FALSE(FreshLogin(QStringLiteral("dave"), QStringLiteral("secret1")));
    EXPECT_TRUE(FreshLogin(QStringLiteral("dave"), QStringLiteral("new2")));
}

TEST_F(TFrmUserTest, EditingTheLoggedInUserThroughTheListUpdatesTheLoggedInCopy)
{
    TFrmEditUser dlg;
    // The list entry and LoginUser() are separate objects; saving the entry must carry the new
    // code and name to the logged-in copy, keep its rights, and give later log entries the new
    // code.
    dlg.User = AllUser().GetUser(1);
    ASSERT_NE(dlg.User, nullptr);
    ASSERT_NE(dlg.User, LoginUser());
    dlg.show();
    EXPECT_FALSE(Save(dlg, QStringLiteral("root"), QStringLiteral("Root"), QString(), QString()));
    EXPECT_EQ(LoginUser()->Data().UserCode, QStringLiteral("root"));
    EXPECT_EQ(LoginUser()->Data().UserName, QStringLiteral("Root"));
    EXPECT_TRUE(LoginUser()->HasPowr(QStringLiteral("DBMng"), false));
    ASSERT_TRUE(AllLog().AddLog(QStringLiteral("t"), QStringLiteral("m")));
    EXPECT_EQ(AllLog().Items().constLast().UserCode, QStringLiteral("root"));
}

TEST_F(TFrmUserTest, TheMainWindowChangesTheLoggedInUsersPasswordForTheNextLogin)
{
    AddUser(QStringLiteral("erin"), QStringLiteral("old1"), AdminPower);
    ASSERT_TRUE(FreshLogin(QStringLiteral("erin"), QStringLiteral("old1")));
    Main = std::make_unique<TFrmMain>();
    Main->show();
    ASSERT_TRUE(Main->Action_ChangePassword->isEnabled());

    // First run: a mismatch is refused in place, then the new password is saved.
    int runs = 0;
    // The hook replaces the dialog's modal run: the lambda drives the shown dialog and returns its
    // result as the run would.
    SetEditPasswordExecForTest([&](TFrmEditPassword &w) {
        ++runs;
        EXPECT_EQ(w.User, LoginUser());
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("修改用户"));
        EXPECT_EQ(w.Edit_UserCode->text(), QStringLiteral("erin"));
        EXPECT_TRUE(w.Edit_UserCode->isReadOnly());
        EXPECT_TRUE(w.Edit_Name->isReadOnly());
        EXPECT_TRUE(w.Edit_Password->text().isEmpty());
        EXPECT_TRUE(w.Edit_RPassword->text().isEmpty());
        EXPECT_TRUE(w.Edit_OldPassword->text().isEmpty());
        EXPECT_EQ(w.Edit_OldPassword->echoMode(), QLineEdit::Password);
        // The old-password edit is still empty here, yet the only notice is the repeat error, so
        // the repeat check runs before the old password is checked.
        EXPECT_TRUE(Save(w, w.Edit_UserCode->text(), w.Edit_Name->text(), QStringLiteral("new1"),
                         QStringLiteral("new2")));
        EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("密码重复错误!")});
        // Someone at the unlocked workstation who does not know the password gets nowhere.
        Msgs.Clear();
        // An empty and a wrong old password are each refused, the old-password edit is cleared,
        // and a "当前密码错误！" entry is logged as failed.
        for (const QString &wrong : {QString(), QStringLiteral("old2")}) {
            w.Edit_OldPassword->setText(wrong);
            EXPECT_TRUE(Save(w, w.Edit_UserCode->text(), w.Edit_Name->text(), QStringLiteral("new1"),
                             QStringLiteral("new1")));
            EXPECT_TRUE(w.Edit_OldPassword->text().isEmpty());
        }
        EXPECT_EQ(Texts(), QStringList(2, QString::fromUtf8("当前密码错误！")));
        w.Edit_OldPassword->setText(QStringLiteral("old1"));
        // With the right old password the save is accepted and closes the dialog, so its return
        // value is not checked.
        Save(w, w.Edit_UserCode->text(), w.Edit_Name->text(), QStringLiteral("new1"), QStringLiteral("new1"));
        return w.result();
    });
    Main->Action_ChangePassword->trigger();
    EXPECT_EQ(runs, 1);
    // The dialog outlives its run and is kept; the second trigger must reuse this same object.
    TFrmEditPassword *first = ExistingFrmEditPassword();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());

    // Second run of the same dialog: the edits start empty again; OK with both empty keeps
    // the password without the no-password notice.
    Msgs.Clear();
    SetEditPasswordExecForTest([&](TFrmEditPassword &w) {
        ++runs;
        EXPECT_TRUE(w.Edit_Password->text().isEmpty());
        // Both new-password edits are empty, so the change is accepted without the no-password
        // notice and the stored password stays "new1".
        EXPECT_FALSE(Save(w, w.Edit_UserCode->text(), w.Edit_Name->text(), QString(), QString()));
        return w.result();
    });
    Main->Action_ChangePassword->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ExistingFrmEditPassword(), first);
    EXPECT_TRUE(Msgs.Records.isEmpty());
    Main.reset();

    // Both refusals and the change are in the log.
    QStringList logged;
    // Only password-change entries are kept, each as its message followed by whether it succeeded:
    // the two refusals come first, then the saved change under the user's code.
    for (const RLog &l : AllLog().Items())
        if (l.Title == QString::fromUtf8("修改密码"))
            logged << l.Msg + (l.Return ? QStringLiteral(" true") : QStringLiteral(" false"));
    EXPECT_EQ(logged,
              (QStringList {QString::fromUtf8("当前密码错误！ false"),
                            QString::fromUtf8("当前密码错误！ false"), QStringLiteral("erin true")}));

    EXPECT_FALSE(FreshLogin(QStringLiteral("erin"), QStringLiteral("old1")));
    // The old password now fails, with the login's wrong-password notice.
    EXPECT_EQ(Texts(), QStringList {QString::fromUtf8("密码错误！")});
    EXPECT_TRUE(FreshLogin(QStringLiteral("erin"), QStringLiteral("new1")));
}
