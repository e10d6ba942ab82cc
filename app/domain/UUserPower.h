#pragma once
// Rights: the fixed power tree of right keys and the 60-hex-digit rights string of a user.

#include <QString>
#include <QVector>

struct RPowerTree {
    int Group = 0;
    int index = 0;
    bool isRoot = false;
    QString Caption; // the right's key
    QString CaptionShow; // the text shown to the operator
};

struct RUserPower {
    int index = 0;
    int Group = 0;
    bool Value = false;
    QString Key;
};

// Check state of one node in the rights editor.
enum class TPowerCheck { Unchecked, Partial, Checked };

// The decoded rights of one user, one entry per power-tree node the string covers.
class TUserPower {
public:
    TUserPower() = default;
    explicit TUserPower(const QString &AData) { Decode(AData); }

    // One entry per power-tree node whose group the string covers (a string shorter than
    // 4 * Group + 1 characters grants nothing in that group).
    void Decode(const QString &S);
    // Encodes the entries by Group and index into 60 upper-case hex digits.
    QString Encode() const;

    bool HasPowr(const QString &Key) const;
    bool HasPowrx(int index) const; // 1-based position

    const QVector<RUserPower> &Items() const { return FItems; }
    void SetItems(QVector<RUserPower> items) { FItems = std::move(items); }

private:
    QVector<RUserPower> FItems;
};

class TPowerTree {
public:
    TPowerTree(); // captions from section PowerTree of the caption language file

    const QVector<RPowerTree> &Nodes() const { return FNodes; }

    // The editor's initial ticks for a user: a child is checked when granted and makes its
    // root partly checked; a root is never checked from the rights directly.
    QVector<TPowerCheck> EditorStates(const TUserPower &power) const;
    // A checked or partly checked node is stored as granted.
    QVector<RUserPower> EditorPowers(const QVector<TPowerCheck> &states) const;
    QString EncodeEditorStates(const QVector<TPowerCheck> &states) const;
    // The state a root shows for its children's states (conventional tri-state).
    static TPowerCheck RootState(const QVector<TPowerCheck> &children);

    // Nodes without captions, in tree order; used for decoding.
    static const QVector<RPowerTree> &Layout();

private:
    QVector<RPowerTree> FNodes;
};

TPowerTree &PowerTree();
// Shut-down frees the tree; the next PowerTree() builds it again (language switches, tests).
void FreePowerTree();
