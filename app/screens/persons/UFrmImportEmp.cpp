/*
 * Runs a three-page import wizard for card holders: choose a file, map its columns to person
 * fields, then review a validation report and store the valid rows. LoadFile reads the file into a
 * table and, when the text encoding had to be guessed, first asks the operator for it. It then
 * builds FImport, which holds the table, the header row and the column Mapping every later step
 * reads. The map page rebuilds a preview through a separate TPersonImport on each mapping change;
 * Check validates the whole table into FRows, and OKClick stores the valid ones behind a
 * cancellable progress window. FFilling is set while the code changes boxes itself, so their
 * signals do not feed back into the mapping.
 */
#include "UFrmImportEmp.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UFileDialogs.h"
#include "UFormPower.h"
#include "UFrmProcess.h"
#include "UMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows shown in the encoding sample and in the map page's preview.
constexpr int PreviewRows = 10;

QString Lang(const char *key, const char *def)
{
    // Keys are plain ASCII; the default texts are UTF-8 literals and are decoded as such.
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and assigned in one expression.
template<class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// "A", "B", ... "AA": the column names spreadsheets show.
QString ColumnLetter(int column)
{
    QString name;
    // Bijective base 26: column 0 gives c 1, A; column 25 gives c 26, Z; column 26 gives c 27, A,
    // then c 1, A again, so AA.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// The preview's columns: the fields a person is stored with.
const TImportField PreviewFields[] = {
    TImportField::EmployeeCode, TImportField::EmployeeName, TImportField::Sex,   TImportField::Birthday,
    TImportField::Phone,        TImportField::PersonCode,   TImportField::CardNo, TImportField::Access,
    TImportField::Home,         TImportField::Note1,
};

QString PreviewText(const RImportRow &row, TImportField field)
{
    // Renders a validated row the way it would be stored, not the raw cell text.
    const REmployee &e = row.person.Emp;
    switch (field) {
    case TImportField::EmployeeCode:
        return e.EmployeeCode;
    case TImportField::EmployeeName:
        return e.EmployeeName;
    case TImportField::Sex:
        return SexText(e.Sex ? 1 : 0);
    case TImportField::Birthday:
        return e.Birthday.isValid() ? e.Birthday.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case TImportField::Phone:
        return e.Phone;
    case TImportField::PersonCode:
        return e.PersonCode;
    case TImportField::CardNo:
        // A card number of 0 is shown empty.
        return e.CardNo == QLatin1String("0") ? QString() : e.CardNo;
    case TImportField::Access:
        // The access name is looked up only for rows that carry an access value.
        return row.hasAccess ? AllAccess().GetAccessName(e.AccessID) : QString();
    case TImportField::Home:
        return e.Home;
    case TImportField::Note1:
        return e.Note1;
    default:
        return QString();
    }
}

} // namespace

TFrmImportEmp::TFrmImportEmp(QWidget *parent)
    : TBFrmEdit(parent)
{
    setWindowTitle(QStringLiteral("导入人员"));
    resize(860, 600);
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(16, 12, 16, 8);
    // The three pages are added in the order of TPage, because ShowPage and Page convert between
    // the enum and the stack index.
    Pages = Named(new QStackedWidget(ClientArea()), "Pages");
    outer->addWidget(Pages);

    // --- the file
    auto *filePage = new QWidget(Pages);
    auto *fileGrid = new QGridLayout(filePage);
    Label_File = Named(new QLabel(QStringLiteral("文件："), filePage), "Label_File");
    Edit_File = Named(new QLineEdit(filePage), "Edit_File");
    Btn_File = Named(new QPushButton(QStringLiteral("..."), filePage), "Btn_File");
    Label_Sheet = Named(new QLabel(QStringLiteral("工作表："), filePage), "Label_Sheet");
    CBox_Sheet = Named(new QComboBox(filePage), "CBox_Sheet");
    Check_Update = Named(new QCheckBox(QStringLiteral("更新已有人员"), filePage), "Check_Update");
    // The hint's text is shown as given, without going through LangStr.
    Label_FileHint = Named(new QLabel(QStringLiteral("Excel 工作簿 (.xlsx) 或 CSV/文本文件 (逗号、分号或制表符分隔; "
                                                     "UTF-8 或 GB18030)。工号已存在的行: 勾选“更新已有人员”时更新该人员, "
                                                     "否则作为错误报告。"),
                                      filePage),
                           "Label_FileHint");
    Label_FileHint->setWordWrap(true);
    Label_SheetLimit = new QLabel(filePage); // unnamed: it shows a state, not a caption
    Label_SheetLimit->setWordWrap(true);
    Label_SheetLimit->hide();
    Label_Encoding = Named(new QLabel(QStringLiteral("文件既不是有效的 UTF-8 也不是有效的 GB18030 文本。"
                                                     "请按下面的前几行选择正确的编码, 然后点“下一步”："),
                                      filePage),
                           "Label_Encoding");
    Label_Encoding->setWordWrap(true);
    CBox_Encoding = Named(new QComboBox(filePage), "CBox_Encoding");
    // Each item carries its TTextEncoding value as data, which FillSample and LoadFile read back.
    CBox_Encoding->addItem(EncodingName(TTextEncoding::Utf8), int(TTextEncoding::Utf8));
    CBox_Encoding->addItem(EncodingName(TTextEncoding::Gb18030), int(TTextEncoding::Gb18030));
    Memo_Sample = Named(new QPlainTextEdit(filePage), "Memo_Sample");
    Memo_Sample->setReadOnly(true);
    Memo_Sample->setLineWrapMode(QPlainTextEdit::NoWrap);
    fileGrid->addWidget(Label_File, 0, 0);
    fileGrid->addWidget(Edit_File, 0, 1);
    fileGrid->addWidget(Btn_File, 0, 2);
    fileGrid->addWidget(Label_Sheet, 1, 0);
    fileGrid->addWidget(CBox_Sheet, 1, 1, 1, 2);
    fileGrid->addWidget(Check_Update, 2, 1, 1, 2);
    // Shares row 2 with the update check box, in the label column.
    fileGrid->addWidget(Label_SheetLimit, 2, 0, 1, 1);
    fileGrid->addWidget(Label_FileHint, 3, 0, 1, 3);
    fileGrid->addWidget(Label_Encoding, 4, 0, 1, 3);
    fileGrid->addWidget(CBox_Encoding, 5, 1, 1, 2);
    fileGrid->addWidget(Memo_Sample, 6, 0, 1, 3);
    fileGrid->setRowStretch(7, 1);
    fileGrid->setColumnStretch(1, 1);
    Pages->addWidget(filePage);

    // --- the columns
    auto *mapPage = new QWidget(Pages);
    auto *mapBox = new QVBoxLayout(mapPage);
    Label_Map = Named(new QLabel(QStringLiteral("为文件的每一列选择人员字段："), mapPage), "Label_Map");
    Check_Header = Named(new QCheckBox(QStringLiteral("第一行是标题"), mapPage), "Check_Header");
    Label_MapEncoding = new QLabel(mapPage); // unnamed: they show a state, not a caption
    Label_MapLimit = new QLabel(mapPage);
    Label_MapLimit->setWordWrap(true);
    Grid_Map = Named(new QTableWidget(0, 3, mapPage), "Grid_Map");
    Grid_Map->setHorizontalHeaderLabels({Lang("ImpMapColumn", "文件列"), Lang("ImpMapSample", "示例"),
                                         Lang("ImpMapField", "人员字段")});
    Grid_Map->horizontalHeader()->setStretchLastSection(true);
    Grid_Map->verticalHeader()->hide();
    Grid_Map->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Map->setSelectionMode(QAbstractItemView::NoSelection);
    Label_Preview = Named(new QLabel(QStringLiteral("预览 (前 10 行, 按存储的样子)："), mapPage), "Label_Preview");
    // Holds one column per preview field; setColumnCount below adds the check column after them.
    Grid_Preview = Named(new QTableWidget(0, int(std::size(PreviewFields)), mapPage), "Grid_Preview");
    QStringList previewHeader;
    for (const TImportField f : PreviewFields)
        previewHeader << TPersonImport::FieldName(f);
    previewHeader << Lang("ImpPreviewCheck", "检查");
    Grid_Preview->setColumnCount(previewHeader.size());
    Grid_Preview->setHorizontalHeaderLabels(previewHeader);
    Grid_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Preview->horizontalHeader()->setStretchLastSection(true);
    mapBox->addWidget(Label_Map);
    mapBox->addWidget(Check_Header);
    mapBox->addWidget(Label_MapEncoding);
    mapBox->addWidget(Label_MapLimit);
    mapBox->addWidget(Grid_Map, 3);
    mapBox->addWidget(Label_Preview);
    mapBox->addWidget(Grid_Preview, 2);
    Pages->addWidget(mapPage);

    // --- the report
    auto *reportPage = new QWidget(Pages);
    auto *reportBox = new QVBoxLayout(reportPage);
    Label_Result = Named(new QLabel(reportPage), "Label_Result");
    Label_Result->setWordWrap(true);
    Memo_Report = Named(new QPlainTextEdit(reportPage), "Memo_Report");
    Memo_Report->setReadOnly(true);
    Memo_Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    Btn_SaveReport = Named(new QPushButton(QStringLiteral("保存报告..."), reportPage), "Btn_SaveReport");
    auto *reportButtons = new QHBoxLayout;
    reportButtons->addWidget(Btn_SaveReport);
    reportButtons->addStretch(1);
    reportBox->addWidget(Label_Result);
    reportBox->addWidget(Memo_Report, 1);
    reportBox->addLayout(reportButtons);
    Pages->addWidget(reportPage);

    Btn_Back = Named(new QPushButton(QStringLiteral("上一步"), this), "Btn_Back");
    Btn_Next = Named(new QPushButton(QStringLiteral("下一步"), this), "Btn_Next");
    ButtonRow()->insertWidget(0, Btn_Back);
    ButtonRow()->insertWidget(1, Btn_Next);
    BitBtn_OK->setText(QStringLiteral("导入正确的行"));

    connect(Btn_File, &QPushButton::clicked, this, &TFrmImportEmp::FileClick);
    connect(Btn_Back, &QPushButton::clicked, this, &TFrmImportEmp::BackClick);
    connect(Btn_Next, &QPushButton::clicked, this, &TFrmImportEmp::NextClick);
    connect(Btn_SaveReport, &QPushButton::clicked, this, &TFrmImportEmp::SaveReportClick);
    connect(Edit_File, &QLineEdit::editingFinished, this, &TFrmImportEmp::FillSheets);
    // Choosing another encoding redecodes the sample at once.
    connect(CBox_Encoding, &QComboBox::currentIndexChanged, this, &TFrmImportEmp::FillSample);
    connect(Check_Header, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling || !FImport)
            return;
        // Turning the header on keeps the current header row, or row 0 when there was none;
        // turning it off sets -1, so every row is data.
        FImport->SetHeaderRow(on ? std::max(FImport->HeaderRow(), 0) : -1);
        FillMapping();
    });
    // The encoding choice stays hidden until a load had to guess the encoding.
    ShowEncodingChoice(false);
    ShowPage(pgFile);
}

