/*
 * Turns a user's rights string into one flag per node of a fixed power tree, and back again. Each
 * group owns four hexadecimal digits, and a node's bit in that 16-bit word is its index. Decode
 * walks the shared layout and reads one bit per node. Encode writes the flags back group by group.
 * The editor methods map between these flags and tri-state ticks, matched by the node's key. One
 * TPowerTree copies the layout with captions from the language; it is built on demand and dropped
 * by FreePowerTree.
 */
#include "UUserPower.h"

#include "UAllLanguage.h"

#include <memory>

namespace {

// One node of the tree: its group, its bit index within the group's word, whether it is the
// group's root, the key used in rights lookups, and the built-in shown text.
struct NodeDef {
    int group;
    int index;
    bool root;
    const char *key;
    const char *caption;
};

// Groups 5 and 6 have no root of their own: in the editor they hang under group 4's root.
constexpr NodeDef kNodes[] = {
    {1, 1, true, "System", "系统"},
    {1, 2, false, "EditOption", "修改软件选项"},
    {1, 3, false, "ChangeColumn", "修改列配置"},
    {1, 4, false, "Print", "打印导出"},
    {1, 5, false, "EditStyple", "编辑风格"},
    {1, 6, false, "ChangeStyple", "风格切换"},
    {1, 7, false, "QueryLog", "查询日志"},
    {1, 8, false, "DelLog", "删除日志"},
    {1, 9, false, "DBCfg", "数据库配置"},
    {1, 10, false, "DBMng", "数据库维护"},
    {2, 1, true, "User", "用户"},
    {2, 2, false, "ManageUser", "用户管理"},
    {2, 3, false, "EditUser", "编辑用户"},
    {2, 4, false, "DelUser", "删除用户"},
    {2, 5, false, "EditUserAuth", "设置用户权限"},
    {2, 6, false, "Login", "登录系统"},
    {3, 1, true, "AcsDevice", "门禁设备"},
    {3, 2, false, "AddAcsDevice", "增加控制器"},
    {3, 3, false, "EditAcsDevice", "编辑控制器"},
    {3, 4, false, "DelAcsDevice", "删除控制器"},
    {4, 1, true, "Employee", "人员管理"},
    {4, 2, false, "EditEmployee", "编辑人员"},
    {4, 3, false, "DelEmployee", "删除人员"},
    {4, 4, false, "IsureCard", "人员发卡授权"},
    {4, 5, false, "WriteAuthCard", "写入卡权限"},
    {4, 6, false, "ReadAuthCard", "读出卡权限"},
    {4, 7, false, "CardStation", "写卡工作站"},
    {4, 8, false, "ImportEmployee", "导入人员"},
    {5, 1, false, "Auth", "预定义权限"},
    {5, 2, false, "AddAuth", "增加权限"},
    {5, 3, false, "EditAuth", "编辑权限"},
    {5, 4, false, "DelAuth", "删除权限"},
    {6, 1, false, "BlackCard", "黑名单管理"},
    {6, 2, false, "SetBlackCard", "白名单转为黑名单"},
    {6, 3, false, "CelBlackCard", "黑名单转为白名单"},
    {6, 4, false, "EditBlackCard", "编辑黑名单"},
    {6, 5, false, "DelBlackCard", "删除黑名单"},
    {6, 6, false, "RegBlackCard", "制作黑名单卡"},
    {6, 7, false, "RegDelBlackCard", "制作删除黑名单卡"},
    {6, 8, false, "ReadBlackCard", "读黑名单卡"},
    {7, 1, true, "CardSystem", "系统卡"},
    {7, 2, false, "MastCard", "制作母卡"},
    {7, 3, false, "CelMastCard", "取消母卡"},
    {7, 4, false, "Writer", "发卡器授权"},
    {7, 5, false, "CelWriter", "取消发卡器授权"},
    {7, 8, false, "RegCard", "注册空白卡"},
    {7, 9, false, "CelRegCard", "取消空白卡注册"},
    {7, 10, false, "RegTimeCard", "制作时间卡"},
    {7, 11, false, "CelRegTimeCard", "读时间卡"},
};

// 15 groups of four digits give Encode's 60 digits. Decode and the editor make no entries for
// groups 8 to 15, so Encode writes those as 0000.
constexpr int kGroups = 15;

// Value 0 to 15 of one hexadecimal digit in either case, and -1 for any other character.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Holds the one shared tree: empty until PowerTree builds it, and emptied again by FreePowerTree.
std::unique_ptr<TPowerTree> &sharedTree()
{
    static std::unique_ptr<TPowerTree> tree;
    return tree;
}

} // namespace

const QVector<RPowerTree> &TPowerTree::Layout()
{
    // Built once on first use. The key goes into Caption and the built-in text into CaptionShow,
    // which the TPowerTree constructor then replaces.
    static const QVector<RPowerTree> layout = [] {
        QVector<RPowerTree> nodes;
        for (const NodeDef &d : kNodes)
            nodes.append({d.group, d.index, d.root, QString::fromUtf8(d.key), QString::fromUtf8(d.caption)});
        return nodes;
    }();
    return layout;
}

