/*
 * Records the reports crossing an opened gateway as text lines, and reads such a trace back.
 * TracingEnumerator::Open wraps each device it opens in a TracingDevice, and every wrapper logs
 * into the same ReportTraceSink, so the writer and reader threads of one link share a single
 * stream. TraceLine turns one report into a line that ParseReportTrace accepts again, blanking
 * passwords only in written reports. The sink serialises writes with its mutex and stops for good
 * after the first stream failure.
 */
#include "link/report_trace.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "link/report_link.h"
#include "model/rf_address.h"

namespace korvan {

namespace {

// Forwards every call to the inner device and adds trace lines around its reads and writes.
class TracingDevice final : public HidDevice {
  public:
    TracingDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<ReportTraceSink> sink)
        : inner_(std::move(inner)), sink_(std::move(sink)) {}

    HidTransfer Write(const Report& report) override {
        // Logged before it goes out: the answer may be read before the write returns.
        sink_->Log({true, report});
        const HidTransfer result = inner_->Write(report);
        // Written reports are logged before the outcome is known, so a failed or closed write is
        // marked afterwards by a comment line.
        if (result != HidTransfer::kCompleted) {
            sink_->Note(result == HidTransfer::kClosed ? "the write above was ended by closing the device"
                        : result == HidTransfer::kGone ? "the write above failed: the device is gone"
                                                       : "the write above failed");
        }
        return result;
    }
    HidTransfer Read(Report& report) override {
        const HidTransfer result = inner_->Read(report);
        // A read ended by closing the device logs nothing; only a completed read produces a "< "
        // line.
        if (result == HidTransfer::kCompleted) {
            sink_->Log({false, report});
        } else if (result == HidTransfer::kFailed) {
            sink_->Note("a read failed");
        } else if (result == HidTransfer::kGone) {
            sink_->Note("a read failed: the device is gone");
        }
        return result;
    }
    void FlushInput() override { inner_->FlushInput(); }
    void Close() override { inner_->Close(); }

  private:
    std::unique_ptr<HidDevice> inner_;
    std::shared_ptr<ReportTraceSink> sink_;
};

}  // namespace

Report WithoutPassword(const Report& request) {
    Report blanked = request;
    BlankPasswords(blanked);
    return blanked;
}

std::string TraceLine(const TracedReport& entry) {
    static const char* digits = "0123456789abcdef";
    // Only reports the tool wrote are blanked, because reports read from the gateway carry no
    // password field to hide.
    const Report report = entry.written ? WithoutPassword(entry.report) : entry.report;
    std::string line = entry.written ? "> " : "< ";
    // Each byte becomes two lowercase digits, high half first: 0x3a gives b >> 4 = 3 ('3') and b &
    // 15 = 10 ('a').
    for (std::uint8_t b : report) {
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

std::optional<std::vector<TracedReport>> ParseReportTrace(std::istream& in, std::string& error) {
    std::vector<TracedReport> entries;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines are counted too, so the error names the line as it stands in the
        // file.
        ++number;
        // A trailing carriage return is dropped, so that traces with Windows line ends parse.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        TracedReport entry;
        // A line needs its two-character prefix plus exactly two hex digits per report byte.
        bool ok = line.size() == 2 + 2 * kReportSize && (line[0] == '>' || line[0] == '<') && line[1] == ' ';
        for (std::size_t i = 0; ok && i < kReportSize; ++i) {
            const int high = HexDigitValue(line[2 + 2 * i]);
            const int low = HexDigitValue(line[3 + 2 * i]);
            // A negative digit value stops the loop; the byte stored in that step is never used
            // because the whole parse fails.
            ok = high >= 0 && low >= 0;
            entry.report[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": expected \"> \" or \"< \" and " +
                    std::to_string(kReportSize) + " bytes in hexadecimal";
            return std::nullopt;
        }
        entry.written = line[0] == '>';
        entries.push_back(entry);
    }
    return entries;
}

ReportTraceSink::ReportTraceSink(std::ostream& out) : out_(out) {
    Write("# Reports exchanged with the gateway: \"> \" written by the tool, \"< \" sent by the gateway;\n"
          "# 65 bytes each (byte 0 the report id); the passwords in written reports are blanked (the\n"
          "# password field, bytes 44-64, and a password change's new password, bytes 3-23).\n");
}

void ReportTraceSink::Log(const TracedReport& entry) {
    Write(TraceLine(entry) + '\n');
}

void ReportTraceSink::Note(const std::string& comment) {
    Write("# " + comment + '\n');
}

bool ReportTraceSink::Complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return complete_;
}

void ReportTraceSink::Write(const std::string& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!complete_) {
        return;  // a trace with a gap is no longer a conversation; nothing after the gap is kept
    }
    // One insertion per line, so that a stream shared with other writers (standard error) gets
    // whole lines.
    out_ << lines << std::flush;
    // Once the stream has failed, complete_ stays false, because Write returns early on every
    // later call.
    complete_ = static_cast<bool>(out_);
}

TracingEnumerator::TracingEnumerator(std::unique_ptr<HidEnumerator> inner, std::shared_ptr<ReportTraceSink> sink)
    : inner_(std::move(inner)), sink_(std::move(sink)) {}

// Enumeration is passed through and nothing about it is logged.
std::optional<std::vector<HidInterfaceInfo>> TracingEnumerator::Enumerate() {
    return inner_->Enumerate();
}

HidOpenResult TracingEnumerator::Open(const std::string& path) {
    HidOpenResult opened = inner_->Open(path);
    // A failed open goes unlogged and is returned as it is, without a wrapper.
    if (opened.device) {
        sink_->Note("opened " + path);
        opened.device = std::make_unique<TracingDevice>(std::move(opened.device), sink_);
    }
    return opened;
}

}  // namespace korvan
