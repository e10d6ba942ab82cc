#include "UTableFile.h"

#include "UAllLanguage.h"
#include "UIniText.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";
// An entry of a workbook larger than this is refused rather than inflated (a ZIP bomb).
constexpr zip_uint64_t MaxEntryBytes = 256ull * 1024 * 1024;
// Entries are inflated and parsed in pieces of this size, so that a large sheet is never held whole.
constexpr qsizetype ChunkBytes = 256 * 1024;
// Column letters of the format go to XFD; a reference beyond is no reference.
constexpr int FormatColumns = 16384;

QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

RError BadWorkbook(const QString &detail)
{
    return RError {Lang("XlsxNotWorkbook", "不是有效的 Excel 工作簿 (.xlsx):") + QLatin1Char(' ') + detail};
}

QString Megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', bytes % (1024 * 1024) ? 1 : 0);
}

RError LimitError(const char *key, const char *what, const QString &limit)
{
    return RError {TableLimitText(Lang(key, what), limit)};
}
RError CellsLimit(const RTableLimits &l)
{
    return LimitError("TableLimitCells", "单元格数", QString::number(l.cells));
}
RError ColumnsLimit(const RTableLimits &l)
{
    return LimitError("TableLimitColumns", "列数", QString::number(l.columns));
}
RError RowsLimit(const RTableLimits &l)
{
    return LimitError("TableLimitRows", "行数", QString::number(l.rows));
}
RError CellTextLimit(const RTableLimits &l)
{
    return LimitError("TableLimitCellText", "单元格文字长度", Megabytes(l.cellBytes));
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

// Hands the inflated bytes of an entry to take, piece by piece, until take fails; found false
// (and no error) when the workbook has no such entry.
TStatus ReadEntryChunks(zip_t *z, const QString &name, bool *found,
                        const std::function<TStatus(const char *, qsizetype)> &take,
                        zip_uint64_t limit = MaxEntryBytes)
{
    *found = false;
    const zip_int64_t index = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (index < 0)
        return {};
    *found = true;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return BadWorkbook(name);
    if (st.size > limit)
        return LimitError("TableLimitPart", "工作簿部件大小", name + QLatin1Char(' ') + Megabytes(qint64(limit)));
    zip_file_t *f = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f)
        return BadWorkbook(name + QLatin1String(": ") + QString::fromLocal8Bit(zip_strerror(z)));
    const std::unique_ptr<char[]> buffer(new char[ChunkBytes]);
    zip_uint64_t got = 0;
    zip_int64_t n = 0;
    TStatus taken;
    // Read until the end is reported: only then is the checksum compared.
    for (;;) {
        n = zip_fread(f, buffer.get(), zip_uint64_t(ChunkBytes));
        if (n <= 0 || got + zip_uint64_t(n) > st.size)
            break;
        got += zip_uint64_t(n);
        taken = take(buffer.get(), qsizetype(n));
        if (!taken)
            break;
    }
    const QString error = QString::fromLocal8Bit(zip_file_strerror(f));
    const bool complete = n == 0 && got == st.size && zip_file_get_error(f)->zip_err == ZIP_ER_OK;
    zip_fclose(f);
    if (!taken)
        return taken;
    if (!complete)
        return BadWorkbook(name + QLatin1String(": ") + error);
    return {};
}

// The bytes of a small entry (the workbook and its relationships).
TResult<QByteArray> ReadEntry(zip_t *z, const QString &name, bool *found, qint64 limit)
{
    QByteArray bytes;
    const TStatus read = ReadEntryChunks(
        z, name, found,
        [&bytes](const char *data, qsizetype size) {
            bytes.append(data, size);
            return TStatus();
        },
        zip_uint64_t(limit));
    if (!read)
        return read.failure();
    return bytes;
}

