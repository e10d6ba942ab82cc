// Table files: CSV records, text encodings, workbooks written and read back, damaged
// workbooks.

#include "UTableFile.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Keeps only the cell texts of each row, dropping line numbers and number marks, for direct list
// comparisons.
QList<QStringList> Cells(const RTable &t)
{
    QList<QStringList> rows;
    for (const RTableRow &r : t.rows)
        rows.append(r.cells);
    return rows;
}

// Turns UTF-8 literals, including Chinese ones, into a QStringList.
QStringList L(std::initializer_list<const char *> cells)
{
    QStringList l;
    for (const char *c : cells)
        l.append(QString::fromUtf8(c));
    return l;
}

// A ZIP with these entries (name, content), as a damaged or unusual workbook; stored: not deflated.
void WriteZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries,
              bool stored = false)
{
    // Uses libzip directly, so tests can build archives with missing parts or odd content that
    // TXlsxWriter would never make.
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at path.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // The buffers stay owned by entries; libzip reads them only when zip_close writes the archive,
    // so entries must outlive that call.
    for (const auto &[name, bytes] : entries) {
        // The last argument 0 tells libzip not to free the buffer.
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one.
        const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        // Stored entries keep the part's bytes readable as-is in the archive, which the damage
        // test relies on.
        if (stored) {
            ASSERT_EQ(zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        }
    }
    // Everything is written here; a failure means the archive is unusable.
    ASSERT_EQ(zip_close(z), 0);
}

// A minimal workbook listing one sheet, "Staff", found through the relationship rId1.
const QByteArray Workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Staff" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Maps rId1 to worksheets/sheet1.xml, relative to xl/, so the sheet is xl/worksheets/sheet1.xml.
const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="x"/></Relationships>)";
// A1 is shared string 0 and B1 is inline, so the workbook needs sharedStrings.xml to be read at
// all.
const QByteArray SheetWithShared = R"(<worksheet><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>inline</t></is></c></row>
</sheetData></worksheet>)";

// A workbook whose strings and sheet are each several times larger than the pieces the reader
// inflates and parses at a time, so that tags, entities and multibyte characters straddle
// pieces; cells receives what the sheet must read as.
struct RLargeWorkbook {
    // The raw sharedStrings.xml and sheet1.xml parts.
    QByteArray shared, sheet;
    // One row per sheet row: shared text, inline text with "!", and the number's digits.
    QList<QStringList> cells;
};

// Row r uses shared string r-1 with escaped "<&>", a phonetic run that must not show, an inline
// text of two runs, and a number. Up to 39 "é" make the row lengths vary and add two-byte
// characters.
RLargeWorkbook LargeWorkbook(int rows)
{
    RLargeWorkbook w;
    w.shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    w.sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // A linear congruential sequence; quint32 wraps modulo 2^32, so every row gets new digits.
    quint32 noise = 12345; // digits that do not repeat, so that the parts stay large when deflated
    for (int r = 1; r <= rows; ++r) {
        noise = noise * 1103515245u + 12345u;
        const QString digits = QString::number(noise);
        // toHtmlEscaped below turns "<&>" into entities that the reader must decode, even when one
        // is split between pieces.
        const QString shared = QStringLiteral("姓名%1 <&> ").arg(r) + digits;
        // r % 40 gives 0 to 39 "é", so run lengths shift from row to row.
        const QString inline_ = QStringLiteral("北京市海淀区%1路").arg(digits) + QStringLiteral("é").repeated(r % 40);
        // The <rPh> run is phonetic text, which the expected cell leaves out.
        w.shared += "<si><t>" + shared.toHtmlEscaped().toUtf8() + "</t><rPh><t>x</t></rPh></si>";
        // arg(r) fills %1, arg(r - 1) fills %2, and arg(inline_, digits) fills %3 and %4.
        w.sheet += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c>"
                                  "<c r=\"B%1\" t=\"inlineStr\"><is><r><t>%3</t></r><r><t>!</t></r></is></c>"
                                  "<c r=\"C%1\"><v>%4</v></c></row>")
                       .arg(r)
                       .arg(r - 1)
                       .arg(inline_, digits)
                       .toUtf8();
        // The two inline runs join as inline_ followed by "!".
        w.cells.append({shared, inline_ + QLatin1Char('!'), digits});
    }
    w.shared += "</sst>";
    w.sheet += "</sheetData></worksheet>";
    return w;
}

