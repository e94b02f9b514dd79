#include "cli/image_report.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <utility>

#include "cli/image_json.h"

namespace korvan::cli {

namespace {

// ---- What codes and bit sets mean, in the words of the pages.

const char* const kFunctions[] = {"None", "ON", "OFF", "Impulse relay", "Delay OFF", "Delay ON"};
const char* const kReactTo[] = {"Do not react", "Closed", "Open", "Status change"};
const char* const kActions[] = {"None", "Ring once", "Send SMS"};
const char* const kActuators[] = {"Not used", "DK-10", "DK-50/52/56"};
const char* const kSensors[] = {"Not used",          "NT-33/34",          "NT-31",
                                "NT-32",             "NT-35",             "Fobrix, Wallo, Impex",
                                "Fobrix ARM/DISARM", "TQM-4 - IN",        "TQM-4 - OUT"};
const char* const kTavrelRing[] = {"None", "Closing action", "Opening action"};
const char* const kSmsFlags[] = {"signal restored", "power restored", "low credit", "low battery"};

template <std::size_t N>
std::string Listed(const char* const (&texts)[N], std::uint32_t v) {
    return v < N ? texts[v] : "not in the list";
}

// "1, 3" for the set bits counted from 1, "none" for none; bits past `used` are named as such.
std::string Bits(std::uint32_t v, int used, const std::string& what) {
    std::string out;
    for (int b = 0; b < used; ++b) {
        if ((v >> b) & 1u) {
            out += (out.empty() ? what + " " : ", ") + std::to_string(b + 1);
        }
    }
    if (out.empty()) {
        out = "none";
    }
    if (used < 32 && (v >> used) != 0) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "; unused bits 0x%X set", static_cast<unsigned>(v & ~((1u << used) - 1)));
        out += buf;
    }
    return out;
}

std::string Quoted(const std::string& latin1) {
    return Json(Utf8FromLatin1(latin1)).dump();
}

std::string InputName(const ConfigImage& img, int bit) {
    return bit < kWiredInputs ? WiredInput(img, bit).name().Get() : RfInput(img, bit - kWiredInputs).name().Get();
}

std::string OutputName(const ConfigImage& img, int bit) {
    return bit < kRelays ? Relay(img, bit).name().Get() : RfOutput(img, bit - kRelays).name().Get();
}

// The inputs or outputs of a set, by their names.
std::string Members(const ConfigImage& img, std::uint32_t v, int count, bool inputs) {
    std::string out;
    for (int b = 0; b < count; ++b) {
        if ((v >> b) & 1u) {
            out += (out.empty() ? "" : ", ") + Quoted(inputs ? InputName(img, b) : OutputName(img, b));
        }
    }
    if (out.empty()) {
        out = "none";
    }
    if ((v >> count) != 0) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "; unused bits 0x%X set", static_cast<unsigned>(v & ~((1u << count) - 1)));
        out += buf;
    }
    return out;
}

std::string Describe(const ConfigImage& img, Meaning m, std::uint32_t v, std::uint8_t sensorType) {
    switch (m) {
        case Meaning::Plain:
            return {};
        case Meaning::InUse:
            return v != 0 ? "in use" : "not in use";
        case Meaning::YesNo:
            return v != 0 ? "yes" : "no";
        case Meaning::IncomingPriority:
            return v == 0 ? "none" : "priority " + std::to_string(PriorityPositionFromCode(static_cast<std::uint8_t>(v)) + 1);
        case Meaning::PrioritySet:
            return Bits(v, 3, "priorities");
        case Meaning::NumberSet:
            return Bits(v, kOutgoingNumbers, "numbers");
        case Meaning::SmsFlags: {
            std::string out;
            for (int b = 0; b < 4; ++b) {
                if ((v >> b) & 1u) {
                    out += (out.empty() ? "" : ", ") + std::string(kSmsFlags[b]);
                }
            }
            if ((v >> 4) != 0) {
                out += (out.empty() ? "" : "; ") + std::string("unused bits set");
            }
            return out.empty() ? "none" : out;
        }
        case Meaning::OutputFunction:
            return Listed(kFunctions, v);
        case Meaning::ReactTo:
            return Listed(kReactTo, v);
        case Meaning::InputAction:
            return Listed(kActions, v);
        case Meaning::ActuatorType:
            return Listed(kActuators, v);
        case Meaning::SensorType:
            return Listed(kSensors, v);
        case Meaning::RfInputTargets:
            return sensorType == kSensorArmFob ? "zone " + std::to_string(v + 1) : Bits(v, kOutgoingNumbers, "numbers");
        case Meaning::OutputRef: {
            const OutputRef out{static_cast<std::uint8_t>(v)};
            if (v == 0) {
                return "not selected";
            }
            if (out.IsRelay() || out.IsRfOutput()) {
                return (out.IsRelay() ? "relay " + std::to_string(v) : "RF output " + std::to_string(out.RfOutputIndex() + 1)) +
                       " " + Quoted(OutputName(img, static_cast<int>(v) - 1));
            }
            return "no such output";
        }
        case Meaning::InputSet:
            return Members(img, v, kInputs, true);
        case Meaning::OutputSet:
            return Members(img, v, kOutputs, false);
        case Meaning::TavrelRingAction:
            return Listed(kTavrelRing, v);
        case Meaning::Seconds:
            return "seconds";
        case Meaning::Minutes:
            return "minutes";
        case Meaning::TenthsOfSecond:
            return "tenths of a second";
    }
    return {};
}