TResult<QByteArray> RequiredEntry(zip_t *z, const QString &name, qint64 limit)
{
    bool found = false;
    TResult<QByteArray> bytes = ReadEntry(z, name, &found, limit);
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

// The first limits.sheets sheets; more tells whether there are others.
TResult<std::vector<RSheetRef>> Sheets(zip_t *z, const RTableLimits &limits, bool *more)
{
    *more = false;
    const TResult<QByteArray> book = RequiredEntry(z, QStringLiteral("xl/workbook.xml"), limits.partBytes);
    if (!book)
        return book.failure();
    bool found = false;
    const TResult<QByteArray> rels
        = ReadEntry(z, QStringLiteral("xl/_rels/workbook.xml.rels"), &found, limits.partBytes);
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
        if (sheets.size() >= std::size_t(std::max(limits.sheets, 0))) {
            *more = true;
            break;
        }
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

// A workbook opened with its list of sheets.
struct RWorkbook {
    TZip zip;
    std::vector<RSheetRef> sheets;
    bool moreSheets = false;
};

TStatus CheckFileSize(const QString &path, const RTableLimits &limits)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return RError {Lang("TableFileOpen", "无法打开文件:") + QLatin1Char(' ') + path};
    if (info.size() > limits.fileBytes)
        return LimitError("TableLimitFile", "文件大小", Megabytes(limits.fileBytes));
    return {};
}

TResult<RWorkbook> OpenWorkbook(const QString &path, const RTableLimits &limits)
{
    if (const TStatus size = CheckFileSize(path, limits); !size)
        return size.failure();
    TResult<TZip> z = OpenZip(path);
    if (!z)
        return z.failure();
    bool more = false;
    TResult<std::vector<RSheetRef>> sheets = Sheets(z.value().get(), limits, &more);
    if (!sheets)
        return sheets.failure();
    return RWorkbook {std::move(z.value()), std::move(sheets.value()), more};
}

// "BC12" -> 54 (0-based column); -1 when the reference has no letters or too many.
int ColumnOf(const char *ref)
{
    int col = 0;
    const char *p = ref;
    for (;; ++p) {
        const char c = *p;
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        if (col > FormatColumns)
            return -1;
    }
    return p == ref ? -1 : col - 1;
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole non-negative number, blanks around it allowed; false for anything else or above 10^9.
bool NumberOf(std::string_view text, int *number)
{
    text = Trimmed(text);
    if (text.empty() || text.size() > 10)
        return false;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n > 1'000'000'000)
        return false;
    *number = int(n);
    return true;
}

// name == literal, without a call per element of a large sheet.
template<std::size_t N>
bool Is(const char *name, const char (&literal)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != literal[i])
            return false;
    return true;
}

template<std::size_t N>
const char *Attribute(const char **attributes, const char (&name)[N])
{
    for (; *attributes; attributes += 2)
        if (Is(*attributes, name))
            return attributes[1];
    return nullptr;
}

// A workbook part parsed by expat as its bytes arrive. Subclasses see elements by their local
// name (whatever the namespace prefix) and ask for the text of the element they are in.
class TXmlPart {
public:
    TXmlPart(const TXmlPart &) = delete;
    TXmlPart &operator=(const TXmlPart &) = delete;
    virtual ~TXmlPart() { XML_ParserFree(FParser); }

    // One more piece of the part; last ends it.
    TStatus Feed(const char *data, qsizetype size, bool last)
    {
        if (!FFailure && XML_Parse(FParser, data, int(size), last) != XML_STATUS_OK && !FFailure)
            FFailure = BadWorkbook(QStringLiteral("%1, line %2: %3")
                                       .arg(FName)
                                       .arg(XML_GetCurrentLineNumber(FParser))
                                       .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(FParser)))));
        if (FFailure)
            return *FFailure;
        return {};
    }

    // The part held whole, fed in the same pieces as an entry streamed from the workbook.
    TStatus FeedAll(const QByteArray &bytes)
    {
        qsizetype at = 0;
        do {
            const qsizetype size = std::min(ChunkBytes, bytes.size() - at);
            const TStatus fed = Feed(bytes.constData() + at, size, at + size == bytes.size());
            if (!fed)
                return fed;
            at += size;
        } while (at < bytes.size());
        return {};
    }

