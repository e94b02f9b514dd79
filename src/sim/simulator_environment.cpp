/*
 * Turns the simulator's text setting, from the KORVAN_SIMULATOR variable or the --simulator
 * argument, into GatewaySimulatorOptions. ParseSimulatorSetting splits the value on commas and
 * each item on its first '='. It hands each key and value to ApplyOption, which parses a number,
 * duration, text, image file or fault and writes it into the options. The first bad item stops the
 * parse with a message. ChooseSimulator prefers the command-line option over the variable, and
 * MakeSimulatorEnumerator builds a gateway from the finished options.
 */
#include "sim/simulator_environment.h"

#include <charconv>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "model/read_file.h"

namespace korvan {

namespace {

// An image file must be either a full kGatewayImageSize image or exactly this many bytes;
// LoadImage zero-fills the bytes past a short one.
constexpr std::uintmax_t kShortImageSize = 8192;  // older images: the tail reads as zero

// Always returns at least one part: an empty text gives one empty part, and adjacent or trailing
// separators give empty parts, so "a,,b" splits into "a", "" and "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Reads decimal, or hexadecimal after a 0x or 0X prefix, and takes the whole text or nothing:
// trailing characters, an empty text, an overflowing value and one above max all give nullopt. The
// prefix counts only when something follows it, so "0x" alone is read as decimal and fails on the
// x.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// Always base 16, with the 0x prefix optional, so "ff" and "0xff" both give 255.
std::optional<std::uint64_t> ParseHex(std::string_view text, std::uint64_t max) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// A duration of at most a minute: "250", "250ms", "1500us", "2s" (a bare number is milliseconds).
std::optional<std::chrono::microseconds> ParseDuration(std::string_view text) {
    // A bare number counts as milliseconds, hence the default scale of 1000 microseconds.
    std::uint64_t scale = 1000;
    // "ms" and "us" are tested before "s" because both also end in s: "250ms" must not be read as
    // "250m" seconds.
    if (text.ends_with("ms")) {
        text.remove_suffix(2);
    } else if (text.ends_with("us")) {
        text.remove_suffix(2);
        scale = 1;
    } else if (text.ends_with("s")) {
        text.remove_suffix(1);
        scale = 1000 * 1000;
    }
    constexpr std::uint64_t kMinute = 60ull * 1000 * 1000;
    // The number itself may be hexadecimal, so "0x10ms" is 16 ms.
    const std::optional<std::uint64_t> value = ParseUnsigned(text, kMinute);
    // The value is at most a minute's count of microseconds and the scale at most a million, so
    // the product cannot overflow: "2s" gives 2 * 1,000,000 = 2,000,000 us and passes, "61s" gives
    // 61,000,000 and fails.
    if (!value || *value * scale > kMinute) {
        return std::nullopt;
    }
    return std::chrono::microseconds(*value * scale);
}

// A byte above 0x7E is refused whether char is signed (it then reads as negative, below 0x20) or
// unsigned.
bool IsPrintableAscii(std::string_view text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// Names must match exactly, so "refuse" and "refusal" are different kinds.
std::optional<SimFaultKind> ParseFaultKind(std::string_view name) {
    static constexpr std::pair<std::string_view, SimFaultKind> kKinds[] = {
        {"noanswer", SimFaultKind::kNoAnswer},     {"late", SimFaultKind::kLateAnswer},
        {"wrongcode", SimFaultKind::kWrongCode},   {"repeat", SimFaultKind::kRepeatPackets},
        {"refusal", SimFaultKind::kRefusal},       {"stall", SimFaultKind::kStallWrite},
        {"refuse", SimFaultKind::kRefuseTransfer}, {"unplug", SimFaultKind::kUnplug},
    };
    for (const auto& [text, kind] : kKinds) {
        if (text == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// "kind:command:index[:value]"; late and unplug take a duration as value.
std::optional<std::string> ParseFault(std::string_view text, SimFault& fault) {
    // Returns nullopt on success and a message otherwise. The fault is written only after kind,
    // command and index have all parsed, but a bad value leaves it partly filled.
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() < 3 || parts.size() > 4) {
        return "fault needs kind:command:index[:value], got \"" + std::string(text) + "\"";
    }
    const std::optional<SimFaultKind> kind = ParseFaultKind(parts[0]);
    if (!kind) {
        return "unknown fault kind \"" + std::string(parts[0]) +
               "\" (known: noanswer, late, wrongcode, repeat, refusal, stall, refuse, unplug)";
    }
    // Parsed against 255 first, so that a large number fails with the command message, then held
    // to the command codes 2 to 10.
    const std::optional<std::uint64_t> command = ParseUnsigned(parts[1], 255);
    if (!command || *command < 2 || *command > 10) {
        return "fault command must be a command code from 2 to 10, got \"" + std::string(parts[1]) + "\"";
    }
    const std::optional<std::uint64_t> index = ParseUnsigned(parts[2], 1'000'000);
    if (!index) {
        return "fault index must be a number, got \"" + std::string(parts[2]) + "\"";
    }
    fault.kind = *kind;
    fault.command = static_cast<std::uint8_t>(*command);
    fault.index = static_cast<std::uint32_t>(*index);
    // Without a fourth part the value stays 0, which the kinds read as their own default (response
    // code 99, or unplugged for good).
    fault.value = 0;
    if (parts.size() == 4) {
        // For late and unplug the value is a duration kept as whole milliseconds: "late:8:3:2s"
        // gives value 2000, "1500us" truncates to 1, and the one-minute limit keeps it at most
        // 60000.
        if (*kind == SimFaultKind::kLateAnswer || *kind == SimFaultKind::kUnplug) {
            const std::optional<std::chrono::microseconds> delay = ParseDuration(parts[3]);
            if (!delay) {
                return "fault value must be a duration of at most one minute (60s), such as 6000ms, got \"" +
                       std::string(parts[3]) + "\"";
            }
            fault.value = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*delay).count());
        } else {
            const std::optional<std::uint64_t> value = ParseUnsigned(parts[3], 65535);
            if (!value) {
                return "fault value must be a number, got \"" + std::string(parts[3]) + "\"";
            }
            fault.value = static_cast<std::uint32_t>(*value);
        }
    }
    return std::nullopt;
}

// Returns nullopt after filling image, or a message; on any error image is left untouched.
std::optional<std::string> LoadImage(const std::string& path, GatewayImage& image) {
    // One byte more than an image holds, so a larger file is refused without reading all of it; a
    // folder, a named pipe or a device is refused without waiting on it.
    const FileBytes file = ReadRegularFile(path, kGatewayImageSize);
    if (file.status == ReadFileStatus::kNotRegular) {
        return "image file \"" + path + "\" is not a regular file";
    }
    if (file.status == ReadFileStatus::kReadFailed) {
        return "cannot read image file \"" + path + "\"";
    }
    if (file.status != ReadFileStatus::kOk) {
        return "cannot open image file \"" + path + "\"";
    }
    const std::vector<std::uint8_t>& bytes = file.bytes;
    // A truncated read means the file holds more than a full image, so it is refused before its
    // size is checked against the two allowed sizes.
    if (file.truncated) {
        return "image file \"" + path + "\" has more than " + std::to_string(kGatewayImageSize) +
               " bytes; expected " + std::to_string(kGatewayImageSize) + " or " +
               std::to_string(kShortImageSize);
    }
    if (bytes.size() != kGatewayImageSize && bytes.size() != kShortImageSize) {
        return "image file \"" + path + "\" has " + std::to_string(bytes.size()) + " bytes; expected " +
               std::to_string(kGatewayImageSize) + " or " + std::to_string(kShortImageSize);
    }
    // Cleared first so that the tail past an 8192-byte image reads as zero rather than as whatever
    // image held before.
    image.fill(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(bytes[i]);
    }
    return std::nullopt;
}

// Applies one "key=value" option; returns what is wrong with it, if anything.
std::optional<std::string> ApplyOption(std::string_view key, std::string_view value,
                                       GatewaySimulatorOptions& options) {
    // Builds the message that every rejected value returns, naming the key, what was expected and
    // the value as given.
    const auto bad = [&](std::string_view expected) {
        return "option " + std::string(key) + ": expected " + std::string(expected) + ", got \"" +
               std::string(value) + "\"";
    };
    // The length is counted in bytes, which equal characters once the text is printable ASCII; an
    // empty value passes and sets an empty text.
    const auto text = [&](std::size_t max, std::string& target) -> std::optional<std::string> {
        if (value.size() > max || !IsPrintableAscii(value)) {
            return bad("printable ASCII text of at most " + std::to_string(max) + " characters");
        }
        target = std::string(value);
        return std::nullopt;
    };
    const auto delay = [&](std::chrono::milliseconds& target) -> std::optional<std::string> {
        const std::optional<std::chrono::microseconds> parsed = ParseDuration(value);
        if (!parsed) {
            return bad("a duration of at most one minute (60s), such as 500ms");
        }
        // Truncates to whole milliseconds, so "1500us" becomes 1 ms.
        target = std::chrono::duration_cast<std::chrono::milliseconds>(*parsed);
        return std::nullopt;
    };

    if (key == "version") {
        // Decimal or 0x hexadecimal, so "0x108" and "264" give the same version.
        const std::optional<std::uint64_t> version = ParseUnsigned(value, 0xFFFF);
        if (!version) {
            return bad("a number from 0 to 65535 (decimal or 0x hexadecimal)");
        }
        options.versionNumber = static_cast<std::uint16_t>(*version);
    } else if (key == "password") {
        return text(20, options.password);
    } else if (key == "name") {
        return text(23, options.name);
    } else if (key == "firmware") {
        return text(37, options.firmwareVersion);
    } else if (key == "latency") {
        const std::optional<std::chrono::microseconds> latency = ParseDuration(value);
        // Unlike the three delays, latency keeps its microseconds and is held to one second.
        if (!latency || *latency > std::chrono::seconds(1)) {
            return bad("a duration of at most 1s, such as 1ms");
        }
        options.latency = *latency;
    } else if (key == "signoff") {
        return delay(options.signOffDelay);
    } else if (key == "cardread") {
        return delay(options.cardReadDelay);
    } else if (key == "search") {
        return delay(options.searchDelay);
    } else if (key == "address") {
        // Hexadecimal even without 0x: "5a3c71" and "0x5A3C71" give the same 24-bit address.
        const std::optional<std::uint64_t> address = ParseHex(value, 0xFFFFFF);
        if (!address) {
            return bad("a hexadecimal address of at most 6 digits");
        }
        options.searchAddress = static_cast<std::uint32_t>(*address);
    } else if (key == "suffix") {
        if (value != "0" && value != "1") {
            return bad("0 or 1");
        }
        options.searchSuffix = value == "1";
    } else if (key == "plugged") {
        if (value != "0" && value != "1") {
            return bad("0 or 1");
        }
        options.plugged = value == "1";
    } else if (key == "image") {
        GatewayImage image{};
        if (std::optional<std::string> error = LoadImage(std::string(value), image)) {
            return "option image: " + *error;
        }
        options.image = image;
    } else if (key == "fault") {
        SimFault fault;
        if (std::optional<std::string> error = ParseFault(value, fault)) {
            return "option fault: " + *error;
        }
        // Every key but fault overwrites what an earlier item set; faults accumulate in the order
        // given.
        options.faults.push_back(fault);
    } else {
        return "unknown option \"" + std::string(key) +
               "\" (known: version, password, name, firmware, latency, signoff, cardread, search, address, "
               "suffix, plugged, image, fault)";
    }
    return std::nullopt;
}

}  // namespace

// nullptr, an empty text and "0" all mean real USB: enabled stays false and no error is set.
SimulatorSetting ParseSimulatorSetting(const char* value) {
    SimulatorSetting setting;
    if (value == nullptr) {
        return setting;
    }
    const std::string_view text(value);
    if (text.empty() || text == "0") {
        return setting;
    }
    setting.enabled = true;
    // Items are split on every comma, so no value can hold one. Empty items and a bare "1" are
    // skipped, so "1,latency=1ms" and a trailing comma both work.
    for (std::string_view item : Split(text, ',')) {
        if (item.empty() || item == "1") {
            continue;
        }
        // Split at the first '=', so the value may hold further ones: "password=a=b" sets the
        // password a=b.
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            setting.error = "\"" + std::string(item) + "\" is not an option of the form name=value";
            // On any error, enabled is already true and earlier items are already in options, so
            // callers must check error before using the setting.
            return setting;
        }
        if (std::optional<std::string> error =
                ApplyOption(item.substr(0, equals), item.substr(equals + 1), setting.options)) {
            setting.error = *error;
            return setting;
        }
    }
    return setting;
}

SimulatorSetting SimulatorSettingFromEnvironment() {
    return ParseSimulatorSetting(std::getenv(kSimulatorVariable));
}

// Every argument moves either into option or into rest, and rest then replaces arguments, so the
// unknown arguments keep their order. If --simulator appears more than once, the last one wins.
SimulatorChoice ChooseSimulator(std::vector<std::string>& arguments, const char* variableValue) {
    constexpr std::string_view kOption = "--simulator";
    std::optional<std::string> option;
    std::vector<std::string> rest;
    for (std::string& argument : arguments) {
        if (argument == kOption) {
            option = "1";
        } else if (argument.starts_with(kOption) && argument[kOption.size()] == '=') {
            option = argument.substr(kOption.size() + 1);
        } else {
            rest.push_back(std::move(argument));
        }
    }
    arguments = std::move(rest);
    if (option) {
        // An empty value would read as "real USB": asking for the simulator and getting USB helps no one.
        SimulatorSetting setting =
            option->empty() ? ParseSimulatorSetting("1") : ParseSimulatorSetting(option->c_str());
        // "--simulator=0" still wins over the variable and selects real USB, since
        // ParseSimulatorSetting reads "0" as disabled.
        return {std::move(setting), std::string(kOption)};
    }
    // Without the option the variable decides, and an unset variable (nullptr) means real USB.
    return {ParseSimulatorSetting(variableValue), kSimulatorVariable};
}

// The enumerator keeps the new gateway alive; nothing else here holds a reference to it.
std::unique_ptr<HidEnumerator> MakeSimulatorEnumerator(const GatewaySimulatorOptions& options) {
    return GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
}

}  // namespace korvan
