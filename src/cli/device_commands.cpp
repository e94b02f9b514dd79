/*
 * Carries out the korvan-cli commands that talk to a gateway: reading and writing configurations,
 * changing the password, querying versions and diagnostics, uploading firmware, replacing the SIM
 * card, searching for an RF sensor and assigning a Tavrel action. The constructor registers each
 * subcommand and its options on the CLI11 app, and Run dispatches to the one that was parsed. Most
 * commands follow one path: ChooseGateway picks the simulator or the USB enumerator, a
 * DeviceSession starts the link, and a TerminalCaller answers the runner's questions (password,
 * card swap, stages, upload progress). The runner's outcome then becomes a failure line and an
 * exit status through NotStarted, Failed or ReadStatus. Passwords pass through Secret buffers, and
 * their UTF-16 copies are wiped once they have been used.
 */
#include "cli/device_commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/cli_files.h"
#include "formats/image_json.h"
#include "cli/image_report.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "commands/device_runner.h"
#include "commands/service_runner.h"
#include "link/discovery.h"
#include "model/fields.h"
#include "model/read_file.h"
#include "model/records.h"
#include "model/sha256.h"
#include "model/validation.h"
#include "ops/configuration_transfer.h"
#include "ops/diagnostics.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "ops/version.h"
#include "sim/simulator_environment.h"
#include "text/access_hint.h"
#include "text/catalogue.h"
#include "text/messages.h"

namespace korvan::cli {

namespace {

// Remembers that a worker thread saw a transfer refused; the failing operation reports it.
class FailureFlag : public LinkMessageSink {
  public:
    // Every message from the link counts as a refusal. It is called from a worker thread, hence
    // the atomic. Nothing here clears the flag, so it stays set for the rest of the session.
    void ShowLinkMessage(LinkMessage) override { failed_.store(true); }
    bool Failed() const { return failed_.load(); }