protected:
    TXmlPart(QString name, const RTableLimits &limits) : FLimits(limits), FName(std::move(name))
    {
        // Without namespace processing: names are matched by their local part, and expat need not
        // build "namespace name" strings for every element of a large sheet.
        FParser = XML_ParserCreate(nullptr);
        XML_SetUserData(FParser, this);
        XML_SetElementHandler(FParser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(FParser, OnText);
        // No workbook part has a document type; refusing it leaves no entities to expand or load.
        XML_SetStartDoctypeDeclHandler(FParser, OnDoctype);
    }

    virtual void Start(const char *name, const char **attributes) = 0;
    virtual void End(const char *name) = 0;

    void Fail(RError error)
    {
        if (!FFailure)
            FFailure = std::move(error);
        XML_StopParser(FParser, XML_FALSE);
    }
    // Gathers the text inside the current element into FText (until its end).
    void CollectText()
    {
        if (FTextDepth < 0)
            FTextDepth = FDepth;
    }

    std::string FText;
    const RTableLimits FLimits;

private:
    static const char *LocalName(const char *name)
    {
        for (const char *p = name; *p; ++p)
            if (*p == ':')
                return p + 1;
        return name;
    }
    static void XMLCALL OnStart(void *user, const XML_Char *name, const XML_Char **attributes)
    {
        TXmlPart *self = static_cast<TXmlPart *>(user);
        if (self->FFailure)
            return;
        ++self->FDepth;
        self->Start(LocalName(name), attributes);
    }
    static void XMLCALL OnEnd(void *user, const XML_Char *name)
    {
        TXmlPart *self = static_cast<TXmlPart *>(user);
        if (self->FFailure)
            return;
        if (self->FTextDepth == self->FDepth)
            self->FTextDepth = -1;
        --self->FDepth;
        self->End(LocalName(name));
    }
    static void XMLCALL OnText(void *user, const XML_Char *text, int size)
    {
        TXmlPart *self = static_cast<TXmlPart *>(user);
        if (self->FTextDepth < 0 || self->FFailure)
            return;
        if (qint64(self->FText.size()) + size > self->FLimits.cellBytes)
            return self->Fail(CellTextLimit(self->FLimits));
        self->FText.append(text, std::size_t(size));
    }
    static void XMLCALL OnDoctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        TXmlPart *self = static_cast<TXmlPart *>(user);
        self->Fail(BadWorkbook(self->FName + QLatin1String(": DOCTYPE")));
    }

    XML_Parser FParser;
    QString FName;
    std::optional<RError> FFailure;
    int FDepth = 0;
    int FTextDepth = -1; // depth of the element whose text is gathered, -1: none
};

// The shared strings. A part read to count (countOnly) keeps nothing and refuses what goes
// beyond the limits; the strings are then read knowing their number.
class TSharedStringsPart final : public TXmlPart {
public:
    TSharedStringsPart(const RTableLimits &limits, bool countOnly)
        : TXmlPart(QStringLiteral("sharedStrings.xml"), limits), FCountOnly(countOnly)
    {
    }
    QStringList strings;
    qint64 Count() const { return FCount; }

private:
    void Start(const char *name, const char **) override
    {
        if (Is(name, "si")) {
            FInItem = true;
            FText.clear();
        } else if (Is(name, "rPh")) {
            ++FPhonetic;
        } else if (Is(name, "t") && FInItem && FPhonetic == 0) {
            CollectText(); // the runs of rich text follow one another
        }
    }
    void End(const char *name) override
    {
        if (Is(name, "si")) {
            FBytes += qint64(FText.size());
            if (++FCount > FLimits.sharedStrings)
                return Fail(LimitError("TableLimitShared", "共享字符串数", QString::number(FLimits.sharedStrings)));
            if (FBytes > FLimits.sharedBytes)
                return Fail(LimitError("TableLimitSharedBytes", "共享字符串大小", Megabytes(FLimits.sharedBytes)));
            if (!FCountOnly)
                strings.append(TXlsxReader::DecodeEscapes(QString::fromUtf8(FText.data(), qsizetype(FText.size()))));
            FInItem = false;
        } else if (Is(name, "rPh")) {
            --FPhonetic;
        }
    }

    const bool FCountOnly;
    bool FInItem = false;
    int FPhonetic = 0; // inside <rPh>: a reading aid, not part of the text
    qint64 FBytes = 0;
    qint64 FCount = 0;
};

// A sheet's rows. A part read to count (countOnly) keeps no row and refuses a sheet beyond
// the limits: the rows are read only when they fit.
class TSheetPart final : public TXmlPart {
public:
    TSheetPart(QString name, const QStringList *shared, const RTableLimits &limits, bool countOnly)
        : TXmlPart(std::move(name), limits), FShared(shared), FCountOnly(countOnly)
    {
    }
    // Counting without the strings: a shared-string cell counts as a full one.
    void SetSharedOptional() { FSharedOptional = true; }
    RTable table;

private:
    enum class TCellType { Shared, Bool, Number, Text, Date, Other };

