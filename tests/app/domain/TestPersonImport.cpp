// Persons in bulk: headers and dates recognised, every row checked before anything is stored,
// rows stored whole or not at all, a cancelled import, export and import again.

#include "DomainTestEnv.h"
#include "UAllLostCard.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UEmployee.h"
#include "UPersonImport.h"

#include <QTemporaryDir>

namespace {

// Parses the CSV text and records a test failure if that fails; an empty RTable is returned then,
// so the caller still gets a table and its own expectations fail instead of reading value() of a
// failed result.
RTable Csv(const QString &text)
{
    TResult<RTable> t = TCsvFile::Parse(text);
    EXPECT_TRUE(t.ok());
    return t.ok() ? t.value() : RTable();
}

// "line: problem; problem" of the rows that cannot be stored.
QStringList Problems(const std::vector<RImportRow> &rows)
{
    QStringList out;
    for (const RImportRow &r : rows)
        if (!r.valid())
            out << QString::number(r.line) + QLatin1String(": ") + r.problems.join(QLatin1String("; "));
    return out;
}

// Validates and stores every row; the number stored.
int ImportAll(TPersonImport &import)
{
    // Any problem fails the calling test here, but Store is still handed every row. In the tests
    // below Store leaves invalid rows out, so the count returned is of rows actually stored.
    const std::vector<RImportRow> rows = import.Validate();
    EXPECT_EQ(Problems(rows), QStringList());
    return import.Store(rows, QStringLiteral("file")).stored();
}

} // namespace

TEST(PersonImportForms, HeadersInChineseAndEnglish)
{
    // headerRow is the zero-based table row the header was found on, or -1 when there is none.
    // mapping holds one field per column, with None for a column left unassigned. In the first
    // case a title line comes before the header, so the header is row 1 and the unrecognised 部门
    // column maps to None. In the last case every row is data, so all three columns stay None.
    struct Case {
        QString text;
        int headerRow;
        std::vector<TImportField> mapping;
    } cases[] = {
        {QStringLiteral("人员名单\n工号,姓名,性别,卡号,部门\n1,a,男,5,x\n"),
         1,
         {TImportField::EmployeeCode, TImportField::EmployeeName, TImportField::Sex, TImportField::CardNo,
          TImportField::None}},
        {QStringLiteral("Staff No.,Full Name,Card_No,Date of Birth,E-Mail,Note 2,Permission\n"),
         0,
         {TImportField::EmployeeCode, TImportField::EmployeeName, TImportField::CardNo, TImportField::Birthday,
          TImportField::Email, TImportField::Note2, TImportField::Access}},
        {QStringLiteral("编号,手机号,身份证号码,住址,备注,备注\n"),
         0, // a second column of the same name is left for the operator
         {TImportField::EmployeeCode, TImportField::Phone, TImportField::PersonCode, TImportField::Home,
          TImportField::Note1, TImportField::None}},
        {QStringLiteral("1,张三,男\n2,李四,女\n"), -1, {TImportField::None, TImportField::None, TImportField::None}},
    };
    // The case text is streamed with each failure so the failing case can be told apart from the
    // rest.
    for (const Case &c : cases) {
        const TPersonImport import(Csv(c.text));
        EXPECT_EQ(import.HeaderRow(), c.headerRow) << c.text.toStdString();
        EXPECT_EQ(import.Mapping, c.mapping) << c.text.toStdString();
    }
}

