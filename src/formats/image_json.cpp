/*
 * Converts a configuration image to its JSON form and back. Export walks the field table and
 * renders each field through ValueAt as a name, member list, flag, text, address or time. It adds
 * "unmappedBytes", a set of hexadecimal runs holding the bytes that no field shows. Import parses
 * the text with JsonReader, which refuses duplicate member names and deep nesting. Importer then
 * writes the document into a staging image: a new image for a whole configuration, a copy of the
 * target for a patch. The caller's image is replaced only when every value has been accepted.
 * Unmapped bytes are written before the fields, so field values land over them.
 */
#include "formats/image_json.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include "model/rf_address.h"

namespace korvan {

namespace {

// The top-level keys that sit beside the section keys. The last one is the text member placed
// inside the object form of a time.
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kVersionKey = "formatVersion";
constexpr std::string_view kUnmappedKey = "unmappedBytes";
constexpr std::string_view kTimeTextKey = "time";

// A member of "unmappedBytes" holds at most this many bytes, and a run of this many zero bytes ends
// one, so that scattered bytes do not become one long run of zeros.
constexpr std::size_t kUnmappedRunBytes = 64;
// Eight zero bytes in a row end a run; UnmappedRuns then trims the zeros off its tail.
constexpr std::size_t kUnmappedZeroGap = 8;

// The members of a time field, in the order of the Win32 SYSTEMTIME record.
constexpr std::array<const char*, 8> kTimeMembers = {"year",   "month",  "dayOfWeek", "day",
                                                     "hour",   "minute", "second",    "milliseconds"};

// In the same order as kTimeMembers, so index i pairs a member name with its value.
std::array<std::uint16_t, 8> TimeValues(const TimeField& t) {
    return {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

std::string Member(std::string_view key) {
    return "." + std::string(key);
}

// The first byte of record `index` of the record's section. Both overloads compute the same
// offset, one for writing and one for reading.
std::uint8_t* RecordBytes(ConfigImage& image, const RecordInfo& r, std::size_t index) {
    return image.Data().data() + RecordOffset(r.section, index);
}
const std::uint8_t* RecordBytes(const ConfigImage& image, const RecordInfo& r, std::size_t index) {
    return image.Data().data() + RecordOffset(r.section, index);
}

// Elements of a time array lie `width` bytes apart; n picks one.
TimeField ReadTime(const std::uint8_t* record, const FieldInfo& f, std::size_t n) {
    return TimeRef<const std::uint8_t>(record + f.offset + n * f.width).Get();
}

// A 1-byte field allows up to 255 and a 2-byte field up to 65535. A field of 4 bytes or more is
// capped at 32 bits, since values are written as uint32.
std::uint64_t WidthMax(const FieldInfo& f) {
    return f.width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * f.width)) - 1;
}

// The weekday (0 Sunday) of a calendar date, or nothing when it is no date.
std::optional<unsigned> Weekday(unsigned year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // ok() refuses dates that do not exist, such as month 13 or February 30. Years outside 1..9999
    // are refused because the text form prints the year in four digits.
    const year_month_day ymd{std::chrono::year{static_cast<int>(year)}, std::chrono::month{month},
                             std::chrono::day{day}};
    if (year < 1 || year > 9999 || !ymd.ok()) {
        return std::nullopt;
    }
    // c_encoding numbers Sunday as 0, the same numbering the stored dayOfWeek is compared against.
    return weekday{sys_days{ymd}}.c_encoding();
}

// ParseTimeText applies the same limits, so any duration text written on export reads back.
bool HasReadableDuration(const TimeField& t) {
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// The text form of a time: the duration alone when nothing else is stored, with the date on which
// the page last showed it when that date is a real one (and its day of week is that date's);
// anything else has no text form and is written member by member.
std::optional<std::string> TimeText(const TimeField& t) {
    // The text form has no place for milliseconds, so a time with any milliseconds goes out member
    // by member.
    if (!HasReadableDuration(t) || t.milliseconds != 0) {
        return std::nullopt;
    }
    // Only a time with an all-zero date becomes a bare duration such as "0:00:05".
    if (t.year == 0 && t.month == 0 && t.dayOfWeek == 0 && t.day == 0) {
        return DurationText(t);
    }
    // On import the day of week is recomputed from the date. A stored day that disagrees with it
    // would not survive a round trip through text, so that time keeps the member form.
    if (Weekday(t.year, t.month, t.day) != std::optional<unsigned>(t.dayOfWeek)) {
        return std::nullopt;
    }
    char buf[48];
    // Gives " (shown 2026-12-12)" to append after the duration.
    std::snprintf(buf, sizeof buf, " (shown %04u-%02u-%02u)", unsigned{t.year}, unsigned{t.month}, unsigned{t.day});
    return DurationText(t) + buf;
}

// The bounds test comes first, so a string that is too short answers false before any character is
// read.
bool Digits(std::string_view s, std::size_t from, std::size_t count) {
    return from + count <= s.size() &&
           std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + count), [](char c) { return c >= '0' && c <= '9'; });
}
// Callers check the characters with Digits first; at most four digits are read, so the result fits
// easily.
unsigned Number(std::string_view s, std::size_t from, std::size_t count) {
    unsigned v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
}

// Reads "H:MM:SS" or "H:MM:SS (shown YYYY-MM-DD)".
std::optional<TimeField> ParseTimeText(std::string_view s) {
    // The colon must be at index 1 or 2, so the hour has one or two digits; npos (no colon)
    // exceeds 2 and is refused. For "0:00:05", colon is 1, the minutes are at 2–3, the second
    // colon is at 4, the seconds are at 5–6, and the rest starts at 7.
    const std::size_t colon = s.find(':');
    if (colon == 0 || colon > 2 || !Digits(s, 0, colon) || !Digits(s, colon + 1, 2) || s.size() < colon + 6 ||
        s[colon + 3] != ':' || !Digits(s, colon + 4, 2)) {
        return std::nullopt;
    }
    TimeField t;
    t.hour = static_cast<std::uint16_t>(Number(s, 0, colon));
    t.minute = static_cast<std::uint16_t>(Number(s, colon + 1, 2));
    t.second = static_cast<std::uint16_t>(Number(s, colon + 4, 2));
    // Refuses "24:00:00" or "0:60:00", which the export never writes as text.
    if (!HasReadableDuration(t)) {
        return std::nullopt;
    }
    // The hour, minute and second must be followed by nothing or by the date suffix, in exactly
    // the spelling TimeText writes.
    std::string_view rest = s.substr(colon + 6);
    if (rest.empty()) {
        return t;
    }
    constexpr std::string_view kShown = " (shown ";
    if (!rest.starts_with(kShown)) {
        return std::nullopt;
    }
    rest.remove_prefix(kShown.size());
    // After the prefix, exactly "YYYY-MM-DD)" must remain: 11 characters with dashes at 4 and 7
    // and the closing bracket at 10.
    if (rest.size() != 11 || !Digits(rest, 0, 4) || rest[4] != '-' || !Digits(rest, 5, 2) || rest[7] != '-' ||
        !Digits(rest, 8, 2) || rest[10] != ')') {
        return std::nullopt;
    }
    t.year = static_cast<std::uint16_t>(Number(rest, 0, 4));
    t.month = static_cast<std::uint16_t>(Number(rest, 5, 2));
    t.day = static_cast<std::uint16_t>(Number(rest, 8, 2));
    // The day of week is never written in the text; it is derived from the date here. A date that
    // does not exist, such as 2026-02-30, is refused.
    const auto weekday = Weekday(t.year, t.month, t.day);
    if (!weekday) {
        return std::nullopt;
    }
    t.dayOfWeek = static_cast<std::uint16_t>(*weekday);
    return t;
}

// Gives "\"a\", \"b\"" for quoting in messages.
std::string ChoiceNames(const ChoiceList& list) {
    std::string names;
    for (const Choice& c : list.choices) {
        names += (names.empty() ? "\"" : ", \"") + std::string(c.name) + "\"";
    }
    return names;
}

// The name a code field gives a value, as the messages quote it.
std::string SelectorName(const FieldInfo& selector, std::uint32_t value) {
    // A selector without a choice list, or a value with no name, is quoted as its number.
    const auto name = selector.choices != nullptr ? ChoiceName(*selector.choices, value) : std::nullopt;
    return name ? std::string(*name) : std::to_string(value);
}

std::string MemberNames(const MemberList& list) {
    std::string names;
    for (std::string_view m : list.members) {
        // Members of a numbered list are given as numbers in JSON, so they are quoted without
        // quotation marks.
        names += (names.empty() ? "" : ", ") + (list.numbered ? std::string(m) : "\"" + std::string(m) + "\"");
    }
    return names;
}

// ---- Export

Json MaskValue(const FieldInfo& f, std::uint32_t v) {
    // A value with bits above the last member goes out as its stored number, so an import can
    // write it back exactly. With 3 members, v = 10 has bit 3 set, so 10 is written. The shift is
    // skipped at 32 members or more, where it would be undefined.
    const MemberList& list = *f.members;
    const std::size_t count = list.members.size();
    if (count < 32 && (v >> count) != 0) {
        return v;  // bits of no member: the stored number
    }
    Json members = Json::array();
    for (std::size_t b = 0; b < count; ++b) {
        if ((v >> b) & 1u) {
            if (list.numbered) {
                // Numbered members count from 1, so bit 0 is written as 1.
                members.push_back(b + 1);
            } else {
                members.push_back(std::string(list.members[b]));
            }
        }
    }
    return members;
}

// Renders element n of field f from a record's bytes. Values with no name or member form fall back
// to the stored number, which the import takes back in every version.
Json ValueAt(const std::uint8_t* record, const RecordInfo& info, const FieldInfo& f, std::size_t n) {
    switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Telephone: {
            // A text ends at its first NUL or at the full width of the field. Its bytes are
            // Latin-1 and become UTF-8.
            const auto* begin = reinterpret_cast<const char*>(record + f.offset + n * f.width);
            return Utf8FromLatin1(std::string_view(begin, static_cast<std::size_t>(
                                                              std::find(begin, begin + f.width, '\0') - begin)));
        }
        case FieldKind::Flag: {
            const std::uint32_t v = ReadInteger(record, f, n);
            // Only 0 and 1 become false and true; any other stored value stays a number so it
            // survives a round trip.
            return v <= 1 ? Json(v == 1) : Json(v);
        }
        case FieldKind::Code: {
            const std::uint32_t v = ReadInteger(record, f, n);
            if (const auto name = ChoiceName(*f.choices, v)) {
                return std::string(*name);
            }
            return v;
        }
        case FieldKind::BitMask: {
            const std::uint32_t v = ReadInteger(record, f, n);
            // When the selector field of the same record holds the selector value, the mask is
            // read as a code of the other list. Otherwise it is read as a set of members.
            if (const Alternate* alt = f.alternate) {
                const FieldInfo* selector = FindField(info, alt->selectorKey);
                if (selector != nullptr && ReadInteger(record, *selector) == alt->selectorValue) {
                    if (const auto name = ChoiceName(*alt->choices, v)) {
                        return std::string(*name);
                    }
                    return v;
                }
            }
            return MaskValue(f, v);
        }
        case FieldKind::Number:
            return ReadInteger(record, f, n);
        case FieldKind::RfAddress: {
            const std::uint32_t v = ReadInteger(record, f, n);
            // Address 0 is written as an empty text, as the page shows it. Any other address is
            // written as uppercase hex of at least six digits.
            return v == 0 ? std::string() : HexAddress(v);
        }
        case FieldKind::Time: {
            const TimeField t = ReadTime(record, f, n);
            // A time with no text form becomes an object of its eight members. It also carries a
            // "time" text when its duration is readable, which the import requires to agree with
            // the members.
            if (const auto text = TimeText(t)) {
                return *text;
            }
            Json out = Json::object();
            if (HasReadableDuration(t)) {
                out[kTimeTextKey] = DurationText(t);
            }
            const auto values = TimeValues(t);
            for (std::size_t i = 0; i < kTimeMembers.size(); ++i) {
                out[kTimeMembers[i]] = values[i];
            }
            return out;
        }
    }
    // Reached only for a kind the switch does not list.
    return nullptr;
}

