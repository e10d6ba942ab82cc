// Workbook sheet and shared-string reader: any XML gives rows or an error, never a crash, and
// every row read has a cell and a row number of the format.
#include "UTableFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first half as shared strings, all of it as the sheet.
    const TResult<QStringList> shared = TXlsxReader::ParseSharedStrings(bytes.left(bytes.size() / 2));
    const TResult<RTable> sheet = TXlsxReader::ParseSheet(bytes, shared ? &shared.value() : nullptr);
    if (!sheet)
        return 0;
    for (const RTableRow &row : sheet.value().rows)
        if (row.cells.isEmpty() || row.line < 1 || row.line > 1048576 || row.cells.size() > 16384)
            std::abort();
    return 0;
}
