// Rights strings, the power tree's editor states, the right check, login and the user list.

#include "DomainTestEnv.h"

namespace {

// Pads an eight-character rights prefix to the 60 characters the rights strings here use.
const QString Zeros52 = QString(52, QLatin1Char('0'));

// Returns the caption's position in the fixed tree layout, or -1. `Checked` indexes with that
// result, so its keys must exist.
int NodeIndex(const QString &key)
{
    const auto &nodes = TPowerTree::Layout();
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).Caption == key)
            return i;
    return -1;
}

// Every node is left unchecked except the named ones.
QVector<TPowerCheck> Checked(const QStringList &keys)
{
    QVector<TPowerCheck> states(TPowerTree::Layout().size(), TPowerCheck::Unchecked);
    for (const QString &key : keys)
        states[NodeIndex(key)] = TPowerCheck::Checked;
    return states;
}

} // namespace

// --- rights strings (no database) ----------------------------------------------------------

TEST(PowerString, EditorListEncodesGrantedBitsAndPartlyCheckedRoots)
{
    // The power tree is freed before and after so that no other test shares its layout.
    TRecordedMessages messages;
    TTempProgramDir dir;
    FreePowerTree();
    const QVector<TPowerCheck> states = Checked({QStringLiteral("QueryLog"), QStringLiteral("Login")});
    // Rights are groups of four hex digits. QueryLog sets 0x80 in the first group and Login sets
    // 0x40 in the second.
    EXPECT_EQ(PowerTree().EncodeEditorStates(states), QStringLiteral("00800040") + Zeros52);

    // The editor shows the same rights with System and User partly checked, and stores them.
    const TUserPower decoded(QStringLiteral("00800040") + Zeros52);
    // Roots with only some children granted show as partly checked; AcsDevice has none granted, so
    // it stays unchecked.
    const QVector<TPowerCheck> shown = PowerTree().EditorStates(decoded);
    EXPECT_EQ(shown[NodeIndex(QStringLiteral("System"))], TPowerCheck::Partial);
    EXPECT_EQ(shown[NodeIndex(QStringLiteral("User"))], TPowerCheck::Partial);
    EXPECT_EQ(shown[NodeIndex(QStringLiteral("AcsDevice"))], TPowerCheck::Unchecked);
    // Re-encoding counts the partly checked roots as granted, so their bits join the string: the
    // groups 0080 and 0040 become 0082 and 0042.
    EXPECT_EQ(PowerTree().EncodeEditorStates(shown), QStringLiteral("00820042") + Zeros52);
    FreePowerTree();
}

TEST(PowerString, DecodingFollowsTheLengthBoundAndSkipsBadGroups)
{
    struct Case {
        QString power;
        QStringList granted;
        QStringList missing; // keys without an entry at all
    };
    const QString example = QStringLiteral("0210") + QString(56, QLatin1Char('0'));
    // Group g is read only when the string has at least 4g+1 characters. Eight characters reach
    // group 1 (needs 5) but not group 2 (needs 9), so Login gets no entry at all.
    const Case cases[] = {
        {example, {QStringLiteral("Print"), QStringLiteral("DBCfg")}, {}},
        // Exactly four characters: shorter than 4 * 1 + 1, so group 1 grants nothing.
        {QStringLiteral("0080"), {}, {QStringLiteral("QueryLog")}},
        // Eight characters cover group 1 only.
        {QStringLiteral("00800040"), {QStringLiteral("QueryLog")}, {QStringLiteral("Login")}},
        // A group that is not hexadecimal grants nothing; the next group still counts.
        {QStringLiteral("0x800040") + Zeros52, {QStringLiteral("Login")}, {}},
        {QStringLiteral("00g00040") + Zeros52, {QStringLiteral("Login")}, {}},
        {QString(), {}, {QStringLiteral("System")}},
        {AllRights, {QStringLiteral("CelRegTimeCard"), QStringLiteral("Auth")}, {}},
    };
    for (const Case &c : cases) {
        const TUserPower power(c.power);
        QStringList granted;
        for (const RUserPower &p : power.Items())
            if (p.Value)
                granted << p.Key;
        for (const QString &key : c.granted)
            EXPECT_TRUE(power.HasPowr(key)) << c.power.toStdString() << " " << key.toStdString();
        // The full-rights string grants more keys than its case lists, so only those keys are
        // checked, not the whole granted list.
        if (c.power != AllRights) {
            EXPECT_EQ(granted, c.granted) << c.power.toStdString();
        }
        for (const QString &key : c.missing) {
            EXPECT_FALSE(power.HasPowr(key));
            for (const RUserPower &p : power.Items())
                EXPECT_NE(p.Key, key) << c.power.toStdString();
        }
    }
    // Key comparison is exact.
    EXPECT_FALSE(TUserPower(example).HasPowr(QStringLiteral("dbcfg")));
}