// The bytes that belong to a field whatever it holds: every byte of a number, code, mask, flag, time
// or address. Unmapped bytes may not lie there.
const std::bitset<kImageSize>& FixedFieldBytes() {
    static const std::bitset<kImageSize> mask = [] {
        std::bitset<kImageSize> bits;
        for (const RecordInfo& r : FieldTable()) {
            for (std::size_t i = 0; i < SectionOf(r.section).records; ++i) {
                for (const FieldInfo& f : r.fields) {
                    if (f.kind == FieldKind::Text || f.kind == FieldKind::Telephone) {
                        continue;
                    }
                    const std::size_t begin = RecordOffset(r.section, i) + f.offset;
                    for (std::size_t k = 0; k < f.width * f.count; ++k) {
                        bits[begin + k] = true;
                    }
                }
            }
        }
        return bits;
    }();
    return mask;
}

// Starts with every bit set and clears every byte of every field, texts included. What remains are
// the bytes no field covers at all, which CompareImages and IsReservedByte rely on.
const std::bitset<kImageSize>& ReservedBytes() {
    static const std::bitset<kImageSize> mask = [] {
        std::bitset<kImageSize> bits;
        bits.set();
        for (const RecordInfo& r : FieldTable()) {
            for (std::size_t i = 0; i < SectionOf(r.section).records; ++i) {
                for (const FieldInfo& f : r.fields) {
                    const std::size_t begin = RecordOffset(r.section, i) + f.offset;
                    for (std::size_t k = 0; k < f.width * f.count; ++k) {
                        bits[begin + k] = false;
                    }
                }
            }
        }
        return bits;
    }();
    return mask;
}

