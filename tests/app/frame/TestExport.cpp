// List export: file names by kind, contents, printing to PDF.
#include "GuiFixture.h"

#include "UListTree.h"
#include "UPublicObjectGui.h"
#include "UTableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <csignal>
#include <sys/resource.h>

namespace {

struct RLine {
    QString Name;
    QString Note;
};

// Three columns, of which the third is hidden. Its getter returns "secret", so any export of it
// shows up. The second row is a child of the first.
class Export : public TGuiFixture {
protected:
    void SetUp() override
    {
        TGuiFixture::SetUp();
        Model.SetColumns(
            {{QStringLiteral("姓名"), 80}, {QStringLiteral("备注"), 120}, {QStringLiteral("隐藏"), 50}});
        // The note holds HTML and quote specials. The child row's braces and backslash are special
        // in RTF.
        const int p = Model.Append({QStringLiteral("张三"), QStringLiteral("a<b & \"c\"")});
        Model.Append({QStringLiteral("李四"), QStringLiteral("{x}\\y")}, p);
        Tree.setObjectName(QStringLiteral("MVTV"));
        Tree.SetListModel(&Model);
        Tree.SetColumnVisible(2, false);
    }

    TRecordTreeModel<RLine> Model {[](const RLine &r, int c) {
        return c == 0 ? r.Name : c == 1 ? r.Note : QStringLiteral("secret");
    }};
    TListTree Tree;
};

TEST_F(Export, FileNamesFollowTheRulesOfEachKind)
{
    struct {
        QString in;
        int kind;
        QString out;
    } const cases[] = {
        {"/tmp/list", ekHtml, "/tmp/list.html"},
        {"/tmp/a.b/list", ekHtml, "/tmp/a.b/list"}, // a dot anywhere: used as it is
        {"/tmp/list.htm", ekHtml, "/tmp/list.htm"},
        {"/tmp/list.xls", ekTabText, "/tmp/list.txt"},
        {"/tmp/a.b/list", ekTabText, "/tmp/a.b/list.txt"},
        {"/tmp/list.doc", ekRtf, "/tmp/list.rtf"},
        {"/tmp/list", ekTxt, "/tmp/list.txt"},
        {"/tmp/x.y.csv", ekTxt, "/tmp/x.y.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportFileName(c.in, c.kind), c.out) << c.in.toStdString() << " kind " << c.kind;
    EXPECT_EQ(ExportFilter(ekRtf), QStringLiteral("Word file(*.Rtf) (*.rtf)"));
    EXPECT_EQ(ExportDefaultExt(ekHtml), QStringLiteral("Html"));
    EXPECT_EQ(ExportFilter(ekTabText), QStringLiteral("制表符文本 (*.txt)"));
}

TEST_F(Export, WritesEveryRowAndVisibleColumnAsUtf8WithByteOrderMark)
{
    // Asked for out.xls, the tab export writes out.txt, and no out.xls is created.
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("out.xls")), ekTabText, Tree).ok());
    const QByteArray tab = ReadAll(Dir.File(QStringLiteral("out.txt")));
    // The text files start with the UTF-8 byte-order mark; HTML declares its charset instead.
    ASSERT_TRUE(tab.startsWith("\xEF\xBB\xBF"));
    // The hidden column and its header are left out. Lines end in CRLF, and the child row follows
    // its parent.
    EXPECT_EQ(QString::fromUtf8(tab.mid(3)),
              QStringLiteral("姓名\t备注\r\n张三\ta<b & \"c\"\r\n李四\t{x}\\y\r\n"));
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("plain")), ekTxt, Tree).ok());
    // Without formula-like cells, tab text and plain text are byte for byte the same.
    EXPECT_EQ(ReadAll(Dir.File(QStringLiteral("plain.txt"))), tab);
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("out.xls"))));

    // Cells a spreadsheet would run as formulas are guarded in the tab text for spreadsheets,
    // and written as they are in plain text.
    Model.Append({QStringLiteral("=1+1"), QStringLiteral("@SUM(A1)")});
    Model.Append({QStringLiteral("-2"), QStringLiteral("+x")});
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("guard")), ekTabText, Tree).ok());
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Dir.File(QStringLiteral("guard.txt"))))
                    .endsWith(QStringLiteral("'=1+1\t'@SUM(A1)\r\n'-2\t'+x\r\n")));
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("plain")), ekTxt, Tree).ok());
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Dir.File(QStringLiteral("plain.txt"))))
                    .endsWith(QStringLiteral("=1+1\t@SUM(A1)\r\n-2\t+x\r\n")));
    // The rows are rebuilt as at set-up, so the HTML, RTF and replacement checks below compare
    // against tab.
    Model.Clear();
    const int p = Model.Append({QStringLiteral("张三"), QStringLiteral("a<b & \"c\"")});
    Model.Append({QStringLiteral("李四"), QStringLiteral("{x}\\y")}, p);

    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("out")), ekHtml, Tree).ok());
    const QByteArray htmlBytes = ReadAll(Dir.File(QStringLiteral("out.html")));
    EXPECT_FALSE(htmlBytes.startsWith("\xEF\xBB\xBF"));
    const QString html = QString::fromUtf8(htmlBytes);
    EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Data export</title>")));
    // Cells are HTML-escaped, with &lt;, &amp; and &quot;.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>张三</td><td>a&lt;b &amp; &quot;c&quot;</td>")));
    EXPECT_TRUE(html.trimmed().endsWith(QStringLiteral("</body></html>")));
    EXPECT_FALSE(html.contains(QStringLiteral("secret")));

    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("out.doc")), ekRtf, Tree).ok());
    const QByteArray rtf = ReadAll(Dir.File(QStringLiteral("out.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("\\u24352?\\u19977?")); // 张三
    EXPECT_TRUE(rtf.contains("\\{x\\}\\\\y"));

    // An existing file is replaced, not appended to.
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("out.txt")), ekTabText, Tree).ok());
    // Writing to out.txt again gives exactly tab, not tab twice.
    EXPECT_EQ(ReadAll(Dir.File(QStringLiteral("out.txt"))), tab);

    const TStatus refused = SaveVTVData(Dir.File(QStringLiteral("no/such/dir/x")), ekTxt, Tree);
    EXPECT_FALSE(refused.ok());
    // The error names the path with .txt already appended.
    EXPECT_TRUE(refused.error().contains(QStringLiteral("no/such/dir/x.txt")));
}

