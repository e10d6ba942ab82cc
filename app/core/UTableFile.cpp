#include "UTableFile.h"

#include "UAllLanguage.h"
#include "UIniText.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <memory>

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";
// An entry of a workbook larger than this is refused rather than inflated (a ZIP bomb).
constexpr zip_uint64_t MaxEntryBytes = 256ull * 1024 * 1024;
// Sheet limits of the format; the cell budget keeps a hostile sheet from filling memory.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;
constexpr qint64 MaxCells = 40'000'000;

QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

RError BadWorkbook(const QString &detail)
{
    return RError {Lang("XlsxNotWorkbook", "不是有效的 Excel 工作簿 (.xlsx):") + QLatin1Char(' ') + detail};
}

// --- ZIP entries ---------------------------------------------------------------------------

struct TZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

TResult<TZip> OpenZip(const QString &path)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        if (!QFileInfo::exists(path))
            return RError {Lang("TableFileOpen", "无法打开文件:") + QLatin1Char(' ') + path};
        return BadWorkbook(text);
    }
    return TZip(z);
}

// The bytes of an entry; found false (and no error) when the workbook has no such entry.
TResult<QByteArray> ReadEntry(zip_t *z, const QString &name, bool *found)
{
    *found = false;
    const zip_int64_t index = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (index < 0)
        return QByteArray();
    *found = true;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return BadWorkbook(name);
    if (st.size > MaxEntryBytes)
        return RError {Lang("XlsxTooLarge", "工作簿的内容太大:") + QLatin1Char(' ') + name};
    zip_file_t *f = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f)
        return BadWorkbook(name + QLatin1String(": ") + QString::fromLocal8Bit(zip_strerror(z)));
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_int64_t got = 0;
    while (got < zip_int64_t(st.size)) {
        const zip_int64_t n = zip_fread(f, bytes.data() + got, st.size - zip_uint64_t(got));
        if (n <= 0)
            break;
        got += n;
    }
    const QString error = QString::fromLocal8Bit(zip_file_strerror(f));
    const bool complete = got == zip_int64_t(st.size) && zip_file_get_error(f)->zip_err == ZIP_ER_OK;
    zip_fclose(f);
    if (!complete)
        return BadWorkbook(name + QLatin1String(": ") + error);
    return bytes;
}

TResult<QByteArray> RequiredEntry(zip_t *z, const QString &name)
{
    bool found = false;
    TResult<QByteArray> bytes = ReadEntry(z, name, &found);
    if (bytes && !found)
        return BadWorkbook(name);
    return bytes;
}

// --- workbook parts ------------------------------------------------------------------------

struct RSheetRef {
    QString name;
    QString part; // entry name in the ZIP
};

QString PartPath(QString target)
{
    // Targets are relative to xl/ or absolute from the package root.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

TResult<std::vector<RSheetRef>> Sheets(zip_t *z)
{
    const TResult<QByteArray> book = RequiredEntry(z, QStringLiteral("xl/workbook.xml"));
    if (!book)
        return book.failure();
    bool found = false;
    const TResult<QByteArray> rels = ReadEntry(z, QStringLiteral("xl/_rels/workbook.xml.rels"), &found);
    if (!rels)
        return rels.failure();

    QHash<QString, QString> targets;
    QXmlStreamReader r(rels.value());
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"Relationship")
            targets.insert(r.attributes().value(QLatin1String("Id")).toString(), r.attributes().value(QLatin1String("Target")).toString());
    }

    std::vector<RSheetRef> sheets;
    QXmlStreamReader b(book.value());
    while (!b.atEnd()) {
        b.readNext();
        if (!b.isStartElement() || b.name() != u"sheet")
            continue;
        RSheetRef s;
        s.name = b.attributes().value(QLatin1String("name")).toString();
        QString id;
        for (const QXmlStreamAttribute &a : b.attributes())
            if (a.name() == u"id")
                id = a.value().toString(); // r:id, whatever the prefix
        const QString target = targets.value(id);
        // Without relationships the usual names are the ones written by every producer.
        s.part = target.isEmpty() ? QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheets.size() + 1)
                                  : PartPath(target);
        sheets.push_back(s);
    }
    if (b.hasError())
        return BadWorkbook(QStringLiteral("xl/workbook.xml: ") + b.errorString());
    if (sheets.empty())
        return RError {Lang("XlsxNoSheet", "工作簿中没有工作表")};
    return sheets;
}