    // Every row and cell element costs from the budget, empty or not: a sheet of nothing but
    // empty cells is refused as early as a full one.
    bool Spend(qint64 cells)
    {
        FCells += cells;
        if (FCells <= FLimits.cells)
            return true;
        Fail(CellsLimit(FLimits));
        return false;
    }

    void Start(const char *name, const char **attributes) override
    {
        if (Is(name, "row")) {
            const char *ref = Attribute(attributes, "r");
            int number = FRowNumber + 1;
            const bool given = ref && *ref;
            if ((given && !NumberOf(ref, &number)) || number < 1 || number > 1048576)
                return Fail(
                    BadWorkbook(QStringLiteral("row r=\"%1\"").arg(QString::fromUtf8(ref ? ref : ""))));
            if (number > FLimits.rows)
                return Fail(RowsLimit(FLimits));
            if (!Spend(1))
                return;
            FRowNumber = number;
            FRow = RTableRow();
            FRow.line = number;
            FInRow = true;
            FNextColumn = 0;
            FRowWidth = 0;
        } else if (Is(name, "c") && !FInRow) {
            Spend(1); // no cell of the table, yet as costly to read
        } else if (Is(name, "c") && FInRow) {
            const char *ref = Attribute(attributes, "r");
            FColumn = ref && *ref ? ColumnOf(ref) : FNextColumn;
            if (FColumn < 0 || FColumn >= FormatColumns)
                return Fail(BadWorkbook(QStringLiteral("c r=\"%1\"").arg(QString::fromUtf8(ref ? ref : ""))));
            if (FColumn >= FLimits.columns)
                return Fail(ColumnsLimit(FLimits));
            if (!Spend(1))
                return;
            const char *type = Attribute(attributes, "t");
            FType = !type || Is(type, "n") ? TCellType::Number
                : Is(type, "s")            ? TCellType::Shared
                : Is(type, "b")            ? TCellType::Bool
                : Is(type, "str") || Is(type, "inlineStr") ? TCellType::Text
                : Is(type, "d")                            ? TCellType::Date
                                                           : TCellType::Other;
            FText.clear();
            FInCell = true;
        } else if (Is(name, "v") && FInCell) {
            FText.clear();
            CollectText();
        } else if (Is(name, "rPh")) {
            ++FPhonetic;
        } else if (Is(name, "t") && FInCell && FPhonetic == 0) {
            CollectText(); // inline string, its rich-text runs one after another
        }
    }

    void End(const char *name) override
    {
        if (Is(name, "rPh")) {
            --FPhonetic;
        } else if (Is(name, "c") && FInCell) {
            FInCell = false;
            FNextColumn = FColumn + 1;
            EndCell();
        } else if (Is(name, "row") && FInRow) {
            FInRow = false;
            if (FRowWidth == 0)
                return; // a row of empty cells is no row
            if (++FRowsKept > FLimits.rows)
                return Fail(RowsLimit(FLimits));
            if (!FCountOnly)
                table.rows.push_back(std::move(FRow));
            FRow = RTableRow();
        }
    }

