// Firmware upload against a simulated gateway with USB-like latency (1 ms per report in each
// direction): a 256 KiB image and the largest image (255 blocks). Each run is compared with its
// physical floor: one report per millisecond, that is every data report plus the two answers of
// each block (64 blocks: 8,192 + 128 reports). "ratio" is the measured time over that floor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "link/discovery.h"
#include "link/report_link.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "sim/gateway_simulator.h"

namespace korvan {
namespace {

constexpr std::chrono::microseconds kUsbLatency{1000};

FirmwareImage PatternImage(std::size_t imageSize) {
    std::vector<std::uint8_t> file(kFirmwareFileHeaderSize + imageSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<std::uint8_t>((i * 31 + i / 4096) & 0xFF);
    }
    FirmwareImage image;
    if (BuildFirmwareImage(file, image) != FirmwareFileOutcome::kRead) {
        std::abort();
    }
    return image;
}

void BM_FirmwareUpload(benchmark::State& state) {
    const FirmwareImage image = PatternImage(static_cast<std::size_t>(state.range(0)));
    GatewaySimulatorOptions options;
    options.password = "1234";
    options.latency = kUsbLatency;
    auto gateway = std::make_shared<GatewaySimulator>(options);
    auto enumerator = GatewaySimulator::MakeEnumerator(gateway);
    ReportLink link;
    link.Start();
    std::ostringstream quiet;
    SetPasswordField(link, u"1234");

    const double floorMs = static_cast<double>(image.Blocks() * (kFirmwarePacketsPerBlock + 2));
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ReopenGateway(link, *enumerator, DiscoveryStreams{&quiet, &quiet}).found) {
            state.SkipWithError("no gateway");
            break;
        }
        LinkOperation operation(link);
        if (StartFirmwareUpload(link, image).outcome != FirmwareStartOutcome::kAccepted) {
            state.SkipWithError("start refused");
            break;
        }
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        UploadThread upload(link, image);
        const UploadResult result = upload.Join();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (!result.completed) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.counters["blocks"] = static_cast<double>(image.Blocks());
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = totalMs / (floorMs * static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.buffer.size()));
    link.Stop();
}
BENCHMARK(BM_FirmwareUpload)
    ->Arg(256 * 1024)
    ->Arg(static_cast<std::int64_t>(kFirmwareMaxImageSize))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace korvan
