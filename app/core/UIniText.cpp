/*
 * Parses INI bytes into sections that keep every original line, indexes section and key names by
 * case-folded form, and writes the lines back out. Parse reads the BOM and line-ending style from
 * the raw bytes, decodes the text, and feeds each line to AddLine. It then builds the indexes.
 * Every edit changes the line lists and then rebuilds the indexes it affected, because index
 * values are positions in FSections and lines. FSections[0] holds the lines before the first
 * header; it has a null name and is kept out of the section index.
 */
#include "UIniText.h"

#include <QStringDecoder>

namespace {

const char Bom[] = "\xEF\xBB\xBF";

} // namespace

// legacy is cleared first, so callers can read it on every path. If the GB18030 codec is not
// available, the bytes are read as Latin-1 and legacy stays false.
QString TIniText::DecodeText(const QByteArray &bytes, bool *legacy)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    *legacy = false;
    if (!utf8.hasError())
        return text;
    // Files carried over from Windows installations are in the Chinese code page.
    QStringDecoder gb("GB18030");
    if (!gb.isValid())
        return QString::fromLatin1(bytes);
    *legacy = true;
    return gb.decode(bytes);
}

TIniText TIniText::Parse(const QByteArray &bytes)
{
    TIniText ini;
    QByteArray body = bytes;
    if (body.startsWith(Bom)) {
        // The BOM is remembered so that Serialize puts it back.
        ini.FBom = true;
        body.remove(0, 3);
    }
    const qsizetype firstLf = body.indexOf('\n');
    // Only the first line decides the ending: "a\r\nb\n" counts as CRLF. A text with no LF, or
    // with an LF at position 0, counts as LF.
    ini.FCrLf = firstLf > 0 && body.at(firstLf - 1) == '\r';

    const QString text = DecodeText(body, &ini.FLegacy);
    ini.FSections.append(RIniSection());
    qsizetype start = 0;
    // Example: "a\n\n" gives the lines "a" and "". Serialize adds an ending after each line and
    // rebuilds the same bytes.
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        while (line.endsWith(QLatin1Char('\r'))) // stray carriage returns mean nothing
            line.chop(1);
        ini.AddLine(line);
        start = end + 1;
    }
    ini.RebuildIndex();
    return ini;
}

void TIniText::AddLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    // Example: a header with no closing bracket, such as "[Main", takes the rest of the line as
    // its name. In "[A] x" the trailing text is ignored for the name but kept in the header.
    if (trimmed.startsWith(QLatin1Char('['))) {
        qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            close = trimmed.size();
        RIniSection section;
        section.name = trimmed.mid(1, close - 1).trimmed();
        // The header is kept exactly as read, so indentation and trailing text survive a rewrite.
        section.header = line;
        FSections.append(section);
        return;
    }
    RIniLine entry;
    entry.text = line;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    // Requiring eq > 0 leaves a line that starts with '=' without a key. A ';' or '#' comment
    // stays keyless even if it contains '='. Example: "  k = v " gives key "k" and value "v".
    if (eq > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))) {
        entry.key = trimmed.left(eq).trimmed();
        entry.value = trimmed.mid(eq + 1).trimmed();
    }
    // Lines before any header go into the unnamed section that Parse appended first.
    FSections.last().lines.append(entry);
}

void TIniText::RebuildKeys(RIniSection &section)
{
    // Walk backwards so that the first occurrence of a duplicated key is the one found.
    section.keyIndex.clear();
    for (qsizetype i = section.lines.size() - 1; i >= 0; --i) {
        const RIniLine &line = section.lines.at(i);
        if (!line.key.isEmpty())
            section.keyIndex.insert(Fold(line.key), i);
    }
}

void TIniText::RebuildIndex()
{
    FSectionIndex.clear();
    // Walking backwards makes a repeated section name map to its first occurrence, so lookups and
    // SetValue reach only that one.
    for (qsizetype i = FSections.size() - 1; i >= 1; --i) {
        RebuildKeys(FSections[i]);
        FSectionIndex.insert(Fold(FSections.at(i).name), i);
    }
}

