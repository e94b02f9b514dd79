// Transfer times of the real Linux USB path against its floor: the configuration read and write and
// a 1 MB firmware upload through the korvan-hidraw module (as the tool loads it), hidapi, libudev
// and the emulated gateway of tests/hidraw at /dev/hidraw0, whose simulator takes 1 ms per report
// as full-speed USB does. The floor is one report per millisecond: 384 reports written (write),
// the read request and 384 reports read (read), every data report plus the two answers of each
// block (firmware). Prints each run's time over its floor, and where a written report's time goes:
// inside the back end's write (the node, the emulation and the 1 ms the gateway takes) and between
// one write's end and the next one's start (the link and the operation). Asserts nothing.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "emulated_gateway.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "ops/configuration_transfer.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "platform/hidapi/hidraw_loader.h"

namespace {

using namespace korvan;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

FirmwareImage LargestImage() {
    std::vector<std::uint8_t> file(kFirmwareFileHeaderSize + kFirmwareMaxImageSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<std::uint8_t>((i * 31 + i / 4096) & 0xFF);
    }
    FirmwareImage image;
    if (BuildFirmwareImage(file, image) != FirmwareFileOutcome::kRead) {
        std::abort();
    }
    return image;
}

// Times every write of the devices it opens.
struct WriteClock {
    std::atomic<std::int64_t> inside{0}, between{0}, writes{0};
    std::atomic<std::int64_t> lastEnd{0};
    void Reset() { inside = between = writes = lastEnd = 0; }
};

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

class TimedDevice final : public HidDevice {
  public:
    TimedDevice(std::unique_ptr<HidDevice> device, WriteClock& clock) : device_(std::move(device)), clock_(clock) {}
    HidTransfer Write(const Report& report) override {
        const std::int64_t start = NowUs();
        const std::int64_t last = clock_.lastEnd.load();
        const HidTransfer result = device_->Write(report);
        const std::int64_t end = NowUs();
        if (last != 0) {
            clock_.between += start - last;
        }
        clock_.inside += end - start;
        ++clock_.writes;
        clock_.lastEnd = end;
        return result;
    }
    HidTransfer Read(Report& report) override { return device_->Read(report); }
    void FlushInput() override { device_->FlushInput(); }
    void Close() override { device_->Close(); }

  private:
    std::unique_ptr<HidDevice> device_;
    WriteClock& clock_;
};

class TimedEnumerator final : public HidEnumerator {
  public:
    TimedEnumerator(HidEnumerator& inner, WriteClock& clock) : inner_(inner), clock_(clock) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_.Enumerate(); }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult opened = inner_.Open(path);
        if (opened.device) {
            opened.device = std::make_unique<TimedDevice>(std::move(opened.device), clock_);
        }
        return opened;
    }

  private:
    HidEnumerator& inner_;
    WriteClock& clock_;
};

std::string TakeWrites(const char* what, WriteClock& clock) {
    const double n = static_cast<double>(std::max<std::int64_t>(1, clock.writes.load()));
    char line[200];
    std::snprintf(line, sizeof line, "  %-20s per written report: %.3f ms inside the write, %.3f ms from its end to the next\n",
                  what, static_cast<double>(clock.inside.load()) / n / 1000.0,
                  static_cast<double>(clock.between.load()) / n / 1000.0);
    clock.Reset();
    return line;
}

void Print(const char* what, const std::vector<double>& runs, double floorMs) {
    double best = runs.front(), sum = 0;
    for (double r : runs) {
        best = std::min(best, r);
        sum += r;
    }
    const double mean = sum / static_cast<double>(runs.size());
    std::printf("%-22s floor %7.0f ms   mean %8.1f ms (%.3fx)   best %8.1f ms (%.3fx)   runs %zu\n", what,
                floorMs, mean, mean / floorMs, best, best / floorMs, runs.size());
}