// The large workbook as a file.
void WriteLargeWorkbook(const QString &path, const RLargeWorkbook &w, bool stored = false)
{
    // The same four parts as a real workbook, deflated unless stored is set.
    WriteZip(path,
             {{"xl/workbook.xml", Workbook},
              {"xl/_rels/workbook.xml.rels", Rels},
              {"xl/sharedStrings.xml", w.shared},
              {"xl/worksheets/sheet1.xml", w.sheet}},
             stored);
}

} // namespace

// The delimiter is picked from the text, blank lines are skipped, and quotes follow the usual CSV
// rules, with leniency for stray quotes.
TEST(TableFile, CsvRecords)
{
    // name labels the case, text is the CSV, and rows are the expected cells.
    struct Case {
        const char *name;
        QString text;
        QList<QStringList> rows;
    } cases[] = {
        {"comma, quoted comma, doubled quote and line break",
         QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x,\r\n"),
         {L({"a", "b,c", "say \"hi\""}), L({"two\nlines", "x", ""})}},
        {"semicolon picked", QStringLiteral("工号;姓名\n1;张三\n"), {L({"工号", "姓名"}), L({"1", "张三"})}},
        {"tab picked, blank line skipped", QStringLiteral("a\tb,c\td\n\n1\t2\n"), {L({"a", "b,c", "d"}), L({"1", "2"})}},
        {"no final line break, empty fields kept", QStringLiteral("a,,b"), {L({"a", "", "b"})}},
        {"quote inside an unquoted field is text", QStringLiteral("5\"3,x\n"), {L({"5\"3", "x"})}},
        {"text after a closing quote joins the field, empty quotes",
         QStringLiteral("\"a\"b,\"\",\"x\"\"\"\r\n,\n"), {L({"ab", "", "x\""}), L({"", ""})}},
    };
    // Each case must parse and give exactly its rows.
    for (const Case &c : cases) {
        const TResult<RTable> t = TCsvFile::Parse(c.text);
        ASSERT_TRUE(t.ok()) << c.name;
        EXPECT_EQ(Cells(t.value()), c.rows) << c.name;
    }
    // Records know their first line, line breaks inside quotes counted.
    const TResult<RTable> t = TCsvFile::Parse(QStringLiteral("h\n\"a\nb\"\nc\n"));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value().rows[2].line, 4);

    const TResult<RTable> open = TCsvFile::Parse(QStringLiteral("a\nb,\"never\nclosed\n"));
    ASSERT_FALSE(open.ok());
    EXPECT_TRUE(open.error().contains(QLatin1Char('2'))) << open.error().toStdString();
}