QByteArray TIniText::Serialize() const
{
    // An ending is written after every line, including the last.
    const QString eol = FCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const RIniSection &section : FSections) {
        // Only the unnamed section 0 has a null name, and it has no header to write.
        if (!section.name.isNull())
            text += section.header + eol;
        for (const RIniLine &line : section.lines)
            text += line.text + eol;
    }
    // The output is always UTF-8, so a GB18030 file is converted the first time it is written.
    QByteArray bytes = text.toUtf8();
    if (FBom)
        bytes.prepend(Bom);
    return bytes;
}

const RIniSection *TIniText::FindSection(const QString &section) const
{
    const auto it = FSectionIndex.constFind(Fold(section));
    // The pointers returned here point into the list storage and become invalid after any edit.
    return it == FSectionIndex.cend() ? nullptr : &FSections.at(it.value());
}

const RIniLine *TIniText::FindKey(const QString &section, const QString &key) const
{
    const RIniSection *s = FindSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keyIndex.constFind(Fold(key));
    return it == s->keyIndex.cend() ? nullptr : &s->lines.at(it.value());
}

QStringList TIniText::SectionNames() const
{
    QStringList names;
    for (qsizetype i = 1; i < FSections.size(); ++i)
        names.append(FSections.at(i).name);
    return names;
}

void TIniText::SetValue(const QString &section, const QString &key, const QString &value)
{
    const QString name = section.trimmed();
    const QString keyName = key.trimmed();
    // Names are trimmed before lookup. A missing section is appended at the end of the file with a
    // plain "[name]" header.
    auto it = FSectionIndex.constFind(Fold(name));
    if (it == FSectionIndex.cend()) {
        RIniSection s;
        s.name = name;
        s.header = QLatin1Char('[') + name + QLatin1Char(']');
        FSections.append(s);
        FSectionIndex.insert(Fold(name), FSections.size() - 1);
        it = FSectionIndex.constFind(Fold(name));
    }
    RIniSection &s = FSections[it.value()];
    const auto k = s.keyIndex.constFind(Fold(keyName));
    if (k != s.keyIndex.cend()) {
        RIniLine &line = s.lines[k.value()];
        // Only the first occurrence of a duplicated key is updated. Its line is rebuilt as
        // key=value with the stored key spelling, so its original spacing is lost.
        line.value = value;
        line.text = line.key + QLatin1Char('=') + value;
        return;
    }
    // A new key goes after the last key of the section, before any blank lines that
    // separate it from the next section.
    qsizetype pos = 0;
    // Example: for the lines "a=1", "" and ";c", pos becomes 1. A section with no keys takes the
    // new key at position 0, ahead of its comments.
    for (qsizetype i = 0; i < s.lines.size(); ++i)
        if (!s.lines.at(i).key.isEmpty())
            pos = i + 1;
    RIniLine line;
    line.key = keyName;
    line.value = value;
    line.text = keyName + QLatin1Char('=') + value;
    s.lines.insert(pos, line);
    // The insert moves every later line down by one, so the whole key index of the section is
    // rebuilt.
    RebuildKeys(s);
}

bool TIniText::EraseSection(const QString &section)
{
    const QString folded = Fold(section);
    bool erased = false;
    // Every section with a matching name is removed, and section 0 never is. Going backwards keeps
    // the positions not yet visited valid.
    for (qsizetype i = FSections.size() - 1; i >= 1; --i) {
        if (Fold(FSections.at(i).name) == folded) {
            FSections.removeAt(i);
            erased = true;
        }
    }
    // Removing sections shifts the positions of later sections, so every index is rebuilt.
    if (erased)
        RebuildIndex();
    return erased;
}

bool TIniText::DeleteKey(const QString &section, const QString &key)
{
    // Only the first section with this name is searched, but every line in it with the key is
    // removed.
    const auto it = FSectionIndex.constFind(Fold(section));
    if (it == FSectionIndex.cend())
        return false;
    RIniSection &s = FSections[it.value()];
    const QString folded = Fold(key);
    const qsizetype before = s.lines.size();
    s.lines.removeIf([&](const RIniLine &line) { return !line.key.isEmpty() && Fold(line.key) == folded; });
    if (s.lines.size() == before)
        return false;
    RebuildKeys(s);
    return true;
}
