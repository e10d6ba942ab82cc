// The operator list and the rights dialog on a throwaway database: who may be deleted, the
// creator's rights for a new user, the rights tree and its audit trail, and the rights table.

#include "ScreenFixture.h"
#include "UFrmEditUserPower.h"
#include "UFrmUser.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Works through the user screen against the fixture's database. The admin user already exists, and
// Msgs answers No to questions unless a test sets another answer.
class FrmUserList : public TScreenFixture {
protected:
    // Adds a user straight to the table (rights as given) and reloads the registry.
    static int AddUser(const QString &code, const QString &power = QString())
    {
        // The user name is the code plus " name", which the delete prompt below shows as "carol
        // name".
        RUser u;
        u.UserCode = code;
        u.UserName = code + QStringLiteral(" name");
        u.PowerStr = power;
        EXPECT_EQ(DataSystem().AddUser(u), RSI_M_OK);
        // Reloads the registry so that GetUser and the list see the new row.
        AllUser().InitAllData();
        return u.UserID;
    }
    static void LoginAs(const QString &code)
    {
        const TUser *u = AllUser().GetUser(code);
        ASSERT_NE(u, nullptr);
        // Fails the test if no user has that code. Otherwise it logs in with that user's record.
        RUser record = u->Data();
        SetLoginUser(&record);
    }
    static void Select(TFrmUser &frm, const QString &code)
    {
        // Clears the selection first, so only the row with a matching code ends up focused and
        // selected. A code with no row leaves nothing selected.
        frm.MVTV->ClearSelected();
        for (int node : frm.Model().AllNodes())
            if (frm.Model().Record(node).UserCode == code) {
                frm.MVTV->SetFocusedNode(node);
                frm.MVTV->SelectNode(node);
            }
    }
    static QStringList Codes(TFrmUser &frm)
    {
        QStringList out;
        for (int node : frm.Model().AllNodes())
            out << frm.Model().Record(node).UserCode;
        return out;
    }
    QList<RLogRow> LogTitled(const QString &title)
    {
        QList<RLogRow> out;
        for (const RLogRow &r : LogRows())
            if (r.Title == title)
                out << r;
        return out;
    }
};

TEST_F(FrmUserList, NeitherUserOneNorOneselfNorTheLastUserCanBeDeleted)
{
    AddUser(QStringLiteral("bob"));
    AddUser(QStringLiteral("carol"));
    LoginAs(QStringLiteral("bob"));
    TFrmUser frm;
    frm.show();
    // The admin user from the fixture comes first, and the two added users follow in order.
    ASSERT_EQ(Codes(frm), QStringList({"admin", "bob", "carol"}));
    EXPECT_EQ(frm.Model().ColumnCaption(0), QStringLiteral("用户"));
    EXPECT_EQ(frm.Model().ColumnCaption(1), QStringLiteral("用户名"));

    struct RCase {
        QString Code;
        bool Deletable;
        QString Refusal; // shown when the command runs anyway
    };
    const RCase cases[] = {
        {QStringLiteral("admin"), false, QStringLiteral("不能删除系统管理员!")},
        {QStringLiteral("bob"), false, QStringLiteral("不能删除自己!")},
        {QStringLiteral("carol"), true, QString()},
    };
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Code.toStdString());
        Select(frm, c.Code);
        EXPECT_TRUE(frm.MenuItem_Edit->isEnabled());
        EXPECT_TRUE(frm.MenuItem_Power->isEnabled());
        // Edit and rights stay on for any single row, while delete is offered only for carol.
        EXPECT_EQ(frm.MenuItem_Del->isEnabled(), c.Deletable);
        if (c.Deletable)
            continue;
        // DefaultAnswer true would confirm any prompt, so each refusal must come from the checks
        // themselves. It is set back to false so that later prompts are answered No.
        Msgs.Clear();
        Msgs.DefaultAnswer = true;
        frm.DelInfo();
        Msgs.DefaultAnswer = false;
        ASSERT_FALSE(Msgs.Records.isEmpty());
        EXPECT_EQ(Msgs.Records.last(), (RRecordedMessage {RRecordedMessage::Error, c.Refusal}));
        EXPECT_EQ(Codes(frm).size(), 3);
    }

    Select(frm, QStringLiteral("carol"));
    Msgs.Clear();
    // With no queued answer the prompt gets No. That prompt is the only message, it names the
    // user, and no row goes away.
    frm.DelInfo(); // answered No
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage>(
                                {{RRecordedMessage::Ask, QStringLiteral("是否确认删除 用户 carol name?")}}));
    // Queues a Yes for the next prompt only.
    Msgs.QueueAnswer(true);
    frm.DelInfo();
    EXPECT_EQ(Codes(frm), QStringList({"admin", "bob"}));
    // Reloads the registry to show the delete reached the table.
    AllUser().InitAllData();
    EXPECT_EQ(AllUser().GetUser(QStringLiteral("carol")), nullptr);

    // Two rows, both selected: nothing is offered; one user left: never.
    frm.MVTV->SelectNode(frm.Model().Child(TListTreeModel::NoNode, 0));
    frm.MVTV->SelectNode(frm.Model().Child(TListTreeModel::NoNode, 1));
    EXPECT_FALSE(frm.MenuItem_Edit->isEnabled());
    EXPECT_FALSE(frm.MenuItem_Del->isEnabled());
    // Logs in as user 1 (admin) so that bob can be deleted directly, leaving one user.
    SetLoginUser(nullptr);
    RUser admin = AllUser().GetUser(1)->Data();
    SetLoginUser(&admin);
    ASSERT_TRUE(AllUser().DeleteUser(AllUser().GetUser(QStringLiteral("bob"))));
    frm.ShowList();
    EXPECT_EQ(Codes(frm), QStringList({"admin"}));
    // With a single user left, delete stays off.
    EXPECT_FALSE(frm.MenuItem_Del->isEnabled());
}