TEST(PersonImportForms, Dates)
{
    // Text (a CSV cell, a text cell of a workbook) and a workbook's number cell.
    const QDate may3(2024, 5, 3);
    // asText is the result for a text cell and asNumber the result for a workbook number cell; an
    // invalid QDate means the value is refused. Number cells count days with 1 = 1899-12-31, so
    // 45415 is 2024-05-03, 1e4 (10000) is 1927-05-18 and 1990.05 is day 1990. Text takes a bare
    // day number only for some whole numbers: 45415 and 73050 (2099-12-31) pass, but 1 and 73051
    // do not.
    const struct {
        const char *text;
        QDate asText, asNumber;
    } cases[] = {
        {"2024-05-03", may3, QDate()},
        {"2024/5/3", may3, QDate()},
        {"2024年5月3日", may3, QDate()},
        {"2024.05.03 08:30:00", may3, QDate()},
        {"2024-5-3", may3, QDate()},
        {"45415", may3, may3},
        {" 45415 ", may3, may3},
        {"45415.75", QDate(), may3}, // a day number with its time: only from a number cell
        {"1990.05", QDate(), QDate(1905, 6, 12)},
        {"199005", QDate(), QDate(2444, 11, 7)}, // digits beyond 2099 are no day number in text
        {"1", QDate(), QDate(1899, 12, 31)},
        {"73050", QDate(2099, 12, 31), QDate(2099, 12, 31)},
        {"73051", QDate(), QDate(2100, 1, 1)},
        {"nan", QDate(), QDate()},
        {"inf", QDate(), QDate()},
        {"1e4", QDate(), QDate(1927, 5, 18)},
        {"2024-02-30", QDate(), QDate()},
        {"03/05/2024", QDate(), QDate()},
        {"yesterday", QDate(), QDate()},
        {"0", QDate(), QDate()},
        {"-45415", QDate(), QDate()},
        {"", QDate(), QDate()},
        {"2024-13-01", QDate(), QDate()},
        {"2024-0x-03", QDate(), QDate()},
    };
    // Each string is parsed both ways, so one case shows where text and number cells part.
    for (const auto &c : cases) {
        EXPECT_EQ(TPersonImport::ParseDate(QString::fromUtf8(c.text)), c.asText) << c.text;
        EXPECT_EQ(TPersonImport::ParseDate(QString::fromUtf8(c.text), true), c.asNumber) << c.text << " (number cell)";
    }
}

// Each test starts with the person, permission, card-write and lost-card lists emptied, plus one
// permission named Lobby that rows can name.
class TPersonImportTest : public TDomainTest {
protected:
    void SetUp() override
    {
        TDomainTest::SetUp();
        // The lists are freed both here and in TearDown, so neither an earlier test nor this one
        // leaves entries loaded.
        FreeRegistries();
        RAcsItem lobby;
        lobby.AccessName = QStringLiteral("Lobby");
        lobby.AcsData.EndDate = At(2030, 1, 1);
        ASSERT_TRUE(AllAccess().AddAcs(lobby));
        // AddAcs fills in AccessID; the ID is kept so tests can check which permission a row
        // resolved to.
        LobbyID = lobby.AccessID;
    }
    void TearDown() override
    {
        FreeRegistries();
        TDomainTest::TearDown();
    }
    static void FreeRegistries()
    {
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllCardWrite();
        FreeAllLostCard();
    }
    // A person added as the editor adds one, with a card.
    int Add(const QString &code, const QString &card)
    {
        REmpData p;
        p.Emp.EmployeeCode = code;
        p.Emp.EmployeeName = QStringLiteral("Stored ") + code;
        EXPECT_TRUE(AllEmployee().AddEmployee(p));
        // The card is set in a second step, after AddEmployee has given the person its ID.
        // Imported rows show the same two steps in the log as separate entries.
        p.Emp.CardNo = card;
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(p, false));
        // The list is refreshed before any lookup by code is made on it.
        AllEmployee().Refresh();
        return p.Emp.EmployeeID;
    }
    REmployee ByCode(const QString &code) { return AllEmployee().GeREmpDataByCode(code).Emp; }

    // Stays 0 until SetUp has added Lobby.
    int LobbyID = 0;
};

