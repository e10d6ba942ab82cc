// Timing program of hostile table files (not a test; figures only).
//
//   bench_hostile_files
//
// Each file is made by a small generator, then read as the import wizard reads it; the time
// until the refusal and the peak resident size while reading (the peak is reset after the
// file is written) are printed with the message.

#include "BenchSite.h"
#include "UTableFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <zip.h>

namespace {

// Reads the peak resident size from the VmHWM line of /proc/self/status, which the kernel gives in
// kB; "VmHWM:   204800 kB" becomes 200 MB, since std::stod skips the blanks and stops at " kB". If
// no such line is found, it returns 0.
double PeakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Writing 5 to /proc/self/clear_refs resets the kernel's peak resident size to the current size,
// so the next PeakMB covers only what happens after this call.
void ResetPeak()
{
    BenchHeapInUse();
    std::ofstream("/proc/self/clear_refs") << "5";
}

// True only when the file opens and every byte of the array is written.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A workbook of one sheet whose relationship rId1 is resolved by Rels to xl/worksheets/sheet1.xml;
// every case that doesn't build its own workbook uses it.
const QByteArray Book
    = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray Rels
    = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

bool WriteBook(const QString &path, const QByteArray &book, const QByteArray &shared, const QByteArray &sheet)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    const std::vector<std::pair<const char *, const QByteArray *>> entries {
        {"xl/workbook.xml", &book},
        {"xl/_rels/workbook.xml.rels", &Rels},
        {"xl/worksheets/sheet1.xml", &sheet},
        {"xl/sharedStrings.xml", &shared}};
    for (const auto &[name, bytes] : entries) {
        // Empty parts are skipped, so a case that passes no shared strings gets no
        // xl/sharedStrings.xml in the archive at all.
        if (bytes->isEmpty())
            continue;
        // With freep 0 libzip doesn't take the buffer and reads the bytes only at zip_close, so
        // the arrays must live until then; they do, because zip_close runs inside this call.
        zip_source_t *src = zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    // The archive is written here, so the result of the close decides whether the case was made.
    return zip_close(z) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    struct RCase {
        const char *name;
        std::function<bool(const QString &)> make;
        const char *suffix;
    };
    const QByteArray emptySheet = "<worksheet><sheetData/></worksheet>";
    const std::vector<RCase> cases {
        {"CSV of 201 MB (sparse)",
         [](const QString &p) {
             QFile f(p);
             // resize extends the new empty file to 201 × 1024 × 1024 = 210,763,776 bytes without
             // writing them, so it is made at once and reads back as zeros.
             return f.open(QIODevice::WriteOnly) && f.resize(201ll * 1024 * 1024);
         },
         "csv"},
        {"50 MB of \",\\n\" lines",
         [](const QString &p) { return WriteBytes(p, QByteArray(",\n").repeated(25 * 1024 * 1024)); }, "csv"},
        {"100,000 columns",
         [](const QString &p) { return WriteBytes(p, QByteArray(",").repeated(100'000) + "\n"); }, "csv"},
        {"21 million cells",
         [](const QString &p) {
             // 20 "a," plus "a\n" gives 21 cells per line; times 1,000,000 lines that is
             // 21,000,000 cells in 42,000,000 bytes.
             return WriteBytes(p, QByteArray(QByteArray("a,").repeated(20) + "a\n").repeated(1'000'000));
         },
         "csv"},
        {"a 2 MB field",
         [](const QString &p) {
             // One quoted field of 2 × 1024 × 1024 = 2,097,152 bytes follows an unquoted "a" on a
             // single line.
             return WriteBytes(p, "a,\"" + QByteArray("x").repeated(2 * 1024 * 1024) + "\"\n");
         },
         "csv"},
        {"21 million empty cells",
         [&](const QString &p) {
             // 1000 empty cells per row times 21,000 rows gives 21,000,000 cells, with no shared
             // strings part.
             return WriteBook(
                 p, Book, QByteArray(),
                 "<worksheet><sheetData>"
                     + QByteArray("<row>" + QByteArray("<c/>").repeated(1000) + "</row>").repeated(21'000)
                     + "</sheetData></worksheet>");
         },
         "xlsx"},
        {"a cell in column XFD of 2000 rows",
         [&](const QString &p) {
             // XFD is the last column an xlsx sheet allows (16,384), so each of the 2000 rows
             // reaches the full width with a single cell.
             return WriteBook(p, Book, QByteArray(),
                              "<worksheet><sheetData>"
                                  + QByteArray("<row><c r=\"XFD1\"><v>1</v></c></row>").repeated(2000)
                                  + "</sheetData></worksheet>");
         },
         "xlsx"},
        {"11 million shared strings",
         [&](const QString &p) {
             // 11,000,000 empty string items are paired with a sheet that has no rows.
             return WriteBook(p, Book, "<sst>" + QByteArray("<si/>").repeated(11'000'000) + "</sst>",
                              emptySheet);
         },
         "xlsx"},
        {"3 million sheets",
         [&](const QString &p) {
             // 3,000,000 sheet entries all point at the same relationship rId1.
             return WriteBook(p,
                              "<workbook xmlns:r=\"r\"><sheets>"
                                  + QByteArray("<sheet name=\"s\" r:id=\"rId1\"/>").repeated(3'000'000)
                                  + "</sheets></workbook>",
                              QByteArray(), emptySheet);
         },
         "xlsx"},
    };
    int n = 0;
    for (const RCase &c : cases) {
        // Files are named hostile1, hostile2 and so on in the temporary folder, and the suffix
        // gives each the extension of its kind.
        const QString path = dir.filePath(QStringLiteral("hostile%1.").arg(++n) + QLatin1String(c.suffix));
        if (!c.make(path)) {
            std::printf("%-36s could not be made\n", c.name);
            continue;
        }
        // The peak is reset after the file is made, so the generator's own buffers (such as the 50
        // MB array) don't count.
        ResetPeak();
        QElapsedTimer clock;
        clock.start();
        const TResult<RTable> r = ReadTableFile(path);
        const qint64 ms = clock.elapsed();
        // The size is the file's apparent size, so the sparse case shows 210,763,776 bytes; a
        // refused read prints the reader's error in place of READ.
        std::printf("%-36s %9lld bytes  %6lld ms  peak %6.0f MB  %s\n", c.name,
                    qlonglong(QFileInfo(path).size()), qlonglong(ms), PeakMB(),
                    r ? "READ" : qUtf8Printable(r.error()));
        // Each file is removed before the next is made, so at most one of them lies on disk at a
        // time.
        QFile::remove(path);
    }
    return 0;
}
