// INI reader: any bytes parse; writing one key keeps every other key and reads back; a
// file written once reads back to the same text.
#include "UIniText.h"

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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TIniText ini = TIniText::Parse(bytes);

    const QByteArray once = ini.Serialize();
    Check(TIniText::Parse(once).Serialize() == once);

    // The value is taken from the input so that odd characters get written too.
    QString value = QString::fromUtf8(bytes.left(40)).trimmed();
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ini.SetValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), value);
    const TIniText after = TIniText::Parse(ini.Serialize());
    const RIniLine *written = after.FindKey(QStringLiteral("fuzz"), QStringLiteral("KEY"));
    Check(written && written->value == value.trimmed());

    const TIniText before = TIniText::Parse(once);
    for (const QString &section : before.SectionNames()) {
        const RIniSection *s = before.FindSection(section);
        Check(s != nullptr);
        for (const RIniLine &line : s->lines) {
            if (line.key.isEmpty()
                || (section.trimmed().compare(u"Fuzz"_qs, Qt::CaseInsensitive) == 0
                    && line.key.compare(u"Key"_qs, Qt::CaseInsensitive) == 0))
                continue;
            const RIniLine *kept = after.FindKey(section, line.key);
            const RIniLine *first = before.FindKey(section, line.key);
            Check(kept && first && kept->value == first->value);
        }
    }
    return 0;
}
