// Transfer times of the real Linux USB path against its floor: the configuration read and write and
// a 1 MB firmware upload through the korvan-hidraw module (as the tool loads it), hidapi, libudev
// and the emulated gateway of tests/hidraw at /dev/hidraw0, whose simulator takes 1 ms per report
// as full-speed USB does, and the same transfers with the simulator behind the link directly.
// The floor is one millisecond for every report the conversation waits for, written or answered:
// the read request and 384 packets (read); 384 packets, the answer to the first and six
// acknowledgements (write); per block 128 packets and two answers, then the final report and its
// answer (firmware). Prints the median and best of the runs over the floor, and for writes and
// uploads where the time over the floor went: before the first report, after answers, and in
// written reports that missed their millisecond slot, with the part of the chain that was longest
// then (the write's return from the gateway, the link and the operation, the way to the gateway)
// and the medians of those parts. Asserts nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// Every report written during one timed transfer: when the link's writer handed it to the back end
// (start), when it reached the gateway (arrival: the rig's device thread on USB, the start itself
// in process) and when the write returned (end), with the number of answers read before it.
struct WrittenReport {
    std::int64_t start = 0, arrival = 0, end = 0;
    std::uint64_t readsBefore = 0;
};

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

class TransferLog {
  public:
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.clear();
        arrivals_.clear();
        reads_ = 0;
        begin_ = NowUs();
    }
    void Finish() { end_ = NowUs(); }
    std::int64_t Begin() const { return begin_; }
    std::int64_t End() const { return end_; }
    void Arrived() {
        std::lock_guard<std::mutex> lock(mutex_);
        arrivals_.push_back(NowUs());
    }
    void Read() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
    }
    std::uint64_t Reads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }
    void Written(WrittenReport report) {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.push_back(report);
    }
    // The writes with their arrival times (the start where no gateway reported any).
    std::vector<WrittenReport> Writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<WrittenReport> writes = writes_;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            writes[i].arrival = arrivals_.size() == writes.size() ? arrivals_[i] : writes[i].start;
        }
        return writes;
    }

  private:
    std::mutex mutex_;
    std::vector<WrittenReport> writes_;
    std::vector<std::int64_t> arrivals_;
    std::uint64_t reads_ = 0;
    std::int64_t begin_ = 0, end_ = 0;
};

class TimedDevice final : public HidDevice {
  public:
    TimedDevice(std::unique_ptr<HidDevice> device, TransferLog& log) : device_(std::move(device)), log_(log) {}
    HidTransfer Write(const Report& report) override {
        WrittenReport written;
        written.readsBefore = log_.Reads();
        written.start = NowUs();
        const HidTransfer result = device_->Write(report);
        written.end = NowUs();
        log_.Written(written);
        return result;
    }
    HidTransfer Read(Report& report) override {
        const HidTransfer result = device_->Read(report);
        if (result == HidTransfer::kCompleted) {
            log_.Read();
        }
        return result;
    }
    void FlushInput() override { device_->FlushInput(); }
    void Close() override { device_->Close(); }

  private:
    std::unique_ptr<HidDevice> device_;
    TransferLog& log_;
};

class TimedEnumerator final : public HidEnumerator {
  public:
    TimedEnumerator(HidEnumerator& inner, TransferLog& log) : inner_(inner), log_(log) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_.Enumerate(); }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult opened = inner_.Open(path);
        if (opened.device) {
            opened.device = std::make_unique<TimedDevice>(std::move(opened.device), log_);
        }
        return opened;
    }

  private:
    HidEnumerator& inner_;
    TransferLog& log_;
};

constexpr std::int64_t kPaceUs = 1000;

// Where one kind of transfer's time over its floor went, summed over its runs. The gateway takes
// a written report in the first millisecond slot after the previous one's (its pace); a report
// that arrives after that slot has passed waits for a fresh one, a whole millisecond or more
// lost. Reports written after answers cannot keep the slot (they wait for the answers); they lose
// whatever the answers' delivery and the next write's hand-over took beyond the answers' slots.
struct Breakdown {
    std::int64_t runs = 0, reports = 0;
    std::int64_t beforeFirst = 0;  // from the operation's start until the first report arrived
    std::int64_t afterAnswers = 0;  // lost by reports written after answers, and after the last one
    std::int64_t missedSlots = 0, missedLoss = 0;
    // Which part of the chain from one report's slot to the next report's arrival was the longest
    // when a slot was missed: the write's return, the link and operation, or the way to the gateway.
    std::int64_t missedInReturn = 0, missedInLink = 0, missedInPath = 0;
    std::vector<std::int64_t> back, link, path;  // the parts of the chain, every streamed report

    void Add(TransferLog& log) {
        const std::vector<WrittenReport> w = log.Writes();
        if (w.empty()) {
            return;
        }
        ++runs;
        reports += static_cast<std::int64_t>(w.size());
        beforeFirst += w[0].arrival - log.Begin();
        std::int64_t due = w[0].arrival + kPaceUs;
        for (std::size_t k = 1; k < w.size(); ++k) {
            const std::int64_t slot = due + kPaceUs;
            const std::int64_t answers = static_cast<std::int64_t>(w[k].readsBefore - w[k - 1].readsBefore);
            const std::int64_t returned = w[k - 1].end - due, handed = w[k].start - w[k - 1].end,
                               travelled = w[k].arrival - w[k].start;
            if (answers > 0) {
                afterAnswers += std::max<std::int64_t>(0, w[k].arrival - (due + answers * kPaceUs));
            } else {
                back.push_back(returned);
                link.push_back(handed);
                path.push_back(travelled);
                if (w[k].arrival > slot) {
                    ++missedSlots;
                    missedLoss += w[k].arrival - due;
                    const std::int64_t longest = std::max({returned, handed, travelled});
                    (longest == returned ? missedInReturn : longest == handed ? missedInLink : missedInPath) += 1;
                }
            }
            due = w[k].arrival <= slot ? slot : w[k].arrival + kPaceUs;
        }
        const std::int64_t answersAfter = static_cast<std::int64_t>(log.Reads() - w.back().readsBefore);
        afterAnswers += std::max<std::int64_t>(0, log.End() - (due + answersAfter * kPaceUs));
    }