// Lowercase, two digits per byte; from..to is half-open.
std::string HexRun(std::span<const std::uint8_t, kImageSize> bytes, std::size_t from, std::size_t to) {
    std::string hex;
    for (std::size_t k = from; k < to; ++k) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", bytes[k]);
        hex += buf;
    }
    return hex;
}

// Each run starts at a non-zero unmapped byte; zero bytes outside a run are not written. Each run
// becomes one member keyed by its offset or range.
Json UnmappedRuns(const ConfigImage& image) {
    const ConfigImage rest = UnmappedBytes(image);
    const auto bytes = rest.Data();
    const auto& fixed = FixedFieldBytes();
    Json runs = Json::object();
    for (std::size_t i = 0; i < kImageSize;) {
        if (bytes[i] == 0) {
            ++i;
            continue;
        }
        // A run stops before a byte of a fixed field (the import refuses a run over one), at its
        // longest, and at a stretch of zero bytes.
        std::size_t end = i;
        std::size_t zeros = 0;
        // Stops at 64 bytes, before a fixed field's byte, or once 8 zeros in a row have been
        // taken. For a non-zero byte at 100 followed by zeros, the loop ends at 109; trimming then
        // brings it back to 101, giving the member "100".
        while (end < kImageSize && end - i < kUnmappedRunBytes && !fixed[end] && zeros < kUnmappedZeroGap) {
            zeros = bytes[end] == 0 ? zeros + 1 : 0;
            ++end;
        }
        // bytes[i] is non-zero, so the trimming stops at i + 1 at the latest, and no run is empty.
        while (bytes[end - 1] == 0) {
            --end;
        }
        // The range key is inclusive: bytes 8250 to 8257 give "8250-8257".
        const std::string key = end - i == 1 ? std::to_string(i) : std::to_string(i) + "-" + std::to_string(end - 1);
        runs[key] = HexRun(bytes, i, end);
        i = end;
    }
    return runs;
}

// A JSON value's kind, for messages.
std::string KindOf(const Json& v) {
    // Floats are tested first, since is_number is also true for them.
    if (v.is_number_float()) {
        return "a fractional number";
    }
    if (v.is_number()) {
        return "a number";
    }
    if (v.is_string()) {
        return "a text";
    }
    if (v.is_boolean()) {
        return "true or false";
    }
    if (v.is_null()) {
        return "null";
    }
    if (v.is_array()) {
        return "a list";
    }
    return "an object";
}

// An unsigned whole number up to `max`, or the reason it is not one.
std::optional<std::string> ReadUnsigned(const Json& v, std::uint64_t max, std::uint64_t& out) {
    // The parser stores non-negative integers as unsigned, so this branch covers every document
    // read from text.
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        if (out > max) {
            return "out of range: " + std::to_string(out) + " (at most " + std::to_string(max) + ")";
        }
        return std::nullopt;
    }
    // Only out is set when no reason is returned.
    if (v.is_number_integer()) {  // a signed number: from a document built in memory, or negative
        const std::int64_t value = v.get<std::int64_t>();
        if (value < 0) {
            return "out of range: " + std::to_string(value) + " (at least 0)";
        }
        out = static_cast<std::uint64_t>(value);
        if (out > max) {
            return "out of range: " + std::to_string(out) + " (at most " + std::to_string(max) + ")";
        }
        return std::nullopt;
    }
    if (v.is_number_float()) {
        return "expected a whole number, found " + v.dump();
    }
    return "expected a number, found " + KindOf(v);
}

// UTF-8 to one byte per character; a character above U+00FF has no 8-bit form.
std::optional<std::string> ReadLatin1(const std::string& utf8, std::string& out) {
    // The lead byte gives the sequence length and its top bits; each following byte must have the
    // form 10xxxxxx. "é" (C3 A9) becomes the byte E9.
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        } else {
            return std::string("the text is not valid UTF-8");
        }
        if (i + len > utf8.size()) {
            return std::string("the text is not valid UTF-8");
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return std::string("the text is not valid UTF-8");
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp > 0xFF) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "the character U+%04X has no 8-bit form (texts hold codes 1 to 255)",
                          static_cast<unsigned>(cp));
            return std::string(buf);
        }
        // A NUL would end the stored text early, so it cannot be written.
        if (cp == 0) {
            return std::string("a text cannot hold the character U+0000");
        }
        out.push_back(static_cast<char>(cp));
        i += len;
    }
    return std::nullopt;
}