// The workbook entry: a real .xlsx whose cells keep numbers and dates as such; text that only
// looks like a number (a leading zero, too many digits) stays text.
TEST_F(Export, WritesAWorkbookWithNumbersAndDates)
{
    // Whole numbers become qint64 and decimals become double. A leading zero, 16 digits or an
    // impossible date keep the text as it is.
    const std::pair<QString, QVariant> cells[] = {
        {QStringLiteral("42"), QVariant(qint64(42))},
        {QStringLiteral("-1.5"), QVariant(-1.5)},
        {QStringLiteral("007"), QVariant(QStringLiteral("007"))},
        {QStringLiteral("1234567890123456"), QVariant(QStringLiteral("1234567890123456"))},
        {QStringLiteral("2024-05-03"), QVariant(QDate(2024, 5, 3))},
        {QStringLiteral("2024-05-03 08:09:10"), QVariant(QDateTime(QDate(2024, 5, 3), QTime(8, 9, 10)))},
        {QStringLiteral("2024-13-03"), QVariant(QStringLiteral("2024-13-03"))},
        {QStringLiteral("张三"), QVariant(QStringLiteral("张三"))},
    };
    for (const auto &[text, value] : cells)
        EXPECT_EQ(XlsxCellValue(text), value) << text.toStdString();

    Model.Append({QStringLiteral("王五"), QStringLiteral("2024-05-03")});
    EXPECT_EQ(ExportFileName(QStringLiteral("/tmp/list.xls"), ekXlsx), QStringLiteral("/tmp/list.xlsx"));
    ASSERT_TRUE(SaveVTVData(Dir.File(QStringLiteral("out")), ekXlsx, Tree).ok());
    const TResult<RTable> back = ReadTableFile(Dir.File(QStringLiteral("out.xlsx")));
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    // Four rows: the header, 张三, 李四 and 王五, with the hidden column left out.
    ASSERT_EQ(back.value().rows.size(), 4u);
    EXPECT_EQ(back.value().rows[0].cells, (QStringList {QStringLiteral("姓名"), QStringLiteral("备注")}));
    EXPECT_EQ(back.value().rows[1].cells, (QStringList {QStringLiteral("张三"), QStringLiteral("a<b & \"c\"")}));
    // The date cell reads back as day number 45415, the same number the Dates test maps to
    // 2024-05-03.
    EXPECT_EQ(back.value().rows[3].cells, (QStringList {QStringLiteral("王五"), QStringLiteral("45415")}));
}

// A write that fails half-way (the file-size limit of the process stops it) leaves the file it
// was to replace as it was, and no temporary file beside it.
TEST_F(Export, AnExportThatFailsHalfWayLeavesTheOldFile)
{
    // 3000 rows make every kind of file larger than the 16 KiB limit set below.
    for (int i = 0; i < 3000; ++i)
        Model.Append({QStringLiteral("行%1").arg(i), QStringLiteral("备注").repeated(8)});
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const int kind : {int(ekRtf), int(ekTxt), int(ekHtml), int(ekTabText), int(ekXlsx)}) {
        SCOPED_TRACE(kind);
        const QString name = ExportFileName(Dir.File(QStringLiteral("list%1").arg(kind)), kind);
        {
            QFile old(name);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        struct rlimit small = before;
        // 16 * 1024 = 16384 bytes.
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const TStatus written = SaveVTVData(name, kind, Tree);
        // The limit is lifted again before any check, so a failed ASSERT and the next case write
        // without it.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(ReadAll(name), QByteArray("old contents"));
        // Only the old file matches list<kind>*, so no temporary file was left beside it.
        EXPECT_EQ(QDir(Dir.Path()).entryList({QStringLiteral("list%1*").arg(kind)}, QDir::Files),
                  QStringList {QFileInfo(name).fileName()});
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(Export, PrintsTheTreeToPdf)
{
    // 200 rows fill several pages.
    for (int i = 0; i < 200; ++i) // several pages
        Model.Append({QStringLiteral("行%1").arg(i), QString()});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Dir.File(QStringLiteral("list.pdf")));
    ASSERT_TRUE(PrintVTV(Tree, printer).ok());
    const QByteArray pdf = ReadAll(Dir.File(QStringLiteral("list.pdf")));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // "/Type /Page" also matches within "/Type /Pages", so the Pages count is subtracted to count
    // page objects alone.
    EXPECT_GE(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 2);
}

} // namespace