TFrmImportEmp::~TFrmImportEmp() = default;

void TFrmImportEmp::ShowEncodingChoice(bool show)
{
    Label_Encoding->setVisible(show);
    CBox_Encoding->setVisible(show);
    Memo_Sample->setVisible(show);
}

void TFrmImportEmp::FillSample()
{
    // Only runs while the encoding choice is shown.
    if (!Memo_Sample->isVisibleTo(this))
        return;
    QFile f(Edit_File->text().trimmed());
    if (!f.open(QIODevice::ReadOnly))
        return;
    // The first rows are enough to tell the encodings apart.
    const RDecodedText sample = DecodeTableText(f.read(64 * 1024), TTextEncoding(CBox_Encoding->currentData().toInt()));
    Memo_Sample->setPlainText(sample.text.section(QLatin1Char('\n'), 0, PreviewRows - 1));
}

TFrmImportEmp::TPage TFrmImportEmp::Page() const
{
    return TPage(Pages->currentIndex());
}

void TFrmImportEmp::ShowPage(TPage page)
{
    Pages->setCurrentIndex(int(page));
    // Back is off on the file page, Next is hidden on the report, and OK shows only on the report
    // and works only when at least one row is valid.
    Btn_Back->setEnabled(page != pgFile);
    Btn_Next->setVisible(page != pgReport);
    BitBtn_OK->setVisible(page == pgReport);
    BitBtn_OK->setEnabled(page == pgReport && std::any_of(FRows.begin(), FRows.end(), [](const RImportRow &r) {
                              return r.valid();
                          }));
}