std::string TimeText(const TimeField& t) {
    char buf[96];
    if (t.year == 0 && t.month == 0 && t.day == 0) {
        std::snprintf(buf, sizeof buf, "%u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
    } else {
        std::snprintf(buf, sizeof buf, "%u:%02u:%02u  (dated %04u-%02u-%02u)", unsigned{t.hour}, unsigned{t.minute},
                      unsigned{t.second}, unsigned{t.year}, unsigned{t.month}, unsigned{t.day});
    }
    std::string out = buf;
    if (t.milliseconds != 0 || t.dayOfWeek > 6) {
        std::snprintf(buf, sizeof buf, " [day of week %u, ms %u]", unsigned{t.dayOfWeek}, unsigned{t.milliseconds});
        out += buf;
    }
    return out;
}

// Lists one record: "    name           value  (meaning)".
struct FieldLines {
    const ConfigImage& image;
    std::ostringstream& out;
    std::uint8_t sensorType = 0;

    void Line(FieldName f, const std::string& value, const std::string& note = {}) {
        std::string name = f.name;
        if (f.index >= 0) {
            name += "[" + std::to_string(f.index) + "]";
        }
        out << "    " << name << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') << value;
        if (!note.empty()) {
            out << "  (" << note << ")";
        }
        out << '\n';
    }
    template <class R>
    void operator()(FieldName f, Num<R> n) {
        const std::uint32_t v = n.ref.Get();
        if (std::string_view(f.name) == "sensorType") {
            sensorType = static_cast<std::uint8_t>(v);
        }
        Line(f, std::to_string(v), Describe(image, n.meaning, v, sensorType));
    }
    void operator()(FieldName f, RfAddressRef<const std::uint8_t> a) {
        const std::uint32_t v = a.value.Get();
        Line(f, HexAddress(v), v == 0 ? "not entered" : std::string());
    }
    template <std::size_t W>
    void operator()(FieldName f, TextRef<const std::uint8_t, W> t) {
        Line(f, Quoted(t.Get()));
    }
    void operator()(FieldName f, TimeRef<const std::uint8_t> t) { Line(f, TimeText(t.Get())); }
};

// What a record is called: its own name, or for a link the name of the input it belongs to.
std::string RecordLabel(const ConfigImage& img, Section s, std::size_t i) {
    switch (s) {
        case Section::RelayOutputs:
            return "  " + Quoted(Relay(img, i).name().Get());
        case Section::WiredInputs:
            return "  " + Quoted(WiredInput(img, i).name().Get());
        case Section::RfOutputs:
            return "  " + Quoted(RfOutput(img, i).name().Get());
        case Section::RfInputs:
            return "  " + Quoted(RfInput(img, i).name().Get());
        case Section::Zones:
            return "  " + Quoted(Zone(img, i).zoneName().Get());
        case Section::TavrelActions:
            return "  " + Quoted(TavrelAction(img, i).name().Get());
        case Section::Links:
            return "  for input " + Quoted(InputName(img, static_cast<int>(i)));
        default:
            return {};
    }
}

// ---- Comparison

void Flatten(const Json& v, const std::string& path, std::vector<std::pair<std::string, const Json*>>& out) {
    if (v.is_object()) {
        for (const auto& item : v.items()) {
            Flatten(item.value(), path + "." + item.key(), out);
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            Flatten(v[i], path + "[" + std::to_string(i) + "]", out);
        }
    } else {
        out.emplace_back(path, &v);
    }
}

std::string HexBytes(const ConfigImage& img, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", img.Data()[i]);
        out += buf;
    }
    return out;
}

constexpr std::size_t kShownRunBytes = 16;

// The bytes of no field: with every text unterminated and every number non-zero, they are the
// only ones left over.
const std::bitset<kImageSize>& ReservedBytes() {
    static const std::bitset<kImageSize> bits = [] {
        ConfigImage full;
        std::fill(full.Data().begin(), full.Data().end(), std::uint8_t{1});
        const ConfigImage rest = UnmappedBytes(full);
        std::bitset<kImageSize> reserved;
        for (std::size_t i = 0; i < kImageSize; ++i) {
            reserved[i] = rest.Data()[i] != 0;
        }
        return reserved;
    }();
    return bits;
}

}  // namespace