TEST_F(FrmUserList, ANewUserGetsExactlyTheCreatorsRightsAndChangesAreLogged)
{
    // This is bob's exact rights string. The new user's stored string must equal it.
    const QString bobPower = QStringLiteral("0210") + QString(52, QLatin1Char('0')) + QStringLiteral("0000");
    AddUser(QStringLiteral("bob"), bobPower);
    LoginAs(QStringLiteral("bob"));
    TFrmUser frm;
    frm.show();

    // The handler fills and confirms the add dialog once AddInfo opens it modally.
    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditUser *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增用户"));
        dlg->Edit_UserCode->setText(QStringLiteral("dora"));
        dlg->Edit_Name->setText(QStringLiteral("Dora"));
        dlg->Edit_Password->setText(QStringLiteral("pw1"));
        dlg->Edit_RPassword->setText(QStringLiteral("pw1"));
        dlg->BitBtn_OK->click();
    });
    frm.AddInfo();
    EXPECT_EQ(Codes(frm), QStringList({"admin", "bob", "dora"}));
    // Reloads users from storage, so the check reads dora's stored rights.
    ResetUsersForTest();
    const TUser *dora = AllUser().GetUser(QStringLiteral("dora"));
    ASSERT_NE(dora, nullptr);
    EXPECT_EQ(dora->Data().PowerStr, bobPower);
    // Exactly one log row is titled with the add. It names the new code and the acting user, and
    // records success.
    ASSERT_EQ(LogTitled(QStringLiteral("新增用户")).size(), 1);
    EXPECT_EQ(LogTitled(QStringLiteral("新增用户"))[0].Msg, QStringLiteral("dora"));
    EXPECT_EQ(LogTitled(QStringLiteral("新增用户"))[0].UserCode, QStringLiteral("bob"));
    EXPECT_TRUE(LogTitled(QStringLiteral("新增用户"))[0].Return);

    // Logs in as bob again after the reload, before the edit.
    LoginAs(QStringLiteral("bob"));
    frm.RefreshInfo();
    Select(frm, QStringLiteral("dora"));
    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditUser *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改用户"));
        // The edit dialog is prefilled with the selected user's code.
        EXPECT_EQ(dlg->Edit_UserCode->text(), QStringLiteral("dora"));
        dlg->Edit_Name->setText(QStringLiteral("Dora B."));
        dlg->BitBtn_OK->click();
    });
    frm.EditInfo();
    EXPECT_EQ(AllUser().GetUser(QStringLiteral("dora"))->Data().UserName, QStringLiteral("Dora B."));
    ASSERT_EQ(LogTitled(QStringLiteral("修改用户")).size(), 1);
    EXPECT_EQ(LogTitled(QStringLiteral("修改用户"))[0].Msg, QStringLiteral("dora"));
}