TEST_P(TPersonImportTest, EveryProblemIsFoundBeforeAnythingIsStored)
{
    Add(QStringLiteral("S1"), QStringLiteral("500"));
    // The count is taken after S1 exists, so the check that validation stores nothing compares
    // against the same total.
    const int people = Count(QStringLiteral("TEmployee"));
    TPersonImport import(Csv(QStringLiteral("工号,姓名,卡号,出生日期,权限,性别\n"
                                            "A1,Ann,1001,2024/5/3,Lobby,女\n" // 2: fine
                                            ",NoCode,1002,,,\n" // 3
                                            "A1,Again,1003,,,\n" // 4: code twice in the file
                                            "S1,Stored,1004,,,\n" // 5: code of a stored person
                                            "B2,Bob,1001,,,\n" // 6: card twice in the file
                                            "B3,Bea,500,,,\n" // 7: card of a stored person
                                            "B4,Big,16777216,,,\n" // 8: beyond 24 bits
                                            "B5,Bad,12a,someday,Roof,x\n" // 9
                                            "B6,Fine,0,45415,默认权限,M\n" // 10: fine
                                            "B7,Case,,1990.05, lobby ,M\n" // 11: no day number
                                            "B8,Same,,,LOBBY,\n"))); // 12: fine
    const std::vector<RImportRow> rows = import.Validate();
    EXPECT_EQ(Problems(rows),
              (QStringList {QStringLiteral("3: 缺少工号"), QStringLiteral("4: 工号在文件中重复 (第 2 行)"),
                            QStringLiteral("5: 该工号已经被使用了!"),
                            QStringLiteral("6: 卡号在文件中重复 (第 2 行)"),
                            QStringLiteral("7: 该卡已经被使用了! (Stored S1 S1)"),
                            QStringLiteral("8: 卡号超出本站卡号格式的范围! 16777216"),
                            QStringLiteral("9: 性别无法识别: x; 日期无法识别: someday; 卡号必须是数字! 12a; "
                                           "未知的权限名称: Roof"),
                            QStringLiteral("11: 日期无法识别: 1990.05")}));
    EXPECT_EQ(rows.front().person.Emp.Birthday.date(), QDate(2024, 5, 3));
    EXPECT_TRUE(rows.front().person.Emp.Sex);
    EXPECT_EQ(rows.front().person.Emp.AccessID, LobbyID);
    EXPECT_EQ(rows[8].person.Emp.Birthday.date(), QDate(2024, 5, 3));
    // Permission names are matched without case and surrounding blanks.
    EXPECT_EQ(rows[9].person.Emp.AccessID, LobbyID);
    EXPECT_EQ(rows.back().person.Emp.AccessID, LobbyID);
    EXPECT_TRUE(rows.back().hasAccess);
    const QString report = TPersonImport::ReportText(rows, QStringLiteral("staff.csv"));
    EXPECT_TRUE(report.contains(QStringLiteral("第 9 行 (B5): 未知的权限名称: Roof"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("共 11 行: 可导入 3 行 (其中更新 0 行), 有错误 8 行")));
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), people); // checking stores nothing

    // A name two permissions share but for case names neither.
    RAcsItem shout;
    // After this addition, Lobby and LOBBY differ only in case.
    shout.AccessName = QStringLiteral("LOBBY");
    shout.AcsData.EndDate = At(2030, 1, 1);
    ASSERT_TRUE(AllAccess().AddAcs(shout));
    TPersonImport ambiguous(Csv(QStringLiteral("工号,权限\nC1,lobby\nC2,LOBBY\n")));
    // Even C2, whose LOBBY matches the new permission exactly, is refused.
    EXPECT_EQ(Problems(ambiguous.Validate()),
              (QStringList {QStringLiteral("2: 权限名称不唯一 (大小写不同的多个权限): lobby"),
                            QStringLiteral("3: 权限名称不唯一 (大小写不同的多个权限): LOBBY")}));

    // The facility-code form: at most 255 and 65535.
    ASSERT_TRUE(Config().SetReaderDataFormat(3).ok());
    // In format 3 the last five digits are the card number and the digits before them the
    // facility. 21065432 is facility 210 with card 65432. 25600001 has facility 256 > 255. 170000
    // is facility 1 with card 70000 > 65535.
    TPersonImport facility(Csv(QStringLiteral("工号,卡号\nF1,21065432\nF2,25600001\nF3,170000\n")));
    EXPECT_EQ(Problems(facility.Validate()), (QStringList {QStringLiteral("3: 卡号超出本站卡号格式的范围! 25600001"),
                                                           QStringLiteral("4: 卡号超出本站卡号格式的范围! 170000")}));
}