// The three transfers over the gateway `enumerator` finds; prints their figures under `title`.
bool Measure(const char* title, HidEnumerator& enumerator, int runs) {
    WriteClock clock;
    TimedEnumerator timed(enumerator, clock);
    ReportLink link;
    link.Start();
    std::ostringstream quiet;
    if (!ReopenGateway(link, timed, {&quiet, &quiet}).found) {
        std::fprintf(stderr, "transfer_ratios: no gateway found (%s)\n", title);
        return false;
    }
    SetPasswordField(link, u"1234");
    link.SetSessionAuthorized(true);

    ConfigImage image;
    std::vector<double> reads, writes, uploads;
    std::string breakdown;
    for (int i = 0; i < runs; ++i) {
        LinkOperation operation(link);
        const auto start = Clock::now();
        if (ReadConfiguration(link, image).outcome != ReadOutcome::kRead) {
            std::fprintf(stderr, "transfer_ratios: read failed (%s)\n", title);
            return false;
        }
        reads.push_back(Ms(Clock::now() - start));
    }
    clock.Reset();
    for (int i = 0; i < runs; ++i) {
        LinkOperation operation(link);
        const auto start = Clock::now();
        if (WriteConfiguration(link, image).outcome != WriteOutcome::kWritten) {
            std::fprintf(stderr, "transfer_ratios: write failed (%s)\n", title);
            return false;
        }
        writes.push_back(Ms(Clock::now() - start));
    }
    breakdown += TakeWrites("write configuration", clock);
    const FirmwareImage firmware = LargestImage();
    const int uploadRuns = std::max(1, runs / 3);
    for (int i = 0; i < uploadRuns; ++i) {
        if (!ReopenGateway(link, timed, {&quiet, &quiet}).found) {
            std::fprintf(stderr, "transfer_ratios: the gateway is gone before the upload (%s)\n", title);
            return false;
        }
        LinkOperation operation(link);
        if (StartFirmwareUpload(link, firmware).outcome != FirmwareStartOutcome::kAccepted) {
            std::fprintf(stderr, "transfer_ratios: firmware start refused (%s)\n", title);
            return false;
        }
        clock.Reset();
        const auto start = Clock::now();
        UploadThread upload(link, firmware);
        if (!upload.Join().completed) {
            std::fprintf(stderr, "transfer_ratios: upload failed (%s)\n", title);
            return false;
        }
        uploads.push_back(Ms(Clock::now() - start));
    }
    breakdown += TakeWrites("firmware", clock);
    link.Stop();

    std::printf("%s, 1 ms per report:\n", title);
    Print("read configuration", reads, 385);
    Print("write configuration", writes, 384);
    Print("firmware 1,044,480 B", uploads, static_cast<double>(firmware.Blocks() * (kFirmwarePacketsPerBlock + 2)));
    std::printf("%s", breakdown.c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace

// Optional argument: the number of reads and writes (5 by default; a third as many uploads).
int main(int argc, char** argv) {
    if (!hidraw_test::PreloadActive()) {
        std::fprintf(stderr, "transfer_ratios: run under umockdev's preload: LD_PRELOAD=libumockdev-preload.so.0 %s\n",
                     argv[0]);
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    GatewaySimulatorOptions options;
    options.password = "1234";
    options.latency = std::chrono::milliseconds(1);

    // The same simulator behind the link directly: what the USB path adds is the difference.
    const auto direct = GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
    if (!Measure("In-process simulator (no USB path)", *direct, runs)) {
        return 1;
    }

    hidraw_test::Testbed testbed;
    hidraw_test::EmulatedGateway gateway(testbed, options);
    gateway.Plug();
    HidrawBackEnd usb = LoadHidrawBackEnd(std::string(KORVAN_HIDRAW_MODULE_DIR) + "/korvan");
    if (!usb.error.empty()) {
        std::fprintf(stderr, "transfer_ratios: %s\n", usb.error.c_str());
        return 1;
    }
    return Measure("USB path (korvan-hidraw, hidapi, emulated /dev/hidraw0)", *usb.enumerator, runs) ? 0 : 1;
}