// The editor shows the stored rights (roots partly ticked), stores ticked and partly ticked
// nodes as granted, applies the logged-in user's own rights at once and logs who was given
// which rights.
TEST_F(FrmUserList, RightsDialogStoresTheTreeAndAppliesAtOnce)
{
    // These are bob's rights before the edit. The expected string after OK is compared whole.
    const QString only = QStringLiteral("0080") + QStringLiteral("0040") + QString(52, QLatin1Char('0'));
    AddUser(QStringLiteral("bob"), only); // QueryLog and Login
    LoginAs(QStringLiteral("bob"));
    TFrmEditUserPower dlg;
    dlg.User = AllUser().GetUser(QStringLiteral("bob"));
    dlg.show();
    TPowerTreeModel &m = dlg.Model();
    // Finds a node by its caption, or returns NoNode when there is none.
    const auto nodeOf = [&m](const QString &key) {
        for (int node : m.AllNodes())
            if (m.Record(node).Caption == key)
                return node;
        return int(TListTreeModel::NoNode);
    };
    EXPECT_EQ(m.TopLevelCount(), 5); // System, User, AcsDevice, Employee, CardSystem
    EXPECT_EQ(m.CheckState(nodeOf(QStringLiteral("QueryLog"))), Qt::Checked);
    // System is partly ticked because one of its children is granted.
    EXPECT_EQ(m.CheckState(nodeOf(QStringLiteral("System"))), Qt::PartiallyChecked);
    EXPECT_EQ(m.CheckState(nodeOf(QStringLiteral("DBMng"))), Qt::Unchecked);
    EXPECT_EQ(m.ParentOf(nodeOf(QStringLiteral("AddAuth"))), nodeOf(QStringLiteral("Employee")));
    EXPECT_FALSE(LoginUser()->HasPowr(QStringLiteral("DBMng"), false));

    // Ticks DBMng before OK. The expected string then differs from the starting one in its first
    // two groups.
    m.SetCheckState(nodeOf(QStringLiteral("DBMng")), Qt::Checked);
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ResetUsersForTest();
    EXPECT_EQ(AllUser().GetUser(QStringLiteral("bob"))->Data().PowerStr,
              QStringLiteral("0482") + QStringLiteral("0042") + QString(52, QLatin1Char('0')));
    // Exactly one rights log row names bob and records success.
    const QList<RLogRow> log = LogTitled(QStringLiteral("权限设置"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].Msg, QStringLiteral("bob"));
    EXPECT_TRUE(log[0].Return);
}

TEST_F(FrmUserList, LoggedInUsersOwnRightsApplyAtOnce)
{
    AddUser(QStringLiteral("bob"), QStringLiteral("0080") + QStringLiteral("0040") + QString(52, QLatin1Char('0')));
    LoginAs(QStringLiteral("bob"));
    TFrmUser frm;
    frm.show();
    Select(frm, QStringLiteral("bob"));
    // Ticks DelLog in the rights dialog opened for the logged-in user and confirms it.
    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditUserPower *>(w);
        ASSERT_NE(dlg, nullptr);
        for (int node : dlg->Model().AllNodes())
            if (dlg->Model().Record(node).Caption == QStringLiteral("DelLog"))
                dlg->Model().SetCheckState(node, Qt::Checked);
        dlg->BitBtn_OK->click();
    });
    frm.EditPower();
    // The logged-in user gains DelLog at once and keeps QueryLog, while DBMng stays off.
    EXPECT_TRUE(LoginUser()->HasPowr(QStringLiteral("DelLog"), false));
    EXPECT_TRUE(LoginUser()->HasPowr(QStringLiteral("QueryLog"), false));
    EXPECT_FALSE(LoginUser()->HasPowr(QStringLiteral("DBMng"), false));
}

TEST_F(FrmUserList, CommandsAgainstTheirRights)
{
    AddUser(QStringLiteral("bob"));
    TFrmUser frm;
    frm.show();
    Select(frm, QStringLiteral("bob"));
    const QStringList before = Codes(frm);
    // Runs each menu command with its named right. The last lambda shows that a refused command
    // changed nothing: the list is the same and no dialog is open.
    CheckCommandRights({{QStringLiteral("add"), [&] { frm.MenuItem_Add->trigger(); }, QStringLiteral("EditUser")},
                        {QStringLiteral("edit"), [&] { frm.MenuItem_Edit->trigger(); }, QStringLiteral("EditUser")},
                        {QStringLiteral("delete"), [&] { frm.MenuItem_Del->trigger(); }, QStringLiteral("DelUser")},
                        {QStringLiteral("rights"), [&] { frm.MenuItem_Power->trigger(); },
                         QStringLiteral("EditUserAuth")},
                        {QStringLiteral("refresh"), [&] { frm.MenuItem_Refresh->trigger(); },
                         QStringLiteral("ManageUser")}},
                       [&] { return Codes(frm) == before && QApplication::activeModalWidget() == nullptr; });
}

} // namespace
