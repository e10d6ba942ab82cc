/*
 * Reads a table of persons from a workbook or CSV file, maps its columns to person fields, checks
 * each row against the file and the stored registries, and stores the rows that pass; it also
 * writes persons out in the same columns. A TPersonImport takes the table, finds its header row
 * and guesses the column mapping when it is built. Validate then turns each data row into an
 * RImportRow with its problems, ReportText sums them up, and Store writes the rows without
 * problems in timed transaction groups. Headers are matched through HeaderKey, so an exported
 * header reads back as the same fields, and exported cells that start like a formula carry an
 * apostrophe that Cell removes on import.
 */
#include "UPersonImport.h"

#include "UAllAccess.h"
#include "UAllLanguage.h"
#include "UAllConfig.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UDataConn.h"
#include "UEmployee.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Language text with a UTF-8 default, for the Chinese literals of this file.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// Rows searched for the header.
constexpr int HeaderSearchRows = 10;

// One entry of the name table: the language key and its default give the shown name, and the
// Chinese, English and alias texts all become keys of HeaderIndex.
struct RFieldNames {
    TImportField field;
    const char *key; // language key of the field's name
    const char *chinese; // its default
    const char *english; // its English text
    std::initializer_list<const char *> aliases; // other names seen in spreadsheets
};

// FieldName and FieldOfHeader search this table in order; TImportField::None has no header texts,
// so no header maps to it through here.
const RFieldNames FieldNames[] = {
    {TImportField::None, "ImpFieldNone", "(不导入)", "(skip)", {}},
    {TImportField::EmployeeCode, "ImpFieldCode", "工号", "Staff number",
     {"编号", "人员编号", "员工编号", "职工号", "工号编号", "staffno", "staffid", "employeeno", "employeenumber",
      "employeeid", "employeecode", "code"}},
    {TImportField::EmployeeName, "ImpFieldName", "姓名", "Name",
     {"名字", "人员姓名", "员工姓名", "fullname", "employeename"}},
    {TImportField::Sex, "ImpFieldSex", "性别", "Sex", {"gender"}},
    {TImportField::Birthday, "ImpFieldBirthday", "出生日期", "Birthday",
     {"生日", "出生年月", "出生年月日", "dateofbirth", "birthdate", "dob"}},
    {TImportField::Phone, "ImpFieldPhone", "电话", "Phone",
     {"手机", "手机号", "手机号码", "联系电话", "电话号码", "mobile", "telephone", "tel", "phonenumber"}},
    {TImportField::PersonCode, "ImpFieldPersonCode", "身份证号", "Identity number",
     {"身份证", "身份证号码", "证件号", "证件号码", "idcard", "idnumber", "idcardnumber", "identitycard"}},
    {TImportField::CardNo, "ImpFieldCardNo", "卡号", "Card number",
     {"卡片号", "卡号码", "ic卡号", "卡片号码", "cardno", "card"}},
    {TImportField::Home, "ImpFieldHome", "地址", "Address", {"住址", "家庭住址", "联系地址", "home"}},
    {TImportField::Email, "ImpFieldEmail", "电子邮件", "E-mail", {"邮箱", "电子邮箱", "mail"}},
    {TImportField::Car, "ImpFieldCar", "车牌号", "Car", {"车牌", "车牌号码", "licenceplate", "licenseplate"}},
    {TImportField::RegDate, "ImpFieldRegDate", "登记日期", "Registration date",
     {"入职日期", "注册日期", "登记时间", "hiredate", "regdate"}},
    {TImportField::Note1, "ImpFieldNote1", "备注1", "Note 1", {"备注", "note", "notes", "remark", "remarks"}},
    {TImportField::Note2, "ImpFieldNote2", "备注2", "Note 2", {}},
    {TImportField::Note3, "ImpFieldNote3", "备注3", "Note 3", {}},
    {TImportField::Note4, "ImpFieldNote4", "备注4", "Note 4", {}},
    {TImportField::Access, "ImpFieldAccess", "权限", "Permission",
     {"预定义权限", "权限名称", "access", "accessgroup", "permissionname"}},
};

