// Connection strings: a value quoted with QuoteConnectValue reads back unchanged through
// ParseConnectString, whatever it holds, and cannot add a key of its own.
#include "UDBLink.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ParseConnectString(text); // any text parses

    // The connection-string keys hold no NUL; a value with one cannot be quoted faithfully.
    if (text.contains(QChar(0)))
        return 0;
    const QString built = QStringLiteral("DRIVER={FreeTDS};UID=") + QuoteConnectValue(text)
        + QStringLiteral(";PWD=") + QuoteConnectValue(text) + QLatin1Char(';');
    const QMap<QString, QString> keys = ParseConnectString(built);
    Check(keys.size() == 3);
    Check(keys.value(QStringLiteral("uid")) == text);
    Check(keys.value(QStringLiteral("pwd")) == text);
    return 0;
}