  private:
    std::atomic<bool> failed_{false};
};

// A password held in memory: overwritten before it is released.
struct Secret {
    std::string text;
    Secret() { text.reserve(256); }  // room enough that reading it never moves it
    // The text is wiped in place before the string frees its memory, so the password does not
    // remain in released memory.
    ~Secret() { WipeSecret(text); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// UTF-8 as typed to the UTF-16 the operations take (each character's low byte is what is sent).
std::u16string Utf16FromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // Each step decodes one sequence: ASCII as it is, two- and three-byte forms through their bit
    // masks. A lead byte that fits none of them, or a sequence cut off by the end of the text,
    // gives U+FFFD and advances one byte. Example: "é" is C3 A9, which gives (0x03 << 6) | 0x29 =
    // 0xE9.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu), len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu),
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
            cp = 0xFFFD, len = 4;  // beyond the 8-bit password characters in any case
        }
        // Each decoded character becomes exactly one UTF-16 unit, so the size of the output counts
        // characters, not bytes.
        out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

// A password file is read no further than this: the first line of a password (at most 20
// characters, each at most 4 bytes of UTF-8) and its line end fit many times over, and a file
// without a line end (/dev/zero on standard input, say) cannot grow the memory.
constexpr std::size_t kPasswordReadLimit = 256;

// The first line of `bytes`, without its line end; false when no line ends within the limit.
bool FirstLine(std::string_view bytes, bool more, std::string& out) {
    const std::size_t end = bytes.find('\n');
    // A missing line end is refused when the file holds more bytes than were read, or when the
    // read filled the limit, since the line may go on. A short file with no final line end is
    // taken whole.
    if (end == std::string_view::npos && (more || bytes.size() >= kPasswordReadLimit)) {
        return false;
    }
    // min keeps npos inside the text. For "abc\r\nxyz" this gives "abc\r", and the carriage return
    // is then dropped, leaving "abc".
    out.assign(bytes.substr(0, std::min(end, bytes.size())));
    if (!out.empty() && out.back() == '\r') {
        out.pop_back();
    }
    return true;
}

// The source is the file name or "standard input", placed in front of the catalogue's too-long
// message.
std::string TooLongPassword(const std::string& source) {
    return source + ": " + CatalogueLine(MSG_PASSWORD_TOO_LONG);
}

// The password from the first line of a file ("-": standard input) or from a prompt without echo.
// Returns a status other than kExitOk after writing why there is none. A password longer than a
// gateway's is refused, never cut: its beginning could be another gateway's password.
int ObtainPassword(CliEnvironment& env, const std::string& file, const std::string& prompt, Secret& out) {
    // A file name, "-" included, takes precedence over the prompt.
    if (!file.empty()) {
        std::string start;
        // The buffer is reserved beyond the most that is ever read, so filling it never moves the
        // bytes to new memory and leaves no unwiped copy behind.
        start.reserve(kPasswordReadLimit + 1);
        bool more = false;
        if (file == "-") {
            start.resize(kPasswordReadLimit);
            std::size_t got = 0;
            // Reads one character at a time and stops just after the line end, so the rest of
            // standard input stays unread. With both --password-file - and --new-password-file -,
            // the current and the new password come from successive lines.
            for (int c; got < start.size() && (c = env.in.get()) != std::char_traits<char>::eof();) {
                start[got++] = static_cast<char>(c);
                if (c == '\n') {
                    break;
                }
            }
            // Shrinks the buffer to what was read. If input ends before any line end, the text
            // read so far is all there is.
            start.resize(got);
        } else {
            // Reads at most the limit; truncated tells whether the file holds more, and FirstLine
            // then refuses a line with no end.
            FileBytes bytes = ReadRegularFile(FilePath(file), kPasswordReadLimit);
            if (bytes.status != ReadFileStatus::kOk) {
                const char* why = bytes.status == ReadFileStatus::kMissing ? "no such file"
                                  : bytes.status == ReadFileStatus::kNotRegular
                                      ? "not a regular file (a folder, a named pipe or a device)"
                                      : "it cannot be opened or read";
                return Fail(env, kExitInput, file + ": cannot be read (" + why + ")");
            }
            start.assign(bytes.bytes.begin(), bytes.bytes.end());
            more = bytes.truncated;
            // The file's copy is wiped once its bytes are in start; start is wiped in turn after
            // the first line is taken out.
            WipeSecret(bytes.bytes);
        }
        const bool whole = FirstLine(start, more, out.text);
        WipeSecret(start);
        if (!whole) {
            return Fail(env, kExitPassword, TooLongPassword(file == "-" ? "standard input" : file));
        }
    } else {
        // When the environment has no password prompt, a default-constructed answer is used in its
        // place.
        PromptAnswer typed = env.askPassword ? env.askPassword(prompt) : PromptAnswer{};
        out.text.assign(typed.text);
        // The prompt's copy is wiped as soon as the text is in the Secret.
        WipeSecret(typed.text);
        if (typed.ending == PromptAnswer::Ending::kNoTerminal) {
            return Fail(env, kExitPassword,
                        "no terminal to ask for the password on; give it with --password-file FILE");
        }
        if (typed.ending == PromptAnswer::Ending::kEndOfInput) {
            // Not an empty password: the prompt was left, as Cancel leaves the window's.
            return Fail(env, kExitPassword, "the input ended at the password prompt (Ctrl+D): no password, nothing sent");
        }
    }
    // The length is compared in UTF-16 units, one per character of up to three bytes. For example,
    // "ééé" is six bytes but counts as three.
    std::u16string wide = Utf16FromUtf8(out.text);
    const bool tooLong = wide.size() > kPasswordMaxLength;
    WipeSecret(wide);
    if (tooLong) {
        // A typed password is reported without a source; a file or standard input is named in the
        // message.
        return Fail(env, kExitPassword,
                    file.empty() ? CatalogueLine(MSG_PASSWORD_TOO_LONG)
                                 : TooLongPassword(file == "-" ? "standard input" : file));
    }
    return kExitOk;
}

// The gateway the command talks to: --simulator wins over KORVAN_SIMULATOR, which wins over USB.
int ChooseGateway(CliEnvironment& env, const std::string& simulatorOption, std::unique_ptr<HidEnumerator>& out) {
    // The option counts as given whenever it is non-empty. An empty option falls back to the
    // environment variable.
    const bool fromOption = !simulatorOption.empty();
    // A bare --simulator arrives as "true": the simulator with its defaults.
    const std::string option = simulatorOption == "true" ? "1" : simulatorOption;
    const SimulatorSetting setting = ParseSimulatorSetting(fromOption ? option.c_str() : env.simulatorVariable);
    if (!setting.error.empty()) {
        // The error names where the setting came from: the option or the variable.
        return Fail(env, kExitUsage, std::string(fromOption ? "--simulator" : kSimulatorVariable) + ": " + setting.error);
    }
    if (setting.enabled) {
        out = GatewaySimulator::MakeEnumerator(env.makeSimulator(setting.options));
    } else if (env.usbEnumerator) {
        // USB is used only when the environment provides an enumerator factory. Otherwise out
        // stays empty, and the not-connected line follows.
        out = env.usbEnumerator();
    }
    if (!out) {
        return Fail(env, kExitNotConnected, CatalogueLine(MSG_NOT_CONNECTED));
    }
    // The chosen enumerator then goes through ApplyGatewayChoice, and its status becomes this
    // function's status.
    return ApplyGatewayChoice(env, out);
}

// Empty for a successful read and for a wrong password, so Failed appends no parenthesis in those
// cases.
std::string ReadDetail(const ReadResult& r) {
    switch (r.outcome) {
        case ReadOutcome::kNotSent:
            return "the request was not taken";
        case ReadOutcome::kNoAnswer:
            // expectedIndex is the packet the read was waiting for when it stopped.
            return "no answer for packet " + std::to_string(r.expectedIndex);
        case ReadOutcome::kWrongAnswer:
            return "unexpected answer while waiting for packet " + std::to_string(r.expectedIndex);
        case ReadOutcome::kStopped:
            return "stopped";
        case ReadOutcome::kRead:
        case ReadOutcome::kWrongPassword:
            break;
    }
    return {};
}

// Empty in the same two cases as ReadDetail, this time for writes; the packet and acknowledgement
// numbers come from the result.
std::string WriteDetail(const WriteResult& r) {
    switch (r.outcome) {
        case WriteOutcome::kNotSent:
            return "packet " + std::to_string(r.packet) + " was not taken";
        case WriteOutcome::kNoAnswer:
            return "no answer to the first packet";
        case WriteOutcome::kBadAcknowledgement:
            return "acknowledgement " + std::to_string(r.acknowledgement) + " missing or wrong";
        case WriteOutcome::kStopped:
            return "stopped";
        case WriteOutcome::kWritten:
        case WriteOutcome::kWrongPassword:
            break;
    }
    return {};
}

// A label of the catalogue followed by a value: "Firmware version: 1.08".
std::string Labelled(TextId label, const std::string& value) {
    // Adds a colon only when the catalogue's label lacks one. Both "Firmware version" and
    // "Firmware version:" give "Firmware version: 1.08". An empty label gives just a space and the
    // value.
    std::string text = CatalogueLine(label);
    if (!text.empty() && text.back() != ':') {
        text += ':';
    }
    return text + " " + value;
}

void PrintDiagnostics(std::ostream& out, const korvan::Diagnostics& d) {
    // The labels follow the order of d.checks, one label per check index; both are sized by
    // kDiagnosticsChecks.
    const TextId checks[kDiagnosticsChecks] = {DIAG_BACKUP_BATTERY, DIAG_RF_MODULE_INIT, DIAG_GSM_MODULE_CHECK,
                                               DIAG_PIN_STATUS,     DIAG_GSM_MODULE_INIT, DIAG_SMS_AFTER_POWER};
    for (std::size_t i = 0; i < kDiagnosticsChecks; ++i) {
        out << Labelled(checks[i], d.checks[i] ? "OK" : "----") << '\n';
    }
    // Values the gateway did not report are shown as "----", the same mark a failed check gets.
    out << Labelled(DIAG_SIM_LOCATIONS, d.simLocations ? std::to_string(*d.simLocations) : "----") << '\n';
    out << Labelled(DIAG_GSM_SIGNAL, d.signalPercent ? std::to_string(*d.signalPercent) + "%" : "----") << '\n';
    // When there is an IMEI, the first character of ImeiText's result is dropped. An empty IMEI
    // keeps its whole text.
    out << "IMEI: " << Utf8FromUtf16(ImeiText(d.imei)).substr(d.imei.empty() ? 0 : 1) << '\n';
}

// Plain words for each file outcome. It is empty for a successful read, which never reaches a
// failure line.
std::string FirmwareFileProblem(FirmwareFileOutcome outcome) {
    switch (outcome) {
        case FirmwareFileOutcome::kCannotOpen:
            return "cannot be opened";
        case FirmwareFileOutcome::kTooShort:
            return "shorter than the 34-byte header";
        case FirmwareFileOutcome::kEmptyImage:
            return "holds a header and no image";
        case FirmwareFileOutcome::kTooLarge:
            return "larger than any firmware (at most 255 blocks of 4096 bytes)";
        case FirmwareFileOutcome::kReadFailed:
            return "could not be read in full";
        case FirmwareFileOutcome::kOutOfMemory:
            return "too large for the memory";
        case FirmwareFileOutcome::kRead:
            break;
    }
    return {};
}

// Shows how far an upload has come: a bar redrawn in place on a terminal, a line per tenth otherwise.
class ProgressView {
  public:
    ProgressView(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    // On a terminal every call redraws the bar using \r; at 37%, 37 * 40 / 100 = 14 of the 40
    // cells are filled. Elsewhere a line is written only when the tenth grows: after 12% is shown,
    // 15% writes nothing and 20% writes a line.
    void Show(int percent) {
        if (terminal_) {
            constexpr int kWidth = 40;
            const int filled = percent * kWidth / 100;
            err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                 << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "%" << std::flush;
        } else if (percent / 10 > shown_ / 10 || shown_ < 0) {
            err_ << "Firmware upload: " << percent << "%\n" << std::flush;
        } else {
            return;
        }
        // Only a value that was actually written is remembered; skipped values return before this.
        shown_ = percent;
    }
    void End() {
        // A line end closes the redrawn bar, and only if a bar was drawn. Plain lines already end
        // with one.
        if (terminal_ && shown_ >= 0) {
            err_ << '\n';
        }
    }

  private:
    std::ostream& err_;
    const bool terminal_;
    int shown_ = -1;
};

// The runner's questions on a terminal: the password as the other commands ask for it, the card
// swap as a line to confirm with Enter, the stages as lines on standard error. Ctrl+C cancels only
// while the gateway is waited for; at a prompt it ends the program as it does anywhere else.
class TerminalCaller : public CommandCaller {
  public:
    // passwordFile_ is held by reference, so the string passed in must outlive the caller. Each
    // command passes its own member, which does.
    TerminalCaller(CliEnvironment& env, const std::string& passwordFile) : env_(env), passwordFile_(passwordFile) {}
    ~TerminalCaller() override = default;
    TerminalCaller(const TerminalCaller&) = delete;
    TerminalCaller& operator=(const TerminalCaller&) = delete;