TEST(PowerString, DecodedRightsEncodeBackAndPositionsAreOneBased)
{
    // Lower-case hex decodes to the same rights, and encoding writes them back identical to
    // `AllRights`.
    const TUserPower admin(AllRights);
    EXPECT_EQ(admin.Encode(), AllRights);
    const TUserPower lower(AllRights.toLower());
    EXPECT_EQ(lower.Encode(), AllRights);

    const TUserPower power(QStringLiteral("0008") + QString(56, QLatin1Char('0'))); // ChangeColumn: node 3
    // Positions start at 1: bit 3 of the first group is node 3. Position 0 and positions past the
    // last item are false.
    EXPECT_FALSE(power.HasPowrx(0));
    EXPECT_FALSE(power.HasPowrx(2));
    EXPECT_TRUE(power.HasPowrx(3));
    EXPECT_FALSE(power.HasPowrx(power.Items().size() + 1));
}

// --- users on a database -------------------------------------------------------------------

using TAllUserTest = TDomainTest;

// User id 1 holds every right even with an empty rights string. Other users get only what their
// string grants: "0210" grants exactly Print and DBCfg. With the message flag off, nothing is
// shown.
TEST_P(TAllUserTest, AdministratorHasEveryRightOthersOnlyTheirs)
{
    RUser admin;
    admin.UserID = 1;
    admin.UserCode = QStringLiteral("admin");
    const TUser administrator(admin);
    RUser other = admin;
    other.UserID = 2;
    const TUser nobody(other);
    other.PowerStr = QStringLiteral("0210") + QString(56, QLatin1Char('0'));
    const TUser printer(other);
    for (const RPowerTree &node : TPowerTree::Layout()) {
        EXPECT_TRUE(administrator.HasPowr(node.Caption, false)) << node.Caption.toStdString();
        EXPECT_FALSE(nobody.HasPowr(node.Caption, false)) << node.Caption.toStdString();
        const bool expected
            = node.Caption == QLatin1String("Print") || node.Caption == QLatin1String("DBCfg");
        EXPECT_EQ(printer.HasPowr(node.Caption, false), expected) << node.Caption.toStdString();
    }
    EXPECT_TRUE(Messages.Records.isEmpty());
}

// A locked user fails every check, and only one lock message is recorded across the two calls. A
// user without the right gets an error message when the flag is set. With nobody logged in, the
// check fails without a message.
TEST_P(TAllUserTest, LockedAndMissingRightsSayDifferentThings)
{
    RUser admin;
    admin.UserID = 1;
    SetLoginUser(&admin);
    ASSERT_TRUE(UserHasPowr(QStringLiteral("DBCfg"), true));
    LoginUser()->SetLock(true);
    EXPECT_FALSE(UserHasPowr(QStringLiteral("DBCfg"), true));
    EXPECT_FALSE(UserHasPowr(QStringLiteral("DBCfg"), false));
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("系统被锁定!")});

    Messages.Clear();
    RUser plain;
    plain.UserID = 5;
    SetLoginUser(&plain);
    EXPECT_FALSE(UserHasPowr(QStringLiteral("DBCfg"), true));
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("您没有该操作的权限!")});
    EXPECT_EQ(Messages.Records.first().kind, RRecordedMessage::Error);

    Messages.Clear();
    SetLoginUser(nullptr);
    EXPECT_FALSE(UserHasPowr(QStringLiteral("Login"), false));
    EXPECT_TRUE(Messages.Records.isEmpty());
}

TEST_P(TAllUserTest, LoginRefusalsShowTheirMessageAndLogNobodyIn)
{
    // Every right except Login (group 2, index 6).
    QString noLogin = AllRights;
    // Overwrites the second group of the full rights, so this user lacks Login.
    noLogin.replace(4, 4, QStringLiteral("003E"));
    StoreUser(QStringLiteral("nologin"), noLogin, QStringLiteral("Secret"));
    StoreUser(QStringLiteral("op"), AllRights, QStringLiteral("Secret"));

    struct Case {
        QString code, password, message;
    };
    // An unknown code, a password differing only in case, and a missing Login right each give
    // their own message. None of them leaves a user logged in or writes a log row.
    const Case cases[] = {
        {QStringLiteral("ghost"), QStringLiteral("Secret"), QStringLiteral("登录用户错误")},
        {QStringLiteral("op"), QStringLiteral("secret"), QStringLiteral("密码错误！")},
        {QStringLiteral("nologin"), QStringLiteral("Secret"), QStringLiteral("您没有该操作的权限!")},
    };
    for (const Case &c : cases) {
        Messages.Clear();
        EXPECT_FALSE(AllUser().Login(c.code, c.password)) << c.code.toStdString();
        EXPECT_EQ(MessageTexts(), QStringList {c.message}) << c.code.toStdString();
        EXPECT_EQ(LoginUser(), nullptr);
        EXPECT_FALSE(AllUser().IsLogin());
    }
    EXPECT_TRUE(LogRows().isEmpty());
}

