/*
 * Turns a configuration image into command-line text, using the field table for the layout and the
 * JSON form's paths and value spelling. ShowImage walks the sections, records and fields in table
 * order. It prints each value with a note that gives the unit or the names of the records the
 * value refers to. When the whole image is shown, it ends with a count of the non-zero bytes that
 * no field covers. DiffImages and DiffJson both render the list that CompareImages returns, as
 * text lines or as one JSON document, and ReportDifferences chooses between them. ProblemLocation
 * turns each validation rule into the paths of the fields it concerns, spelled as in the export.
 */
#include "cli/image_report.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "formats/image_diff.h"
#include "model/field_table.h"
#include "model/records.h"

namespace korvan::cli {

namespace {

// Headings of the listing.
std::string_view Title(Section s) {
    switch (s) {
        case Section::IncomingNumbers:
            return "Incoming numbers";
        case Section::OutgoingNumbers:
            return "Outgoing numbers";
        case Section::RelayOutputs:
            return "Relay outputs";
        case Section::WiredInputs:
            return "Wired inputs";
        case Section::RfOutputs:
            return "RF outputs";
        case Section::RfInputs:
            return "RF inputs";
        case Section::ServiceSettings:
            return "Service settings";
        case Section::Links:
            return "Links";
        case Section::StatusReports:
            return "Status reports";
        case Section::Zones:
            return "ARM/DISARM zones";
        case Section::TavrelActions:
            return "Tavrel actions";
        // Reserved has no heading; it falls through to the empty view below, as does any value the
        // switch does not list.
        case Section::Reserved:
            break;
    }
    return {};
}

std::string Quoted(const std::string& latin1) {
    // Converts the 8-bit text to UTF-8 and lets the JSON library quote and escape it, so a name
    // containing a quote still prints as one valid JSON string.
    return Json(Utf8FromLatin1(latin1)).dump();
}

std::string InputName(const ConfigImage& img, std::size_t bit) {
    // Input bits number the wired inputs first and the RF inputs after them: bit kWiredInputs + 2
    // names RF input 2.
    return bit < kWiredInputs ? WiredInput(img, bit).name().Get() : RfInput(img, bit - kWiredInputs).name().Get();
}

std::string OutputName(const ConfigImage& img, std::size_t bit) {
    // Output bits follow the same scheme: the relays come first, then the RF outputs from bit
    // kRelays.
    return bit < kRelays ? Relay(img, bit).name().Get() : RfOutput(img, bit - kRelays).name().Get();
}

// The names the records of inputs or outputs carry now, where a value refers to them by number
// ("RF OUT2" may have been renamed "GATE" on its page).
std::string Note(const ConfigImage& img, const FieldInfo& f, std::uint32_t value) {
    // The unit text may be empty, and then ShowImage prints no note.
    if (f.kind == FieldKind::Number) {
        return std::string(f.unit);
    }
    // Output codes are 1-based: value 3 names output bit 2. A value of 0 or one above kOutputs
    // gives no note.
    if (f.kind == FieldKind::Code && f.choices->name == "output") {
        return value >= 1 && value <= kOutputs ? Quoted(OutputName(img, value - 1)) : std::string();
    }
    // Each set bit below the member count is named in bit order, so 0b101 lists bits 0 and 2 as
    // "A", "C". Set bits above the member count are ignored.
    if (f.kind == FieldKind::BitMask && (f.members->name == "inputs" || f.members->name == "outputs")) {
        const bool inputs = f.members->name == "inputs";
        std::string out;
        for (std::size_t b = 0; b < f.members->members.size(); ++b) {
            if ((value >> b) & 1u) {
                out += (out.empty() ? "" : ", ") + Quoted(inputs ? InputName(img, b) : OutputName(img, b));
            }
        }
        return out;
    }
    return {};
}

// What a record is called: its own name, or for a link the name of the input it belongs to.
std::string RecordLabel(const ConfigImage& img, Section s, std::size_t i) {
    // The leading two spaces separate the label from the "#n" that ShowImage prints before it.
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
            // Link i belongs to input bit i, in the same wired-then-RF numbering that InputName
            // uses.
            return "  for input " + Quoted(InputName(img, i));
        default:
            return {};
    }
}

// An unmapped run longer than this many bytes is summarised by its byte count instead of being
// printed in hex.
constexpr std::size_t kShownRunBytes = 16;

// A value on one line, a list as the export writes it: ["IN1", "RF IN3"].
std::string ValueText(const Json& v) {
    // Arrays are joined with ", " rather than dump's compact "," form, so they match the export's
    // look.
    if (!v.is_array()) {
        return v.dump();
    }
    std::string out;
    for (const Json& e : v) {
        out += (out.empty() ? "" : ", ") + e.dump();
    }
    return "[" + out + "]";
}
constexpr const char* kArrow = " \u2192 ";

}  // namespace

