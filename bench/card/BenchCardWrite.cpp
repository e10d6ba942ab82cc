// Writing and reading back one permission card through the simulated encoder, against the sum of
// the encoder pauses (two sector writes and two sector reads of 80 ms each).

#include "UAllLanguage.h"
#include "UICWrite.h"
#include "UProgramDir.h"

#include "sim/EncoderSimulator.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace encodra::sim;

namespace {

constexpr double PauseSeconds = 2 * 0.050 + 4 * 0.080; // two card-number checks, four sectors

void BM_WriteAndReadPermissionCard(benchmark::State &state)
{
    QTemporaryDir dir;
    SetProgramDirForTest(dir.path());
    ResetLanguagesForTest();
    auto &sim = EncoderSimulator::instance();
    sim.reset();
    SimDevice &dev = sim.addDevice();
    const Key site = passwordKey("530617");
    dev.placeCard(SimCard::registered({1, 2, 3, 4}, 4, site));
    dev.authorise(4, site);
    // The simulator gets its device, card and authorisation before the writer is reset and looks
    // for an encoder, so FindUSBWrite sees them.
    ResetICWriteForTest();
    TICWrite &w = ICWrite();
    if (!w.FindUSBWrite()) {
        state.SkipWithError("no simulated encoder");
        return;
    }

    RAcsData value;
    SetDoor(value, 1);
    value.AcsSTAddr[0] = 5;
    SetFloor(value, 0, 1);
    value.Times = 300;
    value.EndDate = QDateTime(QDate(2031, 12, 31), QTime(23, 59));

    // Only the write and the read back are timed, summed over all rounds.
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RAcsData back;
        int cardno = 0;
        // The card number packs bytes 1, 2 and 3 from low to high, 197121; the read back runs only
        // when the write succeeded.
        const bool ok = w.USBWriteAcs(1, 1 | 2 << 8 | 3 << 16, value) && w.USBReadAcs(cardno, back);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("card operation failed");
            break;
        }
        benchmark::DoNotOptimize(back);
    }
    // Mean seconds per round over the 0.42 s of pauses: a mean of 0.5 s gives about 1.19, so
    // values near 1 mean the pauses take nearly all the time.
    if (state.iterations() > 0)
        state.counters["ratio"] = total / double(state.iterations()) / PauseSeconds;
    // Leaves no simulated device or test program folder set once the benchmark ends.
    sim.reset();
    SetProgramDirForTest(QString());
}

BENCHMARK(BM_WriteAndReadPermissionCard)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
