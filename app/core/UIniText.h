#pragma once
// The parsed text of an INI file: every line kept as read, so that rewriting the file after
// one assignment leaves sections, keys and comments the program does not know untouched.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct RIniLine {
    QString text; // the line as read (or as last written)
    QString key; // empty for comments, blank and unparsable lines
    QString value; // trimmed value of a key line
};

struct RIniSection {
    QString name; // null for the lines before the first section header
    QString header; // the header line as read
    QList<RIniLine> lines;
    QHash<QString, qsizetype> keyIndex; // case-folded key -> first line holding it
};

class TIniText {
public:
    // Decodes UTF-8 (a BOM is accepted); bytes that are not valid UTF-8 are read as GB18030.
    static TIniText Parse(const QByteArray &bytes);
    QByteArray Serialize() const; // UTF-8, the line ending of the original file
    // The text of bytes without a BOM: UTF-8 when valid, otherwise GB18030 (legacy true).
    static QString DecodeText(const QByteArray &bytes, bool *legacy);

    bool wasLegacyEncoded() const { return FLegacy; }

    const RIniSection *FindSection(const QString &section) const;
    const RIniLine *FindKey(const QString &section, const QString &key) const;
    QStringList SectionNames() const;

    void SetValue(const QString &section, const QString &key, const QString &value);
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

private:
    static QString Fold(const QString &name) { return name.trimmed().toCaseFolded(); }
    void AddLine(const QString &line);
    void RebuildIndex();
    static void RebuildKeys(RIniSection &section);

    QList<RIniSection> FSections; // FSections[0] holds the lines before the first header
    QHash<QString, qsizetype> FSectionIndex;
    bool FBom = false;
    bool FLegacy = false;
    bool FCrLf = false;
};