// The length check comes first so that std::equal never reads past the end of s.key. The cast to
// unsigned char keeps tolower defined for bytes above 127. For example, "RFINPUTS" finds
// "rfInputs", and the first match in table order wins.
std::optional<Section> SectionByKey(std::string_view key) {
    for (const RecordInfo& s : FieldTable()) {
        if (s.key.size() == key.size() &&
            std::equal(key.begin(), key.end(), s.key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return s.section;
        }
    }
    return std::nullopt;
}

std::string SectionKeys() {
    std::string names;
    for (const RecordInfo& s : FieldTable()) {
        names += (names.empty() ? "" : ", ") + std::string(s.key);
    }
    return names;
}

std::string ShowImage(const ConfigImage& image, std::optional<Section> only) {
    std::ostringstream out;
    // first ensures that a blank line appears only between sections, never before the first one.
    bool first = true;
    for (const RecordInfo& record : FieldTable()) {
        if (only && *only != record.section) {
            continue;
        }
        out << (first ? "" : "\n") << Title(record.section) << " (." << record.key << ")\n";
        first = false;
        for (std::size_t i = 0; i < SectionOf(record.section).records; ++i) {
            out << "  " << RecordPath(record, i);
            // A single-record section shows only its path. Other sections number their records
            // from 1 (record 0 prints as #1) and add a label.
            if (!record.single) {
                out << "  #" << (i + 1) << RecordLabel(image, record.section, i);
            }
            out << '\n';
            // These bytes are used only to read integers for the note; FieldValue reads the shown
            // value itself.
            const std::uint8_t* bytes = image.Data().data() + RecordOffset(record.section, i);
            for (const FieldInfo& f : record.fields) {
                for (std::size_t n = 0; n < f.count; ++n) {
                    std::string name(f.key);
                    if (f.count > 1) {
                        name += "[" + std::to_string(n) + "]";
                    }
                    // Only fields of at most four bytes that are neither text nor telephone
                    // numbers are read as integers; every other field gets no note.
                    const bool integer = f.width <= 4 && f.kind != FieldKind::Text && f.kind != FieldKind::Telephone;
                    const std::string note = integer ? Note(image, f, ReadInteger(bytes, f, n)) : std::string();
                    // Names are padded to a 20-character column, so "rfAddress" (9 characters)
                    // gets 11 spaces. A name of 20 or more characters still gets one space.
                    out << "    " << name << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ')
                        << ValueText(FieldValue(image, record, i, f, n));
                    if (!note.empty()) {
                        out << "  (" << note << ")";
                    }
                    out << '\n';
                }
            }
        }
    }
    if (!only) {
        // UnmappedBytes zeroes every field's meaningful bytes. Any non-zero byte left over lies in
        // reserved space or after a text's terminator.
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
    for (const Difference& d : CompareImages(a, b, allBytes)) {
        // For an unmapped run, before holds hex text with two characters per byte. A 40-byte run
        // has 80 characters, which exceeds 2 * 16, so it prints as "40 bytes differ".
        if (d.unmapped && d.before.get_ref<const std::string&>().size() > 2 * kShownRunBytes) {
            lines.push_back(d.path + ": " + std::to_string(d.before.get_ref<const std::string&>().size() / 2) +
                            " bytes differ");
        } else {
            lines.push_back(d.path + ": " + ValueText(d.before) + kArrow + ValueText(d.after));
        }
    }
    return lines;
}

Json DiffJson(const ConfigImage& a, const ConfigImage& b, bool allBytes) {
    Json list = Json::array();
    // The list is a temporary owned by the loop, so each entry's path and values can be moved into
    // the document instead of being copied.
    for (Difference& d : CompareImages(a, b, allBytes)) {
        list.push_back(Json{{"path", std::move(d.path)}, {"before", std::move(d.before)}, {"after", std::move(d.after)}});
    }
    return Json{{"differences", std::move(list)}};
}

bool ReportDifferences(const ConfigImage& first, const ConfigImage& second, bool allBytes, bool json,
                       std::ostream& out) {
    // Both branches give the same answer: true when at least one difference was found.
    if (json) {
        const Json doc = DiffJson(first, second, allBytes);
        out << doc.dump(2) << '\n';
        return !doc["differences"].empty();
    }
    const auto lines = DiffImages(first, second, allBytes);
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    return !lines.empty();
}

std::string ProblemLocation(const ValidationProblem& p) {
    using R = ValidationRule;
    // The problem stores record indexes as int; they are cast to the size type that FieldPath and
    // RecordPath take.
    const auto at = [](Section s, int record, const char* field) {
        const RecordInfo& info = RecordInfoOf(s);
        return FieldPath(info, static_cast<std::size_t>(record), *FindField(info, field));
    };
    const auto recordPath = [](Section s, int record) {
        return RecordPath(RecordInfoOf(s), static_cast<std::size_t>(record));
    };
    switch (p.rule) {
        // Duplicate rules name both records joined by ", ". LocationPaths in the JSON output
        // splits them apart again, and it expands the "(smsClosed/smsOpen)" suffix used below into
        // one path per field.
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
            return recordPath(Section::WiredInputs, p.record) + " (smsClosed/smsOpen)";
        case R::RfOutputRingPriority:
            return at(Section::RfOutputs, p.record, "ringPriorities");
        case R::RfOutputSmsPriority:
            return at(Section::RfOutputs, p.record, "smsPriorities");
        case R::RfOutputAddress:
            return at(Section::RfOutputs, p.record, "rfAddress");
        case R::RfInputTarget:
            return at(Section::RfInputs, p.record, "targets");
        case R::RfInputSms:
            return recordPath(Section::RfInputs, p.record) + " (smsClosed/smsOpen)";
        case R::TqmAddress:
            return at(Section::RfInputs, p.record, "rfAddress");
        case R::SampleQuestion:
            return at(Section::StatusReports, p.record, "sampleQuestion");
        case R::ZoneIndicationOutput:
            return at(Section::Zones, p.record, "indicationOutput");
        case R::ZoneAlarmOutput:
            return at(Section::Zones, p.record, "alarmOutput");
    }
    // A rule value that the switch does not list gives an empty location.
    return {};
}

}  // namespace korvan::cli