// Header text without case, blanks and punctuation: "Card No." and "card_no" meet.
QString HeaderKey(const QString &text)
{
    QString key;
    // Only letters and digits survive, case-folded, so "Staff No." and "staff_no" both become
    // "staffno", an alias of EmployeeCode; a header made only of punctuation gives an empty key.
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            key += c.toCaseFolded();
    }
    return key;
}

const QHash<QString, TImportField> &HeaderIndex()
{
    // Built once, on first use, from the compiled-in texts; when two names reduce to the same key
    // the later insert wins. Names in the current language are not in it, which is why
    // FieldOfHeader searches a second time.
    static const QHash<QString, TImportField> index = [] {
        QHash<QString, TImportField> h;
        for (const RFieldNames &f : FieldNames) {
            if (f.field == TImportField::None)
                continue;
            h.insert(HeaderKey(QString::fromUtf8(f.chinese)), f.field);
            h.insert(HeaderKey(QString::fromUtf8(f.english)), f.field);
            for (const char *alias : f.aliases)
                h.insert(HeaderKey(QString::fromUtf8(alias)), f.field);
        }
        return h;
    }();
    return index;
}

// A spreadsheet opening a CSV file runs a cell that starts with one of these as a formula.
bool FormulaLead(QStringView text, qsizetype at)
{
    // A position past the end is no formula, so an empty text or a lone apostrophe never counts.
    if (text.size() <= at)
        return false;
    const QChar c = text[at];
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Exported CSV cells that would run as formulas carry a leading apostrophe; it goes again here.
QString Cell(const RTableRow &row, int column)
{
    if (column >= row.cells.size())
        return QString();
    const QString &text = row.cells[column];
    // The apostrophe goes only when a formula lead follows it: "'=1+2" gives "=1+2", while "'abc"
    // keeps its apostrophe. A column past the end of the row reads as empty.
    if (text.startsWith(QLatin1Char('\'')) && FormulaLead(text, 1))
        return text.mid(1).trimmed();
    return text.trimmed();
}

// false male, true female; nullopt when the text is neither.
std::optional<bool> ParseSex(const QString &text)
{
    const QString t = text.trimmed().toCaseFolded();
    // An empty cell reads as male, not as unknown, so a blank sex cell never adds a problem.
    if (t.isEmpty())
        return false;
    // The shown texts of the current language are tried first, then the fixed Chinese and English
    // forms.
    if (t == SexText(0).toCaseFolded())
        return false;
    if (t == SexText(1).toCaseFolded())
        return true;
    static const QStringList male {QStringLiteral("男"), QStringLiteral("m"), QStringLiteral("male")};
    static const QStringList female {QStringLiteral("女"), QStringLiteral("f"), QStringLiteral("female")};
    if (male.contains(t))
        return false;
    if (female.contains(t))
        return true;
    return std::nullopt;
}

QString LineText(int line)
{
    return Lang("ImpLine", "第 %1 行").arg(line);
}

QString AccessOwnText()
{
    // The name the permission registry gives to ID -1; a file cell holding it sets no shared
    // permission.
    return AllAccess().GetAccessName(-1);
}

QString AccessKey(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// Stores one row: a new person as the personnel editor adds one, with the card number and
// permission as the card-issue dialog stores them (one statement); an existing person's
// master data, then the card and permission when they change.
bool StoreRow(const RImportRow &row)
{
    TAllEmployee &all = AllEmployee();
    REmpData d = row.person;
    const QString card = d.Emp.CardNo;
    const int access = d.Emp.AccessID;
    if (row.existingID == 0) {
        // A new person with neither a card nor a permission takes the plain add. Otherwise the
        // card and permission go in with the person in one statement, and the permission ID is
        // forced to 0 when the file gave none.
        if (card == QLatin1String("0") && !row.hasAccess)
            return all.AddEmployee(d) && d.Emp.EmployeeID != 0;
        d.Emp.AccessID = row.hasAccess ? access : 0;
        return all.AddEmployeeWithCardAcs(d) && d.Emp.EmployeeID != 0;
    }
    // For an update the master data is edited first with the stored card number, so a card change
    // never rides along with EditEmp.
    const REmpData before = all.Item(all.IndexOfID(row.existingID));
    d.Emp.CardNo = before.Emp.CardNo; // a new card number goes with the permission, below
    d.Emp.TimeStamp = before.Emp.TimeStamp; // the file's row carries no stamp; ours is current
    if (!all.EditEmp(d))
        return false;
    // EditEmp may have moved the stored stamp on; the card and permission edit that follows starts
    // from the stamp the registry holds now.
    d.Emp.TimeStamp = all.Item(all.IndexOfID(row.existingID)).Emp.TimeStamp;
    const bool cardChanged = row.hasCard && before.Emp.CardNo != card;
    const bool accessChanged = row.hasAccess && before.Emp.AccessID != access;
    if (!cardChanged && !accessChanged)
        return true;
    // Only what the file has a column for replaces the stored card and permission; the stored
    // access data is carried over unchanged.
    d.Emp.CardNo = row.hasCard ? card : before.Emp.CardNo;
    d.Emp.AccessID = row.hasAccess ? access : before.Emp.AccessID;
    d.Emp.AcsData = before.Emp.AcsData;
    return all.EditEmpCardAcs(d, false);
}

} // namespace

TPersonImport::TPersonImport(RTable table)
    : FTable(std::move(table))
{
    // FHeaderRow is -1 when no row looks like a header, and GuessMapping then maps no column.
    FHeaderRow = FindHeaderRow(FTable);
    GuessMapping();
}

QString TPersonImport::FieldName(TImportField field)
{
    // The shown name in the current language; a field not in the table gives an empty string.
    for (const RFieldNames &f : FieldNames)
        if (f.field == field)
            return Lang(f.key, f.chinese);
    return QString();
}

TImportField TPersonImport::FieldOfHeader(const QString &header)
{
    // A header with no letters or digits names no field.
    const QString key = HeaderKey(header);
    if (key.isEmpty())
        return TImportField::None;
    const auto hit = HeaderIndex().constFind(key);
    if (hit != HeaderIndex().constEnd())
        return *hit;
    // The current language's names, when they differ from the built-in ones.
    for (const RFieldNames &f : FieldNames)
        if (f.field != TImportField::None && HeaderKey(FieldName(f.field)) == key)
            return f.field;
    return TImportField::None;
}

int TPersonImport::FindHeaderRow(const RTable &table)
{
    // The first of the top ten rows with at least two cells that name a field is the header. A row
    // with only one such cell is passed over.
    const int rows = std::min<int>(HeaderSearchRows, int(table.rows.size()));
    for (int r = 0; r < rows; ++r) {
        int named = 0;
        for (const QString &cell : table.rows[std::size_t(r)].cells)
            named += FieldOfHeader(cell) != TImportField::None ? 1 : 0;
        if (named >= 2)
            return r;
    }
    return -1;
}

QDate TPersonImport::ParseDate(const QString &text, bool numberCell)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Excel keeps a date as the days since 1899-12-30 (its 1900 leap day included). A number
    // cell of a workbook is one whatever its digits; in text only plain digits are, and only
    // when they give a date of these two centuries ("199005" is no day number).
    const QDate excelEpoch(1899, 12, 30);
    // A workbook number cell is a serial day whatever its digits: 44197 gives 2021-01-01. A
    // fraction of a day is dropped, and a non-number or a value outside the accepted range gives
    // an invalid date.
    if (numberCell) {
        bool number = false;
        const double serial = t.toDouble(&number);
        if (!number || !std::isfinite(serial) || serial < 1 || serial > 2958465)
            return {};
        return excelEpoch.addDays(qint64(serial));
    }
    // Text of up to seven digits counts as a serial only if the day lands between 1900 and 2099;
    // "199005" lands past 2099 and is refused. A longer run of digits falls through to the forms
    // below and fails there.
    if (t.size() <= 7 && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        const QDate day = excelEpoch.addDays(t.toLongLong());
        return t.toLongLong() >= 1 && day.year() >= 1900 && day.year() <= 2099 ? day : QDate();
    }
    // The usual form, read without the pattern.
    const auto digit = [&t](int i) { return t[i] >= u'0' && t[i] <= u'9' ? t[i].unicode() - u'0' : -1; };
    // A ten-character yyyy-MM-dd is read digit by digit. An impossible day such as "2021-13-01"
    // returns an invalid QDate here without trying the pattern.
    if (t.size() == 10 && t[4] == u'-' && t[7] == u'-') {
        const int d[8] = {digit(0), digit(1), digit(2), digit(3), digit(5), digit(6), digit(8), digit(9)};
        if (std::all_of(std::begin(d), std::end(d), [](int x) { return x >= 0; }))
            return QDate(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], d[4] * 10 + d[5], d[6] * 10 + d[7]);
    }
    // Takes "-", "/", "." or 年 and 月 as separators, with optional blanks and 日, and an optional
    // time of day that is read and then dropped: "2021/3/5 08:30" gives 2021-03-05.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:[\sT]+\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?)?$)"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