// Two-space indentation, as dump(2) writes it, except that a list of plain values stays on one line
// (["IN1", "RF IN3"], the three times of a link), as a page shows it in one row.
void WriteIndented(const Json& v, std::size_t indent, std::string& out) {
    // An empty list passes all_of and comes out as "[]".
    const auto plain = [](const Json& e) { return !e.is_structured(); };
    if (v.is_array() && std::all_of(v.begin(), v.end(), plain)) {
        out += "[";
        for (std::size_t i = 0; i < v.size(); ++i) {
            out += (i == 0 ? "" : ", ") + v[i].dump();
        }
        out += "]";
        return;
    }
    // Scalars, empty lists and empty objects are written as dump() gives them.
    if (!v.is_structured() || v.empty()) {
        out += v.dump();
        return;
    }
    const std::string inner(indent + 2, ' ');
    out += v.is_array() ? "[\n" : "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        out += (first ? "" : ",\n") + inner;
        first = false;
        if (v.is_object()) {
            // The key goes through dump() so quotation marks and control characters in it are
            // escaped.
            out += Json(it.key()).dump() + ": ";
        }
        WriteIndented(*it, indent + 2, out);
    }
    out += "\n" + std::string(indent, ' ') + (v.is_array() ? "]" : "}");
}

// ---- Import

class Importer {
  public:
    // A patch (kJsonPatchFormatName) is read over the image's own values: any subset of sections,
    // records and fields, each record addressed by its index.
    Importer(ConfigImage& staging, bool patch) : image_(staging), patch_(patch) {}

    // Checks run in this order: document shape, header (which sets version_), unknown top-level
    // keys, unmapped bytes, then every section. The unmapped bytes are written before the fields
    // so the fields are written over them.
    std::optional<JsonError> Run(const Json& doc) {
        if (!doc.is_object()) {
            return JsonError{"", "expected a JSON object holding a configuration, found " + KindOf(doc)};
        }
        if (auto e = CheckHeader(doc)) {
            return e;
        }
        // An unknown top-level key is refused before anything is written.
        for (const auto& item : doc.items()) {
            const std::string& key = item.key();
            if (key != kFormatKey && key != kVersionKey && key != kUnmappedKey &&
                std::none_of(FieldTable().begin(), FieldTable().end(),
                             [&](const RecordInfo& r) { return r.key == key; })) {
                return JsonError{Member(key), "unknown field"};
            }
        }
        if (const auto it = doc.find(kUnmappedKey); it != doc.end()) {
            if (auto e = ReadUnmapped(*it)) {
                return e;
            }
        } else if (!patch_) {
            return JsonError{Member(kUnmappedKey), "missing field"};
        }
        for (const RecordInfo& record : FieldTable()) {
            if (auto e = ReadSection(doc, record)) {
                return e;
            }
        }
        return std::nullopt;
    }

  private:
    // The version is read before the format name, so that the version decides every later check. A
    // patch is accepted only at the current version; a whole configuration may be version 1 or 2.
    std::optional<JsonError> CheckHeader(const Json& doc) {
        const auto version = doc.find(kVersionKey);
        if (version == doc.end()) {
            return JsonError{Member(kVersionKey), "missing field: the format version (" +
                                                      std::to_string(kJsonFormatVersion) + " for this tool)"};
        }
        std::uint64_t v = 0;
        if (auto why = ReadUnsigned(*version, UINT32_MAX, v)) {
            return JsonError{Member(kVersionKey), *why};
        }
        if (patch_ && v != kJsonFormatVersion) {
            return JsonError{Member(kVersionKey), "format version " + std::to_string(v) +
                                                      " is not supported for a patch (its values are those of "
                                                      "version " + std::to_string(kJsonFormatVersion) + ")"};
        }
        if (v != 1 && v != 2) {
            return JsonError{Member(kVersionKey), "format version " + std::to_string(v) +
                                                      " is not supported (this tool reads versions 1 and 2)"};
        }
        version_ = static_cast<int>(v);
        const std::string_view name = patch_ ? kJsonPatchFormatName : kJsonFormatName;
        const auto format = doc.find(kFormatKey);
        if (format == doc.end()) {
            return JsonError{Member(kFormatKey), "missing field (\"" + std::string(name) + "\")"};
        }
        if (!format->is_string() || format->get<std::string>() != name) {
            // `other` is set when a whole configuration was given to apply or a patch to import,
            // and it adds a hint about which command fits.
            const bool other = format->is_string() && format->get<std::string>() == (patch_ ? kJsonFormatName
                                                                                            : kJsonPatchFormatName);
            return JsonError{Member(kFormatKey),
                             "expected \"" + std::string(name) + "\", found " + format->dump() +
                                 (other ? (patch_ ? "; a whole configuration is imported, not applied"
                                                  : "; a patch is applied to a configuration (korvan-cli apply)")
                                        : "")};
        }
        return std::nullopt;
    }

