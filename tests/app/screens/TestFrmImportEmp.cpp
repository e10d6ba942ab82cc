// The import wizard on a local database: a legacy-encoded CSV file chosen, its header found and
// its columns mapped, the preview and the report, the valid rows imported; the card list's
// export.

#include "ScreenFixture.h"
#include "UFrmCards.h"
#include "UFrmImportEmp.h"
#include "UFrmProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTableWidget>

// Each test gets its own scratch directory (Dir), recorded messages (Msgs) and scripted file
// dialogs (Dialogs) from the base fixture; the helpers below write the input files and read the
// stored result back.
class FrmImportEmp : public TScreenFixture {
protected:
    // The progress window that an import may open is released here, before the base fixture's own
    // teardown runs.
    void TearDown() override
    {
        FreeFrmProcess();
        TScreenFixture::TearDown();
    }
    // The text is stored as GB18030 rather than UTF-8, so the wizard has to recognise a legacy
    // encoding on its own; the full path inside the scratch directory is returned for the file
    // dialog or the path box.
    QString WriteFile(const QString &name, const QString &text)
    {
        const QString path = Dir.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder gb("GB18030"); // as older spreadsheets save it
        f.write(gb.encode(text));
        return path;
    }
    // Counts the stored employees straight from TEmployee, past any registry cache, so a test can
    // tell what was really written; a failed query or an empty result gives -1, which can never
    // pass for an empty table.
    static int Count()
    {
        auto q = DataSystem().Run(QStringLiteral("select count(*) from TEmployee"));
        return q && q.value().next() ? q.value().value(0).toInt() : -1;
    }
    // The mapping grid has one row per source column, and the combo box in its third cell chooses
    // the import field that column feeds; qobject_cast gives null if that cell holds no combo box.
    static QComboBox *FieldBox(TFrmImportEmp &dlg, int column)
    {
        return qobject_cast<QComboBox *>(dlg.Grid_Map->cellWidget(column, 2));
    }
};