void TFrmImportEmp::FileClick()
{
    // The dialog opens in the folder of the file already entered.
    const QString file = FileDialogs().OpenFileName(
        this, Lang("ImportEmp", "导入人员"), QFileInfo(Edit_File->text()).absolutePath(),
        Lang("ImpFileFilter", "人员表格") + QStringLiteral(" (*.xlsx *.csv *.txt);;Excel (*.xlsx);;CSV (*.csv *.txt)"));
    if (file.isEmpty())
        return;
    Edit_File->setText(file);
    FillSheets();
}

void TFrmImportEmp::FillSheets()
{
    const QString file = Edit_File->text().trimmed();
    CBox_Sheet->clear();
    Label_SheetLimit->hide();
    // The encoding question belongs to one file; another file name hides it.
    if (file != FEncodingFile)
        ShowEncodingChoice(false);
    // Only .xlsx files have sheets; for other files the list stays empty and disabled.
    const bool book = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    CBox_Sheet->setEnabled(book);
    if (!book)
        return;
    bool more = false;
    const RTableLimits limits;
    // Lists at most limits.sheets names and sets more when the workbook has further sheets.
    const TResult<QStringList> names = TXlsxReader::SheetNames(file, &more, limits);
    if (names)
        CBox_Sheet->addItems(names.value());
    if (more) {
        Label_SheetLimit->setText(Lang("ImpSheetLimit", "只列出前 %1 个工作表。").arg(limits.sheets));
        Label_SheetLimit->show();
    }
}