    // Bytes no field shows go in first; the fields are then written over them as the pages would,
    // so a text keeps the bytes after its terminator. A member is "OFFSET" or "FIRST-LAST" (image
    // offsets, in decimal) with hexadecimal bytes from there.
    std::optional<JsonError> ReadUnmapped(const Json& runs) {
        // Each member is an offset or an inclusive range paired with hex text. No byte may appear
        // in two runs, and from version 2 no byte of a fixed field may appear at all.
        const std::string path = Member(kUnmappedKey);
        if (!runs.is_object()) {
            return JsonError{path, "expected an object of offsets and hexadecimal bytes, found " + KindOf(runs)};
        }
        std::bitset<kImageSize> seen;
        for (const auto& [key, value] : runs.items()) {
            const std::string at = path + "[\"" + key + "\"]";
            const auto offset = [](std::string_view s) -> std::optional<std::size_t> {
                // At most five decimal digits keep stoul well within range; values of kImageSize
                // and above are refused.
                if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    return std::nullopt;
                }
                const std::size_t v = std::stoul(std::string(s));
                return v < kImageSize ? std::optional(v) : std::nullopt;
            };
            const std::size_t dash = key.find('-');
            const auto first = offset(std::string_view(key).substr(0, dash));
            // Without a dash, first and last are the same offset and the run may hold any number
            // of bytes from there; with a dash the byte count must equal the range.
            const auto last = dash == std::string::npos ? first : offset(std::string_view(key).substr(dash + 1));
            if (!first || !last || (version_ == 1 && dash != std::string::npos)) {
                return JsonError{at, version_ == 1 ? "expected an image offset from 0 to " + std::to_string(kImageSize - 1)
                                                   : "expected an image offset or a range of them (\"8250-8257\"), "
                                                     "from 0 to " + std::to_string(kImageSize - 1)};
            }
            if (*last < *first) {
                return JsonError{at, "the range ends before it begins"};
            }
            if (!value.is_string()) {
                return JsonError{at, "expected hexadecimal bytes in a text, found " + KindOf(value)};
            }
            const std::string& hex = value.get_ref<const std::string&>();
            if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
                return JsonError{at, "expected an even number of hexadecimal digits"};
            }
            const std::size_t count = hex.size() / 2;
            // Version 1 read an empty run as no bytes; version 2 refuses it, as its schema does.
            if (count == 0 && version_ >= 2) {
                return JsonError{at, "expected hexadecimal bytes, found an empty text; leave out a run without bytes"};
            }
            // A run of N bytes from offset F must end by kImageSize: F + N ≤ kImageSize.
            if (*first + count > kImageSize) {
                return JsonError{at, "the bytes run past the end of the image (" + std::to_string(kImageSize) +
                                         " bytes)"};
            }
            // "8250-8257" holds 8 bytes, so its text must have 16 hex digits.
            if (dash != std::string::npos && count != *last - *first + 1) {
                return JsonError{at, "the range holds " + std::to_string(*last - *first + 1) + " bytes, the text " +
                                         std::to_string(count)};
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t pos = *first + i;
                // `seen` spans every run of the document, so overlapping runs are refused.
                if (seen[pos]) {
                    return JsonError{at, "byte " + std::to_string(pos) + " is given twice"};
                }
                // The first version-1 exporter wrote runs straight across fields, with zeros where it
                // had cleared each one; the field's value is written over them below, so such a
                // document still gives back the image it came from.
                if (FixedFieldBytes()[pos] && version_ >= 2) {
                    return JsonError{at, "byte " + std::to_string(pos) +
                                             " belongs to a number field; change that field instead"};
                }
                seen[pos] = true;
                image_.Data()[pos] = static_cast<std::uint8_t>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
            }
        }
        return std::nullopt;
    }

    // A missing section is an error for a whole configuration; a patch keeps the image's own
    // records. A single-record section is one object; otherwise a whole configuration needs a list
    // of exactly the section's record count.
    std::optional<JsonError> ReadSection(const Json& doc, const RecordInfo& record) {
        const std::string path = Member(record.key);
        const auto it = doc.find(record.key);
        if (it == doc.end()) {
            return patch_ ? std::nullopt : std::optional(JsonError{path, "missing field"});
        }
        const SectionInfo& info = SectionOf(record.section);
        if (record.single) {
            return ReadRecord(*it, record, 0, path);
        }
        if (patch_) {
            return ReadPatchedRecords(*it, record, info.records, path);
        }
        if (!it->is_array()) {
            return JsonError{path, "expected a list of " + std::to_string(info.records) + " records, found " +
                                       KindOf(*it)};
        }
        if (it->size() != info.records) {
            return JsonError{path, "expected " + std::to_string(info.records) + " records, found " +
                                       std::to_string(it->size())};
        }
        for (std::size_t i = 0; i < info.records; ++i) {
            if (auto e = ReadRecord((*it)[i], record, i, RecordPath(record, i))) {
                return e;
            }
        }
        return std::nullopt;
    }

    // A patch's records of a section: an object whose members are record indices ("0", "3"), so
    // that one record changes without the others being repeated.
    std::optional<JsonError> ReadPatchedRecords(const Json& json, const RecordInfo& record, std::size_t records,
                                                const std::string& path) {
        // The message gives the range of valid index keys.
        const std::string expected = "expected an object of records by index, from \"0\" to \"" +
                                     std::to_string(records - 1) + "\"";
        if (!json.is_object()) {
            return JsonError{path, expected + " ({\"3\": {...}}), found " + KindOf(json)};
        }
        for (const auto& [key, value] : json.items()) {
            const std::string at = path + "[\"" + key + "\"]";
            // At most three digits with no leading zero, except "0" itself, so each record has
            // only one spelling. "3" and "03" cannot both name record 3 past the duplicate-name
            // check.
            const bool digits = !key.empty() && key.size() <= 3 && (key == "0" || key[0] != '0') &&
                                std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoul(key) >= records) {
                return JsonError{at, expected + " (" + std::to_string(records) + " records)"};
            }
            if (auto e = ReadRecord(value, record, std::stoul(key), at)) {
                return e;
            }
        }
        return std::nullopt;
    }

    // Fields are written into the record in field-table order as they are read. WriteMask relies
    // on this order to find its selector already written. Unknown members are checked afterwards;
    // an error discards the staging image.
    std::optional<JsonError> ReadRecord(const Json& json, const RecordInfo& record, std::size_t index,
                                        const std::string& path) {
        if (!json.is_object()) {
            return JsonError{path, "expected an object, found " + KindOf(json)};
        }
        std::uint8_t* bytes = RecordBytes(image_, record, index);
        for (const FieldInfo& f : record.fields) {
            const std::string fieldPath = path + Member(f.key);
            const auto it = json.find(f.key);
            if (it == json.end()) {
                if (patch_) {
                    continue;  // the image's own value stays
                }
                return JsonError{fieldPath, "missing field"};
            }
            if (f.count == 1) {
                if (auto e = ReadValue(*it, record, bytes, f, 0, fieldPath)) {
                    return e;
                }
                continue;
            }
            // An array field needs exactly `count` values; the message gives either the number
            // found or the kind found.
            if (!it->is_array() || it->size() != f.count) {
                return JsonError{fieldPath, "expected a list of " + std::to_string(f.count) + " values, found " +
                                                (it->is_array() ? std::to_string(it->size()) + " values" : KindOf(*it))};
            }
            for (std::size_t n = 0; n < f.count; ++n) {
                if (auto e = ReadValue((*it)[n], record, bytes, f, n, fieldPath + "[" + std::to_string(n) + "]")) {
                    return e;
                }
            }
        }
        for (const auto& item : json.items()) {
            if (FindField(record, item.key()) == nullptr) {
                return JsonError{path + Member(item.key()), "unknown field"};
            }
        }
        return std::nullopt;
    }

    // `path` is a copy that WriteTime may lengthen so the error names the member at fault. In
    // version 1, flags, codes, masks and numbers are plain numbers.
    std::optional<JsonError> ReadValue(const Json& v, const RecordInfo& info, std::uint8_t* record, const FieldInfo& f,
                                       std::size_t n, std::string path) {
        std::optional<std::string> why;
        switch (f.kind) {
            case FieldKind::Text:
            case FieldKind::Telephone:
                why = WriteText(v, record + f.offset + n * f.width, f.width);
                break;
            case FieldKind::RfAddress:
                why = WriteAddress(v, record, f);
                break;
            case FieldKind::Time:
                why = WriteTime(v, record + f.offset + n * f.width, path);
                break;
            default:
                why = version_ == 1 ? WriteRaw(v, record, f, n) : WriteCoded(v, info, record, f, n);
                break;
        }
        if (why) {
            return JsonError{path, *why};
        }
        return std::nullopt;
    }

    // The bound comes from the field's width, so a 1-byte field refuses 256.
    std::optional<std::string> WriteRaw(const Json& v, std::uint8_t* record, const FieldInfo& f, std::size_t n) {
        std::uint64_t value = 0;
        if (auto why = ReadUnsigned(v, WidthMax(f), value)) {
            return why;
        }
        WriteInteger(record, f, n, static_cast<std::uint32_t>(value));
        return std::nullopt;
    }

    // A value of version 2: its name (or list of members, or true and false), or the stored number.
    std::optional<std::string> WriteCoded(const Json& v, const RecordInfo& info, std::uint8_t* record, const FieldInfo& f,
                                          std::size_t n) {
        // A number is the stored value in every kind. This is how a flag of 2 or an unnamed code
        // exported as a number comes back.
        if (v.is_number()) {
            return WriteRaw(v, record, f, n);
        }
        switch (f.kind) {
            case FieldKind::Flag:
                if (!v.is_boolean()) {
                    return "expected true or false, found " + KindOf(v);
                }
                WriteInteger(record, f, n, v.get<bool>() ? 1 : 0);
                return std::nullopt;
            case FieldKind::Code: {
                const auto value = v.is_string() ? ChoiceValue(*f.choices, v.get_ref<const std::string&>())
                                                 : std::nullopt;
                if (!value) {
                    return "expected one of " + ChoiceNames(*f.choices) + " (or a stored number), found " +
                           (v.is_string() ? v.dump() : KindOf(v));
                }
                WriteInteger(record, f, n, *value);
                return std::nullopt;
            }
            case FieldKind::BitMask:
                return WriteMask(v, info, record, f, n);
            default:  // Number
                return "expected a number, found " + KindOf(v);
        }
    }

    // A mask with another meaning takes the form its record's selector asks for: a name of the other
    // list when the selector holds its value (a zone for an ARM/DISARM key fob), else a list of
    // members. The selector comes before the mask in its record, so its byte is already written.
    std::optional<std::string> WriteMask(const Json& v, const RecordInfo& info, std::uint8_t* record,
                                         const FieldInfo& f, std::size_t n) {
        // The selector value is taken from the record's bytes, already written by this import. In
        // a patch that leaves the selector out, it is the image's own value.
        const MemberList& list = *f.members;
        const Alternate* alt = f.alternate;
        const FieldInfo* selector = alt != nullptr ? FindField(info, alt->selectorKey) : nullptr;
        if (selector != nullptr && ReadInteger(record, *selector) == alt->selectorValue) {
            const auto value = v.is_string() ? ChoiceValue(*alt->choices, v.get_ref<const std::string&>())
                                             : std::nullopt;
            if (!value) {
                return "expected one of " + ChoiceNames(*alt->choices) + " as " + std::string(alt->selectorKey) +
                       " is \"" + SelectorName(*selector, alt->selectorValue) + "\" (or a stored number), found " +
                       (v.is_string() ? v.dump() : KindOf(v));
            }
            WriteInteger(record, f, n, *value);
            return std::nullopt;
        }
        const std::string expected = "expected a list of " + MemberNames(list) + " (or a stored number)";
        if (!v.is_array()) {
            return expected + ", found " + KindOf(v) +
                   (alt != nullptr && selector != nullptr
                        ? "; a name of " + ChoiceNames(*alt->choices) + " only when " + std::string(alt->selectorKey) +
                              " is \"" + SelectorName(*selector, alt->selectorValue) + "\""
                        : "");
        }
        // A numbered list takes 1-based positions: [1, 3] gives bits 0 and 2, that is 5. A named
        // list takes member names. A position equal to the list size means not found.
        std::uint32_t bits = 0;
        for (const Json& m : v) {
            std::size_t bit = list.members.size();
            if (list.numbered && m.is_number_integer() && m.get<std::int64_t>() >= 1 &&
                m.get<std::int64_t>() <= static_cast<std::int64_t>(list.members.size())) {
                bit = static_cast<std::size_t>(m.get<std::int64_t>() - 1);
            } else if (!list.numbered && m.is_string()) {
                bit = static_cast<std::size_t>(std::find(list.members.begin(), list.members.end(),
                                                         m.get_ref<const std::string&>()) -
                                               list.members.begin());
            }
            if (bit == list.members.size()) {
                return expected + "; " + m.dump() + " is none of them";
            }
            // A member listed twice is refused rather than merged.
            if ((bits >> bit) & 1u) {
                return m.dump() + " is listed twice";
            }
            bits |= 1u << bit;
        }
        WriteInteger(record, f, n, bits);
        return std::nullopt;
    }

    // An address of up to 8 hex digits fits 32 bits. From version 2 an empty text means 0,
    // matching the export of address 0.
    std::optional<std::string> WriteAddress(const Json& v, std::uint8_t* record, const FieldInfo& f) {
        const char* expected = "expected an RF address as hexadecimal digits in a text, like \"5A3C71\"";
        if (!v.is_string()) {
            return std::string(expected) + ", found " + KindOf(v);
        }
        const std::string& text = v.get_ref<const std::string&>();
        // Version 2 writes no address as an empty text, as the page shows it.
        if ((text.empty() && version_ == 1) || text.size() > 8 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
            return std::string(expected) + (version_ == 1 ? " (1 to 8 digits)" : " (up to 8 digits)") + ", found " +
                   v.dump();
        }
        std::uint32_t value = 0;
        for (char c : text) {
            value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
        }
        WriteInteger(record, f, 0, value);
        return std::nullopt;
    }

    // "abc" in a 16-byte field writes 3 bytes and a NUL at 3, leaving bytes 4 to 15 as the
    // unmapped runs set them.
    static std::optional<std::string> WriteText(const Json& v, std::uint8_t* field, std::size_t width) {
        if (!v.is_string()) {
            return "expected a text, found " + KindOf(v);
        }
        std::string bytes;
        if (auto why = ReadLatin1(v.get_ref<const std::string&>(), bytes)) {
            return why;
        }
        // A text may fill the whole field, with no room left for a terminator.
        if (bytes.size() > width) {
            return "text too long: " + std::to_string(bytes.size()) + " characters, the field holds at most " +
                   std::to_string(width - 1);
        }
        // Characters and terminator, as the pages store a text; the bytes after it stay. A text of the
        // field's full width (a field without a terminator, as some files hold) is kept byte for byte.
        std::copy(bytes.begin(), bytes.end(), field);
        if (bytes.size() < width) {
            field[bytes.size()] = 0;
        }
        return std::nullopt;
    }

    // From version 2 a time may be given as its page text. Otherwise it is an object whose eight
    // members must all be present, each at most 0xFFFF. `path` is lengthened to name the member at
    // fault.
    std::optional<std::string> WriteTime(const Json& v, std::uint8_t* field, std::string& path) {
        const TimeRef<std::uint8_t> ref(field);
        if (v.is_string() && version_ >= 2) {
            const auto t = ParseTimeText(v.get_ref<const std::string&>());
            if (!t) {
                return "expected a time as the page shows it, \"0:00:05\" or \"0:00:05 (shown 2026-12-12)\", found " +
                       v.dump();
            }
            ref.Set(*t);
            return std::nullopt;
        }
        if (!v.is_object()) {
            return std::string(version_ >= 2 ? "expected a time as the page shows it (\"0:00:05\") or its members"
                                             : "expected a time object (hour, minute, second and the date)") +
                   ", found " + KindOf(v);
        }
        std::array<std::uint16_t, 8> values{};
        for (std::size_t i = 0; i < kTimeMembers.size(); ++i) {
            const auto it = v.find(kTimeMembers[i]);
            if (it == v.end()) {
                path += Member(kTimeMembers[i]);
                return std::string("missing field");
            }
            std::uint64_t value = 0;
            if (auto why = ReadUnsigned(*it, 0xFFFF, value)) {
                path += Member(kTimeMembers[i]);
                return why;
            }
            values[i] = static_cast<std::uint16_t>(value);
        }
        // The "time" member is accepted only from version 2, beside the eight members.
        for (const auto& item : v.items()) {
            const bool text = version_ >= 2 && item.key() == kTimeTextKey;
            if (!text && std::find(kTimeMembers.begin(), kTimeMembers.end(), item.key()) == kTimeMembers.end()) {
                path += Member(item.key());
                return std::string("unknown field");
            }
        }
        const TimeField t{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
        // The text beside the members says what they hold; an edit of one without the other would be lost.
        if (const auto it = v.find(kTimeTextKey); it != v.end()) {
            if (!it->is_string() || !HasReadableDuration(t) || it->get_ref<const std::string&>() != DurationText(t)) {
                path += Member(kTimeTextKey);
                return (HasReadableDuration(t) ? "expected \"" + DurationText(t) + "\"" : std::string("expected no text")) +
                       " as hour, minute and second hold, found " + it->dump() +
                       "; change the members with it, or give the time as a text alone";
            }
        }
        ref.Set(t);
        return std::nullopt;
    }

    ConfigImage& image_;
    const bool patch_;
    // Replaced by CheckHeader before any value is written.
    int version_ = kJsonFormatVersion;
};

