#pragma once
// Persons in bulk: a table read from a spreadsheet or CSV file is mapped column by column to
// person fields, every row is checked before anything is written, and the rows are stored
// through the personnel registry (the same rules, row reuse and log entries as one person
// added by hand) in groups, each row either fully stored or not at all. The card list's
// persons go the other way into a file that imports again.

#include "UAllCardWrite.h"
#include "UEmpRecord.h"
#include "UResult.h"
#include "UTableFile.h"

#include <QStringList>

#include <functional>
#include <vector>

enum class TImportField : int {
    None,
    EmployeeCode,
    EmployeeName,
    Sex,
    Birthday,
    Phone,
    PersonCode,
    CardNo,
    Home,
    Email,
    Car,
    RegDate,
    Note1,
    Note2,
    Note3,
    Note4,
    Access,
};
constexpr int ImportFieldCount = int(TImportField::Access) + 1;

// One data row of the file as it would be stored.
struct RImportRow {
    int line = 0; // row number in the file
    REmpData person; // CardNo in the form the site shows it
    int existingID = 0; // > 0: the stored person this row updates
    bool hasCard = false; // the card number column is mapped
    bool hasAccess = false; // a permission name was given
    QStringList problems; // empty: the row can be stored
    bool valid() const { return problems.isEmpty(); }
};

struct RImportOutcome {
    int added = 0;
    int updated = 0;
    std::vector<int> storedLines; // file rows stored, in order
    std::vector<int> failedLines; // file rows the database refused
    // Card numbers (as shown) of written cards whose holder got another number: their
    // cards went into the register of lost cards, to be carried on blacklist cards.
    QStringList lostCards;
    bool cancelled = false;
    int stored() const { return added + updated; }
};

class TPersonImport {
public:
    explicit TPersonImport(RTable table); // finds the header row and guesses the mapping

    // Language text of a field ("工号", ...); None is "(不导入)".
    static QString FieldName(TImportField field);
    // The field a column header names (Chinese and English names, case, blanks and
    // punctuation ignored); None when it names none.
    static TImportField FieldOfHeader(const QString &header);
    // Row index of the header: the first of the first rows naming at least two fields;
    // -1 when there is none (every row is data).
    static int FindHeaderRow(const RTable &table);
    // "2024-05-03", "2024/5/3", "2024年5月3日" (a time may follow), and Excel serial days:
    // any number of a workbook's number cell (numberCell), in text digits only and a day of
    // 1900 to 2099.
    static QDate ParseDate(const QString &text, bool numberCell = false);

    const RTable &Table() const { return FTable; }
    int HeaderRow() const { return FHeaderRow; }
    void SetHeaderRow(int row); // -1: no header; guesses the mapping again
    int ColumnCount() const;
    QStringList Header() const; // header texts (empty strings without a header row)
    std::vector<TImportField> Mapping; // per column
    bool UpdateExisting = false; // a taken staff number updates that person
    // Rows stored per transaction at most: few commits (each one waits for the disk).
    std::size_t GroupRows = 2000;

    // Every data row checked against the stored persons and the rest of the file.
    std::vector<RImportRow> Validate() const;
    // The rows as the operator reads them: one line per problem, then the totals.
    static QString ReportText(const std::vector<RImportRow> &rows, const QString &source);

    // Stores the valid rows in order. progress(done, total) after each group; false stops
    // after the group (rows stored so far stay). One summary log entry names the source.
    RImportOutcome Store(const std::vector<RImportRow> &rows, const QString &source,
                         const std::function<bool(int done, int total)> &progress = {});

private:
    void GuessMapping();
    RTable FTable;
    int FHeaderRow = -1;
};

// The persons with these identities, every field and the card state, as .xlsx or .csv (by
// the suffix), with the header the import recognises.
TStatus ExportPersons(const QString &path, const std::vector<int> &ids);
