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

#include <optional>
#include <vector>

// What a table file may hold. A file beyond one of these is refused with a message naming
// the limit, found before the memory is spent (a hostile file costs little to write).
struct RTableLimits {
    qint64 fileBytes = 200ll * 1024 * 1024;
    qint64 cells = 20'000'000; // rows and cells, empty ones counted (a million rows of 19)
    int columns = 16384; // the format's own limits
    int rows = 1048576;
    qint64 sharedStrings = 10'000'000;
    qint64 sharedBytes = 200ll * 1024 * 1024; // text of the shared strings, UTF-8
    qint64 cellBytes = 1024 * 1024; // text of one cell, UTF-8 (Excel's own limit is far below)
    qint64 partBytes = 16 * 1024 * 1024; // the workbook's list of sheets and its relationships
    int sheets = 1000; // sheets listed (and readable); the rest are left out
};

struct RTableRow {
    int line = 0; // 1-based: the text line a CSV record starts on, the row number of a sheet
    QStringList cells;
    // Per cell: a number cell of a workbook (its text is the number as stored); empty when
    // the row has none.
    std::vector<bool> numeric;
    bool IsNumber(qsizetype column) const
    {
        return column >= 0 && std::size_t(column) < numeric.size() && numeric[std::size_t(column)];
    }
};

enum class TTextEncoding { Utf8, Gb18030 };

struct RTable {
    std::vector<RTableRow> rows;
    TTextEncoding encoding = TTextEncoding::Utf8; // of a text file
    // Neither UTF-8 nor GB18030 decodes the text cleanly: encoding is the better guess, and
    // the operator should choose.
    bool encodingGuessed = false;
};

// Text decoded from a file's bytes: UTF-8 (a BOM is dropped) when valid; GB18030 when the
// text is not UTF-8 and decodes cleanly as GB18030; otherwise the one with fewer faults,
// marked as guessed. forced decodes with that encoding, certain.
struct RDecodedText {
    QString text;
    TTextEncoding encoding = TTextEncoding::Utf8;
    bool guessed = false;
};
RDecodedText DecodeTableText(const QByteArray &bytes, std::optional<TTextEncoding> forced = std::nullopt);
QString EncodingName(TTextEncoding encoding); // "UTF-8", "GB18030"

// The message of a refused file: what went beyond which limit.
QString TableLimitText(const QString &what, const QString &limit);

class TCsvFile {
public:
    // Records of the text (quoted fields, doubled quotes and line breaks inside quotes);
    // sep 0 picks the most frequent of ',', ';' and tab in the first record. Blank lines
    // are skipped. An unterminated quote is an error naming its line.
    static TResult<RTable> Parse(QStringView text, QChar sep = QChar(), const RTableLimits &limits = {});
    // Bytes of a file, decoded as DecodeTableText does; the limits are checked on the bytes
    // before anything is decoded.
    static TResult<RTable> ParseBytes(const QByteArray &bytes, QChar sep = QChar(),
                                      std::optional<TTextEncoding> encoding = std::nullopt,
                                      const RTableLimits &limits = {});
    static QChar DetectSeparator(QStringView text);
    // One record, fields quoted where needed, ending in CRLF.
    static QString Record(const QStringList &fields, QChar sep = QLatin1Char(','));
};

class TXlsxReader {
public:
    // Sheet names of the workbook in its order, the first limits.sheets of them; more tells
    // whether the workbook has others.
    static TResult<QStringList> SheetNames(const QString &path, bool *more = nullptr, const RTableLimits &limits = {});
    // The rows of sheet index (0: the first) that hold at least one cell.
    static TResult<RTable> ReadSheet(const QString &path, int index = 0, const RTableLimits &limits = {});

    // The parts, for tests and fuzzing: a sheet's XML with the shared strings it uses.
    static TResult<RTable> ParseSheet(const QByteArray &xml, const QStringList *shared, const RTableLimits &limits = {});
    static TResult<QStringList> ParseSharedStrings(const QByteArray &xml, const RTableLimits &limits = {});

    // A workbook's text escapes: "_xHHHH_" is the UTF-16 unit HHHH ("_x005F_" an underscore
    // that keeps the next escape literal). Escape gives the text a cell is stored with, only
    // what XML or the escapes need: control characters other than tab and line feed,
    // U+FFFE, U+FFFF, lone surrogates, and the underscore of text that reads as an escape.
    static QString DecodeEscapes(const QString &text);
    static QString Escape(const QString &text);
};

// A workbook of one sheet: a bold header row, the columns' widths (in characters), and each
// cell written by its value's type: text, number (int, double) or date (QDate, QDateTime).
// The workbook grows in a temporary file beside path and replaces path only when complete.
struct RXlsxColumn {
    QString title;
    double width = 12;
};

class TXlsxWriter {
public:
    static TStatus Write(const QString &path, const QString &sheetName, const std::vector<RXlsxColumn> &columns,
                         const std::vector<std::vector<QVariant>> &rows);
};

// Any of the table files by its suffix (.xlsx; .csv, .txt); sheet is used by workbooks,
// encoding by text files. A file larger than the limit is refused before it is read.
TResult<RTable> ReadTableFile(const QString &path, int sheet = 0, std::optional<TTextEncoding> encoding = std::nullopt,
                              const RTableLimits &limits = {});
