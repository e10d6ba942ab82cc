// One exchange costs its pause plus the write, the drain and the read; the goal is under 1 ms
// beyond the pause, i.e. ReadCardSNR within 1.02 times its 50 ms.
#include "EncoderSimulator.h"
#include "Encodra.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

using namespace encodra::sim;

namespace {

// Runs one encoder command per iteration against a freshly reset simulator that holds a single
// device with one registered card. Each call is timed with steady_clock around the command alone.
// The mean is reported as a ratio to the expected pause and as microseconds beyond that pause.
template<typename Command> void runExchange(benchmark::State &state, double pauseMs, Command command)
{
    EncoderSimulator &sim = EncoderSimulator::instance();
    sim.reset();
    SimDevice &device = sim.addDevice();
    device.placeCard(SimCard::registered({1, 2, 3, 4}, 4, passwordKey("530617")));
    device.authorise(4, passwordKey("530617"));
    // The commands reach the device through FindTheDevice, so any count other than one skips the
    // benchmark before timing starts.
    if (FindTheDevice() != 1) {
        state.SkipWithError("no simulated encoder");
        return;
    }
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const unsigned char status = command();
        totalMs
            += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A nonzero status marks a failed exchange, and the loop stops at the first one.
        if (status != 0) {
            state.SkipWithError("command failed");
            break;
        }
    }
    // Example: 60 calls totalling 3030 ms give a mean of 50.5 ms, which is a ratio of 1.01 against
    // a 50 ms pause and 500 µs beyond it.
    const double meanMs = totalMs / double(state.iterations());
    state.counters["ratio"] = meanMs / pauseMs;
    state.counters["beyond_pause_us"] = (meanMs - pauseMs) * 1000.0;
}

void BM_ReadCardSNR(benchmark::State &state)
{
    std::array<unsigned char, 4> serial {};
    runExchange(state, 50, [&] { return ReadCardSNR(serial.data()); });
}

void BM_ReadRegCardSetion(benchmark::State &state)
{
    std::array<unsigned char, 48> sector {};
    runExchange(state, 80, [&] { return ReadRegCardSetion(0, sector.data()); });
}

} // namespace

// Fixed iteration counts keep each run bounded, since every call includes its pause: 60 × 50 ms
// and 30 × 80 ms are about 3 s and 2.4 s of pause alone.
BENCHMARK(BM_ReadCardSNR)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRegCardSetion)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