// Builds the document from the parser's events, with the checks a DOM parser cannot make: member
// names unique within an object (the parser alone would keep the last one), and a bounded nesting
// depth, so that no input, however deep, grows the stack or the memory of the parser or of the
// code that later walks the document. It stops at the first problem and names where it is.
class JsonReader {
  public:
    // Wraps the DOM builder, which is told not to throw. Each event is checked here before it is
    // passed on.
    explicit JsonReader(Json& root) : dom_(root, false) {}

    const std::optional<JsonError>& Error() const { return error_; }

    // Every scalar first counts as the next element when it sits in a list, so Path can name its
    // index.
    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Value() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return Value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return Value() && dom_.binary(v); }

    bool start_object(std::size_t size) { return Open(false) && dom_.start_object(size); }
    bool start_array(std::size_t size) { return Open(true) && dom_.start_array(size); }
    bool end_object() { return Close() && dom_.end_object(); }
    bool end_array() { return Close() && dom_.end_array(); }

    // Names are tracked per object level, so the same name in sibling objects is allowed. On a
    // duplicate, the path given is that of the repeated member.
    bool key(Json::string_t& name) {
        Level& level = levels_.back();
        if (!level.names.insert(name).second) {
            level.key = name;
            error_ = JsonError{Path(), "the member \"" + name + "\" appears twice in one object"};
            return false;
        }
        level.key = name;
        return dom_.key(name);
    }

    // Returning false stops the parse; the cleaned message becomes the error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // A syntax error, or a number too large for any type ("1e999999").
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        if (const auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
            what.erase(0, close + 2);
        }
        error_ = JsonError{"", "not valid JSON: " + what};
        return false;
    }

  private:
    // Deeper than any configuration (an object in a list in an object in a list in the document)
    // with room to spare; anything deeper is refused before it is built.
    static constexpr std::size_t kMaxDepth = 8;

    // One open object or list. Only the fields its kind uses are kept current.
    struct Level {
        bool array = false;
        std::size_t next = 0;  // a list: the index of the next element
        std::string key;       // an object: the member being read
        std::set<std::string, std::less<>> names;
    };

    // A value begins: in a list it takes the next index.
    bool Value() {
        if (!levels_.empty() && levels_.back().array) {
            ++levels_.back().next;
        }
        return true;
    }

    // The new container counts as an element of its parent. The document's own object is level 1,
    // so at most 8 levels can be open; a ninth is refused before it is built.
    bool Open(bool array) {
        Value();
        if (levels_.size() >= kMaxDepth) {
            error_ = JsonError{Path(), "nested more than " + std::to_string(kMaxDepth) +
                                           " levels deep; a configuration is far shallower"};
            return false;
        }
        levels_.push_back(Level{array, 0, {}, {}});
        return true;
    }

    // The parser calls this only after a matching start, so the stack is not empty here.
    bool Close() {
        levels_.pop_back();
        return true;
    }

    // Where the parser is, as jq names it: ".zones[0].memberMask[0]".
    std::string Path() const {
        std::string path;
        for (const Level& level : levels_) {
            path += level.array ? "[" + std::to_string(level.next - 1) + "]" : Member(level.key);
        }
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Level> levels_;
    std::optional<JsonError> error_;
};

}  // namespace

