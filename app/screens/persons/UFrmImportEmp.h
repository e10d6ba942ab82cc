#pragma once
// The import wizard: choose the file (and the sheet of a workbook), map its columns to person
// fields with a preview of the rows as they would be stored, read the check report (which can
// be saved), then import the valid rows with a progress window that can cancel.

#include "UBFrmEdit.h"
#include "UPersonImport.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TFrmImportEmp : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmImportEmp(QWidget *parent = nullptr);
    ~TFrmImportEmp() override;

    enum TPage { pgFile = 0, pgMap = 1, pgReport = 2 };

    QStackedWidget *Pages;
    // Page 1: the file
    QLabel *Label_File;
    QLineEdit *Edit_File;
    QPushButton *Btn_File; // "..."
    QLabel *Label_Sheet;
    QComboBox *CBox_Sheet;
    QCheckBox *Check_Update; // "更新已有人员"
    QLabel *Label_FileHint;
    QLabel *Label_SheetLimit; // the workbook has more sheets than the list shows
    // A text file neither UTF-8 nor GB18030 decodes cleanly: its first rows in the chosen
    // encoding, before anything is checked.
    QLabel *Label_Encoding;
    QComboBox *CBox_Encoding; // UTF-8, GB18030
    QPlainTextEdit *Memo_Sample;
    // Page 2: the columns
    QLabel *Label_Map;
    QCheckBox *Check_Header; // "第一行是标题" (the header row found)
    QLabel *Label_MapEncoding; // the encoding a text file is read in
    QLabel *Label_MapLimit; // only the first columns are shown (and imported)
    QTableWidget *Grid_Map; // file column, sample, field
    QLabel *Label_Preview;
    QTableWidget *Grid_Preview;
    // Page 3: the report
    QLabel *Label_Result;
    QPlainTextEdit *Memo_Report;
    QPushButton *Btn_SaveReport;
    // Navigation
    QPushButton *Btn_Back; // "上一步"
    QPushButton *Btn_Next; // "下一步"

    // Columns the mapping page shows at most; the others are not imported.
    static constexpr int MaxMappedColumns = 256;

    TPage Page() const;
    // Reads the file of Edit_File (sheet of CBox_Sheet); false with a message when it
    // cannot be read. Shows the mapping page.
    bool LoadFile();
    // The field chosen for a file column.
    void SetField(int column, TImportField field);
    // Checks the rows and shows the report page.
    void Check();
    const std::vector<RImportRow> &Rows() const { return FRows; }
    // What the last import did (after OK).
    const RImportOutcome &Outcome() const { return FOutcome; }
    const TPersonImport *Import() const { return FImport.get(); }

public slots:
    void FileClick();
    void BackClick();
    void NextClick();
    void SaveReportClick();

protected slots:
    void OKClick() override; // "导入": the valid rows

private:
    void ShowPage(TPage page);
    void FillMapping();
    void FillPreview();
    void FillSheets();
    void ShowEncodingChoice(bool show);
    void FillSample();

    std::unique_ptr<TPersonImport> FImport;
    std::vector<RImportRow> FRows;
    RImportOutcome FOutcome;
    bool FFilling = false;
    QString FEncodingFile; // the file whose encoding the operator was asked for
};

// The import from a menu: the right ImportEmployee, then the wizard; true when persons were
// stored.
bool RunImportEmployees(QWidget *parent);