// "BC12" -> 54 (0-based column); -1 when the reference has no letters or too many.
int ColumnOf(QStringView ref)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c - u'a' + 1);
        else
            break;
        if (col > MaxColumns)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

} // namespace

// --- CSV -------------------------------------------------------------------------------------

QChar TCsvFile::DetectSeparator(QStringView text)
{
    int counts[3] = {0, 0, 0};
    const QChar candidates[3] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted)
            for (int i = 0; i < 3; ++i)
                counts[i] += c == candidates[i] ? 1 : 0;
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

TResult<RTable> TCsvFile::Parse(QStringView text, QChar sep)
{
    if (sep.isNull())
        sep = DetectSeparator(text);
    RTable table;
    RTableRow row;
    // A field's unquoted text is taken from the text in one piece when the field ends (exact
    // in size: large files are held whole); quoted parts are built up in quotedText.
    qsizetype runStart = -1; // start of unquoted text not taken yet
    QString quotedText;
    bool quotedPart = false; // the field has a quoted part (quotedText holds it so far)
    bool quoted = false; // inside a quoted field
    bool fieldStarted = false; // the record has a field (so that an empty line is skipped)
    int line = 1;
    int quoteLine = 0;
    row.line = 1;
    const auto takeRun = [&](qsizetype end) {
        if (runStart >= 0 && end > runStart)
            quotedText += text.sliced(runStart, end - runStart);
        runStart = -1;
    };
    const auto endField = [&](qsizetype end) {
        if (!quotedPart) {
            row.cells.append(runStart >= 0 ? text.sliced(runStart, end - runStart).toString() : QString());
        } else {
            takeRun(end);
            quotedText.squeeze();
            row.cells.append(quotedText);
            quotedText = QString();
        }
        runStart = -1;
        quotedPart = false;
        fieldStarted = true;
    };
    const auto endRecord = [&](qsizetype end) {
        if (fieldStarted || quotedPart || (runStart >= 0 && end > runStart)) {
            endField(end);
            bool blank = true;
            for (const QString &c : std::as_const(row.cells))
                blank = blank && c.isEmpty();
            if (!blank || row.cells.size() > 1)
                table.rows.push_back(std::move(row));
        }
        row = RTableRow();
        fieldStarted = false;
        runStart = -1;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    quotedText += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                quotedText += c;
            }
            continue;
        }
        const bool fieldEmpty = quotedText.isEmpty() && (runStart < 0 || runStart == i);
        if (c == u'"' && fieldEmpty) {
            takeRun(i);
            quoted = true;
            quotedPart = true;
            quoteLine = line;
            fieldStarted = true;
        } else if (c == sep) {
            endField(i);
        } else if (c == u'\r' || c == u'\n') {
            endRecord(i);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            row.line = line;
        } else if (runStart < 0) {
            // Text after a closing quote joins the field; a quote inside an unquoted field
            // is kept as it is.
            runStart = i;
        }
    }
    if (quoted)
        return RError {Lang("CsvOpenQuote", "引号没有结束, 从第 %1 行起").arg(quoteLine)};
    endRecord(n);
    return table;
}

TResult<RTable> TCsvFile::ParseBytes(const QByteArray &bytes, QChar sep)
{
    bool legacy = false;
    const QString text = TIniText::DecodeText(bytes.startsWith(Utf8Bom) ? bytes.mid(3) : bytes, &legacy);
    TResult<RTable> table = Parse(text, sep);
    if (table)
        table.value().legacyEncoding = legacy;
    return table;
}