bool TFrmImportEmp::LoadFile()
{
    const QString file = Edit_File->text().trimmed();
    if (file.isEmpty()) {
        Messages().Error(Lang("ImpChooseFile", "请选择要导入的文件!"));
        return false;
    }
    // A typed name whose editing never finished still gets its sheets listed.
    if (CBox_Sheet->count() == 0)
        FillSheets();
    // The encoding the operator chose for this file, once asked.
    const bool chosen = file == FEncodingFile && CBox_Encoding->isVisibleTo(this);
    const std::optional<TTextEncoding> encoding
        = chosen ? std::optional(TTextEncoding(CBox_Encoding->currentData().toInt())) : std::nullopt;
    // With no sheet selected, as for text files, index 0 is read; the encoding is passed only
    // after the operator has been asked.
    const TResult<RTable> table = ReadTableFile(file, std::max(CBox_Sheet->currentIndex(), 0), encoding);
    if (!table) {
        Messages().Error(table.error());
        return false;
    }
    // After a guessed encoding, the first Next stops here and shows the choice; the second Next on
    // the same file reads with the chosen encoding.
    if (table.value().encodingGuessed && !chosen) {
        // Nothing is checked before the operator has seen the rows in an encoding.
        FEncodingFile = file;
        FFilling = true;
        // The guessed encoding is preselected while the sample is still hidden, so FillSample
        // skips this change; the explicit call below fills the sample once.
        CBox_Encoding->setCurrentIndex(CBox_Encoding->findData(int(table.value().encoding)));
        FFilling = false;
        ShowEncodingChoice(true);
        FillSample();
        return false;
    }
    // A table without rows stops on the file page.
    if (table.value().rows.empty()) {
        Messages().Error(Lang("ImpEmptyFile", "文件中没有数据!"));
        return false;
    }
    // The encoding line is shown only for text files.
    const bool text = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0;
    Label_MapEncoding->setVisible(text);
    Label_MapEncoding->setText(Lang("ImpEncoding", "编码: %1").arg(EncodingName(table.value().encoding)));
    // A fresh import object replaces any earlier one, so going back and loading again starts from
    // the new table.
    FImport = std::make_unique<TPersonImport>(table.value());
    FillMapping();
    ShowPage(pgMap);
    return true;
}