TEST_P(TPersonImportTest, ValidRowsAreStoredLikePersonsAddedByHand)
{
    ASSERT_TRUE(Config().SetReaderDataFormat(3).ok());
    // In format 3, card 100001 is facility 1 with card 00001.
    const int stored = Add(QStringLiteral("S1"), QStringLiteral("100001"));
    // A deleted row is taken over first, as by hand.
    REmpData gone;
    gone.Emp.EmployeeCode = QStringLiteral("G");
    ASSERT_TRUE(AllEmployee().AddEmployee(gone));
    ASSERT_TRUE(AllEmployee().DeleteEmp(gone));
    // The log is cleared after the setup entries, so LogRows below holds only what Store writes.
    Sql(QStringLiteral("delete from TLog"));

    TPersonImport import(Csv(QStringLiteral("Staff number,Name,Card number,Permission,Phone\n"
                                            "N1,Nia,21065432,Lobby,0139\n"
                                            "N2,Ned,,,\n"
                                            "S1,Updated,100002,,0555\n"
                                            "N3,,,Nowhere,\n")));
    import.UpdateExisting = true;
    const std::vector<RImportRow> rows = import.Validate();
    ASSERT_EQ(Problems(rows), QStringList {QStringLiteral("5: 未知的权限名称: Nowhere")});
    // A full path is passed, but the summary log entry names only staff.csv.
    const RImportOutcome outcome = import.Store(rows, QStringLiteral("/tmp/staff.csv"));
    EXPECT_EQ(outcome.added, 2);
    EXPECT_EQ(outcome.updated, 1);
    EXPECT_EQ(outcome.storedLines, (std::vector<int> {2, 3, 4}));
    EXPECT_TRUE(outcome.failedLines.empty());

    const REmployee nia = ByCode(QStringLiteral("N1"));
    // N1 takes the ID of the deleted person G.
    EXPECT_EQ(nia.EmployeeID, gone.Emp.EmployeeID);
    EXPECT_EQ(nia.CardNo, QStringLiteral("21065432"));
    EXPECT_EQ(nia.AccessID, LobbyID);
    EXPECT_EQ(nia.Phone, QStringLiteral("0139"));
    // The database column holds the packed value 210 * 65536 + 65432 = 13827992, while
    // REmployee.CardNo reads 21065432.
    EXPECT_EQ(SqlValue(QStringLiteral("select CardNo from TEmployee where EmployeeCode = 'N1'")).toString(),
              QString::number(210 * 65536 + 65432));
    // A row without a card stores 0.
    EXPECT_EQ(SqlValue(QStringLiteral("select CardNo from TEmployee where EmployeeCode = 'N2'")).toString(),
              QStringLiteral("0"));
    // A row without a permission gets AccessID 1.
    EXPECT_EQ(ByCode(QStringLiteral("N2")).AccessID, 1);
    const REmployee updated = ByCode(QStringLiteral("S1"));
    EXPECT_EQ(updated.EmployeeID, stored);
    EXPECT_EQ(updated.EmployeeName, QStringLiteral("Updated"));
    EXPECT_EQ(updated.CardNo, QStringLiteral("100002"));
    EXPECT_EQ(updated.Phone, QStringLiteral("0555"));
    // N1 logs an add followed by a card-and-permission change. N2, with neither card nor
    // permission, logs only the add. S1 logs an edit followed by the card change. The summary
    // entry comes last.
    EXPECT_EQ(LogRows(), (QStringList {QStringLiteral("|增加人员|0 N1|1"), QStringLiteral("|修改卡权限|21065432 N1 |1"),
                                       QStringLiteral("|增加人员|0 N2|1"), QStringLiteral("|编辑人员|100001 S1|1"),
                                       QStringLiteral("|修改卡权限|100002 S1 |1"),
                                       QStringLiteral("|导入人员|staff.csv: 新增 2, 更新 1, 失败 0|1")}));

    // Without the tick a stored staff number is taken.
    TPersonImport again(Csv(QStringLiteral("工号,姓名\nS1,x\n")));
    EXPECT_EQ(Problems(again.Validate()), QStringList {QStringLiteral("2: 该工号已经被使用了!")});
}

// A card another workstation gave out after the check: that row is refused whole (no person
// without the card), the rows around it are stored, and the outcome names them exactly.
TEST_P(TPersonImportTest, ARowTheDatabaseRefusesIsLeftOutWhole)
{
    TPersonImport import(Csv(QStringLiteral("工号,卡号\nR1,11\nR2,22\nR3,33\n")));
    const std::vector<RImportRow> rows = import.Validate();
    ASSERT_TRUE(Problems(rows).isEmpty());
    // The person is inserted straight into the table after Validate, so only the database can
    // refuse card 22 when Store runs.
    Sql(QStringLiteral("insert into TEmployee (EmployeeCode, CardNo, Deleted) values ('Other', '22', :f)"),
        {{QStringLiteral("f"), false}});
    const RImportOutcome outcome = import.Store(rows, QStringLiteral("x.csv"));
    EXPECT_EQ(outcome.storedLines, (std::vector<int> {2, 4}));
    EXPECT_EQ(outcome.failedLines, std::vector<int> {3});
    EXPECT_EQ(Count(QStringLiteral("TEmployee where EmployeeCode in ('R1', 'R3')")), 2);
    // R2 is absent altogether, not stored without its card.
    EXPECT_EQ(Count(QStringLiteral("TEmployee where EmployeeCode = 'R2'")), 0);
    EXPECT_EQ(ByCode(QStringLiteral("R3")).CardNo, QStringLiteral("33"));
    // The last field is 0 here, where it was 1 when nothing failed.
    EXPECT_EQ(LogRows(QStringLiteral("Event = '导入人员'")),
              QStringList {QStringLiteral("|导入人员|x.csv: 新增 2, 更新 0, 失败 1|0")});
}