// A BOM marks UTF-8, and a text that is not UTF-8 but decodes as GB18030 is taken as GB18030.
// Neither counts as a guess.
TEST(TableFile, CsvEncodingsAndRecordsWrittenReadBack)
{
    const QString text = QStringLiteral("工号,姓名\n7,李四\n");
    QByteArray bom("\xEF\xBB\xBF");
    // Both texts carry the same header and row.
    const TResult<RTable> utf8 = TCsvFile::ParseBytes(bom + text.toUtf8());
    QStringEncoder gb("GB18030");
    // The bytes have no BOM, yet they are still recognized as GB18030.
    const TResult<RTable> legacy = TCsvFile::ParseBytes(gb.encode(text));
    ASSERT_TRUE(utf8.ok() && legacy.ok());
    EXPECT_EQ(Cells(utf8.value()), (QList<QStringList> {L({"工号", "姓名"}), L({"7", "李四"})}));
    EXPECT_EQ(utf8.value().encoding, TTextEncoding::Utf8);
    EXPECT_EQ(Cells(legacy.value()), Cells(utf8.value()));
    EXPECT_EQ(legacy.value().encoding, TTextEncoding::Gb18030);
    // Neither was a guess: the BOM decided one, and a clean decoding decided the other.
    EXPECT_FALSE(utf8.value().encodingGuessed || legacy.value().encodingGuessed);

    // One bad byte in a UTF-8 file: GB18030 does not decode it cleanly either (a name of three
    // characters is nine bytes), so the text stays UTF-8, marked for the operator to choose.
    const QByteArray damaged = QStringLiteral("工号,姓名\n1,张三丰\n2,李小四\n").toUtf8() + "3,\xff\n";
    // Neither decoding is clean, so UTF-8 is kept with encodingGuessed set. The good rows still
    // read correctly.
    const TResult<RTable> guessed = TCsvFile::ParseBytes(damaged);
    ASSERT_TRUE(guessed.ok());
    EXPECT_TRUE(guessed.value().encodingGuessed);
    EXPECT_EQ(guessed.value().encoding, TTextEncoding::Utf8);
    EXPECT_EQ(guessed.value().rows[1].cells, L({"1", "张三丰"}));
    // A forced encoding is used as given and is not a guess, so the UTF-8 names come out garbled.
    const TResult<RTable> forced = TCsvFile::ParseBytes(damaged, QChar(), TTextEncoding::Gb18030);
    ASSERT_TRUE(forced.ok());
    EXPECT_FALSE(forced.value().encodingGuessed);
    EXPECT_EQ(forced.value().encoding, TTextEncoding::Gb18030);
    EXPECT_NE(forced.value().rows[1].cells, L({"1", "张三丰"}));

    // Fields that need quoting: a comma, quotes, a CRLF inside, and an empty last field.
    const QStringList odd = L({"plain", "with,comma", "with \"quote\"", "two\r\nlines", ""});
    // Record produces one full CSV record, so two of them concatenated parse back as two rows.
    const TResult<RTable> back = TCsvFile::Parse(QString(TCsvFile::Record(odd) + TCsvFile::Record(odd)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(Cells(back.value()), (QList<QStringList> {odd, odd}));
}

// The writer sanitizes the sheet name, writes text, numbers and dates as distinct cell types, and
// omits null cells. The reader turns dates back into serial day numbers.
TEST(TableFile, WorkbookWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    // Each column is a caption and a width.
    const std::vector<RXlsxColumn> columns {{QStringLiteral("工号"), 10}, {QStringLiteral("数"), 8}, {QStringLiteral("日期"), 12}};
    const std::vector<std::vector<QVariant>> rows {
        {QStringLiteral("007"), 42, QDate(2024, 5, 3)},
        {QStringLiteral("a<&>\"b"), 1.5, QVariant()},
    };
    // "/" cannot appear in a sheet name and is written as "_".
    ASSERT_TRUE(TXlsxWriter::Write(path, QStringLiteral("人员/1"), columns, rows).ok());
    const TResult<QStringList> names = TXlsxReader::SheetNames(path);
    ASSERT_TRUE(names.ok()) << names.error().toStdString();
    EXPECT_EQ(names.value(), QStringList {QStringLiteral("人员_1")});
    // ReadTableFile chooses the workbook reader from the .xlsx name.
    const TResult<RTable> t = ReadTableFile(path);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    // Text stays text (leading zeros), a number its digits, a date its serial day.
    EXPECT_EQ(Cells(t.value()), (QList<QStringList> {L({"工号", "数", "日期"}), L({"007", "42", "45415"}),
                                                     L({"a<&>\"b", "1.5"})}));
    // Row 3 holds only two cells because the null cell at the end is not written.
    EXPECT_EQ(t.value().rows[2].line, 3);
    // Which cells were numbers.
    EXPECT_FALSE(t.value().rows[1].IsNumber(0));
    // The number 42 and the date serial count as numbers; the text "007" and the header caption do
    // not.
    EXPECT_TRUE(t.value().rows[1].IsNumber(1));
    EXPECT_TRUE(t.value().rows[1].IsNumber(2));
    EXPECT_FALSE(t.value().rows[0].IsNumber(1));
}

// Each broken file fails with a message naming what is wrong: the file type, the missing part, or
// the missing file.
TEST(TableFile, DamagedWorkbooksGiveClearErrors)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    // A valid one-cell workbook whose bytes are cut in half below.
    ASSERT_TRUE(TXlsxWriter::Write(good, QStringLiteral("S"), {{QStringLiteral("h"), 8}}, {{QStringLiteral("v")}}).ok());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    // Half a ZIP has no central directory, so it cannot be opened as an archive.
    const QString truncated = dir.filePath(QStringLiteral("truncated.xlsx"));
    QFile t(truncated);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // Keeps the first half of the archive bytes.
    t.write(bytes.left(bytes.size() / 2));
    t.close();

    // The sheet uses a shared string, but there is no shared strings part.
    const QString noShared = dir.filePath(QStringLiteral("noshared.xlsx"));
    WriteZip(noShared, {{"xl/workbook.xml", Workbook},
                        {"xl/_rels/workbook.xml.rels", Rels},
                        {"xl/worksheets/sheet1.xml", SheetWithShared}});
    // The relationship points to a sheet that is not in the archive.
    const QString noSheet = dir.filePath(QStringLiteral("nosheet.xlsx"));
    WriteZip(noSheet, {{"xl/workbook.xml", Workbook}, {"xl/_rels/workbook.xml.rels", Rels}});
    // CSV content under an .xlsx name is read as a workbook, not as CSV, and fails.
    const QString notZip = dir.filePath(QStringLiteral("text.xlsx"));
    QFile n(notZip);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("工号,姓名\n");
    n.close();

    // path is the file to read, and says is a text the error must contain.
    struct Case {
        QString path;
        const char *says;
    } cases[] = {
        {truncated, ".xlsx"},
        {noShared, "sharedStrings.xml"},
        {noSheet, "sheet1.xml"},
        {notZip, ".xlsx"},
        {dir.filePath(QStringLiteral("missing.xlsx")), "missing.xlsx"},
    };
    // Every case must fail, with the expected text in its message.
    for (const Case &c : cases) {
        const TResult<RTable> r = ReadTableFile(c.path);
        ASSERT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_TRUE(r.error().contains(QLatin1String(c.says))) << r.error().toStdString();
    }
}

// Cells are placed by their reference and filled by position when they have none. Booleans, rich
// text, shared strings and dates are turned into display text, and rows with no text are dropped.
TEST(TableFile, SheetCellsByReference)
{
    // Row 2 gives C2 before A2, so the cells are A2 "TRUE" (t="b", 1), an empty B2, and "3". Row
    // 6's formula has an empty value and gives no row.
    const QByteArray xml = R"(<worksheet><sheetData>
<row r="2"><c r="C2"><v>3</v></c><c r="A2" t="b"><v>1</v></c></row>
<row r="5"><c t="inlineStr"><is><r><t>rich </t></r><r><t>text</t></r><rPh><t>ignored</t></rPh></is></c>
<c t="s"><v>1</v></c></row>
<row r="6"><c r="B6" t="str"><f>A1</f><v></v></c></row>
<row r="7"><c t="d"><v>2024-05-03T00:00:00Z</v></c><c t="d"><v>2024-05-03T08:09:10</v></c>
<c t="inlineStr"><is><t>a_x000D_b_x005F_x0041_</t></is></c><c t="s"><v>2</v></c></row>
</sheetData></worksheet>)";
    // Index 2 still holds a raw escape, showing that ParseSheet does not decode shared strings.
    const QStringList shared {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("x_x0009_y")};
    const TResult<RTable> t = TXlsxReader::ParseSheet(xml, &shared);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    // Only rows 2, 5 and 7 have text.
    ASSERT_EQ(t.value().rows.size(), 3u); // a row of empty cells is no row
    // Date cells read as dates; escapes of text decoded, an escaped underscore kept literal
    // (the shared strings are decoded when their part is read).
    EXPECT_EQ(t.value().rows[2].cells, L({"2024-05-03", "2024-05-03 08:09:10", "a\rb_x0041_", "x_x0009_y"}));
    // line is the row's r attribute, not its position in the result.
    EXPECT_EQ(t.value().rows[0].line, 2);
    // Missing columns before a referenced cell are filled with empty cells.
    EXPECT_EQ(t.value().rows[0].cells, L({"TRUE", "", "3"}));
    EXPECT_EQ(t.value().rows[1].line, 5);
    // The two rich runs join, the phonetic run is dropped, and shared index 1 is "one".
    EXPECT_EQ(t.value().rows[1].cells, L({"rich text", "one"}));

    // The bad cases are: shared index 9 with only 3 strings, a non-numeric row number, column XFE
    // past the last column XFD, and XML cut off mid-row.
    for (const QByteArray &bad : {QByteArray(R"(<worksheet><sheetData><row><c t="s"><v>9</v></c></row>)"),
                                 QByteArray(R"(<worksheet><sheetData><row r="x"/></sheetData></worksheet>)"),
                                 QByteArray(R"(<worksheet><sheetData><row><c r="XFE1"><v>1</v></c></row>)"),
                                 QByteArray("<worksheet><sheetData><row>")})
        EXPECT_FALSE(TXlsxReader::ParseSheet(bad, &shared).ok()) << bad.constData();
}