void TPersonImport::SetHeaderRow(int row)
{
    // A row outside the table means no header. The mapping is guessed again in either case, so any
    // mapping set by hand is replaced.
    FHeaderRow = row >= 0 && std::size_t(row) < FTable.rows.size() ? row : -1;
    GuessMapping();
}

int TPersonImport::ColumnCount() const
{
    // Rows may have different lengths; the widest row sets the column count.
    qsizetype n = 0;
    for (const RTableRow &r : FTable.rows)
        n = std::max(n, r.cells.size());
    return int(n);
}

QStringList TPersonImport::Header() const
{
    QStringList header;
    const int n = ColumnCount();
    // Without a header row every column gets an empty title.
    for (int c = 0; c < n; ++c)
        header.append(FHeaderRow >= 0 ? Cell(FTable.rows[std::size_t(FHeaderRow)], c) : QString());
    return header;
}

void TPersonImport::GuessMapping()
{
    const QStringList header = Header();
    // Mapping gets one entry per column. When a field is already taken by an earlier column, later
    // columns with the same header stay unmapped.
    Mapping.assign(std::size_t(header.size()), TImportField::None);
    std::array<bool, ImportFieldCount> used {};
    for (int c = 0; c < header.size(); ++c) {
        const TImportField f = FieldOfHeader(header[c]);
        if (f != TImportField::None && !used[std::size_t(f)]) {
            Mapping[std::size_t(c)] = f;
            used[std::size_t(f)] = true;
        }
    }
}