QString TCsvFile::Record(const QStringList &fields, QChar sep)
{
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += sep;
        const QString &f = fields[i];
        if (f.contains(sep) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))
            || f.contains(QLatin1Char('\r'))) {
            QString q = f;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += f;
        }
    }
    out += QLatin1String("\r\n");
    return out;
}

// --- xlsx reading ----------------------------------------------------------------------------

TResult<QStringList> TXlsxReader::ParseSharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    int phonetic = 0; // inside <rPh>: a reading aid, not part of the text
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (r.name() == u"rPh") {
                ++phonetic;
            } else if (r.name() == u"t" && inItem && phonetic == 0) {
                current += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"si") {
                strings.append(current);
                inItem = false;
            } else if (r.name() == u"rPh") {
                --phonetic;
            }
        }
    }
    if (r.hasError())
        return BadWorkbook(QStringLiteral("sharedStrings.xml: ") + r.errorString());
    return strings;
}

TResult<RTable> TXlsxReader::ParseSheet(const QByteArray &xml, const QStringList *shared)
{
    RTable table;
    QXmlStreamReader r(xml);
    RTableRow row;
    bool inRow = false;
    bool inCell = false;
    int rowNumber = 0;
    int nextColumn = 0;
    int column = 0;
    int phonetic = 0;
    QString type;
    QString value;
    qint64 cells = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView name = r.name();
            if (name == u"row") {
                const QStringView ref = r.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int number = ref.isEmpty() ? rowNumber + 1 : ref.toInt(&ok);
                if ((!ref.isEmpty() && !ok) || number < 1 || number > MaxRows)
                    return BadWorkbook(QStringLiteral("row r=\"%1\"").arg(ref));
                rowNumber = number;
                row = RTableRow();
                row.line = rowNumber;
                inRow = true;
                nextColumn = 0;
            } else if (name == u"c" && inRow) {
                const QStringView ref = r.attributes().value(QLatin1String("r"));
                column = ref.isEmpty() ? nextColumn : ColumnOf(ref);
                if (column < 0 || column >= MaxColumns)
                    return BadWorkbook(QStringLiteral("c r=\"%1\"").arg(ref));
                type = r.attributes().value(QLatin1String("t")).toString();
                value.clear();
                inCell = true;
            } else if (name == u"v" && inCell) {
                value = r.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == u"rPh") {
                ++phonetic;
            } else if (name == u"t" && inCell && phonetic == 0) {
                value += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (r.isEndElement()) {
            const QStringView name = r.name();
            if (name == u"rPh") {
                --phonetic;
            } else if (name == u"c" && inCell) {
                inCell = false;
                nextColumn = column + 1;
                QString text;
                if (type == u"s") {
                    if (!shared)
                        return RError {Lang("XlsxNoSharedStrings", "工作簿缺少共享字符串表 (sharedStrings.xml)")};
                    bool ok = false;
                    const int index = value.trimmed().toInt(&ok);
                    if (!ok || index < 0 || index >= shared->size())
                        return BadWorkbook(QStringLiteral("sharedStrings #%1").arg(value.left(20)));
                    text = shared->at(index);
                } else if (type == u"b") {
                    text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    text = value; // n, str, inlineStr, e, d
                }
                if (text.isEmpty())
                    continue;
                if (column >= row.cells.size()) {
                    cells += column + 1 - row.cells.size();
                    if (cells > MaxCells)
                        return RError {Lang("XlsxTooLarge", "工作簿的内容太大:") + QLatin1String(" cells")};
                    while (row.cells.size() <= column)
                        row.cells.append(QString());
                }
                row.cells[column] = text;
            } else if (name == u"row" && inRow) {
                inRow = false;
                if (!row.cells.isEmpty())
                    table.rows.push_back(std::move(row));
                row = RTableRow();
            }
        }
    }
    if (r.hasError())
        return BadWorkbook(r.errorString());
    return table;
}

TResult<QStringList> TXlsxReader::SheetNames(const QString &path)
{
    TResult<TZip> z = OpenZip(path);
    if (!z)
        return z.failure();
    const TResult<std::vector<RSheetRef>> sheets = Sheets(z.value().get());
    if (!sheets)
        return sheets.failure();
    QStringList names;
    for (const RSheetRef &s : sheets.value())
        names.append(s.name);
    return names;
}