void TFrmImportEmp::FillMapping()
{
    // Held through the whole rebuild, so neither the header box nor the new field boxes call back
    // into the mapping.
    FFilling = true;
    Check_Header->setChecked(FImport->HeaderRow() >= 0);
    const QStringList header = FImport->Header();
    const RTable &table = FImport->Table();
    // The first data row follows the header; without a header, HeaderRow is -1 and data starts at
    // row 0.
    const std::size_t firstData = std::size_t(FImport->HeaderRow() + 1);
    // One row per column would be one box per column: a file of thousands of columns is
    // shown (and imported) by its first ones, and says so.
    const int shown = std::min<int>(int(header.size()), MaxMappedColumns);
    // Columns past the shown ones lose their field, so they are never imported.
    for (std::size_t c = std::size_t(shown); c < FImport->Mapping.size(); ++c)
        FImport->Mapping[c] = TImportField::None;
    Label_MapLimit->setVisible(shown < header.size());
    Label_MapLimit->setText(Lang("ImpColumnLimit", "文件有 %1 列, 只显示前 %2 列; 其余的列不导入。")
                                .arg(header.size())
                                .arg(MaxMappedColumns));
    Grid_Map->setRowCount(shown);
    for (int c = 0; c < shown; ++c) {
        // Columns are named by letter, with the header text added when there is one, for example
        // B: Name.
        const QString name = header[c].isEmpty() ? ColumnLetter(c) : ColumnLetter(c) + QLatin1String(": ") + header[c];
        Grid_Map->setItem(c, 0, new QTableWidgetItem(name));
        // A table whose only row is the header shows empty samples.
        const QString sample = firstData < table.rows.size() ? table.rows[firstData].cells.value(c) : QString();
        Grid_Map->setItem(c, 1, new QTableWidgetItem(sample.simplified()));
        auto *box = new QComboBox(Grid_Map);
        box->setObjectName(QStringLiteral("CBox_Field%1").arg(c));
        // Items follow the field order with the field value as data, so a field's value is also
        // its item index.
        for (int f = 0; f < ImportFieldCount; ++f)
            box->addItem(TPersonImport::FieldName(TImportField(f)), f);
        box->setCurrentIndex(int(FImport->Mapping[std::size_t(c)]));
        // Each box captures its own column, and changes made while FFilling is set do not reach
        // SetField.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c, box] {
            if (!FFilling)
                SetField(c, TImportField(box->currentData().toInt()));
        });
        Grid_Map->setCellWidget(c, 2, box);
    }
    Grid_Map->resizeColumnsToContents();
    Grid_Map->horizontalHeader()->setStretchLastSection(true);
    FFilling = false;
    FillPreview();
}

