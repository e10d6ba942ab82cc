// CSV reader: any bytes parse or give an error; records written from what was read read back
// to the same cells.
#include "UTableFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TResult<RTable> table = TCsvFile::ParseBytes(bytes);
    if (!table)
        return 0;
    QString text;
    std::vector<QStringList> written;
    for (const RTableRow &row : table.value().rows) {
        if (row.cells.isEmpty())
            std::abort();
        text += TCsvFile::Record(row.cells);
        written.push_back(row.cells);
    }
    const TResult<RTable> again = TCsvFile::Parse(text, QLatin1Char(','));
    if (!again || again.value().rows.size() != written.size())
        std::abort();
    for (std::size_t i = 0; i < written.size(); ++i)
        if (again.value().rows[i].cells != written[i])
            std::abort();
    return 0;
}