TEST_F(FrmImportEmp, MapsChecksAndImportsTheValidRows)
{
    const QString file = WriteFile(QStringLiteral("staff.csv"), QStringLiteral("人员名单\n"
                                                                             "工号,姓名,手机,卡号,部门\n"
                                                                             "A1,张三,139,5001,财务\n"
                                                                             "A1,李四,,5002,\n"
                                                                             "B2,王五,,abc,\n"
                                                                             "C3,赵六,,5003,\n"));
    TFrmImportEmp dlg;
    dlg.show();
    // The next file dialog returns this path, which the path box then shows.
    Dialogs.setNextFileName(file);
    dlg.Btn_File->click();
    EXPECT_EQ(dlg.Edit_File->text(), file);
    EXPECT_FALSE(dlg.CBox_Sheet->isEnabled()); // no sheets in a text file
    EXPECT_FALSE(dlg.BitBtn_OK->isVisible());
    dlg.Btn_Next->click();
    // The header was found on the file's second line, giving one mapping row for each of its five
    // columns.
    ASSERT_EQ(dlg.Page(), TFrmImportEmp::pgMap);
    ASSERT_EQ(dlg.Grid_Map->rowCount(), 5);
    EXPECT_TRUE(dlg.Check_Header->isChecked());
    EXPECT_EQ(dlg.Label_MapEncoding->text(), QStringLiteral("编码: GB18030"));
    EXPECT_FALSE(dlg.Label_MapLimit->isVisible());
    // Each column is guessed from its header name. The department header matches no field and is
    // left as None.
    const TImportField guessed[] = {TImportField::EmployeeCode, TImportField::EmployeeName, TImportField::Phone,
                                    TImportField::CardNo, TImportField::None};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(FieldBox(dlg, c)->currentData().toInt(), int(guessed[c])) << c;
    // The first grid column labels a source column with its letter and header; the second shows
    // the first data row's value as a sample.
    EXPECT_EQ(dlg.Grid_Map->item(4, 0)->text(), QStringLiteral("E: 部门"));
    EXPECT_EQ(dlg.Grid_Map->item(0, 1)->text(), QStringLiteral("A1"));
    // The preview shows the rows as stored, with what is wrong with them.
    ASSERT_EQ(dlg.Grid_Preview->rowCount(), 4);
    EXPECT_EQ(dlg.Grid_Preview->item(0, 0)->text(), QStringLiteral("A1"));
    // Preview columns are laid out by field, not by file column: the card number, file column 3,
    // appears in preview column 6. The verdict sits in the last column.
    EXPECT_EQ(dlg.Grid_Preview->item(0, 6)->text(), QStringLiteral("5001"));
    const int check = dlg.Grid_Preview->columnCount() - 1;
    EXPECT_EQ(dlg.Grid_Preview->item(0, check)->text(), QStringLiteral("正确"));
    // The repeat is reported against the earlier row's file line, counted from the title line, so
    // the first A1 row stays valid.
    EXPECT_EQ(dlg.Grid_Preview->item(1, check)->text(), QStringLiteral("工号在文件中重复 (第 3 行)"));

    // The phone column taken as note 1; a field comes from one column only.
    FieldBox(dlg, 2)->setCurrentIndex(int(TImportField::Note1));
    // Changing a combo updates the import's Mapping and redraws the preview at once, so the phone
    // value now appears in the note 1 column.
    EXPECT_EQ(dlg.Import()->Mapping[2], TImportField::Note1);
    EXPECT_EQ(dlg.Grid_Preview->item(0, 9)->text(), QStringLiteral("139"));
    // Giving note 1 to a second column clears it from the first, so a field never has two sources.
    // The test relies on combo indices matching TImportField values, with index 0 as None.
    FieldBox(dlg, 4)->setCurrentIndex(int(TImportField::Note1));
    EXPECT_EQ(FieldBox(dlg, 2)->currentData().toInt(), int(TImportField::None));
    // Column 4 goes back to unmapped and column 2 takes note 1 again, the mapping the import below
    // uses.
    FieldBox(dlg, 4)->setCurrentIndex(0);
    FieldBox(dlg, 2)->setCurrentIndex(int(TImportField::Note1));

    dlg.Btn_Next->click();
    ASSERT_EQ(dlg.Page(), TFrmImportEmp::pgReport);
    const QString report = dlg.Memo_Report->toPlainText();
    // Each bad row is listed with its file line and its code; the card check names the bad value.
    EXPECT_TRUE(report.contains(QStringLiteral("第 4 行 (A1): 工号在文件中重复 (第 3 行)"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("第 5 行 (B2): 卡号必须是数字! abc")));
    // Two rows in error still leave two valid rows, so OK stays enabled.
    EXPECT_TRUE(dlg.Label_Result->text().startsWith(QStringLiteral("2 行有错误")));
    EXPECT_TRUE(dlg.BitBtn_OK->isEnabled());
    const QString saved = Dir.File(QStringLiteral("report.txt"));
    Dialogs.setNextFileName(saved);
    dlg.Btn_SaveReport->click();
    // The saved report is read back as UTF-8 and must match the memo text exactly.
    EXPECT_EQ(QString::fromUtf8(ReadAll(saved)), report);
    EXPECT_EQ(Count(), 0); // nothing stored before OK

    // Cleared so that the only recorded message is the import's own.
    Msgs.Clear();
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(Msgs.Records.size(), 1);
    // Two people imported, both new. Because the phone column was mapped to note 1, the first A1
    // row stores its phone there.
    EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Info, QStringLiteral("已导入 2 人 (新增 2, 更新 0)。")}));
    EXPECT_EQ(AllEmployee().GeREmpDataByCode(QStringLiteral("A1")).Emp.Note1, QStringLiteral("139"));
    EXPECT_EQ(AllEmployee().GeREmpDataByCode(QStringLiteral("C3")).Emp.CardNo, QStringLiteral("5003"));
    // The progress window is hidden again once the import ends.
    EXPECT_FALSE(FrmProcess().isVisible());
}

