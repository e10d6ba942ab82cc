#pragma once
// Tables in files, as spreadsheets and other programs exchange them: CSV and tab-separated
// text (read and written), Excel workbooks (.xlsx, read through libzip and expat, written through
// libxlsxwriter). Every cell is read as its text; a number keeps the digits the file holds
// (a date in a workbook is its serial day number).

#include "UResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct RTableRow {
    int line = 0; // 1-based: the text line a CSV record starts on, the row number of a sheet
    QStringList cells;
};

struct RTable {
    std::vector<RTableRow> rows;
    bool legacyEncoding = false; // a text file read as GB18030
};

class TCsvFile {
public:
    // Records of the text (quoted fields, doubled quotes and line breaks inside quotes);
    // sep 0 picks the most frequent of ',', ';' and tab in the first record. Blank lines
    // are skipped. An unterminated quote is an error naming its line.
    static TResult<RTable> Parse(QStringView text, QChar sep = QChar());
    // Bytes of a file: a UTF-8 BOM is dropped; text that is not UTF-8 is read as GB18030.
    static TResult<RTable> ParseBytes(const QByteArray &bytes, QChar sep = QChar());
    static QChar DetectSeparator(QStringView text);
    // One record, fields quoted where needed, ending in CRLF.
    static QString Record(const QStringList &fields, QChar sep = QLatin1Char(','));
};

class TXlsxReader {
public:
    // Sheet names of the workbook in its order.
    static TResult<QStringList> SheetNames(const QString &path);
    // The rows of sheet index (0: the first) that hold at least one cell.
    static TResult<RTable> ReadSheet(const QString &path, int index = 0);

    // The parts, for tests and fuzzing: a sheet's XML with the shared strings it uses.
    static TResult<RTable> ParseSheet(const QByteArray &xml, const QStringList *shared);
    static TResult<QStringList> ParseSharedStrings(const QByteArray &xml);
};

// A workbook of one sheet: a bold header row, the columns' widths (in characters), and each
// cell written by its value's type: text, number (int, double) or date (QDate, QDateTime).
struct RXlsxColumn {
    QString title;
    double width = 12;
};

class TXlsxWriter {
public:
    static TStatus Write(const QString &path, const QString &sheetName, const std::vector<RXlsxColumn> &columns,
                         const std::vector<std::vector<QVariant>> &rows);
};

// Any of the table files by its suffix (.xlsx; .csv, .txt); sheet is used by workbooks.
TResult<RTable> ReadTableFile(const QString &path, int sheet = 0);