TResult<RTable> TXlsxReader::ReadSheet(const QString &path, int index)
{
    TResult<TZip> z = OpenZip(path);
    if (!z)
        return z.failure();
    const TResult<std::vector<RSheetRef>> sheets = Sheets(z.value().get());
    if (!sheets)
        return sheets.failure();
    if (index < 0 || std::size_t(index) >= sheets.value().size())
        return RError {Lang("XlsxNoSheet", "工作簿中没有工作表")};
    std::optional<QStringList> shared;
    {
        // The strings' XML goes before the sheet is read: a large workbook holds both.
        bool found = false;
        const TResult<QByteArray> sharedXml
            = ReadEntry(z.value().get(), QStringLiteral("xl/sharedStrings.xml"), &found);
        if (!sharedXml)
            return sharedXml.failure();
        if (found) {
            TResult<QStringList> parsed = ParseSharedStrings(sharedXml.value());
            if (!parsed)
                return parsed.failure();
            shared = std::move(parsed.value());
        }
    }
    const TResult<QByteArray> sheet = RequiredEntry(z.value().get(), sheets.value()[std::size_t(index)].part);
    if (!sheet)
        return sheet.failure();
    return ParseSheet(sheet.value(), shared ? &*shared : nullptr);
}

// --- xlsx writing ----------------------------------------------------------------------------

TStatus TXlsxWriter::Write(const QString &path, const QString &sheetName, const std::vector<RXlsxColumn> &columns,
                           const std::vector<std::vector<QVariant>> &rows)
{
    const RError failed {Lang("XlsxWriteFailed", "无法写入 Excel 工作簿:") + QLatin1Char(' ') + path};
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return failed;
    // Sheet names may not hold []:*?/\ and are at most 31 characters.
    QString name = sheetName;
    for (const char c : {'[', ']', ':', '*', '?', '/', '\\'})
        name.replace(QLatin1Char(c), QLatin1Char('_'));
    name = name.left(31).trimmed();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.toUtf8().constData());
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *timeFormat = workbook_add_format(book);
    format_set_num_format(timeFormat, "yyyy-mm-dd hh:mm:ss");
    bool ok = sheet != nullptr;
    for (std::size_t c = 0; ok && c < columns.size(); ++c) {
        ok = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns[c].width, nullptr) == LXW_NO_ERROR
            && worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), bold)
                == LXW_NO_ERROR;
    }
    for (std::size_t r = 0; ok && r < rows.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (std::size_t c = 0; ok && c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                e = worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                if (!t.isValid() || t.date().year() < 1900 || t.date().year() > 9999)
                    break; // outside what a workbook can hold: left empty
                lxw_datetime d {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                t.time().minute(), double(t.time().second())};
                e = worksheet_write_datetime(sheet, row, col, &d,
                                             v.typeId() == QMetaType::QDate ? dateFormat : timeFormat);
                break;
            }
            default: {
                const QString text = v.toString();
                if (!text.isEmpty())
                    e = worksheet_write_string(sheet, row, col, text.left(32767).toUtf8().constData(), nullptr);
                break;
            }
            }
            ok = e == LXW_NO_ERROR;
        }
    }
    // workbook_close frees the workbook in every case.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    if (!ok || !closed) {
        QFile::remove(path);
        return failed;
    }
    return {};
}

// --- any table file --------------------------------------------------------------------------

TResult<RTable> ReadTableFile(const QString &path, int sheet)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx")
        return TXlsxReader::ReadSheet(path, sheet);
    if (suffix != u"csv" && suffix != u"txt")
        return RError {Lang("TableFileKind", "不支持的文件类型:") + QLatin1Char(' ') + path};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return RError {Lang("TableFileOpen", "无法打开文件:") + QLatin1Char(' ') + path};
    return TCsvFile::ParseBytes(f.readAll());
}