TEST_P(TAllUserTest, LoginSetsTheUserAndLogsIt)
{
    const RUser op = StoreUser(QStringLiteral("op"), AllRights, QStringLiteral("Secret"));
    Messages.Clear();
    ASSERT_TRUE(AllUser().Login(QStringLiteral("op"), QStringLiteral("Secret")));
    EXPECT_TRUE(Messages.Records.isEmpty());
    ASSERT_NE(LoginUser(), nullptr);
    EXPECT_EQ(LoginUser()->Data().UserID, op.UserID);
    EXPECT_EQ(LoginUser()->Data().UserName, op.UserName);
    // The logged-in copy keeps no password.
    EXPECT_TRUE(LoginUser()->Data().PassWord.isEmpty()); // the typed password is not kept
    EXPECT_TRUE(AllUser().IsLogin());
    EXPECT_EQ(LogRows(), QStringList {QStringLiteral("op|login|登陆|1")});
    // Database errors from now on name the user.
    DataSystem().LogSoftInfo(QStringLiteral("boom"), QStringLiteral("TMDCard"), QStringLiteral("AddEmp"));
    // Once someone is logged in, database error titles start with that user's name.
    EXPECT_EQ(LogRows().last(), QStringLiteral("System|Name op TMDCard.AddEmp|boom|1"));

    // A refused login at an unlock leaves the locked user in place.
    LoginUser()->SetLock(true);
    // The failed login leaves the locked user in place.
    EXPECT_FALSE(AllUser().Login(QStringLiteral("op"), QStringLiteral("wrong")));
    ASSERT_NE(LoginUser(), nullptr);
    EXPECT_TRUE(LoginUser()->Locked());
    // A successful one replaces it with an unlocked user.
    ASSERT_TRUE(AllUser().Login(QStringLiteral("op"), QStringLiteral("Secret")));
    EXPECT_FALSE(LoginUser()->Locked());
}

// Logging in without a password looks the user up in the loaded list, hence the `InitAllData`
// first. An unknown code fails without any message, and a success is logged like a normal login.
TEST_P(TAllUserTest, AutomaticLoginNeedsTheUserInTheListAndTheRight)
{
    StoreUser(QStringLiteral("op"), AllRights, QStringLiteral("Secret"));
    AllUser().InitAllData();
    EXPECT_FALSE(AllUser().LoginWithoutPassword(QStringLiteral("ghost")));
    EXPECT_TRUE(Messages.Records.isEmpty());
    ASSERT_TRUE(AllUser().LoginWithoutPassword(QStringLiteral("op")));
    EXPECT_EQ(LoginUser()->Data().UserCode, QStringLiteral("op"));
    EXPECT_EQ(LogRows(), QStringList {QStringLiteral("op|login|登陆|1")});
}

TEST_P(TAllUserTest, NewUsersTakeTheCreatorsRightsAndNobodyDeletesHimself)
{
    const QString creatorRights = QStringLiteral("00800040") + Zeros52;
    StoreUser(QStringLiteral("boss"), creatorRights, QStringLiteral("pw"));
    AllUser().InitAllData();
    ASSERT_TRUE(AllUser().LoginWithoutPassword(QStringLiteral("boss")));
    const int before = AllUser().Count();

    RUser fresh;
    fresh.UserCode = QStringLiteral("new");
    fresh.UserName = QStringLiteral("New one");
    fresh.PassWord = QStringLiteral("pw2");
    // The new user takes the logged-in creator's rights instead of this string, both in the list
    // and in the `ICPower` column.
    fresh.PowerStr = AllRights; // ignored: the creator's rights apply
    ASSERT_TRUE(AllUser().AddUser(fresh));
    EXPECT_GT(fresh.UserID, 1);
    ASSERT_EQ(AllUser().Count(), before + 1);
    // `NewObject` returns the user just added, with its password cleared.
    TUser *added = AllUser().NewObject();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Data().PowerStr, creatorRights);
    EXPECT_TRUE(added->Data().PassWord.isEmpty());
    EXPECT_EQ(SqlValue(QStringLiteral("select ICPower from TUser where UserCode = 'new'")).toString(),
              creatorRights);

    // A taken code is refused without a message.
    RUser twin = fresh;
    twin.UserID = 0;
    EXPECT_FALSE(AllUser().AddUser(twin));
    EXPECT_EQ(AllUser().Count(), before + 1);
    EXPECT_TRUE(Messages.Records.isEmpty());

    TUser *self = AllUser().GetUser(QStringLiteral("boss"));
    ASSERT_NE(self, nullptr);
    // The logged-in user cannot delete himself: a message is shown and the row stays.
    EXPECT_FALSE(AllUser().DeleteUser(self));
    EXPECT_EQ(MessageTexts(), QStringList {QStringLiteral("不能删除自己!")});
    EXPECT_EQ(Count(QStringLiteral("TUser where UserCode = 'boss'")), 1);

    ASSERT_TRUE(AllUser().DeleteUser(AllUser().GetUser(QStringLiteral("new"))));
    EXPECT_EQ(AllUser().GetUser(QStringLiteral("new")), nullptr);
    EXPECT_EQ(Count(QStringLiteral("TUser where UserCode = 'new'")), 0);
    EXPECT_EQ(AllUser().Count(), before);
}