    static std::int64_t Median(std::vector<std::int64_t> v) {
        if (v.empty()) {
            return 0;
        }
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    std::string Text(const char* what) const {
        if (runs == 0) {
            return {};
        }
        const double n = static_cast<double>(runs);
        char line[640];
        std::snprintf(line, sizeof line,
                      "  %s, per run: %.1f ms before the first report arrived, %.1f ms after answers,\n"
                      "    %.1f missed slots costing %.1f ms (longest part: %lld the write's return, %lld link and "
                      "operation, %lld the way to the gateway);\n"
                      "    medians from a report's slot to the next report's arrival: %lld us the write's return, "
                      "%lld us link and operation, %lld us to the gateway\n",
                      what, static_cast<double>(beforeFirst) / n / 1000.0, static_cast<double>(afterAnswers) / n / 1000.0,
                      static_cast<double>(missedSlots) / n, static_cast<double>(missedLoss) / n / 1000.0,
                      static_cast<long long>(missedInReturn), static_cast<long long>(missedInLink),
                      static_cast<long long>(missedInPath), static_cast<long long>(Median(back)),
                      static_cast<long long>(Median(link)), static_cast<long long>(Median(path)));
        return line;
    }
};

double Median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}

void Print(const char* what, const std::vector<double>& runs, double floorMs) {
    const double best = *std::min_element(runs.begin(), runs.end());
    const double median = Median(runs);
    std::printf("%-22s floor %7.0f ms   median %8.1f ms (%.3fx)   best %8.1f ms (%.3fx)   runs %zu\n", what,
                floorMs, median, median / floorMs, best, best / floorMs, runs.size());
}

// The three transfers over the gateway `enumerator` finds; prints their figures under `title`.
// `log` records every report written (and, where the gateway reports them, their arrivals).
bool Measure(const char* title, HidEnumerator& enumerator, int runs, TransferLog& log) {
    TimedEnumerator timed(enumerator, log);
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
    for (int i = 0; i < runs; ++i) {
        LinkOperation operation(link);
        const auto start = Clock::now();
        if (ReadConfiguration(link, image).outcome != ReadOutcome::kRead) {
            std::fprintf(stderr, "transfer_ratios: read failed (%s)\n", title);
            return false;
        }
        reads.push_back(Ms(Clock::now() - start));
    }
    Breakdown writeBreakdown, uploadBreakdown;
    for (int i = 0; i < runs; ++i) {
        LinkOperation operation(link);
        log.Reset();
        const auto start = Clock::now();
        if (WriteConfiguration(link, image).outcome != WriteOutcome::kWritten) {
            std::fprintf(stderr, "transfer_ratios: write failed (%s)\n", title);
            return false;
        }
        writes.push_back(Ms(Clock::now() - start));
        log.Finish();
        writeBreakdown.Add(log);
    }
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
        log.Reset();
        const auto start = Clock::now();
        UploadThread upload(link, firmware);
        if (!upload.Join().completed) {
            std::fprintf(stderr, "transfer_ratios: upload failed (%s)\n", title);
            return false;
        }
        uploads.push_back(Ms(Clock::now() - start));
        log.Finish();
        uploadBreakdown.Add(log);
    }
    link.Stop();

    // The floor counts every report the conversation waits for, written or answered: the read
    // request and 384 packets; 384 packets, the answer to the first and the six acknowledgements;
    // per block 128 packets and two answers, then the final report and its answer.
    const double blocks = static_cast<double>(firmware.Blocks());
    std::printf("%s, 1 ms per report:\n", title);
    Print("read configuration", reads, static_cast<double>(kReadWaitedReports));
    Print("write configuration", writes, static_cast<double>(kWriteWaitedReports));
    Print("firmware 1,044,480 B", uploads, blocks * (kFirmwarePacketsPerBlock + 2) + 2);
    std::printf("%s%s", writeBreakdown.Text("write configuration").c_str(), uploadBreakdown.Text("firmware").c_str());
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
    TransferLog directLog;
    if (!Measure("In-process simulator (no USB path)", *direct, runs, directLog)) {
        return 1;
    }

    hidraw_test::Testbed testbed;
    hidraw_test::EmulatedGateway gateway(testbed, options);
    TransferLog usbLog;
    gateway.onWrite = [&usbLog](const Report&) { usbLog.Arrived(); };
    gateway.Plug();
    HidrawBackEnd usb = LoadHidrawBackEnd(std::string(KORVAN_HIDRAW_MODULE_DIR) + "/korvan");
    if (!usb.error.empty()) {
        std::fprintf(stderr, "transfer_ratios: %s\n", usb.error.c_str());
        return 1;
    }
    return Measure("USB path (korvan-hidraw, hidapi, emulated /dev/hidraw0)", *usb.enumerator, runs, usbLog) ? 0 : 1;
}