std::vector<RImportRow> TPersonImport::Validate() const
{
    // Maps each field to its column, or to -1 when unmapped. If the mapping names a field twice,
    // the first column wins.
    std::array<int, ImportFieldCount> column;
    column.fill(-1);
    for (std::size_t c = 0; c < Mapping.size(); ++c)
        if (Mapping[c] != TImportField::None && column[std::size_t(Mapping[c])] < 0)
            column[std::size_t(Mapping[c])] = int(c);
    const auto mapped = [&](TImportField f) { return column[std::size_t(f)] >= 0; };

    // What the stored persons hold: staff number and stored card number -> identity.
    TAllEmployee &all = AllEmployee();
    QHash<QString, int> storedCodes;
    QHash<QString, int> storedCards;
    for (int i = 0; i < all.Count(); ++i) {
        const REmpData p = all.Item(i);
        // Deleted persons and ID 0 are left out, so their codes and card numbers are not counted
        // as taken here.
        if (p.Emp.EmployeeID == 0 || p.Emp.Deleted)
            continue;
        if (!p.Emp.EmployeeCode.isEmpty())
            storedCodes.insert(p.Emp.EmployeeCode, p.Emp.EmployeeID);
        // Stored card numbers go through the same normalising as typed ones, so both sides compare
        // in one form.
        const TResult<QString> card = TAllEmployee::TypedCardNo(p.Emp.CardNo);
        if (card && card.value() != QLatin1String("0"))
            storedCards.insert(card.value(), p.Emp.EmployeeID);
    }
    // Permission names as people type them: without case and surrounding blanks; a name two
    // permissions share that way names neither (-1).
    QHash<QString, int> accessByName;
    for (const RAcsItem &item : AllAccess().Items()) {
        const QString key = AccessKey(item.AccessName);
        const auto known = accessByName.constFind(key);
        // Example: permissions "Staff" (ID 3) and "staff" (ID 5) share the key "staff", which ends
        // as -1; the same ID seen twice keeps its ID.
        accessByName.insert(key, known == accessByName.constEnd() || *known == item.AccessID ? item.AccessID : -1);
    }
    const QString ownAccess = AccessKey(AccessOwnText());

    // Midnight of each date met: a local time costs a look at the zone files, and people
    // share birthdays.
    QHash<qint64, QDateTime> midnights;
    QHash<QString, int> fileCodes; // -> file row
    QHash<QString, int> fileCards;
    std::vector<RImportRow> rows;
    rows.reserve(FTable.rows.size());
    // Data starts below the header row; with no header (-1) it starts at the first row.
    for (std::size_t r = std::size_t(FHeaderRow + 1); r < FTable.rows.size(); ++r) {
        const RTableRow &src = FTable.rows[r];
        const auto value = [&](TImportField f) { return mapped(f) ? Cell(src, column[std::size_t(f)]) : QString(); };
        const auto number = [&](TImportField f) { return mapped(f) && src.IsNumber(column[std::size_t(f)]); };
        RImportRow row;
        row.line = src.line;
        REmployee &e = row.person.Emp;
        e.EmployeeCode = value(TImportField::EmployeeCode);
        e.EmployeeName = value(TImportField::EmployeeName);
        e.Phone = value(TImportField::Phone);
        e.PersonCode = value(TImportField::PersonCode);
        e.Home = value(TImportField::Home);
        e.Email = value(TImportField::Email);
        e.Car = value(TImportField::Car);
        e.Note1 = value(TImportField::Note1);
        e.note2 = value(TImportField::Note2);
        e.note3 = value(TImportField::Note3);
        e.note4 = value(TImportField::Note4);
        // No card until a card cell says otherwise; "0" is the no-card value that StoreRow and the
        // export test for.
        e.CardNo = QStringLiteral("0");

        if (e.EmployeeCode.isEmpty()) {
            row.problems.append(Lang("ImpNoCode", "缺少工号"));
        } else {
            // The first line with a code keeps it and stays valid; each later line with the same
            // code gets a problem that names that first line.
            const auto seen = fileCodes.constFind(e.EmployeeCode);
            if (seen != fileCodes.constEnd())
                row.problems.append(Lang("ImpCodeTwice", "工号在文件中重复 (%1)").arg(LineText(*seen)));
            else
                fileCodes.insert(e.EmployeeCode, row.line);
            // A stored holder makes the row an update of that person only when UpdateExisting is
            // set; otherwise the row is refused.
            const int holder = storedCodes.value(e.EmployeeCode);
            if (holder > 0 && UpdateExisting)
                row.existingID = holder;
            else if (holder > 0)
                row.problems.append(Lang("EmployeeIsExist", "该工号已经被使用了!"));
        }

        // An updated person keeps what the file has no column for.
        if (row.existingID > 0) {
            // Starting from the stored person, each mapped text column overwrites its field, even
            // when the cell is empty; sex, dates, card and permission are applied on top of this
            // below.
            const REmpData before = all.Item(all.IndexOfID(row.existingID));
            REmployee merged = before.Emp;
            const std::pair<TImportField, QString *> texts[] = {
                {TImportField::EmployeeName, &merged.EmployeeName}, {TImportField::Phone, &merged.Phone},
                {TImportField::PersonCode, &merged.PersonCode},     {TImportField::Home, &merged.Home},
                {TImportField::Email, &merged.Email},               {TImportField::Car, &merged.Car},
                {TImportField::Note1, &merged.Note1},               {TImportField::Note2, &merged.note2},
                {TImportField::Note3, &merged.note3},               {TImportField::Note4, &merged.note4}};
            for (const auto &[f, target] : texts)
                if (mapped(f))
                    *target = value(f);
            e = merged;
        }

        // With no sex column the sex stays as it is, which for an update is the stored one.
        if (mapped(TImportField::Sex)) {
            const std::optional<bool> sex = ParseSex(value(TImportField::Sex));
            if (sex)
                e.Sex = *sex;
            else
                row.problems.append(Lang("ImpBadSex", "性别无法识别: %1").arg(value(TImportField::Sex)));
        }
        const std::pair<TImportField, QDateTime *> dates[] = {{TImportField::Birthday, &e.Birthday},
                                                              {TImportField::RegDate, &e.RegDate}};
        for (const auto &[f, target] : dates) {
            const QString text = value(f);
            if (text.isEmpty())
                continue;
            // number(f) tells whether the workbook cell was a number, and that decides how
            // ParseDate reads plain digits.
            const QDate date = ParseDate(text, number(f));
            if (date.isValid()) {
                // One QDateTime per Julian day, shared by every row with that date.
                auto known = midnights.constFind(date.toJulianDay());
                if (known == midnights.constEnd())
                    known = midnights.insert(date.toJulianDay(), date.startOfDay());
                *target = *known;
            }
            else
                row.problems.append(Lang("ImpBadDate", "日期无法识别: %1").arg(text));
        }

        row.hasCard = mapped(TImportField::CardNo);
        if (row.hasCard) {
            const QString typed = value(TImportField::CardNo);
            const TResult<QString> card = TAllEmployee::TypedCardNo(typed);
            // A card text that TypedCardNo refuses is reported together with the text. One that
            // comes out as "0" means no card.
            if (!card) {
                row.problems.append(card.error() + QLatin1Char(' ') + typed);
            } else if (card.value() != QLatin1String("0")) {
                e.CardNo = card.value();
                const auto seen = fileCards.constFind(e.CardNo);
                if (seen != fileCards.constEnd())
                    row.problems.append(Lang("ImpCardTwice", "卡号在文件中重复 (%1)").arg(LineText(*seen)));
                else
                    fileCards.insert(e.CardNo, row.line);
                const int holder = storedCards.value(e.CardNo);
                // A card held by another stored person is a problem; an updated person keeping
                // their own card is not.
                if (holder > 0 && holder != row.existingID) {
                    const REmployee taker = all.GeREmpDataByID(holder).Emp;
                    row.problems.append(CardTakenText(taker.EmployeeName, taker.EmployeeCode));
                }
            } else {
                // With a card column mapped, a cell that reads as "0" sets "0", which StoreRow
                // sees as a change when the stored person has a card.
                e.CardNo = QStringLiteral("0");
            }
        }

        const QString accessName = value(TImportField::Access);
        // An empty cell or the own-permission name leaves hasAccess false, so StoreRow keeps an
        // updated person's permission and gives a new person none.
        if (!accessName.isEmpty() && AccessKey(accessName) != ownAccess) {
            const auto hit = accessByName.constFind(AccessKey(accessName));
            if (hit == accessByName.constEnd()) {
                row.problems.append(Lang("ImpBadAccess", "未知的权限名称: %1").arg(accessName));
            } else if (*hit < 0) {
                row.problems.append(Lang("ImpAmbiguousAccess", "权限名称不唯一 (大小写不同的多个权限): %1").arg(accessName));
            } else {
                row.hasAccess = true;
                e.AccessID = *hit;
            }
        }
        // Rows with problems are kept as well, so ReportText can list them and Store can skip
        // them.
        rows.push_back(std::move(row));
    }
    return rows;
}

