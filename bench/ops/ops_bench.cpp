// The configuration read and write through the device operations against a simulated gateway whose
// reports take 1 ms each on the wire, as on full-speed USB. Each is reported as a ratio of its
// physical floor (every report it waits for, written or answered, one per millisecond: the same
// count as the README's and transfer_ratios' figures), with the memory allocations per report made
// while it runs (every thread counted).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "link/discovery.h"
#include "ops/configuration_transfer.h"
#include "ops/password.h"
#include "sim/gateway_simulator.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// The replacements below pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace korvan {
namespace {

constexpr double kReportMs = 1.0;
// The floors the README gives.
static_assert(kReadWaitedReports == 385 && kWriteWaitedReports == 391);

struct Transfer {
    Transfer() {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.latency = std::chrono::milliseconds(1);
        enumerator = GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
        link.Start();
        std::ostringstream quiet;
        if (!ReopenGateway(link, *enumerator, DiscoveryStreams{&quiet, &quiet}).found) {
            std::abort();
        }
        SetPasswordField(link, u"1234");
        link.SetSessionAuthorized(true);
    }
    std::unique_ptr<HidEnumerator> enumerator;
    ReportLink link;
    ConfigImage image;
};

// x_floor: the time of one transfer divided by its floor (kIsRate divides by the elapsed time).
void Report(benchmark::State& state, double floorMs, std::uint64_t allocated, std::uint64_t reports) {
    state.counters["x_floor"] = benchmark::Counter(floorMs / 1000.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_report"] =
        static_cast<double>(allocated) / static_cast<double>(reports * state.iterations());
}

void BM_WriteConfiguration(benchmark::State& state) {
    Transfer t;
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocations.load();
        LinkOperation operation(t.link);
        if (WriteConfiguration(t.link, t.image).outcome != WriteOutcome::kWritten) {
            state.SkipWithError("write failed");
            break;
        }
        allocated += allocations.load() - before;
    }
    Report(state, static_cast<double>(kWriteWaitedReports) * kReportMs, allocated, kPacketCount);
}
BENCHMARK(BM_WriteConfiguration)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_ReadConfiguration(benchmark::State& state) {
    Transfer t;
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocations.load();
        LinkOperation operation(t.link);
        if (ReadConfiguration(t.link, t.image).outcome != ReadOutcome::kRead) {
            state.SkipWithError("read failed");
            break;
        }
        allocated += allocations.load() - before;
    }
    Report(state, static_cast<double>(kReadWaitedReports) * kReportMs, allocated, kPacketCount);
}
BENCHMARK(BM_ReadConfiguration)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

}  // namespace
}  // namespace korvan