// On success the reader's error is empty; any problem the reader or parser found is returned.
std::optional<JsonError> ParseDocument(std::string_view text, Json& document) {
    JsonReader reader(document);
    Json::sax_parse(text.begin(), text.end(), &reader);
    return reader.Error();
}

// Each byte from 0x80 up becomes two bytes: E9 becomes C3 A9. This is the inverse of ReadLatin1
// for codes 1 to 255.
std::string Utf8FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Uppercase and at least six digits: 0x1234 gives "001234".
std::string HexAddress(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(value));
    return buf;
}

// The hour is not padded ("0:00:05"); minutes and seconds always have two digits.
std::string DurationText(const TimeField& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
    return buf;
}

// A single-record section is named without an index: ".zones[3]" for a list section, but only the
// key for a single one.
std::string RecordPath(const RecordInfo& record, std::size_t index) {
    std::string path = Member(record.key);
    if (!record.single) {
        path += "[" + std::to_string(index) + "]";
    }
    return path;
}

// An index is added only for array fields, giving ".rfOutputs[3].ringAction" or
// ".zones[0].memberMask[0]".
std::string FieldPath(const RecordInfo& record, std::size_t index, const FieldInfo& field, std::size_t n) {
    std::string path = RecordPath(record, index) + Member(field.key);
    if (field.count > 1) {
        path += "[" + std::to_string(n) + "]";
    }
    return path;
}