QString TPersonImport::ReportText(const std::vector<RImportRow> &rows, const QString &source)
{
    QString text = Lang("ImportEmp", "导入人员") + QLatin1String(": ") + source + QLatin1Char('\n');
    int bad = 0;
    int updates = 0;
    for (const RImportRow &row : rows) {
        // Updates are counted among the valid rows only. Each problem of an invalid row gets its
        // own line, headed by the file line and the staff number.
        updates += row.valid() && row.existingID > 0 ? 1 : 0;
        if (row.valid())
            continue;
        ++bad;
        for (const QString &problem : row.problems)
            text += LineText(row.line) + QLatin1String(" (") + row.person.Emp.EmployeeCode + QLatin1String("): ")
                + problem + QLatin1Char('\n');
    }
    text += Lang("ImpTotals", "共 %1 行: 可导入 %2 行 (其中更新 %3 行), 有错误 %4 行")
                .arg(rows.size())
                .arg(rows.size() - std::size_t(bad))
                .arg(updates)
                .arg(bad)
        + QLatin1Char('\n');
    return text;
}

RImportOutcome TPersonImport::Store(const std::vector<RImportRow> &rows, const QString &source,
                                    const std::function<bool(int, int)> &progress)
{
    // A group also ends after this much time, so that the progress and a cancel are seen
    // twice a second.
    constexpr qint64 GroupMs = 400;
    // A group holds at least one row, so each pass moves on even when GroupRows is 0.
    const std::size_t GroupSize = std::max<std::size_t>(1, GroupRows);
    std::vector<const RImportRow *> todo;
    // Only rows without problems are stored, in the caller's order; the pointers refer into rows,
    // which must outlive the call.
    for (const RImportRow &row : rows)
        if (row.valid())
            todo.push_back(&row);

    RImportOutcome outcome;
    TDataSystem &db = DataSystem();
    // A file cannot say whether an old card came back: a written card whose holder gets
    // another number goes into the register, and the report lists it.
    TAllEmployee &emps = AllEmployee();
    const TOldCard oldCards = emps.OldCardAnswer();
    // TRestore's destructor puts the caller's answer back on every way out of Store.
    emps.SetOldCardAnswer(TOldCard::NotReturned);
    struct TRestore {
        TAllEmployee &emps;
        TOldCard answer;
        ~TRestore() { emps.SetOldCardAnswer(answer); }
    } restore {emps, oldCards};
    // LostIDs already in the register, so that only the entries this import adds are reported at
    // the end.
    QSet<int> lostBefore;
    for (const TAllLostCard::REntry &e : AllLostCard().Entries())
        lostBefore.insert(e.Data.LostID);
    const auto stored = [&outcome](const RImportRow &row) {
        (row.existingID > 0 ? outcome.updated : outcome.added) += 1;
        outcome.storedLines.push_back(row.line);
    };
    std::size_t next = 0;
    while (next < todo.size()) {
        const std::size_t first = next;
        // One transaction per group; the group ends after GroupSize rows, after GroupMs, or at the
        // first row that fails.
        bool failed = !db.BeginBatch().ok();
        QElapsedTimer clock;
        clock.start();
        while (!failed && next < todo.size() && next - first < GroupSize && clock.elapsed() < GroupMs) {
            failed = !StoreRow(*todo[next]);
            ++next;
        }
        // Rows count as stored only after the commit, so no row of a group whose commit fails is
        // counted from this branch.
        if (!failed && db.CommitBatch().ok()) {
            for (std::size_t i = first; i < next; ++i)
                stored(*todo[i]);
        } else {
            // Something of the group failed: nothing of it is kept, the registry forgets
            // what it took over, and the group is stored again one row per transaction so
            // that exactly the rows the database refuses stay out.
            if (failed)
                db.RollbackBatch();
            AllEmployee().Refresh();
            AllLostCard().Refresh();
            for (std::size_t i = first; i < next; ++i) {
                bool ok = db.BeginBatch().ok() && StoreRow(*todo[i]);
                ok = ok && db.CommitBatch().ok();
                if (ok) {
                    stored(*todo[i]);
                } else {
                    // A refused row is rolled back alone, the registries are read again before the
                    // next row, and its line goes to failedLines.
                    db.RollbackBatch();
                    AllEmployee().Refresh();
                    AllLostCard().Refresh();
                    outcome.failedLines.push_back(todo[i]->line);
                }
            }
        }
        // After each group, progress gets the rows handled so far and the total. A false answer
        // cancels only while rows remain, so a cancel after the last group is not recorded.
        if (progress && !progress(int(next), int(todo.size())) && next < todo.size()) {
            outcome.cancelled = true;
            break;
        }
    }
    // Each register entry that is new since the start is reported by its shown card number.
    for (const TAllLostCard::REntry &e : AllLostCard().Entries())
        if (!lostBefore.contains(e.Data.LostID))
            outcome.lostCards << Config().ShownCardFromEncoder(int(e.Number));
    QString summary = Lang("ImpSummary", "%1: 新增 %2, 更新 %3, 失败 %4")
                          .arg(QFileInfo(source).fileName())
                          .arg(outcome.added)
                          .arg(outcome.updated)
                          .arg(outcome.failedLines.size());
    if (outcome.cancelled)
        summary += QLatin1Char(' ') + Lang("ImpCancelled", "(已取消)");
    // The log entry counts as a success when no row failed, even after a cancel.
    AllLog().AddLog(Lang("ImportEmp", "导入人员"), summary, outcome.failedLines.empty());
    return outcome;
}

