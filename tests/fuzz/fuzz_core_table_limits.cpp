// Table-file limits and workbook text escapes: whatever the bytes, a table read under small
// limits never holds more than they allow, and text escaped for a workbook decodes back to
// itself.
#include "UTableFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void CheckWithin(const RTable &table, const RTableLimits &limits)
{
    qint64 cells = 0;
    for (const RTableRow &row : table.rows) {
        if (row.cells.size() > limits.columns)
            std::abort();
        cells += row.cells.size();
    }
    if (qint64(table.rows.size()) > limits.rows || cells > limits.cells)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    RTableLimits limits;
    limits.fileBytes = 4096;
    limits.cells = 64;
    limits.columns = 8;
    limits.rows = 16;
    limits.sharedStrings = 8;
    limits.sharedBytes = 256;
    limits.cellBytes = 128;
    if (const TResult<RTable> csv = TCsvFile::ParseBytes(bytes, QChar(), std::nullopt, limits))
        CheckWithin(csv.value(), limits);
    const TResult<QStringList> shared = TXlsxReader::ParseSharedStrings(bytes, limits);
    if (shared && shared.value().size() > limits.sharedStrings)
        std::abort();
    if (const TResult<RTable> sheet
        = TXlsxReader::ParseSheet(bytes, shared ? &shared.value() : nullptr, limits))
        CheckWithin(sheet.value(), limits);

    // Any UTF-16 text, lone surrogates included.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QString escaped = TXlsxReader::Escape(text);
    if (TXlsxReader::DecodeEscapes(escaped) != text)
        std::abort();
    // What is left unescaped is text XML can hold: no control character but tab and line feed,
    // no U+FFFE or U+FFFF, surrogates only in pairs.
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() >= 0xFFFE || c.isLowSurrogate())
            std::abort();
        if (c.isHighSurrogate() && (++i >= escaped.size() || !escaped[i].isLowSurrogate()))
            std::abort();
    }
    return 0;
}