    bool AskPassword(std::u16string& password) override {
        Secret typed;
        // The status is kept so the command can return it through PasswordStatus when the runner
        // reports that no password was given.
        status_ = ObtainPassword(env_, passwordFile_, "Password: ", typed);
        if (status_ != kExitOk) {
            return false;
        }
        // The converted copy is wiped right after being handed over, and the Secret wipes the
        // UTF-8 text when it goes out of scope.
        std::u16string wide = Utf16FromUtf8(typed.text);
        password.assign(wide);
        WipeSecret(wide);
        return true;
    }

    bool Confirm(CommandStage /*stage*/) override {
        // The interrupt guard is dropped before the prompt, so Ctrl+C at the prompt is not caught
        // and ends the program.
        interrupt_.reset();
        env_.err << "Change the SIM card now, then press Enter (Ctrl+C ends the program): " << std::flush;
        std::string line;
        // End of standard input declines the swap. The line end finishes the prompt line, and
        // Unconfirmed later tells the command why.
        if (!std::getline(env_.in, line)) {
            env_.err << '\n';
            unconfirmed_ = true;
            return false;
        }
        return true;
    }

    // Each waiting stage writes its line and installs the interrupt guard if none is held yet. The
    // other two stages write nothing here.
    void ShowStage(CommandStage stage) override {
        switch (stage) {
            case CommandStage::kSimSigningOff:
                Waiting(LBL_SIM_SIGNING_OFF);
                break;
            case CommandStage::kSimReadingCard:
                Waiting(LBL_SIM_READING);
                break;
            case CommandStage::kDetectorSearching:
                Waiting(LBL_SEARCHING_DETECTOR);
                break;
            case CommandStage::kSimChangeCard:  // Confirm asks
            case CommandStage::kSimCardRead:    // the command's result, on standard output
                break;
        }
    }

    // Without a guard (no waiting stage yet, or after Confirm or EndWaiting), no cancel is ever
    // requested.
    bool CancelRequested() override { return interrupt_ && interrupt_->Interrupted(); }

    // The upload's progress on standard error; Ctrl+C cancels it as the progress window's Cancel
    // does, rather than leaving the gateway mid-image with the progress bar cut off.
    void WatchUpload(UploadThread& upload) override {
        ProgressView progress(env_.err, env_.errIsTerminal);
        {
            // The guard lives only while the upload runs, and is released before the bar's closing
            // line end.
            const InterruptGuard interrupt;
            progress.Show(0);  // before the upload thread can have moved on, however busy the machine
            while (!upload.Finished()) {
                // Cancel is asked for only once; later Ctrl+C presses are ignored while the thread
                // winds down.
                if (!uploadCancelled_ && interrupt.Interrupted()) {
                    upload.Cancel();
                    uploadCancelled_ = true;
                }
                progress.Show(upload.Percent());
                // Polls the thread's progress ten times a second.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // One last draw after the thread has finished, so the final percent is always shown,
            // even when it moved during the last sleep.
            progress.Show(upload.Percent());
        }
        progress.End();
    }

    // The status after AskPassword gave none (its line is written).
    int PasswordStatus() const { return status_; }
    // Standard input ended at the card swap prompt.
    bool Unconfirmed() const { return unconfirmed_; }
    // Ctrl+C cancelled the firmware upload.
    bool UploadCancelled() const { return uploadCancelled_; }
    // Drops the interrupt guard once the runner has returned, so a later Ctrl+C is no longer taken
    // as a cancel.
    void EndWaiting() { interrupt_.reset(); }

  private:
    void Waiting(TextId text) {
        env_.err << CatalogueLine(text) << " (Ctrl+C cancels)\n" << std::flush;
        // The guard is created once; later stages reuse it until Confirm or EndWaiting resets it.
        if (!interrupt_) {
            interrupt_.emplace();
        }
    }

    CliEnvironment& env_;
    const std::string& passwordFile_;
    std::optional<InterruptGuard> interrupt_;
    int status_ = kExitOk;
    bool unconfirmed_ = false;
    bool uploadCancelled_ = false;
};

// The gateway for one command: the link, its worker threads and the enumerator that finds it.
class DeviceSession {
  public:
    // flag_ is declared before link_, so it exists when the link is given its address and is
    // destroyed after the link. The link starts at once, so the session is live as soon as it is
    // constructed.
    DeviceSession(CliEnvironment& env, std::unique_ptr<HidEnumerator> enumerator)
        : env_(env), enumerator_(std::move(enumerator)), link_(&flag_, env.timeouts) {
        link_.Start();
    }
    ~DeviceSession() {
        // The link's password field is wiped before its threads are stopped.
        WipePasswordField(link_);
        // Stopping in the destructor's body ends the worker threads before any member is
        // destroyed, including the flag and the discovery stream they write to.
        link_.Stop();
    }

    // The gateway as the runner takes it; discovery's own lines are not the command's output.
    CommandDevice Device() { return CommandDevice{link_, *enumerator_, {&discovery_, &discovery_}}; }

    // The line and status of a command whose first steps did not lead to the gateway; kExitOk for
    // kReady. A missing password has had its line written by the caller that was asked for it.
    int NotStarted(CommandStart start, const TerminalCaller& caller) {
        switch (start) {
            case CommandStart::kReady:
            case CommandStart::kDeclined:  // the command line is always ready: it validates first
                return kExitOk;
            case CommandStart::kNotConnected:
                return Fail(env_, kExitNotConnected, CatalogueLine(MSG_NOT_CONNECTED));
            case CommandStart::kAccessDenied:
                return Fail(env_, kExitNotConnected, CatalogueLine(AccessDeniedMessage()));
            case CommandStart::kIncompatibleVersion:
                return Fail(env_, kExitIncompatible,
                            CatalogueLine(MSG_VERSION_INCOMPATIBLE) + " (version " +
                                std::to_string(link_.DeviceVersion()) + ", this command needs " +
                                std::to_string(kCompatibleDeviceVersion) + ")");
            case CommandStart::kNoPassword:
                return caller.PasswordStatus();
        }
        // Reached only for a value outside the listed cases of the enum.
        return kExitNotConnected;
    }

