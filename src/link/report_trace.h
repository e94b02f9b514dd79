#pragma once

// A log of the reports exchanged with a gateway, for bug reports and as a test fixture: one line per
// report, "> " for a report the tool wrote and "< " for one it read, each the 65 bytes in hex (byte 0
// the report id). Every password a written report carries is blanked before anything is logged: the
// password field (bytes 44-64) of every request, and the new password of a password change (command
// 5, bytes 3-23). Lines starting with '#' are comments.

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/hid_device.h"

namespace korvan {

struct TracedReport {
    bool written = false;  // true: the tool wrote it; false: the gateway sent it
    Report report{};
};

// A request as it is logged and compared: its passwords blanked (BlankPasswords in link/protocol.h).
Report WithoutPassword(const Report& request);

// One line of the trace, without the line end.
std::string TraceLine(const TracedReport& entry);

// Reads a trace. On a malformed line returns nullopt and says which line in `error`.
std::optional<std::vector<TracedReport>> ParseReportTrace(std::istream& in, std::string& error);

// Where the devices of a TracingEnumerator log, shared by every handle it opens. Each line is
// flushed as it is logged; once the stream fails (a full disk), nothing more is logged and
// Complete() says so, so that the command can tell the user that the trace has a gap.
class ReportTraceSink {
  public:
    explicit ReportTraceSink(std::ostream& out);
    void Log(const TracedReport& entry);
    void Note(const std::string& comment);
    // True while every line logged so far has reached the stream.
    bool Complete() const;

  private:
    void Write(const std::string& lines);

    mutable std::mutex mutex_;  // the link's writer and reader log at the same time
    std::ostream& out_;
    bool complete_ = true;
};

// Passes everything to `inner` and logs each report that crosses a device it opens.
class TracingEnumerator final : public HidEnumerator {
  public:
    TracingEnumerator(std::unique_ptr<HidEnumerator> inner, std::shared_ptr<ReportTraceSink> sink);
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;

  private:
    std::unique_ptr<HidEnumerator> inner_;
    std::shared_ptr<ReportTraceSink> sink_;
};

}  // namespace korvan