void TFrmImportEmp::SetField(int column, TImportField field)
{
    // Column numbers outside the mapping are ignored.
    if (!FImport || column < 0 || std::size_t(column) >= FImport->Mapping.size())
        return;
    // A field comes from one column: the column that had it gives it up.
    for (std::size_t c = 0; c < FImport->Mapping.size(); ++c) {
        // For example, giving column C the field column A held sets A to None and resets A's box
        // to its first item; None is never taken away from other columns.
        if (field != TImportField::None && FImport->Mapping[c] == field && int(c) != column) {
            FImport->Mapping[c] = TImportField::None;
            if (auto *box = qobject_cast<QComboBox *>(Grid_Map->cellWidget(int(c), 2))) {
                FFilling = true;
                box->setCurrentIndex(0);
                FFilling = false;
            }
        }
    }
    FImport->Mapping[std::size_t(column)] = field;
    // The column's own box is updated only when it does not already show the field, as when
    // SetField is called from code.
    if (auto *box = qobject_cast<QComboBox *>(Grid_Map->cellWidget(column, 2)); box && box->currentIndex() != int(field)) {
        FFilling = true;
        box->setCurrentIndex(int(field));
        FFilling = false;
    }
    FillPreview();
}

void TFrmImportEmp::FillPreview()
{
    // The first rows only, checked as the whole file will be.
    RTable part;
    const RTable &table = FImport->Table();
    // With the header on row 0, rows 0 to 10 are copied: the header and ten data rows.
    const std::size_t end = std::min(table.rows.size(), std::size_t(FImport->HeaderRow() + 1 + PreviewRows));
    part.rows.assign(table.rows.begin(), table.rows.begin() + std::ptrdiff_t(end));
    TPersonImport head(part);
    head.SetHeaderRow(FImport->HeaderRow());
    head.Mapping = FImport->Mapping;
    head.UpdateExisting = Check_Update->isChecked();
    // The preview shows what Validate returns for each row, labelled with its line in the file.
    const std::vector<RImportRow> rows = head.Validate();
    Grid_Preview->setRowCount(int(rows.size()));
    QStringList lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        lines << QString::number(rows[r].line);
        int c = 0;
        for (const TImportField f : PreviewFields)
            Grid_Preview->setItem(int(r), c++, new QTableWidgetItem(PreviewText(rows[r], f)));
        // A valid row says so; an invalid one lists its problems separated by semicolons and is
        // drawn in red.
        auto *check = new QTableWidgetItem(rows[r].valid() ? Lang("ImpRowOk", "正确") : rows[r].problems.join(QLatin1String("; ")));
        if (!rows[r].valid())
            check->setForeground(QColor(0xC0, 0x20, 0x20));
        Grid_Preview->setItem(int(r), c, check);
    }
    Grid_Preview->setVerticalHeaderLabels(lines);
    Grid_Preview->resizeColumnsToContents();
    Grid_Preview->horizontalHeader()->setStretchLastSection(true);
}

void TFrmImportEmp::Check()
{
    // The update choice is read again here, so a change after the preview still applies to the
    // full check.
    FImport->UpdateExisting = Check_Update->isChecked();
    // FRows is what OKClick later stores, so going back and changing the mapping takes effect only
    // after Next checks again.
    FRows = FImport->Validate();
    const std::size_t bad = std::size_t(std::count_if(FRows.begin(), FRows.end(), [](const RImportRow &r) { return !r.valid(); }));
    // The report names only the file, not its folder.
    Memo_Report->setPlainText(TPersonImport::ReportText(FRows, QFileInfo(Edit_File->text()).fileName()));
    Label_Result->setText(bad == 0 ? Lang("ImpAllValid", "所有行都正确, 可以导入。")
                                   : Lang("ImpSomeInvalid", "%1 行有错误, 不会导入。可以只导入正确的行, 或关闭窗口, 什么都不导入。")
                                         .arg(bad));
    ShowPage(pgReport);
}