    void EndCell()
    {
        // What the cell holds decides whether it takes a place in its row.
        bool empty = FText.empty();
        const QString *shared = nullptr;
        if (FType == TCellType::Shared && !FShared && FSharedOptional) {
            empty = false;
        } else if (FType == TCellType::Shared) {
            if (!FShared)
                return Fail(
                    RError {Lang("XlsxNoSharedStrings", "工作簿缺少共享字符串表 (sharedStrings.xml)")});
            int index = 0;
            if (!NumberOf(FText, &index) || index >= FShared->size())
                return Fail(BadWorkbook(
                    QStringLiteral("sharedStrings #%1").arg(QString::fromUtf8(FText.substr(0, 20)))));
            shared = &FShared->at(index);
            empty = shared->isEmpty();
        } else if (FType == TCellType::Bool) {
            empty = false;
        }
        if (empty)
            return;
        if (FColumn >= FRowWidth) {
            // The empty cells before it are held too (the cell itself was counted at its start).
            if (!Spend(FColumn - FRowWidth))
                return;
            FRowWidth = FColumn + 1;
        }
        if (FCountOnly)
            return;
        QString text;
        if (shared) {
            text = *shared;
        } else if (FType == TCellType::Bool) {
            text = Trimmed(FText) == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (FType == TCellType::Text) {
            text = TXlsxReader::DecodeEscapes(QString::fromUtf8(FText.data(), qsizetype(FText.size())));
        } else if (FType == TCellType::Date) {
            text = DateCellText(QString::fromUtf8(FText.data(), qsizetype(FText.size())));
        } else {
            text = QString::fromUtf8(FText.data(), qsizetype(FText.size()));
        }
        QStringList &cells = FRow.cells;
        if (FColumn >= cells.size())
            cells.resize(FColumn + 1);
        cells[FColumn] = text;
        if (FType == TCellType::Number) {
            FRow.numeric.resize(std::size_t(cells.size()));
            FRow.numeric[std::size_t(FColumn)] = true;
        }
    }

    // A date cell holds ISO 8601 text; it reads as the forms the rest of the program writes.
    static QString DateCellText(const QString &iso)
    {
        const QString t = iso.trimmed();
        QDateTime moment = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!moment.isValid())
            moment = QDateTime::fromString(t, Qt::ISODate);
        if (!moment.isValid()) {
            const QDate day = QDate::fromString(t.left(10), Qt::ISODate);
            return day.isValid() && t.size() == 10 ? day.toString(Qt::ISODate) : t;
        }
        if (moment.time() == QTime(0, 0))
            return moment.date().toString(Qt::ISODate);
        return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    const QStringList *FShared;
    const bool FCountOnly;
    bool FSharedOptional = false;
    RTableRow FRow;
    int FRowWidth = 0; // the cells the current row holds
    qint64 FRowsKept = 0;
    bool FInRow = false;
    bool FInCell = false;
    int FRowNumber = 0;
    int FNextColumn = 0;
    int FColumn = 0;
    int FPhonetic = 0;
    TCellType FType = TCellType::Other;
    qint64 FCells = 0;
};

// Parses an entry as it is inflated; found false (and no error) when the workbook has none.
TStatus StreamEntry(zip_t *z, const QString &name, TXmlPart &part, bool *found)
{
    const TStatus read = ReadEntryChunks(z, name, found, [&part](const char *data, qsizetype size) {
        return part.Feed(data, size, false);
    });
    if (!read || !*found)
        return read;
    return part.Feed(nullptr, 0, true);
}

} // namespace

// --- CSV -------------------------------------------------------------------------------------

namespace {

// The separator of the first record: the most frequent of ',', ';' and tab. at(i) gives the
// i-th unit of the text (a byte or a UTF-16 unit: the characters looked for are ASCII, and
// neither UTF-8 nor GB18030 uses these bytes inside a character).
template<class At>
char16_t SeparatorOf(At at, qsizetype n)
{
    int counts[3] = {0, 0, 0};
    const char16_t candidates[3] = {u',', u';', u'\t'};
    bool quoted = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k] ? 1 : 0;
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    return candidates[best];
}

// Walks the records as TCsvFile::Parse reads them, without keeping anything, and refuses a
// text beyond the limits: the table is built only when it fits.
template<class At>
TStatus CheckCsvShape(At at, qsizetype n, char16_t sep, const RTableLimits &limits)
{
    bool quoted = false;
    bool quotedText = false; // the field's quoted part holds something
    bool run = false; // unquoted text in the field
    bool fieldStarted = false;
    qint64 fields = 0; // separators in the record
    qint64 records = 0;
    qint64 cells = 0;
    qsizetype fieldStart = 0;
    const auto endField = [&](qsizetype i) {
        const bool fits = i - fieldStart <= limits.cellBytes;
        fieldStart = i + 1;
        quotedText = false;
        run = false;
        return fits;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && at(i + 1) == u'"')
                    ++i;
                else
                    quoted = false;
            }
            quotedText = true;
            continue;
        }
        if (c == u'"' && !quotedText && !run) {
            quoted = true;
            fieldStarted = true;
        } else if (c == sep) {
            if (!endField(i))
                return CellTextLimit(limits);
            ++fields;
            fieldStarted = true;
            if (fields >= limits.columns)
                return ColumnsLimit(limits);
        } else if (c == u'\r' || c == u'\n') {
            if (!endField(i))
                return CellTextLimit(limits);
            if (fieldStarted || fields > 0) {
                cells += fields + 1;
                if (++records > limits.rows)
                    return RowsLimit(limits);
                if (cells > limits.cells)
                    return CellsLimit(limits);
            }
            fields = 0;
            fieldStarted = false;
        } else {
            run = true;
            fieldStarted = true;
        }
    }
    if (n - fieldStart > limits.cellBytes)
        return CellTextLimit(limits);
    if ((fieldStarted || fields > 0) && (records + 1 > limits.rows))
        return RowsLimit(limits);
    if ((fieldStarted || fields > 0) && cells + fields + 1 > limits.cells)
        return CellsLimit(limits);
    return {};
}