TEST_P(TPersonImportTest, ACancelledImportKeepsTheRowsStored)
{
    QString text = QStringLiteral("工号,姓名\n");
    // 600 rows are six groups of 100.
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("C%1,n\n").arg(i);
    TPersonImport import(Csv(text));
    import.GroupRows = 100;
    int calls = 0;
    const RImportOutcome outcome
        = import.Store(import.Validate(), QStringLiteral("c.csv"), [&](int done, int total) {
              EXPECT_EQ(total, 600);
              EXPECT_GT(done, 0);
              return ++calls < 1;
          });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_GT(outcome.added, 0);
    EXPECT_LT(outcome.added, 600);
    // The rows stored before the stop remain both in the table and in the loaded list.
    EXPECT_EQ(Count(QStringLiteral("TEmployee")), outcome.added);
    EXPECT_EQ(AllEmployee().ShowInVTVX(QString(), false).size(), std::size_t(outcome.added));
}

TEST_P(TPersonImportTest, ExportedPersonsImportAsTheSamePersons)
{
    const char *lines[] = {"工号,姓名,性别,出生日期,电话,身份证号,卡号,地址,备注1,备注4,权限",
                           "E1,\"Li, Na\",女,1990-02-03,007,110101,4242,\"Line 1\nLine 2\",n1,n4,Lobby",
                           "E2,=1+2,男,,+86 139,,,,@x,-n4,"}; // texts a spreadsheet would take for formulas
    TPersonImport first(Csv(QStringList {QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]),
                                         QString::fromUtf8(lines[2])}
                                .join(QLatin1Char('\n'))));
    ASSERT_EQ(ImportAll(first), 2);
    // Builds one '|'-joined line per person, so the state before and after a round trip compares
    // as plain text.
    const auto persons = [this] {
        QStringList out;
        for (const QString &code : {QStringLiteral("E1"), QStringLiteral("E2")}) {
            const REmployee e = ByCode(code);
            out << QStringList {e.EmployeeCode, e.EmployeeName, QString::number(e.Sex), e.Birthday.toString(),
                                e.Phone, e.PersonCode, e.CardNo, e.Home, e.Note1, e.note4,
                                QString::number(e.AccessID)}
                       .join(QLatin1Char('|'));
        }
        return out;
    };
    const QStringList before = persons();
    ASSERT_EQ(before[0], QStringLiteral("E1|Li, Na|1|") + At(1990, 2, 3).toString()
                             + QStringLiteral("|007|110101|4242|Line 1\nLine 2|n1|n4|") + QString::number(LobbyID));

    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("p.xlsx"), QStringLiteral("p.csv")}) {
        const QString path = dir.filePath(name);
        // The IDs are taken before the persons are deleted.
        std::vector<int> ids {ByCode(QStringLiteral("E1")).EmployeeID, ByCode(QStringLiteral("E2")).EmployeeID};
        ASSERT_TRUE(ExportPersons(path, ids).ok());
        // The persons are deleted, so their staff numbers and cards are free again and the import
        // of the file passes validation.
        for (const int id : ids)
            ASSERT_TRUE(AllEmployee().DeleteEmp(AllEmployee().GeREmpDataByID(id)));
        const TResult<RTable> file = ReadTableFile(path);
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        if (name.endsWith(QLatin1String(".csv"))) { // no cell a spreadsheet would run
            // The CSV export writes an apostrophe before =1+2, yet persons() below still reads
            // =1+2 after import.
            EXPECT_EQ(file.value().rows[2].cells[1], QStringLiteral("'=1+2"));
        }
        // The export's last column is the card state. Importing the file again must still give the
        // same persons.
        EXPECT_EQ(file.value().rows[1].cells.last(), CardStateText(TCardState::NotWritten));
        TPersonImport again(file.value());
        EXPECT_EQ(ImportAll(again), 2) << name.toStdString();
        EXPECT_EQ(persons(), before) << name.toStdString();
    }
}

// Instantiates the parameterised tests of the fixture; without it no TEST_P above runs.
LUMORA_DB_ENGINES(TPersonImportTest);