TPowerTree::TPowerTree()
    : FNodes(Layout())
{
    // Shown texts are read only here, so a changed language appears only in a tree built
    // afterwards.
    for (RPowerTree &node : FNodes)
        node.CaptionShow = CaptionLang().GetStr(QStringLiteral("PowerTree"), node.Caption, node.CaptionShow);
}

void TUserPower::Decode(const QString &S)
{
    FItems.clear();
    for (const RPowerTree &node : TPowerTree::Layout()) {
        const int p = 4 * (node.Group - 1); // 0-based start of the group
        // A group needs 4 × Group + 1 characters. A 60-digit string is read for groups 1 to 14,
        // and a 28-digit one only for groups 1 to 6. Layout is ordered by group, so skipped nodes
        // simply make the list end earlier.
        if (p + 1 > S.size() - 4)
            continue;
        // A group that is not four hexadecimal digits grants nothing.
        uint v = 0;
        // The first digit is the highest nibble. "0006" gives v = 6, so index 1 and 2 of group 1
        // (System and EditOption) are granted; bit 0 is never read.
        for (const QChar c : QStringView(S).mid(p, 4)) {
            const int d = HexDigitValue(c);
            if (d < 0) {
                v = 0;
                break;
            }
            v = (v << 4) | uint(d);
        }
        // Group and index are kept, so that a decoded list encodes back to the same rights.
        FItems.append({node.index, node.Group, ((v >> node.index) & 1u) != 0, node.Caption});
    }
}

QString TUserPower::Encode() const
{
    // Slot 0 is unused, so a group number indexes its own word directly; every word starts at
    // 0000.
    quint16 words[kGroups + 1] = {};
    for (const RUserPower &item : FItems) {
        // Entries outside groups 1 to 15 or bits 0 to 15 are dropped. When two entries share a
        // group and index, the later one decides.
        if (item.Group < 1 || item.Group > kGroups || item.index < 0 || item.index > 15)
            continue;
        const quint16 bit = quint16(1u << item.index);
        if (item.Value)
            words[item.Group] |= bit;
        else
            words[item.Group] &= quint16(~bit);
    }
    QString s;
    s.reserve(4 * kGroups);
    for (int g = 1; g <= kGroups; ++g)
        s += QStringLiteral("%1").arg(words[g], 4, 16, QLatin1Char('0')).toUpper();
    return s;
}

bool TUserPower::HasPowr(const QString &Key) const
{
    // The first entry with that key decides. A key not present, including one in a group Decode
    // skipped, reads as not granted.
    for (const RUserPower &item : FItems)
        if (item.Key == Key)
            return item.Value;
    return false;
}

bool TUserPower::HasPowrx(int index) const
{
    // This is a position in the decoded list, not the index field: 1 is the System root when group
    // 1 was decoded.
    return index >= 1 && index <= FItems.size() && FItems.at(index - 1).Value;
}

QVector<TPowerCheck> TPowerTree::EditorStates(const TUserPower &power) const
{
    QVector<TPowerCheck> states(FNodes.size(), TPowerCheck::Unchecked);
    // The last root met in tree order. Groups 5 and 6 follow group 4 without their own root, so
    // their granted children mark the Employee root partly checked.
    int root = -1;
    for (int i = 0; i < FNodes.size(); ++i) {
        if (FNodes.at(i).isRoot) {
            root = i;
            continue;
        }
        if (power.HasPowr(FNodes.at(i).Caption)) {
            states[i] = TPowerCheck::Checked;
            if (root >= 0)
                states[root] = TPowerCheck::Partial;
        }
    }
    return states;
}

QVector<RUserPower> TPowerTree::EditorPowers(const QVector<TPowerCheck> &states) const
{
    QVector<RUserPower> powers;
    // Nodes beyond the end of states get no entry, so Encode writes their bits as 0.
    for (int i = 0; i < FNodes.size() && i < states.size(); ++i) {
        const RPowerTree &node = FNodes.at(i);
        // Example: Employee Partial with only EditEmployee Checked sets bits 1 and 2 of group 4,
        // which encodes as word 0006.
        powers.append({node.index, node.Group, states.at(i) != TPowerCheck::Unchecked, node.Caption});
    }
    return powers;
}

QString TPowerTree::EncodeEditorStates(const QVector<TPowerCheck> &states) const
{
    TUserPower power;
    power.SetItems(EditorPowers(states));
    return power.Encode();
}

TPowerCheck TPowerTree::RootState(const QVector<TPowerCheck> &children)
{
    // all starts false for an empty list, so no children gives Unchecked. {Checked, Partial} gives
    // Partial, and all Checked gives Checked.
    bool any = false, all = !children.isEmpty();
    for (TPowerCheck c : children) {
        any = any || c != TPowerCheck::Unchecked;
        all = all && c == TPowerCheck::Checked;
    }
    return all ? TPowerCheck::Checked : any ? TPowerCheck::Partial : TPowerCheck::Unchecked;
}

TPowerTree &PowerTree()
{
    // Built on the first call, with the captions of the language loaded at that moment.
    auto &tree = sharedTree();
    if (!tree)
        tree = std::make_unique<TPowerTree>();
    return *tree;
}

void FreePowerTree()
{
    // Only the holder is reset; references obtained earlier from PowerTree() no longer point to a
    // live tree.
    sharedTree().reset();
}