// A large workbook read from its archive part by part must equal the same parts parsed whole.
TEST(TableFile, LargePartsReadPieceByPiece)
{
    // 12,000 rows make the parts far larger than one reading piece.
    const RLargeWorkbook w = LargeWorkbook(12000);
    // Guards against the generator shrinking below the size that forces many pieces.
    ASSERT_GT(w.sheet.size(), 1024 * 1024);
    ASSERT_GT(w.shared.size(), 512 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xlsx"));
    WriteLargeWorkbook(path, w);
    // Reads straight from the archive, inflating as it parses.
    const TResult<RTable> streamed = TXlsxReader::ReadSheet(path);
    ASSERT_TRUE(streamed.ok()) << streamed.error().toStdString();
    EXPECT_EQ(Cells(streamed.value()), w.cells);
    // The last row keeps its own number.
    EXPECT_EQ(streamed.value().rows.back().line, 12000);

    // The parts held whole give the same.
    const TResult<QStringList> shared = TXlsxReader::ParseSharedStrings(w.shared);
    ASSERT_TRUE(shared.ok()) << shared.error().toStdString();
    const TResult<RTable> whole = TXlsxReader::ParseSheet(w.sheet, &shared.value());
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    EXPECT_EQ(Cells(whole.value()), w.cells);
}

TEST(TableFile, DamagedDataInsideALargeSheetIsAnError)
{
    // Deflated data overwritten in its middle (inflating fails or gives no XML), and stored data
    // with one digit changed: well-formed XML to its end, refused by the checksum alone.
    const RLargeWorkbook w = LargeWorkbook(12000);
    // Runs once with deflated data and once with stored data.
    for (const bool stored : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
        WriteLargeWorkbook(path, w, stored);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The whole archive in memory, changed there and written back over the same file.
        QByteArray bytes = f.readAll();
        // The sheet's data starts after its local header (30 bytes, the name, the extra field)
        // and ends before the central directory names it again.
        const QByteArray name("xl/worksheets/sheet1.xml");
        // Rels names the sheet without the xl/ prefix, so the first full match is the sheet's
        // local header, 30 bytes after its start.
        const qsizetype header = bytes.indexOf(name) - 30;
        ASSERT_GE(header, 0);
        // Reads a little-endian 16-bit field, as used throughout the ZIP headers.
        const auto u16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
        // Offsets 26 and 28 hold the lengths of the name and the extra field, and the data follows
        // both.
        const qsizetype data = header + 30 + u16(header + 26) + u16(header + 28);
        // The last match is the central directory entry, so halfway between is inside the sheet's
        // data.
        qsizetype middle = data + (bytes.lastIndexOf(name) - data) / 2;
        // In stored data, a digit from 0 to 8 raised by one stays a digit and the XML stays
        // well-formed, so only the CRC check can catch it.
        if (stored) {
            while (bytes[middle] < '0' || bytes[middle] > '8')
                ++middle;
            bytes[middle] = char(bytes[middle] + 1);
        } else {
            // 64 bytes of a fixed pattern break the deflate stream or the XML it gives.
            for (qsizetype i = 0; i < 64; ++i)
                bytes[middle + i] = char(0xA5 ^ i);
        }
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();

        // ReadSheet must report the damage instead of returning a changed table.
        const TResult<RTable> t = TXlsxReader::ReadSheet(path);
        ASSERT_FALSE(t.ok()) << stored;
        // The error names the damaged part.
        EXPECT_TRUE(t.error().contains(QLatin1String("sheet1.xml"))) << t.error().toStdString();
    }
}

TEST(TableFile, DocumentTypesAreRefused)
{
    // Entities (expanding ones, ones loaded from a file) can only come with a document type.
    const QByteArray doctypes[] = {
        R"(<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>
<worksheet><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)",
        R"(<!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/hostname">]>
<worksheet><sheetData><row><c t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)",
        R"(<!DOCTYPE sst><sst><si><t>a</t></si></sst>)",
    };
    // A shared string at index 0 for the sheet's cell to use if parsing went on.
    const QStringList shared {QStringLiteral("a")};
    // Each document goes to both parsers, the sheet parser and the shared strings parser.
    for (const QByteArray &xml : doctypes) {
        const TResult<RTable> sheet = TXlsxReader::ParseSheet(xml, &shared);
        const TResult<QStringList> strings = TXlsxReader::ParseSharedStrings(xml);
        // Both parsers must fail on every document, whatever they think of the rest of the XML.
        ASSERT_FALSE(sheet.ok() || strings.ok()) << xml.constData();
        EXPECT_TRUE(sheet.error().contains(QLatin1String("DOCTYPE"))) << sheet.error().toStdString();
        EXPECT_TRUE(strings.error().contains(QLatin1String("DOCTYPE"))) << strings.error().toStdString();
    }
}