Json FieldValue(const ConfigImage& image, const RecordInfo& record, std::size_t index, const FieldInfo& field,
                std::size_t n) {
    return ValueAt(RecordBytes(image, record, index), record, field, n);
}

// Zeroes the bytes of every field in a copy, so only unmapped bytes keep their values. A text
// loses only its characters and terminator: "abc" in 16 bytes clears 4 and keeps 12. A text
// without a NUL clears the full width.
ConfigImage UnmappedBytes(const ConfigImage& image) {
    ConfigImage rest = image;
    for (const RecordInfo& r : FieldTable()) {
        for (std::size_t i = 0; i < SectionOf(r.section).records; ++i) {
            std::uint8_t* bytes = RecordBytes(rest, r, i);
            for (const FieldInfo& f : r.fields) {
                for (std::size_t n = 0; n < f.count; ++n) {
                    std::uint8_t* p = bytes + f.offset + n * f.width;
                    std::size_t meaningful = f.width;
                    if (f.kind == FieldKind::Text || f.kind == FieldKind::Telephone) {
                        meaningful = std::min(static_cast<std::size_t>(std::find(p, p + f.width, 0) - p) + 1, f.width);
                    }
                    std::fill_n(p, meaningful, std::uint8_t{0});
                }
            }
        }
    }
    return rest;
}

// Offsets past the image are not reserved.
bool IsReservedByte(std::size_t offset) {
    return offset < kImageSize && ReservedBytes()[offset];
}

// Every section is first built as a list of records; a single-record section then keeps only its
// one element.
Json ExportImage(const ConfigImage& image) {
    Json doc = Json::object();
    doc[kFormatKey] = kJsonFormatName;
    doc[kVersionKey] = kJsonFormatVersion;
    for (const RecordInfo& record : FieldTable()) {
        Json records = Json::array();
        for (std::size_t i = 0; i < SectionOf(record.section).records; ++i) {
            const std::uint8_t* bytes = RecordBytes(image, record, i);
            Json json = Json::object();
            for (const FieldInfo& f : record.fields) {
                if (f.count == 1) {
                    json[f.key] = ValueAt(bytes, record, f, 0);
                    continue;
                }
                Json values = Json::array();
                for (std::size_t n = 0; n < f.count; ++n) {
                    values.push_back(ValueAt(bytes, record, f, n));
                }
                json[f.key] = std::move(values);
            }
            records.push_back(std::move(json));
        }
        doc[record.key] = record.single ? std::move(records[0]) : std::move(records);
    }
    doc[kUnmappedKey] = UnmappedRuns(image);
    return doc;
}

// The file ends in a newline.
std::string ExportImageText(const ConfigImage& image) {
    std::string out;
    WriteIndented(ExportImage(image), 0, out);
    return out + "\n";
}

// The document is imported into a separate staging image, and the target is replaced only on
// success, so a rejected document leaves it untouched.
std::optional<JsonError> ImportImage(const Json& document, ConfigImage& image) {
    ConfigImage staging;
    if (auto e = Importer(staging, false).Run(document)) {
        return e;
    }
    image = staging;
    return std::nullopt;
}

std::optional<JsonError> ImportImageText(std::string_view text, ConfigImage& image) {
    Json document;
    if (auto e = ParseDocument(text, document)) {
        return e;
    }
    return ImportImage(document, image);
}

// The staging image starts as a copy of the target, so everything the patch leaves out keeps its
// value. The patch applies whole or not at all.
std::optional<JsonError> ApplyPatch(const Json& patch, ConfigImage& image) {
    ConfigImage staging = image;
    if (auto e = Importer(staging, true).Run(patch)) {
        return e;
    }
    image = staging;
    return std::nullopt;
}

// The patch text goes through the same parse checks as an import: unique member names and bounded
// depth.
std::optional<JsonError> ApplyPatchText(std::string_view text, ConfigImage& image) {
    Json patch;
    if (auto e = ParseDocument(text, patch)) {
        return e;
    }
    return ApplyPatch(patch, image);
}

}  // namespace korvan