std::optional<Section> SectionByKey(std::string_view key) {
    for (const SectionName& s : kSectionNames) {
        if (s.key.size() == key.size() &&
            std::equal(key.begin(), key.end(), s.key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return s.section;
        }
    }
    return std::nullopt;
}

std::string ShowImage(const ConfigImage& image, std::optional<Section> only) {
    std::ostringstream out;
    bool first = true;
    for (const SectionName& section : kSectionNames) {
        if (only && *only != section.section) {
            continue;
        }
        const SectionInfo& info = SectionOf(section.section);
        out << (first ? "" : "\n") << section.title << " (." << section.key << ")\n";
        first = false;
        for (std::size_t i = 0; i < info.records; ++i) {
            out << "  " << RecordPath(section, i);
            if (!section.single) {
                out << "  #" << (i + 1) << RecordLabel(image, section.section, i);
            }
            out << '\n';
            FieldLines lines{image, out};
            WithRecord(image, section.section, i, [&](auto view) { VisitFields(view, lines); });
        }
    }
    if (!only) {
        const ConfigImage rest = UnmappedBytes(image);
        const auto bytes = rest.Data();
        const auto nonZero = std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
        out << "\nUnmapped bytes: " << nonZero << " of the bytes no field shows are not zero";
        if (nonZero != 0) {
            out << " (kept by export and import)";
        }
        out << '\n';
    }
    return out.str();
}

std::vector<std::string> DiffImages(const ConfigImage& a, const ConfigImage& b, bool allBytes) {
    std::vector<std::string> lines;
    const Json ja = ExportImage(a);
    const Json jb = ExportImage(b);
    for (const SectionName& section : kSectionNames) {
        std::vector<std::pair<std::string, const Json*>> fa, fb;
        Flatten(ja[std::string(section.key)], "." + std::string(section.key), fa);
        Flatten(jb[std::string(section.key)], "." + std::string(section.key), fb);
        for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i) {
            if (*fa[i].second != *fb[i].second) {
                lines.push_back(fa[i].first + ": " + fa[i].second->dump() + " -> " + fb[i].second->dump());
            }
        }
    }
    const ConfigImage ra = UnmappedBytes(a);
    const ConfigImage rb = UnmappedBytes(b);
    const auto differs = [&](std::size_t i) {
        return ra.Data()[i] != rb.Data()[i] && (allBytes || ReservedBytes()[i]);
    };
    for (std::size_t i = 0; i < kImageSize;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < kImageSize && differs(end)) {
            ++end;
        }
        const std::string range = "unmapped bytes " + std::to_string(i) + ".." + std::to_string(end - 1);
        if (end - i <= kShownRunBytes) {
            lines.push_back(range + ": " + HexBytes(ra, i, end) + " -> " + HexBytes(rb, i, end));
        } else {
            lines.push_back(range + ": " + std::to_string(end - i) + " bytes differ");
        }
        i = end;
    }
    return lines;
}

std::string ProblemLocation(const ValidationProblem& p) {
    using R = ValidationRule;
    const auto at = [](Section s, int record, const char* field) {
        return FieldPath(NameOf(s), static_cast<std::size_t>(record), FieldName{field});
    };
    switch (p.rule) {
        case R::DuplicateIncoming:
            return at(Section::IncomingNumbers, p.record, "number") + ", " +
                   at(Section::IncomingNumbers, p.other, "number");
        case R::DuplicateIncomingOutgoing:
            return at(Section::IncomingNumbers, p.record, "number") + ", " +
                   at(Section::OutgoingNumbers, p.other, "number");
        case R::DuplicateOutgoing:
            return at(Section::OutgoingNumbers, p.record, "number") + ", " +
                   at(Section::OutgoingNumbers, p.other, "number");
        case R::RelayRingPriority:
            return at(Section::RelayOutputs, p.record, "ringPriorities");
        case R::RelaySmsPriority:
            return at(Section::RelayOutputs, p.record, "smsPriorities");
        case R::InputTarget:
            return at(Section::WiredInputs, p.record, "targets");
        case R::InputSms:
            return RecordPath(NameOf(Section::WiredInputs), static_cast<std::size_t>(p.record)) + " (smsClosed/smsOpen)";
        case R::RfOutputRingPriority:
            return at(Section::RfOutputs, p.record, "ringPriorities");
        case R::RfOutputSmsPriority:
            return at(Section::RfOutputs, p.record, "smsPriorities");
        case R::RfOutputAddress:
            return at(Section::RfOutputs, p.record, "rfAddress");
        case R::RfInputTarget:
            return at(Section::RfInputs, p.record, "targets");
        case R::RfInputSms:
            return RecordPath(NameOf(Section::RfInputs), static_cast<std::size_t>(p.record)) + " (smsClosed/smsOpen)";
        case R::TqmAddress:
            return at(Section::RfInputs, p.record, "rfAddress");
        case R::SampleQuestion:
            return at(Section::StatusReports, p.record, "sampleQuestion");
        case R::ZoneIndicationOutput:
            return at(Section::Zones, p.record, "indicationOutput");
        case R::ZoneAlarmOutput:
            return at(Section::Zones, p.record, "alarmOutput");
    }
    return {};
}

}  // namespace korvan::cli