// Escape and DecodeEscapes are inverses for any text, and a written workbook reads back exactly
// the texts it was given.
TEST(TableFile, WorkbookTextRoundTripsExactly)
{
    // Line breaks, tabs, every control character, text that reads like an escape, the
    // characters XML cannot hold, and a character of every plane.
    QString controls;
    // Every code from 1 to 31: tab, LF and CR, and those XML 1.0 cannot hold at all.
    for (char16_t u = 1; u < 0x20; ++u)
        controls += QChar(u);
    // The cases are: line breaks and tab, all control codes, literal escape-like text, the
    // noncharacters U+FFFE and U+FFFF with a lone surrogate, characters beyond the BMP, and spaces
    // at both ends.
    const QStringList texts {
        QStringLiteral("a\r\nb\tc\nd"),
        controls,
        QStringLiteral("_x000D_ _x005F_ _x41_ _X000D_ __x0041__"),
        QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("lone"),
        QString::fromUcs4(U"\U00010000\U0001F600\U00020000\U000E0001\U0010FFFD 张三"),
        QStringLiteral("  leading and trailing  "),
    };
    // Each text must survive the escape and decode round trip unchanged.
    for (const QString &text : texts)
        EXPECT_EQ(TXlsxReader::DecodeEscapes(TXlsxReader::Escape(text)), text) << text.toStdString();
    // Plain text passes through Escape untouched, Chinese included.
    EXPECT_EQ(TXlsxReader::Escape(QStringLiteral("plain 张三")), QStringLiteral("plain 张三"));
    // CR becomes _x000D_. The underscore of a literal "_x0041_" becomes _x005F_, so that decoding
    // cannot turn it into "A".
    EXPECT_EQ(TXlsxReader::Escape(QStringLiteral("a\rb_x0041_")), QStringLiteral("a_x000D_b_x005F_x0041_"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.xlsx"));
    std::vector<std::vector<QVariant>> rows;
    for (const QString &text : texts)
        rows.push_back({text});
    // The first text also serves as the header caption.
    ASSERT_TRUE(TXlsxWriter::Write(path, QStringLiteral("S"), {{texts[0], 10}}, rows).ok());
    const TResult<RTable> back = ReadTableFile(path);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    // One header row plus one row per text; none is dropped, not even the all-control one.
    ASSERT_EQ(back.value().rows.size(), texts.size() + 1);
    EXPECT_EQ(back.value().rows[0].cells, QStringList {texts[0]});
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.value().rows[std::size_t(i) + 1].cells, QStringList {texts[i]}) << i;
}

// The writer builds the new workbook as a temporary file in the same folder and renames it over
// the old one. When the temporary file cannot be made, the old file is left as it was.
TEST(TableFile, AWorkbookThatCannotBeWrittenLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    ASSERT_TRUE(TXlsxWriter::Write(path, QStringLiteral("S"), {{QStringLiteral("old"), 8}}, {}).ok());
    // Owner-only mode, which the replacing file must take over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Snapshot of the old bytes for the check below.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The folder refuses new files: the temporary workbook cannot be made.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Still writable after losing write permission means root, where the refusal cannot be
    // produced.
    const bool root = QFileInfo(dir.path()).isWritable();
    // Attempted while the folder forbids new files.
    const TStatus refused = TXlsxWriter::Write(path, QStringLiteral("S"), {{QStringLiteral("new"), 8}}, {});
    // Write permission is restored before any assertion, so the temporary folder can still be
    // removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only a non-root run can check that the write was refused and that the old bytes are intact.
    if (!root) {
        EXPECT_FALSE(refused.ok());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // A new workbook replaces the old in one rename and keeps its permissions.
    ASSERT_TRUE(TXlsxWriter::Write(path, QStringLiteral("S"), {{QStringLiteral("new"), 8}}, {}).ok());
    // Group and other read bits stay clear, as the old file had them.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
    // No temporary file is left beside the workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("old.xlsx")});
}

// Hostile files, made by small generators: each is refused with a message naming the limit it
// went beyond, before the memory of the table is spent.
TEST(TableFile, HostileFilesAreRefusedByTheirLimit)
{
    // Each case is refused with a message naming its limit. The elapsed time of each case is
    // recorded.
    QTemporaryDir dir;
    // Writes a plain file of the given bytes and returns its path.
    const auto file = [&dir](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // Builds a workbook from the given workbook part and sheet, adding a shared strings part only
    // when one is given.
    const auto workbook = [&](const char *name, const QByteArray &book, const QByteArray &shared, const QByteArray &sheet) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        std::vector<std::pair<const char *, QByteArray>> entries {{"xl/workbook.xml", book},
                                                                   {"xl/_rels/workbook.xml.rels", Rels},
                                                                   {"xl/worksheets/sheet1.xml", sheet}};
        // An empty shared argument leaves the part out entirely.
        if (!shared.isEmpty())
            entries.push_back({"xl/sharedStrings.xml", shared});
        WriteZip(path, entries);
        return path;
    };
    // A sheet with no rows, for the cases where only the other parts are too big.
    const QByteArray emptySheet = "<worksheet><sheetData/></worksheet>";
    // 201 MB in size, just above the 200 MB limit, without writing 201 MB.
    QString sparse = dir.filePath(QStringLiteral("sparse.csv"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize extends the file, so no data blocks are written.
        ASSERT_TRUE(f.resize(201ll * 1024 * 1024)); // no data blocks: only its size is large
    }
    // 1,000,000 lines of 21 cells give 21,000,000 cells, above the 20,000,000 limit.
    QByteArray manyCells;
    // Twenty "a," then "a": 21 cells per line.
    const QByteArray wideLine = QByteArray("a,").repeated(20) + "a\n";
    for (int i = 0; i < 1'000'000; ++i)
        manyCells += wideLine;
    // About 41 bytes per sheet entry, times 500,000 entries, make roughly 20 MB of workbook part,
    // above its 16 MB limit.
    QByteArray manySheets = "<workbook xmlns:r=\"r\"><sheets>";
    manySheets += QByteArray("<sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/>").repeated(500'000);
    manySheets += "</sheets></workbook>";

    struct RCase {
        const char *name;
        QString path;
        const char *limit;
    };
    // The CSV lines case has 25 × 1024 × 1024 lines, each holding two empty fields, well over
    // 1,048,576 rows. The XFD case fills 16,384 columns in each of 2,000 rows, 32,768,000 cells in
    // all, which is over 20,000,000 although only 2,000 values are written.
    const RCase cases[] = {
        {"CSV of 201 MB", sparse, "200 MB"},
        {"50 MB of \",\\n\" lines", file("lines.csv", QByteArray(",\n").repeated(25 * 1024 * 1024)), "1048576"},
        {"100,000 columns", file("wide.csv", QByteArray(",").repeated(100'000) + "\n"), "16384"},
        {"21 million cells", file("cells.csv", manyCells), "20000000"},
        {"a 2 MB field", file("field.csv", "a,\"" + QByteArray("x").repeated(2 * 1024 * 1024) + "\"\n"), "1 MB"},
        {"21 million empty cells",
         workbook("empty.xlsx", Workbook, QByteArray(),
                  "<worksheet><sheetData>" + QByteArray("<row>" + QByteArray("<c/>").repeated(1000) + "</row>").repeated(21'000)
                      + "</sheetData></worksheet>"),
         "20000000"},
        {"a cell in column XFD of every row",
         workbook("xfd.xlsx", Workbook, QByteArray(),
                  "<worksheet><sheetData>" + QByteArray("<row><c r=\"XFD1\"><v>1</v></c></row>").repeated(2000)
                      + "</sheetData></worksheet>"),
         "20000000"},
        {"11 million shared strings",
         workbook("shared.xlsx", Workbook, "<sst>" + QByteArray("<si/>").repeated(11'000'000) + "</sst>", emptySheet),
         "10000000"},
        {"a list of 500,000 sheets", workbook("sheets.xlsx", manySheets, QByteArray(), emptySheet), "16 MB"},
    };
    // Each failure is labeled with its case name.
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        // Must fail on the limit before building the table.
        const TResult<RTable> r = ReadTableFile(c.path);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QLatin1String(c.limit))) << r.error().toStdString();
        // Stores the elapsed milliseconds under the case name in the test report.
        testing::Test::RecordProperty(c.name, int(clock.elapsed()));
    }

    // What each limit lets through, with small limits: the shared strings' bytes, the sheets
    // listed, a table just within its cells.
    RTableLimits small;
    // 200 shared strings of 26 bytes each are about 5 KB of part, far above 1024 bytes.
    small.sharedBytes = 1024;
    const QString bigStrings = workbook("bytes.xlsx", Workbook,
                                        "<sst>" + QByteArray("<si><t>0123456789</t></si>").repeated(200) + "</sst>",
                                        emptySheet);
    // ReadSheet checks the shared strings part against the given limits.
    const TResult<RTable> strings = TXlsxReader::ReadSheet(bigStrings, 0, small);
    ASSERT_FALSE(strings.ok());
    // The message gives this limit in MB as well.
    EXPECT_TRUE(strings.error().contains(QLatin1String("MB"))) << strings.error().toStdString();

    small = RTableLimits();
    // A limit on the sheet list is not an error: the list is cut, and more reports the rest.
    small.sheets = 3;
    QByteArray fiveSheets = "<workbook xmlns:r=\"r\"><sheets>";
    for (int i = 1; i <= 5; ++i)
        fiveSheets += QStringLiteral("<sheet name=\"s%1\" sheetId=\"%1\" r:id=\"rId1\"/>").arg(i).toUtf8();
    fiveSheets += "</sheets></workbook>";
    // Set to true when sheets beyond the limit were left out.
    bool more = false;
    const TResult<QStringList> listed = TXlsxReader::SheetNames(workbook("five.xlsx", fiveSheets, QByteArray(), emptySheet),
                                                                &more, small);
    ASSERT_TRUE(listed.ok()) << listed.error().toStdString();
    // The first three sheets in workbook order.
    EXPECT_EQ(listed.value(), L({"s1", "s2", "s3"}));
    EXPECT_TRUE(more);

    small = RTableLimits();
    // Blank CSV lines add no cells, so "a,b,c", a blank line and "1,2,3" make exactly 6.
    small.cells = 6;
    EXPECT_TRUE(TCsvFile::Parse(QStringLiteral("a,b,c\n\n1,2,3\n"), QChar(), small).ok());
    // A seventh cell fails whether or not its line ends in a line break.
    EXPECT_FALSE(TCsvFile::Parse(QStringLiteral("a,b,c\n1,2,3\n4\n"), QChar(), small).ok());
    EXPECT_FALSE(TCsvFile::Parse(QStringLiteral("a,b,c\n1,2,3\n4"), QChar(), small).ok());
    // Row 1 has A1 without a reference and D1 with one, leaving B1 and C1 to fill.
    const QByteArray sheet = "<worksheet><sheetData><row><c><v>1</v></c><c r=\"D1\"><v>2</v></c></row></sheetData></worksheet>";
    small.cells = 5; // the row, A1, D1 and the two empty cells before D1
    // Exactly at the limit passes; one less fails.
    EXPECT_TRUE(TXlsxReader::ParseSheet(sheet, nullptr, small).ok());
    small.cells = 4;
    EXPECT_FALSE(TXlsxReader::ParseSheet(sheet, nullptr, small).ok());
    // A FIFO is no file to read.
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    // A FIFO with no writer: a reader that opened it the usual blocking way would wait, so it must
    // be refused instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ReadTableFile(fifo).ok());
}