// --- export ----------------------------------------------------------------------------------

TStatus ExportPersons(const QString &path, const std::vector<int> &ids)
{
    // Sixteen field columns whose headers are FieldName texts, so an exported file maps back by
    // its headers. The end date and card state columns added below name no field and import
    // unmapped.
    const TImportField fields[] = {TImportField::EmployeeCode, TImportField::EmployeeName, TImportField::Sex,
                                   TImportField::Birthday,     TImportField::Phone,        TImportField::PersonCode,
                                   TImportField::CardNo,       TImportField::Home,         TImportField::Email,
                                   TImportField::Car,          TImportField::RegDate,      TImportField::Note1,
                                   TImportField::Note2,        TImportField::Note3,        TImportField::Note4,
                                   TImportField::Access};
    std::vector<RXlsxColumn> columns;
    for (const TImportField f : fields) {
        const bool wide = f == TImportField::PersonCode || f == TImportField::Home;
        columns.push_back({TPersonImport::FieldName(f), wide ? 22.0 : 12.0});
    }
    columns.push_back({Lang("ImpEndDate", "有效期至"), 12});
    columns.push_back({Lang("ImpCardState", "卡状态"), 10});

    TAllEmployee &all = AllEmployee();
    // States are fetched for all ids in order, so states[i] stays with ids[i] even when an unknown
    // ID is skipped.
    const std::vector<TCardState> states = AllCardWrite().States(ids);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int slot = all.IndexOfID(ids[i]);
        if (slot < 0)
            continue;
        const REmployee e = all.Item(slot).Emp;
        const auto date = [](const QDateTime &t) { return t.isValid() ? QVariant(t.date()) : QVariant(QString()); };
        const QString access = e.AccessID != 0 ? AllAccess().GetAccessName(e.AccessID) : QString();
        // The end date comes from the shared permission when one is set, and otherwise from the
        // person's own access data; an invalid date exports as an empty cell.
        const QDateTime end = e.AccessID > 0 ? [&] {
            RAcsItem item;
            return AllAccess().GetAccessByID(e.AccessID, item) ? item.AcsData.EndDate : QDateTime();
        }()
                                             : e.AcsData.EndDate;
        // A card number of "0" exports as an empty cell, which reads back as no card.
        rows.push_back({e.EmployeeCode, e.EmployeeName, SexText(e.Sex ? 1 : 0), date(e.Birthday), e.Phone,
                        e.PersonCode, e.CardNo == QLatin1String("0") ? QString() : e.CardNo, e.Home, e.Email, e.Car,
                        date(e.RegDate), e.Note1, e.note2, e.note3, e.note4, access, date(end),
                        CardStateText(states[i])});
    }

    // The suffix alone picks the format: xlsx in any case gives a workbook, and anything else
    // gives CSV.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return TXlsxWriter::Write(path, Lang("ImpSheetName", "人员"), columns, rows);

    QString text;
    QStringList header;
    for (const RXlsxColumn &c : columns)
        header.append(c.title);
    text += TCsvFile::Record(header);
    for (const std::vector<QVariant> &row : rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            // Dates go out as yyyy-MM-dd, the form ParseDate reads digit by digit.
            const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                                : v.toString();
            // A cell that starts like a formula gets the apostrophe that Cell strips on import.
            cells.append(FormulaLead(text, 0) ? QLatin1Char('\'') + text : text);
        }
        text += TCsvFile::Record(cells);
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile f(path);
    const QByteArray bom("\xEF\xBB\xBF"); // spreadsheets take the file for UTF-8 by it
    if (!f.open(QIODevice::WriteOnly) || f.write(bom + text.toUtf8()) < 0 || !f.commit())
        return RError {Lang("ExportFailed", "无法写入文件:") + QLatin1Char(' ') + path};
    return {};
}