    // The failure line of an operation: that the gateway was disconnected when the back end saw it
    // unplugged, the link's own word when a transfer was refused otherwise.
    int Failed(int status, TextId message, const std::string& detail) {
        // Precedence: first a gateway the back end saw unplugged, then any message the link
        // raised, then the caller's message. The detail is appended in parentheses only when it is
        // non-empty.
        const TextId said = link_.DeviceGone() ? MSG_GATEWAY_DISCONNECTED : flag_.Failed() ? MSG_COMM_FAILED : message;
        return Fail(env_, status, CatalogueLine(said) + (detail.empty() ? "" : " (" + detail + ")"));
    }

    ReportLink& Link() { return link_; }
    HidEnumerator& Enumerator() { return *enumerator_; }

  private:
    CliEnvironment& env_;
    std::unique_ptr<HidEnumerator> enumerator_;
    FailureFlag flag_;
    ReportLink link_;
    std::ostringstream discovery_;
};

// The chosen gateway with its link running, for one command; kExitOk, or the status after the
// failure line.
int StartSession(CliEnvironment& env, const std::string& simulatorOption, std::optional<DeviceSession>& session) {
    std::unique_ptr<HidEnumerator> enumerator;
    // The optional is filled only on success, so callers test the status before dereferencing it.
    if (int s = ChooseGateway(env, simulatorOption, enumerator); s != kExitOk) {
        return s;
    }
    session.emplace(env, std::move(enumerator));
    return kExitOk;
}

// The status of a read, after the failure line when it failed.
int ReadStatus(DeviceSession& session, const ReadResult& r) {
    if (r.outcome == ReadOutcome::kRead) {
        return kExitOk;
    }
    if (r.outcome == ReadOutcome::kWrongPassword) {
        return session.Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
    }
    return session.Failed(kExitDevice, MSG_DEVICE_READ_FAILED, ReadDetail(r));
}

// Writes the image to the open gateway, with a read-back compared with it when `verify`: kExitOk,
// or the status after the failure line.
int WriteToGateway(CliEnvironment& env, DeviceSession& session, CommandDevice& device, TerminalCaller& caller,
                   const ConfigImage& image, bool verify) {
    // back receives the read-back only when verify is set. A null pointer asks the runner for no
    // read-back.
    ConfigImage back;
    const WriteCommandResult r = RunConfigurationWrite(device, caller, image, verify ? &back : nullptr);
    if (r.start != CommandStart::kReady) {
        return session.NotStarted(r.start, caller);
    }
    if (r.write.outcome == WriteOutcome::kWrongPassword) {
        return session.Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
    }
    if (r.write.outcome != WriteOutcome::kWritten) {
        return session.Failed(kExitDevice, MSG_DEVICE_WRITE_FAILED, WriteDetail(r.write));
    }
    // The write is reported as done before the read-back is checked, so a verify failure appears
    // after this line.
    env.out << CatalogueLine(MSG_DEVICE_WRITE_DONE) << '\n';
    if (!verify) {
        return kExitOk;
    }
    // The read-back gets the same failure lines and statuses as any other read.
    if (int s = ReadStatus(session, r.verify); s != kExitOk) {
        return s;
    }
    if (back != image) {
        // Every byte counts here, those no field shows included (text after its terminator, the
        // reserved tail); should none of the listed differences explain it, the first byte does.
        auto differences = DiffImages(image, back, true);
        if (differences.empty()) {
            // mismatch gives the first differing position, and its offset from the start is the
            // byte number. Images that first differ at offset 37 report "byte 37".
            const auto [sent, held] = std::ranges::mismatch(image.Data(), back.Data());
            differences.push_back("byte " + std::to_string(sent - image.Data().begin()));
        }
        // The count and the first difference are reported; "korvan-cli" status kExitVerify sets
        // this apart from a failed write.
        return Fail(env, kExitVerify,
                    "verify: the gateway holds other values than were sent (" + std::to_string(differences.size()) +
                        " differences; first: " + differences.front() + ")");
    }
    env.out << "Verified: the gateway holds the " << kImageSize << " bytes that were sent\n";
    return kExitOk;
}

}  // namespace

// gateway_ is built on the same app; Run asks it whether its list command was parsed.
DeviceCommands::DeviceCommands(CLI::App& app) : gateway_(app) {
    // Options on the app itself apply to every subcommand, so each device command reads simulator_
    // and passwordFile_.
    app.add_flag("--simulator", simulator_,
                 "Talk to the built-in simulated gateway instead of USB; OPTIONS as for KORVAN_SIMULATOR "
                 "(--simulator=password=1234,image=site.gsm)")
        ->type_name("[=OPTIONS]");
    app.add_option("--password-file", passwordFile_,
                   "Read the gateway's password from the first line of this file (- for standard input) "
                   "instead of asking for it");

    read_ = app.add_subcommand("read", "Read the configuration from the gateway into a file.");
    read_->add_option("-o,--output", output_,
                      "File to write: .gsm, or .json for the JSON form, or - for JSON on standard output "
                      "(replaced atomically)")
        ->required();

    write_ = app.add_subcommand(
        "write", "Write a configuration to the gateway. It is validated first, as the window does; a failing "
                 "rule stops the command with status 1.");
    // file_ is the positional argument of write, firmware and search alike. Run acts on the first
    // of these that was parsed, in its fixed order.
    write_->add_option("file", file_, "Configuration (.gsm or .json)")->required();
    write_->add_flag("--verify", verify_,
                     "Read the configuration back afterwards and compare it with what was sent (status 9 when "
                     "they differ)");

    password_ = app.add_subcommand(
        "password", "Change the gateway's password. Asks for the current password, then twice for the new one.");
    password_->add_option("--new-password-file", newPasswordFile_,
                          "Read the new password from the first line of this file instead of asking for it");

    version_ = app.add_subcommand("version", "Show this tool's version and the gateway's firmware version and name.");
    // json_ is shared by version and diagnostics, so each one reads the same member.
    version_->add_flag("--json", json_,
                       "JSON for scripts: {\"programVersion\", \"gateway\": {\"name\", \"firmwareVersion\", \"usbVersion\"}}; "
                       "gateway is null when none answered");

    diagnostics_ = app.add_subcommand(
        "diagnostics", "Show the gateway's self-test: its six checks, the SIM's memory locations, the GSM signal and "
                       "the IMEI.");
    diagnostics_->add_flag("--watch", watch_,
                           "Ask again every second until interrupted (Ctrl+C); an unplugged gateway is reported and "
                           "found again when it returns");
    diagnostics_->add_flag("--json", json_,
                           "JSON for scripts, one object per answer on one line: the six checks as true or false, "
                           "simLocations and gsmSignalPercent (null when the gateway does not say) and imei");

    firmware_ = app.add_subcommand(
        "firmware", "Upgrade the gateway's firmware from a .bin file, with a progress bar on a terminal (plain "
                    "lines otherwise). Ctrl+C cancels the upload (status 7).");
    firmware_->add_option("file", file_, "Firmware file (.bin)")->required();
    firmware_->add_flag("--check", check_,
                        "Send nothing: read and check the file in full as the upgrade does, and show its size, "
                        "block count, the checksums the upload would send and its SHA-256, and the attached "
                        "gateway's current firmware version (asked for by the version query alone)");
    firmware_->footer(
        "If an upload fails or is cancelled, the upload simply stops: the gateway is not told, nothing is retried, "
        "and the gateway has not taken the new firmware, which it accepts only in answer to the checksum of the "
        "whole image sent at the very end. Run the command again to send the whole image from the start.");

    sim_ = app.add_subcommand(
        "sim", "Replace the gateway's SIM card: the gateway signs off the GSM network, you change the card and "
               "press Enter, and the gateway reads the new card. Ctrl+C while it waits cancels (status 7).");

    search_ = app.add_subcommand(
        "search", "Teach the gateway the wireless sensor of an RF input, as the RF inputs page does, and store the "
                  "sensor's address and suffix into that input of a configuration file. The file is replaced "
                  "atomically, and only when a sensor was found. Ctrl+C cancels the search (status 7).");
    search_->add_option("input", rfInput_, "RF input, 1 to 10 as \"show\" numbers them; its sensor type (1 to 6) "
                                           "says what kind of sensor to search for")
        ->required()
        ->check(CLI::Range(1, kRfInputs));
    search_->add_option("file", file_, "Configuration (.gsm or .json) that receives the address")->required();

    tavrel_ = app.add_subcommand(
        "tavrel", "Assign a Tavrel action to the Tavrel touch panel, as the Tavrel page's button does. Needs no "
                  "password; the gateway does not answer it.");
    tavrel_->add_option("action", tavrelAction_, "Tavrel action, 1 to 10 as \"show\" numbers them")
        ->required()
        ->check(CLI::Range(1, kTavrelAssignableActions));
}

// Subcommands are tried in a fixed order. The list command comes last and needs only an
// enumerator, not a running session.
int DeviceCommands::Run(CliEnvironment& env) {
    if (read_->parsed()) {
        return Read(env);
    }
    if (write_->parsed()) {
        return Write(env);
    }
    if (password_->parsed()) {
        return Password(env);
    }
    if (version_->parsed()) {
        return Version(env);
    }
    if (diagnostics_->parsed()) {
        return Diagnostics(env);
    }
    if (firmware_->parsed()) {
        return Firmware(env);
    }
    if (sim_->parsed()) {
        return SimCard(env);
    }
    if (search_->parsed()) {
        return Search(env);
    }
    if (tavrel_->parsed()) {
        return Tavrel(env);
    }
    if (gateway_.ListParsed()) {
        std::unique_ptr<HidEnumerator> enumerator;
        const int s = ChooseGateway(env, simulator_, enumerator);
        return s != kExitOk ? s : gateway_.List(env, *enumerator);
    }
    // Reached when nothing was parsed, such as a bare korvan-cli with only global options.
    return Fail(env, kExitUsage, "no command given (see \"korvan-cli --help\")");
}

// Opens a session, asks for the password through the caller and reads the whole image. The
// session, and with it the link, ends on return.
int DeviceCommands::ReadFromGateway(CliEnvironment& env, ConfigImage& image) {
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    CommandDevice device = session->Device();
    TerminalCaller caller(env, passwordFile_);
    const ReadCommandResult r = RunConfigurationRead(device, caller, image);
    if (r.start != CommandStart::kReady) {
        return session->NotStarted(r.start, caller);
    }
    return ReadStatus(*session, r.read);
}

int DeviceCommands::Read(CliEnvironment& env) {
    ConfigImage image;
    if (int s = ReadFromGateway(env, image); s != kExitOk) {
        return s;
    }
    // The form follows the output name (.gsm, .json or "-"), and the terminal flag is passed along
    // with the stream.
    if (auto e = WriteOutput(output_, FormByName(output_), image, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    if (output_ == "-") {
        return kExitOk;  // standard output holds the configuration and nothing else
    }
    // The completion line goes to standard output only when the configuration went to a file.
    env.out << CatalogueLine(MSG_DEVICE_READ_DONE) << '\n';
    return kExitOk;
}

int DeviceCommands::Write(CliEnvironment& env) {
    ConfigImage image;
    // env.in is passed so that "-" can load the configuration from standard input.
    if (auto e = LoadImageFile(file_, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    // Validation runs before any gateway is sought, so an invalid file fails even with no device
    // attached. Only the first problem is named; the count points to validate for the rest.
    const auto problems = FindValidationProblems(image);
    if (!problems.empty()) {
        return Fail(env, kExitNegative,
                    file_ + ": " + ProblemLocation(problems.front()) + ": " +
                        CatalogueLine(ValidationMessage(problems.front().rule)) +
                        (problems.size() > 1 ? " (\"korvan-cli validate\" lists all " + std::to_string(problems.size()) +
                                                   " problems)"
                                             : ""));
    }
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    CommandDevice device = session->Device();
    TerminalCaller caller(env, passwordFile_);
    return WriteToGateway(env, *session, device, caller, image, verify_);
}

// Reads the image, lets change edit it, and writes it back with verify, all within one session.
int DeviceCommands::UpdateGateway(CliEnvironment& env, const GatewayChange& change) {
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    CommandDevice device = session->Device();
    TerminalCaller caller(env, passwordFile_);
    ConfigImage image;
    const ReadCommandResult r = RunConfigurationRead(device, caller, image);
    if (r.start != CommandStart::kReady) {
        return session->NotStarted(r.start, caller);
    }
    if (int s = ReadStatus(*session, r.read); s != kExitOk) {
        return s;
    }
    bool write = false;
    // change sets write when there is something to send. A kExitOk status with write left false
    // ends the command without a write.
    if (int s = change(image, write); s != kExitOk || !write) {
        return s;
    }
    // The same connection, so the password given for the read serves the write.
    return WriteToGateway(env, *session, device, caller, image, true);
}

int DeviceCommands::Password(CliEnvironment& env) {
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    CommandDevice device = session->Device();
    TerminalCaller caller(env, passwordFile_);
    // The gateway is opened before any prompt, so a missing or refused gateway is reported before
    // any password is asked for.
    if (const CommandStart start = OpenGateway(device, false); start != CommandStart::kReady) {
        return session->NotStarted(start, caller);
    }
    Secret old, fresh, confirmation;
    if (int s = ObtainPassword(env, passwordFile_, "Current password: ", old); s != kExitOk) {
        return s;
    }
    if (int s = ObtainPassword(env, newPasswordFile_, "New password: ", fresh); s != kExitOk) {
        return s;
    }
    // The repeat is asked only when the new password was typed. When it comes from a file, the
    // confirmation is a copy of it, so the match check always passes.
    if (newPasswordFile_.empty()) {
        if (int s = ObtainPassword(env, {}, "Repeat the new password: ", confirmation); s != kExitOk) {
            return s;
        }
    } else {
        confirmation.text = fresh.text;
    }
    std::u16string oldWide = Utf16FromUtf8(old.text), newWide = Utf16FromUtf8(fresh.text),
                   confirmWide = Utf16FromUtf8(confirmation.text);
    const PasswordCommandResult r = RunPasswordChange(device, caller, oldWide, newWide, confirmWide);
    // The UTF-16 copies are wiped right after the runner returns, before any outcome is reported.
    // The Secrets wipe the UTF-8 text when they go out of scope.
    WipeSecret(oldWide), WipeSecret(newWide), WipeSecret(confirmWide);
    const PasswordChangeOutcome outcome = r.outcome;
    // The runner's verdict on the new password is reported before the transfer outcome.
    switch (r.check) {
        case NewPasswordCheck::kEmpty:
            return Fail(env, kExitPassword, "the new password is empty; a gateway's password cannot be removed");
        case NewPasswordCheck::kMismatch:
            return Fail(env, kExitPassword, CatalogueLine(MSG_PASSWORD_MISMATCH));
        case NewPasswordCheck::kAcceptable:
            break;
    }
    switch (outcome) {
        case PasswordChangeOutcome::kChanged:
            env.out << CatalogueLine(MSG_PASSWORD_CHANGED) << '\n';
            return kExitOk;
        case PasswordChangeOutcome::kRejected:
            return session->Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
        case PasswordChangeOutcome::kNotSent:
            return session->Failed(kExitDevice, MSG_COMM_FAILED, "the request was not taken");
        case PasswordChangeOutcome::kNoAnswer:
            return session->Failed(kExitDevice, MSG_COMM_FAILED, "no answer");
        case PasswordChangeOutcome::kStopped:
            return session->Failed(kExitDevice, MSG_COMM_FAILED, "stopped");
    }
    // Reached only for a value outside the listed outcomes.
    return kExitDevice;
}

}  // namespace korvan::cli

namespace korvan::cli {

int DeviceCommands::Version(CliEnvironment& env) {
    std::unique_ptr<HidEnumerator> enumerator;
    if (int s = ChooseGateway(env, simulator_, enumerator); s != kExitOk) {
        return s;
    }
    const std::string program = Utf8FromUtf16(kProgramVersion);
    // The JSON form is one document, written once the gateway has answered or failed.
    Json json{{"programVersion", program}, {"gateway", nullptr}};
    // finish writes the JSON document, with gateway still null unless it was filled, on every path
    // that passes through it. On failure the failure line has already been written.
    const auto finish = [&](int status) {
        if (json_) {
            PrintJson(env.out, json);
        }
        return status;
    };
    // In text form the program's version is written before the gateway is asked, so it appears
    // even when the gateway fails.
    if (!json_) {
        env.out << Labelled(LBL_PROGRAM_VERSION, program) << '\n';
    }
    // A plain DeviceSession is enough here, because the enumerator was already chosen above.
    DeviceSession session(env, std::move(enumerator));
    CommandDevice device = session.Device();
    TerminalCaller caller(env, passwordFile_);
    const VersionCommandResult command = RunVersionQuery(device, caller);
    if (command.start != CommandStart::kReady) {
        return finish(session.NotStarted(command.start, caller));
    }
    const VersionResult& r = command.version;
    if (r.outcome != VersionOutcome::kAnswered) {
        return finish(session.Failed(kExitDevice, MSG_COMM_FAILED,
                                     r.outcome == VersionOutcome::kOtherAnswer ? "unexpected answer" : "no answer"));
    }
    if (json_) {
        json["gateway"] = Json{{"name", Utf8FromLatin1(r.version.name)},
                               {"firmwareVersion", Utf8FromLatin1(r.version.firmwareVersion)},
                               {"usbVersion", session.Link().DeviceVersion()}};
        return finish(kExitOk);
    }
    env.out << Labelled(LBL_FIRMWARE_VERSION, Utf8FromLatin1(r.version.firmwareVersion)) << '\n'
            << Labelled(LBL_GATEWAY_NAME, Utf8FromLatin1(r.version.name)) << '\n'
            << "USB version number: " << session.Link().DeviceVersion() << '\n';
    return kExitOk;
}

int DeviceCommands::Diagnostics(CliEnvironment& env) {
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    {
        CommandDevice device = session->Device();
        TerminalCaller caller(env, passwordFile_);
        if (const CommandStart start = BeginDiagnostics(device, caller); start != CommandStart::kReady) {
            return session->NotStarted(start, caller);
        }
    }
    // poll counts from 1. It decides whether a blank line separates watched text blocks, and it
    // bounds the loop by env.watchCount.
    for (int poll = 1;; ++poll) {
        const DiagnosticsResult r = [&] {
            // Each poll holds a LinkOperation on the link, and discovery's lines go to a stream
            // that is thrown away, since the gateway may be found again while watching.
            LinkOperation operation(session->Link());
            std::ostringstream discovery;
            return PollDiagnostics(session->Link(), session->Enumerator(), {&discovery, &discovery});
        }();
        int status = kExitOk;
        switch (r.outcome) {
            case DiagnosticsOutcome::kValues:
                if (json_) {
                    PrintJson(env.out, DiagnosticsJson(r.diagnostics), true);
                } else {
                    if (watch_ && poll > 1) {
                        env.out << '\n';
                    }
                    PrintDiagnostics(env.out, r.diagnostics);
                }
                // Flushed on every poll so a watcher, or a pipe, gets each answer at once.
                env.out.flush();
                break;
            case DiagnosticsOutcome::kWrongPassword:
                // A wrong password ends the command even while watching.
                return session->Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
            case DiagnosticsOutcome::kNotConnected:
                // The failure line is written. When watching, the loop goes on and polls again
                // after the interval.
                status = Fail(env, kExitNotConnected,
                              CatalogueLine(r.accessDenied ? AccessDeniedMessage() : MSG_NOT_CONNECTED));
                break;
            case DiagnosticsOutcome::kNotSent:
            case DiagnosticsOutcome::kNoAnswer:
            case DiagnosticsOutcome::kOtherAnswer:
            case DiagnosticsOutcome::kStopped:
                status = session->Failed(kExitDevice, MSG_COMM_FAILED, {});
                break;
        }
        // Watching goes on through a lost gateway, as the window does; a single poll reports it.
        if (!watch_) {
            return status;
        }
        // A positive watchCount ends the watch after that many polls, with status 0 whatever the
        // last poll gave. Zero or less never ends the loop from here.
        if (env.watchCount > 0 && poll >= env.watchCount) {
            return kExitOk;
        }
        std::this_thread::sleep_for(env.watchInterval);
    }
}

int DeviceCommands::Firmware(CliEnvironment& env) {
    FirmwareImage image;
    // The file is read and checked in full before any gateway is sought, so a bad file fails with
    // no device attached and --check reports the same problems.
    if (const FirmwareFileOutcome f = ReadFirmwareFile(FilePath(file_), image);
        f != FirmwareFileOutcome::kRead) {
        // The window's own reasons where it has them, in the chosen language.
        const std::string reason = f == FirmwareFileOutcome::kEmptyImage  ? CatalogueLine(MSG_FW_FILE_NO_IMAGE)
                                   : f == FirmwareFileOutcome::kTooLarge ? CatalogueLine(MSG_FW_FILE_TOO_LARGE)
                                                                         : FirmwareFileProblem(f);
        return Fail(env, kExitInput, CatalogueLine(MSG_FW_FILE_READ_FAILED) + " (" + file_ + ": " + reason + ")");
    }
    if (check_) {
        return CheckFirmware(env, image);
    }
    std::optional<DeviceSession> session;
    if (int s = StartSession(env, simulator_, session); s != kExitOk) {
        return s;
    }
    CommandDevice device = session->Device();
    TerminalCaller caller(env, passwordFile_);
    // The gateway is opened first, and then the runner's own start is checked separately.
    if (const CommandStart opened = OpenGateway(device, false); opened != CommandStart::kReady) {
        return session->NotStarted(opened, caller);
    }
    const FirmwareCommandResult command = RunFirmwareUpgrade(device, caller, image);
    if (command.start != CommandStart::kReady) {
        return session->NotStarted(command.start, caller);
    }
    const FirmwareStartResult& start = command.request;
    // The gateway's error number is given as the detail of the failure line.
    const auto failed = [&](std::int32_t number) {
        return session->Failed(kExitDevice, MSG_FW_UPGRADE_FAILED, "error " + std::to_string(number));
    };
    switch (start.outcome) {
        case FirmwareStartOutcome::kAccepted:
            break;
        case FirmwareStartOutcome::kWrongPassword:
            return session->Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
        case FirmwareStartOutcome::kRefused:
        case FirmwareStartOutcome::kUnexpectedAnswer:
            // Refusals and unexpected answers carry a number from the gateway; transport failures
            // carry none.
            return failed(start.number);
        case FirmwareStartOutcome::kNotSent:
        case FirmwareStartOutcome::kNoAnswer:
        case FirmwareStartOutcome::kStopped:
            return session->Failed(kExitDevice, MSG_FW_UPGRADE_FAILED, {});
    }
    const UploadResult& result = command.upload;
    const bool cancelled = caller.UploadCancelled();
    // An incomplete upload that Ctrl+C cancelled gets its own line in words. Any other incomplete
    // upload reports the runner's error number.
    if (!result.completed && cancelled) {
        // The cancel's error number (2630) is the window's way to say so; here it is said in words.
        return Fail(env, kExitDevice, "firmware upload cancelled (Ctrl+C); the firmware was not upgraded");
    }
    if (!result.completed) {
        return failed(result.number);
    }
    env.out << CatalogueLine(MSG_FW_UPGRADE_DONE) << '\n';
    return kExitOk;
}

}  // namespace korvan::cli

namespace korvan::cli {

namespace {

}  // namespace

namespace {

// Always four upper-case digits after "0x", the highest nibble first: 255 gives "0x00FF" and
// 0x1A2B gives "0x1A2B".
std::string Hex16(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 15];
    }
    return out;
}

// What the upload of `image` would send and what identifies the file, on `out`.
void PrintFirmwareFile(std::ostream& out, const std::string& name, const FirmwareImage& image) {
    const std::size_t blocks = image.Blocks();
    out << "Firmware file: " << name << '\n'
        << "Size: " << kFirmwareFileHeaderSize + image.imageSize << " bytes (a " << kFirmwareFileHeaderSize
        << "-byte header and an image of " << image.imageSize << " bytes)\n"
        << "Blocks: " << blocks << " of " << kFirmwareBlockSize << " bytes";
    // Padding is what the buffer holds beyond the image. For example, a 5000-byte image in an
    // 8192-byte buffer reports 3192.
    if (const std::size_t padding = image.buffer.size() - image.imageSize; padding > 0) {
        out << " (the last padded with " << padding << " bytes of 0xFF)";
    }
    out << "\nBlock checksums, sent with each block:";
    constexpr std::size_t kPerLine = 8;
    for (std::size_t block = 0; block < blocks; ++block) {
        // Eight checksums per line, each line labelled with its block range. Twenty blocks give
        // 0-7, 8-15 and 16-19, and a lone last block such as 16 is labelled by its number alone.
        if (block % kPerLine == 0) {
            const std::size_t last = std::min(block + kPerLine, blocks) - 1;
            out << "\n  block " << block << (last > block ? "-" + std::to_string(last) : std::string()) << ":";
        }
        out << ' ' << Hex16(FirmwareChecksum(image.Block(block)));
    }
    // The image checksum covers the whole padded buffer, unlike the size and the hash.
    out << "\nImage checksum, sent at the end: " << Hex16(FirmwareChecksum(image.buffer)) << '\n';
    Sha256 hash;
    hash.Update(image.header);
    // The hash covers the header and the image without padding.
    hash.Update(std::span<const std::uint8_t>(image.buffer).first(image.imageSize));
    out << "SHA-256: " << HexDigest(hash.Finish()) << '\n';
}

}  // namespace

int DeviceCommands::CheckFirmware(CliEnvironment& env, const FirmwareImage& image) {
    // The file's description comes first, so it is shown whatever the gateway does afterwards.
    PrintFirmwareFile(env.out, file_, image);
    std::unique_ptr<HidEnumerator> enumerator;
    if (int s = ChooseGateway(env, simulator_, enumerator); s != kExitOk) {
        return s;
    }
    DeviceSession session(env, std::move(enumerator));
    CommandDevice device = session.Device();
    TerminalCaller caller(env, passwordFile_);
    const VersionCommandResult command = RunVersionQuery(device, caller);
    // Having no gateway is not a failure here: the check of the file stands on its own, and status
    // 0 is returned.
    if (command.start == CommandStart::kNotConnected) {
        env.out << "Gateway: none attached\n";
        return kExitOk;
    }
    if (command.start != CommandStart::kReady) {
        return session.NotStarted(command.start, caller);
    }
    const VersionResult& r = command.version;
    if (r.outcome != VersionOutcome::kAnswered) {
        return session.Failed(kExitDevice, MSG_COMM_FAILED,
                              r.outcome == VersionOutcome::kOtherAnswer ? "unexpected answer" : "no answer");
    }
    // Only the name and firmware version are shown here; the version command also shows the USB
    // number.
    env.out << Labelled(LBL_GATEWAY_NAME, Utf8FromLatin1(r.version.name)) << '\n'
            << Labelled(LBL_FIRMWARE_VERSION, Utf8FromLatin1(r.version.firmwareVersion)) << '\n';
    return kExitOk;
}

int DeviceCommands::SimCard(CliEnvironment& env) {
    std::unique_ptr<HidEnumerator> enumerator;
    if (int s = ChooseGateway(env, simulator_, enumerator); s != kExitOk) {
        return s;
    }
    DeviceSession session(env, std::move(enumerator));
    CommandDevice device = session.Device();
    TerminalCaller caller(env, passwordFile_);
    const SimReplacementOutcome outcome = RunSimCardReplacement(device, caller);
    // The guard taken by the waiting stages is dropped once the runner returns, before any result
    // is reported.
    caller.EndWaiting();
    switch (outcome) {
        case SimReplacementOutcome::kCardRead:
            env.out << CatalogueLine(LBL_SIM_READ) << '\n';
            return kExitOk;
        case SimReplacementOutcome::kNotConnected:
        case SimReplacementOutcome::kAccessDenied:
            // The runner's connection outcomes are mapped to command starts, so they get the same
            // lines as a failed opening.
            return session.NotStarted(outcome == SimReplacementOutcome::kAccessDenied ? CommandStart::kAccessDenied
                                                                                      : CommandStart::kNotConnected,
                                      caller);
        case SimReplacementOutcome::kNoPassword:
            return caller.PasswordStatus();
        case SimReplacementOutcome::kSignOffFailed:
            return session.Failed(kExitDevice, MSG_DEVICE_WRITE_FAILED, "the sign-off request was not taken or not answered");
        case SimReplacementOutcome::kWrongPassword:
            return session.Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
        case SimReplacementOutcome::kCardChangeNotSent:
            return session.Failed(kExitDevice, MSG_COMM_FAILED, "the card change was not taken");
        case SimReplacementOutcome::kConnectionLost:
            return session.Failed(kExitDevice, MSG_COMM_FAILED, "the gateway went away while it was waited for");
        case SimReplacementOutcome::kCancelled:
            break;
    }
    // kCancelled leaves the switch to reach this point. Unconfirmed tells apart end of input at
    // the card prompt and Ctrl+C while waiting.
    return Fail(env, kExitDevice,
                caller.Unconfirmed()
                    ? "standard input ended before the card change was confirmed; the new card was not read"
                    : "SIM card replacement cancelled (Ctrl+C); the new card was not read");
}

int DeviceCommands::Search(CliEnvironment& env) {
    // Refused before anything is read, because the result is written back into the same file.
    if (file_ == "-") {
        return Fail(env, kExitUsage, "search stores the address into a file; standard input cannot be written back");
    }
    ConfigImage image;
    if (auto e = LoadImageFile(file_, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    // CLI11 has range-checked the input to 1..kRfInputs, and k is its zero-based index.
    const int k = rfInput_ - 1;
    // The sensor type is read before the search, for use in the not-searchable message and in the
    // found address's text.
    const std::uint8_t sensorType = RfInput(image, static_cast<std::size_t>(k)).sensorType().Get();
    std::unique_ptr<HidEnumerator> enumerator;
    if (int s = ChooseGateway(env, simulator_, enumerator); s != kExitOk) {
        return s;
    }
    DeviceSession session(env, std::move(enumerator));
    CommandDevice device = session.Device();
    TerminalCaller caller(env, passwordFile_);
    // The runner changes the image whatever the outcome, as the page's record; the file receives it
    // only when a sensor was found.
    const DetectorSearchResult result = RunDetectorSearch(device, caller, image, k);
    caller.EndWaiting();
    switch (result.outcome) {
        case DetectorSearchOutcome::kFound:
            break;
        case DetectorSearchOutcome::kNotSearchable:
            return Fail(env, kExitInput,
                        file_ + ": RF input " + std::to_string(rfInput_) + " has sensor type " +
                            std::to_string(sensorType) +
                            ", which learns no address from the air; give it a sensor type from 1 to 6 first");
        case DetectorSearchOutcome::kNotConnected:
        case DetectorSearchOutcome::kAccessDenied:
            return session.NotStarted(result.outcome == DetectorSearchOutcome::kAccessDenied
                                          ? CommandStart::kAccessDenied
                                          : CommandStart::kNotConnected,
                                      caller);
        case DetectorSearchOutcome::kNoPassword:
            return caller.PasswordStatus();
        case DetectorSearchOutcome::kNotSent:
            return session.Failed(kExitDevice, MSG_COMM_FAILED, "the search request was not taken");
        case DetectorSearchOutcome::kWrongPassword:
            return session.Failed(kExitPassword, MSG_WRONG_PASSWORD, {});
        case DetectorSearchOutcome::kConnectionLost:
            return session.Failed(kExitDevice, MSG_COMM_FAILED, "the gateway went away while it was waited for");
        case DetectorSearchOutcome::kCancelled:
            // An unsent stop writes a failure line of its own. The status returned is still the
            // cancel's, which is the same kExitDevice.
            if (result.stopNotSent) {
                Fail(env, kExitDevice, CatalogueLine(MSG_COMM_FAILED) + " (the stop request was not taken)");
            }
            return Fail(env, kExitDevice, "detector search cancelled (Ctrl+C); " + file_ + " is unchanged");
    }
    // Reached only on kFound, so the file is replaced only when a sensor answered; the form again
    // follows the file's name.
    if (auto e = WriteOutput(file_, FormByName(file_), image, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    // The address is formatted according to the input's sensor type, as it was read before the
    // search.
    env.out << CatalogueLine(RFI_DETECTOR_FOUND) << ' ' << Utf8FromUtf16(DetectorAddressText(result.detector, sensorType))
            << '\n';
    return kExitOk;
}

int DeviceCommands::Tavrel(CliEnvironment& env) {
    std::unique_ptr<HidEnumerator> enumerator;
    if (int s = ChooseGateway(env, simulator_, enumerator); s != kExitOk) {
        return s;
    }
    DeviceSession session(env, std::move(enumerator));
    CommandDevice device = session.Device();
    TerminalCaller caller(env, passwordFile_);
    // Actions are numbered from 1 on the command line and from 0 for the runner.
    switch (RunTavrelAssignment(device, caller, tavrelAction_ - 1)) {
        case TavrelAssignmentOutcome::kSent:
            env.out << CatalogueLine(MSG_TAVREL_ASSIGN_SENT) << '\n';
            return kExitOk;
        case TavrelAssignmentOutcome::kNoSuchAction:
            return Fail(env, kExitUsage, "the Tavrel action is a number from 1 to 10");
        case TavrelAssignmentOutcome::kNotConnected:
            return session.NotStarted(CommandStart::kNotConnected, caller);
        case TavrelAssignmentOutcome::kAccessDenied:
            return session.NotStarted(CommandStart::kAccessDenied, caller);
        case TavrelAssignmentOutcome::kNotSent:
            // kNotSent leaves the switch and is reported by the failure line after it.
            break;
    }
    return session.Failed(kExitDevice, MSG_COMM_FAILED, "the request was not taken");
}

}  // namespace korvan::cli