void TFrmImportEmp::BackClick()
{
    // Going back keeps FImport, so the map page still shows the chosen mapping.
    if (Page() != pgFile)
        ShowPage(TPage(int(Page()) - 1));
}

void TFrmImportEmp::NextClick()
{
    // LoadFile moves to the map page itself, and only on success; Check always moves to the
    // report.
    if (Page() == pgFile)
        LoadFile();
    else if (Page() == pgMap)
        Check();
}

void TFrmImportEmp::SaveReportClick()
{
    const QString file = FileDialogs().SaveFileName(this, Lang("ImpSaveReport", "保存报告"),
                                                    QFileInfo(Edit_File->text()).absolutePath(),
                                                    QStringLiteral("Text (*.txt)"), QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing report untouched.
    QSaveFile f(file);
    const QByteArray bytes = Memo_Report->toPlainText().toUtf8();
    // A failed open, a short write or a failed commit all give the same message.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        Messages().Error(Lang("ExportFailed", "无法写入文件:") + QLatin1Char(' ') + file);
}

void TFrmImportEmp::OKClick()
{
    // The base step runs first; OK does nothing off the report page, without an import, or without
    // the ImportEmployee right.
    TBFrmEdit::OKClick();
    if (Page() != pgReport || !FImport || !FormHasPowr(QStringLiteral("ImportEmployee")))
        return;
    const int valid = int(std::count_if(FRows.begin(), FRows.end(), [](const RImportRow &r) { return r.valid(); }));
    if (valid == 0)
        return;
    TFrmProcess &progress = FrmProcess();
    // The break flag is cleared first; the progress window is sized to the valid rows only.
    progress.bebreak = false;
    progress.BeginProcess(Lang("ImportEmp", "导入人员"), valid);
    progress.CanBreak(true);
    // Returning false from the callback, after the operator breaks, stops storing; rows already
    // stored stay stored.
    FOutcome = FImport->Store(FRows, Edit_File->text(), [&progress](int done, int total) {
        progress.ProgressBar->setValue(done - 1); // Process advances it by one
        progress.Process(QStringLiteral("%1 / %2").arg(done).arg(total));
        return !progress.bebreak;
    });
    progress.EndProcess();

    QString text = Lang("ImpDone", "已导入 %1 人 (新增 %2, 更新 %3)。")
                       .arg(FOutcome.stored())
                       .arg(FOutcome.added)
                       .arg(FOutcome.updated);
    // Each part of the message goes on its own line.
    if (FOutcome.cancelled)
        text += QLatin1Char('\n') + Lang("ImpCancelledRows", "导入已取消; 已保存的 %1 行保留。").arg(FOutcome.stored());
    if (!FOutcome.lostCards.isEmpty())
        text += QLatin1Char('\n')
            + Lang("ImpLostCards", "这些已写入的旧卡已换号，已列入黑名单待写卡: ")
            + FOutcome.lostCards.join(QLatin1String(", "));
    // Rows the database refused turn the message into an error, while the other rows stay stored.
    if (!FOutcome.failedLines.empty()) {
        QStringList lines;
        for (const int line : FOutcome.failedLines)
            lines << QString::number(line);
        text += QLatin1Char('\n') + Lang("ImpFailedRows", "数据库未能保存这些行 (其余行已保存): ") + lines.join(QLatin1String(", "));
        Messages().Error(text);
    } else {
        Messages().Info(text);
    }
    // The dialog closes after any store run, even a cancelled or partly failed one.
    accept();
}

bool RunImportEmployees(QWidget *parent)
{
    if (!FormHasPowr(QStringLiteral("ImportEmployee")))
        return false;
    TFrmImportEmp dlg(parent);
    // True only when the dialog was accepted and at least one person was added or updated, also
    // after a cancelled run.
    return dlg.exec() == QDialog::Accepted && dlg.Outcome().stored() > 0;
}
