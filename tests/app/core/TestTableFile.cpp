// Table files: CSV records, text encodings, workbooks written and read back, damaged
// workbooks.

#include "UTableFile.h"

#include <QDate>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

QList<QStringList> Cells(const RTable &t)
{
    QList<QStringList> rows;
    for (const RTableRow &r : t.rows)
        rows.append(r.cells);
    return rows;
}

QStringList L(std::initializer_list<const char *> cells)
{
    QStringList l;
    for (const char *c : cells)
        l.append(QString::fromUtf8(c));
    return l;
}

// A ZIP with these entries (name, content), as a damaged or unusual workbook.
void WriteZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

const QByteArray Workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Staff" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="x"/></Relationships>)";
const QByteArray SheetWithShared = R"(<worksheet><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>inline</t></is></c></row>
</sheetData></worksheet>)";

} // namespace

TEST(TableFile, CsvRecords)
{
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

TEST(TableFile, CsvEncodingsAndRecordsWrittenReadBack)
{
    const QString text = QStringLiteral("工号,姓名\n7,李四\n");
    QByteArray bom("\xEF\xBB\xBF");
    const TResult<RTable> utf8 = TCsvFile::ParseBytes(bom + text.toUtf8());
    QStringEncoder gb("GB18030");
    const TResult<RTable> legacy = TCsvFile::ParseBytes(gb.encode(text));
    ASSERT_TRUE(utf8.ok() && legacy.ok());
    EXPECT_EQ(Cells(utf8.value()), (QList<QStringList> {L({"工号", "姓名"}), L({"7", "李四"})}));
    EXPECT_FALSE(utf8.value().legacyEncoding);
    EXPECT_EQ(Cells(legacy.value()), Cells(utf8.value()));
    EXPECT_TRUE(legacy.value().legacyEncoding);

    const QStringList odd = L({"plain", "with,comma", "with \"quote\"", "two\r\nlines", ""});
    const TResult<RTable> back = TCsvFile::Parse(QString(TCsvFile::Record(odd) + TCsvFile::Record(odd)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(Cells(back.value()), (QList<QStringList> {odd, odd}));
}

TEST(TableFile, WorkbookWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    const std::vector<RXlsxColumn> columns {{QStringLiteral("工号"), 10}, {QStringLiteral("数"), 8}, {QStringLiteral("日期"), 12}};
    const std::vector<std::vector<QVariant>> rows {
        {QStringLiteral("007"), 42, QDate(2024, 5, 3)},
        {QStringLiteral("a<&>\"b"), 1.5, QVariant()},
    };
    ASSERT_TRUE(TXlsxWriter::Write(path, QStringLiteral("人员/1"), columns, rows).ok());
    const TResult<QStringList> names = TXlsxReader::SheetNames(path);
    ASSERT_TRUE(names.ok()) << names.error().toStdString();
    EXPECT_EQ(names.value(), QStringList {QStringLiteral("人员_1")});
    const TResult<RTable> t = ReadTableFile(path);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    // Text stays text (leading zeros), a number its digits, a date its serial day.
    EXPECT_EQ(Cells(t.value()), (QList<QStringList> {L({"工号", "数", "日期"}), L({"007", "42", "45415"}),
                                                     L({"a<&>\"b", "1.5"})}));
    EXPECT_EQ(t.value().rows[2].line, 3);
}

TEST(TableFile, DamagedWorkbooksGiveClearErrors)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(TXlsxWriter::Write(good, QStringLiteral("S"), {{QStringLiteral("h"), 8}}, {{QStringLiteral("v")}}).ok());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    const QString truncated = dir.filePath(QStringLiteral("truncated.xlsx"));
    QFile t(truncated);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(bytes.left(bytes.size() / 2));
    t.close();

    const QString noShared = dir.filePath(QStringLiteral("noshared.xlsx"));
    WriteZip(noShared, {{"xl/workbook.xml", Workbook},
                        {"xl/_rels/workbook.xml.rels", Rels},
                        {"xl/worksheets/sheet1.xml", SheetWithShared}});
    const QString noSheet = dir.filePath(QStringLiteral("nosheet.xlsx"));
    WriteZip(noSheet, {{"xl/workbook.xml", Workbook}, {"xl/_rels/workbook.xml.rels", Rels}});
    const QString notZip = dir.filePath(QStringLiteral("text.xlsx"));
    QFile n(notZip);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("工号,姓名\n");
    n.close();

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
    for (const Case &c : cases) {
        const TResult<RTable> r = ReadTableFile(c.path);
        ASSERT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_TRUE(r.error().contains(QLatin1String(c.says))) << r.error().toStdString();
    }
}

TEST(TableFile, SheetCellsByReference)
{
    const QByteArray xml = R"(<worksheet><sheetData>
<row r="2"><c r="C2"><v>3</v></c><c r="A2" t="b"><v>1</v></c></row>
<row r="5"><c t="inlineStr"><is><r><t>rich </t></r><r><t>text</t></r><rPh><t>ignored</t></rPh></is></c>
<c t="s"><v>1</v></c></row>
<row r="6"><c r="B6" t="str"><f>A1</f><v></v></c></row>
</sheetData></worksheet>)";
    const QStringList shared {QStringLiteral("zero"), QStringLiteral("one")};
    const TResult<RTable> t = TXlsxReader::ParseSheet(xml, &shared);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    ASSERT_EQ(t.value().rows.size(), 2u); // a row of empty cells is no row
    EXPECT_EQ(t.value().rows[0].line, 2);
    EXPECT_EQ(t.value().rows[0].cells, L({"TRUE", "", "3"}));
    EXPECT_EQ(t.value().rows[1].line, 5);
    EXPECT_EQ(t.value().rows[1].cells, L({"rich text", "one"}));

    for (const QByteArray &bad : {QByteArray(R"(<worksheet><sheetData><row><c t="s"><v>9</v></c></row>)"),
                                 QByteArray(R"(<worksheet><sheetData><row r="x"/></sheetData></worksheet>)"),
                                 QByteArray(R"(<worksheet><sheetData><row><c r="XFE1"><v>1</v></c></row>)"),
                                 QByteArray("<worksheet><sheetData><row>")})
        EXPECT_FALSE(TXlsxReader::ParseSheet(bad, &shared).ok()) << bad.constData();
}