TResult<RTable> ParseCsvText(QStringView text, QChar sep);

} // namespace

QString TableLimitText(const QString &what, const QString &limit)
{
    return Lang("TableLimit", "文件超出限制: %1 超过 %2, 未读取。").arg(what, limit);
}

QString EncodingName(TTextEncoding encoding)
{
    return encoding == TTextEncoding::Gb18030 ? QStringLiteral("GB18030") : QStringLiteral("UTF-8");
}

RDecodedText DecodeTableText(const QByteArray &raw, std::optional<TTextEncoding> forced)
{
    const bool bom = raw.startsWith(Utf8Bom);
    const QByteArrayView bytes = QByteArrayView(raw).sliced(bom ? 3 : 0);
    const auto decode = [&bytes](TTextEncoding e, bool *error) {
        QStringDecoder d = e == TTextEncoding::Gb18030 ? QStringDecoder("GB18030") : QStringDecoder(QStringDecoder::Utf8);
        if (!d.isValid()) {
            *error = true;
            return QString();
        }
        QString text = d.decode(bytes);
        *error = d.hasError();
        return text;
    };
    bool error = false;
    if (forced)
        return {decode(*forced, &error), *forced, false};
    QString utf8 = decode(TTextEncoding::Utf8, &error);
    if (!error)
        return {std::move(utf8), TTextEncoding::Utf8, false};
    if (!bom) {
        // Files from Windows installations are in the Chinese code page; a file that is
        // neither cleanly is shown to the operator in the better of the two.
        bool gbError = false;
        QString gb = decode(TTextEncoding::Gb18030, &gbError);
        if (!gbError)
            return {std::move(gb), TTextEncoding::Gb18030, false};
        if (!gb.isNull() && gb.count(QChar::ReplacementCharacter) < utf8.count(QChar::ReplacementCharacter))
            return {std::move(gb), TTextEncoding::Gb18030, true};
    }
    return {std::move(utf8), TTextEncoding::Utf8, true};
}

// --- CSV -------------------------------------------------------------------------------------

QChar TCsvFile::DetectSeparator(QStringView text)
{
    return QChar(SeparatorOf([&text](qsizetype i) { return char16_t(text[i].unicode()); }, text.size()));
}

TResult<RTable> TCsvFile::Parse(QStringView text, QChar sep, const RTableLimits &limits)
{
    if (sep.isNull())
        sep = DetectSeparator(text);
    const TStatus fits = CheckCsvShape([&text](qsizetype i) { return char16_t(text[i].unicode()); }, text.size(),
                                       char16_t(sep.unicode()), limits);
    if (!fits)
        return fits.failure();
    return ParseCsvText(text, sep);
}

TResult<RTable> TCsvFile::ParseBytes(const QByteArray &bytes, QChar sep, std::optional<TTextEncoding> encoding,
                                     const RTableLimits &limits)
{
    if (bytes.size() > limits.fileBytes)
        return LimitError("TableLimitFile", "文件大小", Megabytes(limits.fileBytes));
    const auto at = [&bytes](qsizetype i) { return char16_t(quint8(bytes[i])); };
    const char16_t separator = sep.isNull() ? SeparatorOf(at, bytes.size()) : char16_t(sep.unicode());
    if (const TStatus fits = CheckCsvShape(at, bytes.size(), separator, limits); !fits)
        return fits.failure();
    RDecodedText decoded = DecodeTableText(bytes, encoding);
    TResult<RTable> table = ParseCsvText(decoded.text, QChar(separator));
    if (table) {
        table.value().encoding = decoded.encoding;
        table.value().encodingGuessed = decoded.guessed;
    }
    return table;
}