TEST_P(TAllUserTest, EditAndRightsOfTheLoggedInUserApplyAtOnce)
{
    StoreUser(QStringLiteral("op"), QStringLiteral("00000040") + Zeros52, QStringLiteral("pw"));
    AllUser().InitAllData();
    ASSERT_TRUE(AllUser().Login(QStringLiteral("op"), QStringLiteral("pw")));
    EXPECT_FALSE(UserHasPowr(QStringLiteral("QueryLog"), false));

    // Saving editor states updates the listed user, the table and the logged-in user's rights at
    // once, so QueryLog passes straight afterwards.
    TUser *listed = AllUser().GetUser(QStringLiteral("op"));
    ASSERT_TRUE(
        AllUser().SaveEditorPowers(*listed, Checked({QStringLiteral("QueryLog"), QStringLiteral("Login")})));
    EXPECT_EQ(listed->Data().PowerStr, QStringLiteral("00800040") + Zeros52);
    EXPECT_EQ(SqlValue(QStringLiteral("select ICPower from TUser where UserCode = 'op'")).toString(),
              QStringLiteral("00800040") + Zeros52);
    EXPECT_TRUE(UserHasPowr(QStringLiteral("QueryLog"), false));

    // Editing keeps the password when the field is empty, takes a new one otherwise.
    RUser edited = listed->Data();
    edited.UserName = QStringLiteral("Renamed");
    edited.PassWord.clear();
    // An empty password keeps the stored one, so "pw" still logs in; a non-empty one replaces it
    // and is not kept in the record.
    ASSERT_TRUE(listed->EdiTUser(edited));
    EXPECT_EQ(listed->Data().UserName, QStringLiteral("Renamed"));
    EXPECT_TRUE(AllUser().Login(QStringLiteral("op"), QStringLiteral("pw")));
    edited.PassWord = QStringLiteral("new");
    ASSERT_TRUE(listed->EdiTUser(edited));
    EXPECT_TRUE(listed->Data().PassWord.isEmpty());
    EXPECT_TRUE(AllUser().Login(QStringLiteral("op"), QStringLiteral("new")));

    // Taking the administrator's code is refused; the record stays.
    edited.UserCode = QStringLiteral("admin");
    // The administrator's code is refused, and the listed record keeps "op".
    EXPECT_FALSE(listed->EdiTUser(edited));
    EXPECT_EQ(listed->Data().UserCode, QStringLiteral("op"));
}

TEST_P(TAllUserTest, ListRowsAndComboEntries)
{
    StoreUser(QStringLiteral("op"), AllRights);
    AllUser().InitAllData();
    // Rows come in list order with the administrator first, and every password blanked.
    const std::vector<RUser> rows = AllUser().ShowInVTV();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].UserCode, QStringLiteral("admin"));
    EXPECT_EQ(rows[1].UserCode, QStringLiteral("op"));
    for (const RUser &r : rows)
        EXPECT_TRUE(r.PassWord.isEmpty());

    // With true, a "全部" entry with value -1 comes first. Each user entry shows the name and
    // carries the user id as its value.
    const QList<RDevInt> all = AllUser().ShowInCBox(true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].Name, QStringLiteral("全部"));
    EXPECT_EQ(all[0].Value, -1);
    EXPECT_EQ(all[2].Name, QStringLiteral("Name op"));
    EXPECT_EQ(all[2].Value, rows[1].UserID);
    EXPECT_EQ(AllUser().ShowInCBox(false).size(), 2);
}

LUMORA_DB_ENGINES(TAllUserTest);