TEST_F(FrmImportEmp, AFileThatCannotBeReadStaysOnTheFirstPage)
{
    // The name says workbook but the content is not one, so reading fails and the message names
    // the extension.
    const QString file = Dir.File(QStringLiteral("broken.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not really a workbook");
    f.close();
    TFrmImportEmp dlg;
    dlg.Edit_File->setText(file);
    dlg.Btn_Next->click();
    EXPECT_EQ(dlg.Page(), TFrmImportEmp::pgFile);
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_TRUE(Msgs.Records[0].text.contains(QStringLiteral(".xlsx"))) << Msgs.Records[0].text.toStdString();
}

TEST_F(FrmImportEmp, OkAsksForTheImportRight)
{
    TFrmImportEmp dlg;
    dlg.Edit_File->setText(WriteFile(QStringLiteral("one.csv"), QStringLiteral("工号,姓名\nA1,x\n")));
    dlg.Btn_Next->click();
    // The first click reaches the mapping page and the second the report page, where OK is
    // available.
    dlg.Btn_Next->click();
    // The rights check runs the OK click, and the condition holds only while TEmployee is still
    // empty, meaning nothing was imported.
    CheckCommandRights({{QStringLiteral("import"), [&dlg] { dlg.BitBtn_OK->click(); }, QStringLiteral("ImportEmployee")}},
                       [this] { return Count() == 0; });
}

// The card list writes its persons (all listed, or the selected ones) to a file that imports.
TEST_F(FrmImportEmp, TheCardListExportsItsPersons)
{
    for (const char *code : {"X1", "X2", "X3"}) {
        REmpData d;
        d.Emp.EmployeeCode = QString::fromLatin1(code);
        ASSERT_TRUE(AllEmployee().AddEmployee(d));
    }
    // The employees were added through the registry's add call; the refresh reloads the list
    // before the card screen reads it.
    AllEmployee().Refresh();
    TFrmCards cards;
    cards.show();
    const QString all = Dir.File(QStringLiteral("all.csv"));
    Dialogs.setNextFileName(all);
    cards.MenuItem_Export->trigger();
    const TResult<RTable> written = ReadTableFile(all);
    ASSERT_TRUE(written.ok());
    // One header row plus the three persons. The header starts with the code column, so the file
    // can be imported again.
    ASSERT_EQ(written.value().rows.size(), 4u);
    EXPECT_EQ(written.value().rows[0].cells.first(), QStringLiteral("工号"));
    EXPECT_EQ(written.value().rows[3].cells.first(), QStringLiteral("X3"));
    // The save dialog also offers the workbook format.
    EXPECT_TRUE(Dialogs.Filters.last().contains(QStringLiteral("*.xlsx")));
}

// A file neither encoding reads cleanly: its first rows are shown in the better guess and the
// operator chooses before anything is checked; the choice is shown on the mapping page.
TEST_F(FrmImportEmp, AnUnclearEncodingIsChosenBeforeAnythingIsChecked)
{
    const QString path = Dir.File(QStringLiteral("mixed.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two UTF-8 rows that decode cleanly, then a row with a byte that is not valid UTF-8, so
        // neither UTF-8 nor GB18030 reads the whole file without error.
        f.write(QStringLiteral("工号,姓名\nA1,张三丰\nA2,李小四\n").toUtf8() + "A3,\xff\n");
    }
    TFrmImportEmp dlg;
    dlg.show();
    dlg.Edit_File->setText(path);
    EXPECT_FALSE(dlg.CBox_Encoding->isVisible());
    // With an unclear encoding the first Next stays on the file page without an error message. It
    // shows the encoding choice, preset to the better guess, together with a sample.
    dlg.Btn_Next->click();
    ASSERT_EQ(dlg.Page(), TFrmImportEmp::pgFile);
    EXPECT_TRUE(Msgs.Records.isEmpty());
    ASSERT_TRUE(dlg.CBox_Encoding->isVisible());
    EXPECT_EQ(dlg.CBox_Encoding->currentText(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(dlg.Memo_Sample->toPlainText().contains(QStringLiteral("张三丰")));
    // Choosing another encoding decodes the sample again, and the names no longer come out as
    // written.
    dlg.CBox_Encoding->setCurrentIndex(dlg.CBox_Encoding->findText(QStringLiteral("GB18030")));
    EXPECT_FALSE(dlg.Memo_Sample->toPlainText().contains(QStringLiteral("张三丰")));
    dlg.CBox_Encoding->setCurrentIndex(dlg.CBox_Encoding->findText(QStringLiteral("UTF-8")));
    // The second Next goes ahead with the chosen encoding, which the mapping page then reports.
    dlg.Btn_Next->click();
    ASSERT_EQ(dlg.Page(), TFrmImportEmp::pgMap);
    EXPECT_EQ(dlg.Label_MapEncoding->text(), QStringLiteral("编码: UTF-8"));
    EXPECT_EQ(dlg.Grid_Preview->item(0, 1)->text(), QStringLiteral("张三丰"));
}

// A file of many columns shows (and imports) its first 256 and says so.
TEST_F(FrmImportEmp, ManyColumnsShowTheFirstOnes)
{
    // Two named columns, x2 to x999, then the card number column at index 1000: 1001 columns in
    // all, which the limit label reports.
    QStringList header {QStringLiteral("工号"), QStringLiteral("姓名")};
    for (int c = 2; c < 1000; ++c)
        header << QStringLiteral("x%1").arg(c);
    header << QStringLiteral("卡号"); // beyond what is shown: not imported
    const QString path = Dir.File(QStringLiteral("wide.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((header.join(QLatin1Char(',')) + QStringLiteral("\nA1,张三\n")).toUtf8());
    }
    TFrmImportEmp dlg;
    dlg.show();
    dlg.Edit_File->setText(path);
    dlg.Btn_Next->click();
    ASSERT_EQ(dlg.Page(), TFrmImportEmp::pgMap);
    EXPECT_EQ(dlg.Grid_Map->rowCount(), TFrmImportEmp::MaxMappedColumns);
    EXPECT_TRUE(dlg.Label_MapLimit->isVisible());
    EXPECT_TRUE(dlg.Label_MapLimit->text().contains(QStringLiteral("1001"))) << dlg.Label_MapLimit->text().toStdString();
    // Mapping still has an entry for every file column, but columns past the limit are never
    // guessed, so the card number stays None and is not imported.
    EXPECT_EQ(dlg.Import()->Mapping[1000], TImportField::None);
    EXPECT_EQ(dlg.Import()->Mapping[1], TImportField::EmployeeName);
}