namespace {

TResult<RTable> ParseCsvText(QStringView text, QChar sep)
{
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

} // namespace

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

namespace {

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The unit of an escape "_xHHHH_" at i, or -1.
int EscapeAt(const QString &text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return -1;
    int unit = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int h = HexValue(text[k]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

bool NeedsEscape(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (u < 0x20)
        return u != u'\t' && u != u'\n';
    if (u == 0xFFFE || u == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(u))
        return i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(u))
        return i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode());
    return false;
}

} // namespace

QString TXlsxReader::DecodeEscapes(const QString &text)
{
    qsizetype i = text.indexOf(QLatin1String("_x"));
    if (i < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out += QStringView(text).first(i);
    while (i < text.size()) {
        const int unit = EscapeAt(text, i);
        if (unit >= 0) {
            out += QChar(char16_t(unit));
            i += 7;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

QString TXlsxReader::Escape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (NeedsEscape(text, i) || EscapeAt(text, i) >= 0) {
            if (out.isNull())
                out = text.first(i);
            out += QLatin1String("_x") + QString::number(text[i].unicode(), 16).toUpper().rightJustified(4, u'0')
                + QLatin1Char('_');
        } else if (!out.isNull()) {
            out += text[i];
        }
    }
    return out.isNull() ? text : out;
}

TResult<QStringList> TXlsxReader::ParseSharedStrings(const QByteArray &xml, const RTableLimits &limits)
{
    TSharedStringsPart count(limits, true);
    if (const TStatus counted = count.FeedAll(xml); !counted)
        return counted.failure();
    TSharedStringsPart part(limits, false);
    part.strings.reserve(count.Count());
    const TStatus parsed = part.FeedAll(xml);
    if (!parsed)
        return parsed.failure();
    return std::move(part.strings);
}

TResult<RTable> TXlsxReader::ParseSheet(const QByteArray &xml, const QStringList *shared, const RTableLimits &limits)
{
    TSheetPart count(QStringLiteral("sheet"), shared, limits, true);
    if (const TStatus counted = count.FeedAll(xml); !counted)
        return counted.failure();
    TSheetPart part(QStringLiteral("sheet"), shared, limits, false);
    const TStatus parsed = part.FeedAll(xml);
    if (!parsed)
        return parsed.failure();
    return std::move(part.table);
}

TResult<QStringList> TXlsxReader::SheetNames(const QString &path, bool *more, const RTableLimits &limits)
{
    const TResult<RWorkbook> book = OpenWorkbook(path, limits);
    if (!book)
        return book.failure();
    QStringList names;
    for (const RSheetRef &s : book.value().sheets)
        names.append(s.name);
    if (more)
        *more = book.value().moreSheets;
    return names;
}

TResult<RTable> TXlsxReader::ReadSheet(const QString &path, int index, const RTableLimits &limits)
{
    const TResult<RWorkbook> book = OpenWorkbook(path, limits);
    if (!book)
        return book.failure();
    const std::vector<RSheetRef> &sheets = book.value().sheets;
    if (index < 0 || std::size_t(index) >= sheets.size())
        return RError {Lang("XlsxNoSheet", "工作簿中没有工作表")};
    zip_t *zip = book.value().zip.get();
    // Both parts are parsed as they are inflated, the strings first since the sheet refers to them.
    // Each is read once to count and refuse what goes beyond the limits, then to keep: a hostile
    // part costs its reading time, never the memory of its table.
    bool sharedFound = false;
    TSharedStringsPart sharedCount(limits, true);
    if (const TStatus counted = StreamEntry(zip, QStringLiteral("xl/sharedStrings.xml"), sharedCount, &sharedFound);
        !counted)
        return counted.failure();
    TSharedStringsPart shared(limits, false);
    if (sharedFound) {
        shared.strings.reserve(sharedCount.Count());
        if (const TStatus read = StreamEntry(zip, QStringLiteral("xl/sharedStrings.xml"), shared, &sharedFound); !read)
            return read.failure();
    }
    const QString sheetPart = sheets[std::size_t(index)].part;
    bool sheetFound = false;
    TSheetPart sheetCount(sheetPart, sharedFound ? &shared.strings : nullptr, limits, true);
    if (const TStatus counted = StreamEntry(zip, sheetPart, sheetCount, &sheetFound); !counted || !sheetFound)
        return counted ? TResult<RTable>(BadWorkbook(sheetPart)) : TResult<RTable>(counted.failure());
    TSheetPart sheet(sheetPart, sharedFound ? &shared.strings : nullptr, limits, false);
    const TStatus sheetRead = StreamEntry(zip, sheetPart, sheet, &sheetFound);
    if (!sheetRead)
        return sheetRead.failure();
    if (!sheetFound)
        return BadWorkbook(sheetPart);
    return std::move(sheet.table);
}

// --- xlsx writing ----------------------------------------------------------------------------

namespace {

// Every part of a workbook just written reads to its end (counted, nothing kept).
TStatus CheckWrittenWorkbook(const QString &path)
{
    RTableLimits limits;
    limits.fileBytes = std::numeric_limits<qint64>::max();
    limits.cells = std::numeric_limits<qint64>::max();
    const TResult<RWorkbook> book = OpenWorkbook(path, limits);
    if (!book)
        return book.failure();
    zip_t *zip = book.value().zip.get();
    bool found = false;
    TSharedStringsPart shared(limits, true);
    if (const TStatus read = StreamEntry(zip, QStringLiteral("xl/sharedStrings.xml"), shared, &found); !read)
        return read;
    for (const RSheetRef &sheet : book.value().sheets) {
        TSheetPart part(sheet.part, nullptr, limits, true);
        part.SetSharedOptional();
        if (const TStatus read = StreamEntry(zip, sheet.part, part, &found); !read || !found)
            return read ? TStatus(BadWorkbook(sheet.part)) : read;
    }
    return {};
}

} // namespace

TStatus TXlsxWriter::Write(const QString &path, const QString &sheetName, const std::vector<RXlsxColumn> &columns,
                           const std::vector<std::vector<QVariant>> &rows)
{
    const RError failed {Lang("XlsxWriteFailed", "无法写入 Excel 工作簿:") + QLatin1Char(' ') + path};
    // The workbook is written beside the file it replaces and renamed over it when complete:
    // a failure on the way leaves the old file as it was.
    QTemporaryFile part(QFileInfo(path).absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return RError {failed.message + QStringLiteral(" (") + part.errorString() + QLatin1Char(')')};
    part.close();
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    const QByteArray file = QFile::encodeName(part.fileName());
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
            && worksheet_write_string(sheet, 0, lxw_col_t(c),
                                      TXlsxReader::Escape(columns[c].title.left(32767)).toUtf8().constData(), bold)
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
                    e = worksheet_write_string(sheet, row, col,
                                               TXlsxReader::Escape(text.left(32767)).toUtf8().constData(), nullptr);
                break;
            }
            }
            ok = e == LXW_NO_ERROR;
        }
    }
    // workbook_close frees the workbook in every case.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    if (!ok || !closed)
        return failed;
    // The library does not see every failed write of its own files (a full disk, a size
    // limit): the workbook is read through once before it replaces anything.
    if (const TStatus sound = CheckWrittenWorkbook(part.fileName()); !sound)
        return RError {failed.message + QStringLiteral(" (") + sound.error() + QLatin1Char(')')};
    {
        QFile written(part.fileName());
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            return failed;
    }
    // The new file keeps the permissions of the one it replaces, as a saved file does.
    const QFileInfo old(path);
    part.setPermissions(old.exists() ? old.permissions()
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(file.constData(), QFile::encodeName(path).constData()) != 0)
        return RError {failed.message + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')')};
    part.setAutoRemove(false);
    return {};
}

// --- any table file --------------------------------------------------------------------------

TResult<RTable> ReadTableFile(const QString &path, int sheet, std::optional<TTextEncoding> encoding,
                              const RTableLimits &limits)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx")
        return TXlsxReader::ReadSheet(path, sheet, limits);
    if (suffix != u"csv" && suffix != u"txt")
        return RError {Lang("TableFileKind", "不支持的文件类型:") + QLatin1Char(' ') + path};
    // A FIFO or a device never ends: only a plain file is read, and only when it fits.
    if (const TStatus size = CheckFileSize(path, limits); !size)
        return size.failure();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return RError {Lang("TableFileOpen", "无法打开文件:") + QLatin1Char(' ') + path};
    return TCsvFile::ParseBytes(f.read(limits.fileBytes + 1), QChar(), encoding, limits);
}
