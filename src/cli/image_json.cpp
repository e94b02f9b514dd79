/*
 * Converts the configuration image to a JSON document and back. Export walks every field through
 * VisitImage and FieldToJson, then stores the nonzero bytes that no field shows as hexadecimal
 * runs under "unmappedBytes". Import first parses text with JsonReader, which refuses duplicate
 * member names and deep nesting. Importer then checks the header, writes the unmapped runs into a
 * fresh staging image, and writes each section's fields over them; only a complete success copies
 * the staging image to the caller's. NumberFieldBytes is shared by both directions: export ends a
 * run before a number or time field byte, and import refuses a run that covers one.
 */
#include "cli/image_json.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

namespace korvan::cli {

namespace {

// The top-level members other than the sections; Run accepts no other keys.
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kVersionKey = "formatVersion";
constexpr std::string_view kUnmappedKey = "unmappedBytes";

// The members of a time field, in the order of the Win32 SYSTEMTIME record.
constexpr std::array<const char*, 8> kTimeMembers = {"year",   "month",  "dayOfWeek", "day",
                                                     "hour",   "minute", "second",    "milliseconds"};

// Same order as kTimeMembers, so index i pairs a member name with its value in both TimeToJson and
// Write(TimeRef).
std::array<std::uint16_t, 8> TimeValues(const TimeField& t) {
    return {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

Json TimeToJson(const TimeField& t) {
    Json out = Json::object();
    const auto values = TimeValues(t);
    for (std::size_t i = 0; i < kTimeMembers.size(); ++i) {
        out[kTimeMembers[i]] = values[i];
    }
    return out;
}

// One jq-style member step, e.g. "zones" becomes ".zones"; every error path is built from these
// steps.
std::string Member(std::string_view key) {
    return "." + std::string(key);
}

// ---- Export

struct FieldToJson {
    // The JSON object of the record whose VisitFields call is in progress; each call adds one
    // member.
    Json& record;

    // A link field (index 0 to 2) is visited once per action in index order, so push_back builds
    // the array in order. The first push turns the null member into an array.
    void Put(FieldName field, Json value) const {
        if (field.index < 0) {
            record[field.name] = std::move(value);
        } else {
            record[field.name].push_back(std::move(value));
        }
    }
    template <class R>
    void operator()(FieldName f, Num<R> n) const {
        // Read-only views, because export reads a const image; the number is stored as a JSON
        // number.
        Put(f, n.ref.Get());
    }
    // The address is written as hexadecimal text with at least six digits (see HexAddress).
    void operator()(FieldName f, RfAddressRef<const std::uint8_t> a) const { Put(f, HexAddress(a.value.Get())); }
    template <std::size_t W>
    void operator()(FieldName f, TextRef<const std::uint8_t, W> t) const {
        // Stored bytes are Latin-1; ReadLatin1 reverses this on import.
        Put(f, Utf8FromLatin1(t.Get()));
    }
    void operator()(FieldName f, TimeRef<const std::uint8_t> t) const { Put(f, TimeToJson(t.Get())); }
};

// ---- Import

// A JSON value's kind, for messages.
std::string KindOf(const Json& v) {
    // Checked before is_number, which is also true for floats.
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
    // The parser stores non-negative integers as unsigned. Example: 300 with max 255 gives "out of
    // range: 300 (at most 255)".
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        if (out > max) {
            return "out of range: " + std::to_string(out) + " (at most " + std::to_string(max) + ")";
        }
        return std::nullopt;
    }
    // -3 lands here and gives "out of range: -3 (at least 0)".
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
    // 2.5 is reported with its own text rather than as a number.
    if (v.is_number_float()) {
        return "expected a whole number, found " + v.dump();
    }
    return "expected a number, found " + KindOf(v);
}

// UTF-8 to one byte per character; a character above U+00FF has no 8-bit form.
std::optional<std::string> ReadLatin1(const std::string& utf8, std::string& out) {
    // The lead byte gives the sequence length. Example: "é" is C3 A9; 0xC3 matches 110xxxxx, so cp
    // = 0x03 and len = 2; the continuation byte 0xA9 gives (3 << 6) | 0x29 = 0xE9, a single output
    // byte.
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
        // A sequence cut off by the end of the text.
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
        // Characters such as U+20AC cannot be stored in one byte.
        if (cp > 0xFF) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "the character U+%04X has no 8-bit form (texts hold codes 1 to 255)",
                          static_cast<unsigned>(cp));
            return std::string(buf);
        }
        // A zero byte would read back as the text's terminator and cut it short.
        if (cp == 0) {
            return std::string("a text cannot hold the character U+0000");
        }
        out.push_back(static_cast<char>(cp));
        i += len;
    }
    return std::nullopt;
}

// Returns -1 for a non-hex character; every caller checks for >= 0 before using the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes of the image that belong to a number or time field: unmapped bytes may not lie there.
const std::bitset<kImageSize>& NumberFieldBytes() {
    // Built once, on first use. Every number, address and time field of a probe image is set to
    // all ones; a byte that is then nonzero belongs to such a field. Text fields are left
    // untouched, so their bytes are not in the mask and unmapped runs may cover them.
    static const std::bitset<kImageSize> mask = [] {
        ConfigImage probe;
        VisitImage(probe, [](const SectionName&, std::size_t, FieldName, auto ref) {
            using Ref = decltype(ref);
            if constexpr (requires { ref.meaning; }) {
                // ~0 cast to the field's own type gives all ones of its width, e.g. 0xFF for an
                // 8-bit field.
                ref.ref.Set(static_cast<decltype(ref.ref.Get())>(~0ull));
            } else if constexpr (requires { ref.value; }) {
                ref.value.Set(0xFFFFFFFFu);
            } else if constexpr (std::is_same_v<Ref, TimeRef<std::uint8_t>>) {
                ref.Set(TimeField{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
            }
        });
        std::bitset<kImageSize> bits;
        for (std::size_t i = 0; i < kImageSize; ++i) {
            bits[i] = probe.Data()[i] != 0;
        }
        return bits;
    }();
    return mask;
}

// Writes only into the staging image it is given; ImportImage drops that image on any error.
class Importer {
  public:
    explicit Importer(ConfigImage& staging) : image_(staging) {}

    // Stops at the first problem. The unmapped bytes go in before the sections so that the fields
    // are written over them.
    std::optional<JsonError> Run(const Json& doc) {
        if (!doc.is_object()) {
            return JsonError{"", "expected a JSON object holding a configuration, found " + KindOf(doc)};
        }
        if (auto e = CheckHeader(doc)) {
            return e;
        }
        // A misspelled section name is reported as unknown here, before the missing-field check
        // for the real name.
        for (const auto& item : doc.items()) {
            const std::string& key = item.key();
            if (key != kFormatKey && key != kVersionKey && key != kUnmappedKey &&
                std::none_of(kSectionNames.begin(), kSectionNames.end(),
                             [&](const SectionName& s) { return s.key == key; })) {
                return JsonError{Member(key), "unknown field"};
            }
        }
        // Required even when there are no runs, as an empty object {}.
        if (const auto it = doc.find(kUnmappedKey); it != doc.end()) {
            if (auto e = ReadUnmapped(*it)) {
                return e;
            }
        } else {
            return JsonError{Member(kUnmappedKey), "missing field"};
        }
        for (const SectionName& section : kSectionNames) {
            if (auto e = ReadSection(doc, section)) {
                return e;
            }
        }
        return std::nullopt;
    }

  private:
    // The version is checked before the format name, so a document of another version gets the
    // version message.
    std::optional<JsonError> CheckHeader(const Json& doc) const {
        const auto version = doc.find(kVersionKey);
        if (version == doc.end()) {
            return JsonError{Member(kVersionKey), "missing field: the format version (" +
                                                      std::to_string(kJsonFormatVersion) + " for this tool)"};
        }
        std::uint64_t v = 0;
        if (auto why = ReadUnsigned(*version, UINT32_MAX, v)) {
            return JsonError{Member(kVersionKey), *why};
        }
        if (v != static_cast<std::uint64_t>(kJsonFormatVersion)) {
            return JsonError{Member(kVersionKey), "format version " + std::to_string(v) +
                                                      " is not supported (this tool reads version " +
                                                      std::to_string(kJsonFormatVersion) + ")"};
        }
        const auto format = doc.find(kFormatKey);
        if (format == doc.end()) {
            return JsonError{Member(kFormatKey), "missing field (\"" + std::string(kJsonFormatName) + "\")"};
        }
        if (!format->is_string() || format->get<std::string>() != kJsonFormatName) {
            return JsonError{Member(kFormatKey), "expected \"" + std::string(kJsonFormatName) + "\", found " +
                                                     format->dump()};
        }
        return std::nullopt;
    }

    // Bytes no field shows go in first; the fields are then written over them as the pages would,
    // so a text keeps the bytes after its terminator.
    std::optional<JsonError> ReadUnmapped(const Json& runs) {
        // Each key is a decimal offset and each value a run of hex digits, e.g. {"120": "0a0b"}
        // puts 0x0A at 120 and 0x0B at 121. seen refuses runs that overlap.
        const std::string path = Member(kUnmappedKey);
        if (!runs.is_object()) {
            return JsonError{path, "expected an object of offsets and hexadecimal bytes, found " + KindOf(runs)};
        }
        std::bitset<kImageSize> seen;
        for (const auto& [key, value] : runs.items()) {
            const std::string at = path + "[\"" + key + "\"]";
            std::size_t offset = 0;
            // The five-digit limit runs before stoul, so stoul never sees more than 99999. Leading
            // zeros are accepted ("007" is offset 7).
            if (key.empty() || key.size() > 5 ||
                !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                (offset = std::stoul(key)) >= kImageSize) {
                return JsonError{at, "expected an image offset from 0 to " + std::to_string(kImageSize - 1)};
            }
            if (!value.is_string()) {
                return JsonError{at, "expected hexadecimal bytes in a text, found " + KindOf(value)};
            }
            const std::string& hex = value.get_ref<const std::string&>();
            if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) { return HexValue(c) >= 0; })) {
                return JsonError{at, "expected an even number of hexadecimal digits"};
            }
            const std::size_t count = hex.size() / 2;
            // Example: a 4-byte run starting 2 bytes before the end is refused.
            if (offset + count > kImageSize) {
                return JsonError{at, "the bytes run past the end of the image (" + std::to_string(kImageSize) +
                                         " bytes)"};
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t pos = offset + i;
                if (seen[pos]) {
                    return JsonError{at, "byte " + std::to_string(pos) + " is given twice"};
                }
                // Number and time field bytes must come from their fields, which would overwrite
                // them anyway.
                if (NumberFieldBytes()[pos]) {
                    return JsonError{at, "byte " + std::to_string(pos) +
                                             " belongs to a number field; change that field instead"};
                }
                seen[pos] = true;
                // Two hex digits make one byte, e.g. "a5" gives 10 * 16 + 5 = 165.
                image_.Data()[pos] = static_cast<std::uint8_t>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
            }
        }
        return std::nullopt;
    }

    // A single section (serviceSettings) is one object read as record 0. A list section must have
    // exactly the section's record count.
    std::optional<JsonError> ReadSection(const Json& doc, const SectionName& section) {
        const std::string path = Member(section.key);
        const auto it = doc.find(section.key);
        if (it == doc.end()) {
            return JsonError{path, "missing field"};
        }
        const SectionInfo& info = SectionOf(section.section);
        if (section.single) {
            return ReadRecord(*it, section, 0, path);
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
            if (auto e = ReadRecord((*it)[i], section, i, RecordPath(section, i))) {
                return e;
            }
        }
        return std::nullopt;
    }

    // Once an error is set, ReadField is skipped but the names are still collected. A bad or
    // missing field is reported before an unknown one.
    std::optional<JsonError> ReadRecord(const Json& record, const SectionName& section, std::size_t index,
                                        const std::string& path) {
        if (!record.is_object()) {
            return JsonError{path, "expected an object, found " + KindOf(record)};
        }
        std::optional<JsonError> error;
        std::set<std::string, std::less<>> names;
        WithRecord(image_, section.section, index, [&](auto view) {
            VisitFields(view, [&](FieldName field, auto ref) {
                // A link field name is visited three times; the set keeps it once.
                names.insert(field.name);
                if (!error) {
                    error = ReadField(record, field, ref, path);
                }
            });
        });
        if (error) {
            return error;
        }
        for (const auto& item : record.items()) {
            if (!names.contains(item.key())) {
                return JsonError{path + Member(item.key()), "unknown field"};
            }
        }
        return std::nullopt;
    }

    // A link field is the whole three-element list; each visit checks its length and picks element
    // field.index. The path then ends in that index, e.g. ".links[2].closeTarget[1]".
    template <class Ref>
    std::optional<JsonError> ReadField(const Json& record, FieldName field, Ref ref, const std::string& recordPath) {
        std::string path = recordPath + Member(field.name);
        const auto it = record.find(field.name);
        if (it == record.end()) {
            return JsonError{path, "missing field"};
        }
        const Json* value = &*it;
        if (field.index >= 0) {
            if (!it->is_array() || it->size() != kLinkActions) {
                return JsonError{path, "expected a list of " + std::to_string(kLinkActions) + " values, found " +
                                           (it->is_array() ? std::to_string(it->size()) + " values" : KindOf(*it))};
            }
            value = &(*it)[static_cast<std::size_t>(field.index)];
            path += "[" + std::to_string(field.index) + "]";
        }
        // Write may extend path (time members), so the error names the exact member.
        if (auto why = Write(*value, ref, path)) {
            return JsonError{path, *why};
        }
        return std::nullopt;
    }

    // The limit is all ones of the field's type, e.g. 65535 for a 16-bit field.
    template <class R>
    std::optional<std::string> Write(const Json& v, Num<R> n, std::string&) {
        using T = decltype(n.ref.Get());
        std::uint64_t value = 0;
        if (auto why = ReadUnsigned(v, static_cast<T>(~T{0}), value)) {
            return why;
        }
        n.ref.Set(static_cast<T>(value));
        return std::nullopt;
    }

    // One to eight hex digits of either case always fit in 32 bits. Example: "5A3C71" is 0x5A3C71;
    // leading zeros are accepted.
    std::optional<std::string> Write(const Json& v, RfAddressRef<std::uint8_t> a, std::string&) {
        const char* expected = "expected an RF address as hexadecimal digits in a text, like \"5A3C71\"";
        if (!v.is_string()) {
            return std::string(expected) + ", found " + KindOf(v);
        }
        const std::string& text = v.get_ref<const std::string&>();
        if (text.empty() || text.size() > 8 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; })) {
            return std::string(expected) + " (1 to 8 digits), found " + v.dump();
        }
        std::uint32_t value = 0;
        for (char c : text) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
        }
        a.value.Set(value);
        return std::nullopt;
    }

    // W is the field's width in bytes. Fewer than W characters go through Set; exactly W are
    // copied raw without a terminator; more than W are refused.
    template <std::size_t W>
    std::optional<std::string> Write(const Json& v, TextRef<std::uint8_t, W> t, std::string&) {
        if (!v.is_string()) {
            return "expected a text, found " + KindOf(v);
        }
        std::string bytes;
        if (auto why = ReadLatin1(v.get_ref<const std::string&>(), bytes)) {
            return why;
        }
        if (bytes.size() > W) {
            return "text too long: " + std::to_string(bytes.size()) + " characters, the field holds at most " +
                   std::to_string(W - 1);
        }
        if (bytes.size() == W) {
            // A field without a terminator, as some files hold: kept byte for byte.
            std::copy(bytes.begin(), bytes.end(), t.Bytes());
        } else {
            t.Set(bytes);
        }
        return std::nullopt;
    }

    // All eight members are required, each at most 0xFFFF, and no others are allowed. On error,
    // path gains the member, e.g. ".x.time.hour".
    std::optional<std::string> Write(const Json& v, TimeRef<std::uint8_t> t, std::string& path) {
        if (!v.is_object()) {
            return "expected a time object (hour, minute, second and the date), found " + KindOf(v);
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
        for (const auto& item : v.items()) {
            if (std::find(kTimeMembers.begin(), kTimeMembers.end(), item.key()) == kTimeMembers.end()) {
                path += Member(item.key());
                return std::string("unknown field");
            }
        }
        // The values are in kTimeMembers order, which is the TimeField order used by TimeValues.
        t.Set(TimeField{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]});
        return std::nullopt;
    }

    ConfigImage& image_;
};

// Builds the document from the parser's events, with the checks a DOM parser cannot make: member
// names unique within an object (the parser alone would keep the last one), and a bounded nesting
// depth, so that no input, however deep, grows the stack or the memory of the parser or of the
// code that later walks the document. It stops at the first problem and names where it is.
class JsonReader {
  public:
    // The DOM builder is created with exceptions off; it reports failure by returning false, like
    // this class.
    explicit JsonReader(Json& root) : dom_(root, false) {}

    const std::optional<JsonError>& Error() const { return error_; }

    // Each scalar first advances its list's index and then goes to the DOM builder. A false from
    // either stops sax_parse.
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

    // Names are tracked per object level. key is set before the error so Path names the repeated
    // member.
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

    // Overflowing numbers come here too; the error has no path, because the parser reports only a
    // position.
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

    // After Value, next is one past the current element, which is why Path uses next - 1.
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

    // The container first counts as an element of its parent, so a nested object in a list gets
    // its index. With eight levels open, the ninth is refused and the error path is that of its
    // parent.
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

    // Pops the level that the matching Open pushed.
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

// Each byte at or above 0x80 becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 =
// A9.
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

// At least six uppercase digits, e.g. 0x1F gives "00001F". A 32-bit value needs at most eight
// digits, which fits buf.
std::string HexAddress(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(value));
    return buf;
}

// ".relayOutputs[3]" for a list section; ".serviceSettings" for the single one.
std::string RecordPath(const SectionName& section, std::size_t record) {
    std::string path = Member(section.key);
    if (!section.single) {
        path += "[" + std::to_string(record) + "]";
    }
    return path;
}

// Adds the action index for link fields, e.g. ".links[0].openTime[2]".
std::string FieldPath(const SectionName& section, std::size_t record, FieldName field) {
    std::string path = RecordPath(section, record) + Member(field.name);
    if (field.index >= 0) {
        path += "[" + std::to_string(field.index) + "]";
    }
    return path;
}

// A copy of the image with every field cleared. A text is cleared only through its terminator
// (text length + 1, capped at the width), so bytes after it survive. Example: "Pump" in a 16-byte
// field clears 5 bytes and leaves 11.
ConfigImage UnmappedBytes(const ConfigImage& image) {
    ConfigImage rest = image;
    VisitImage(rest, [](const SectionName&, std::size_t, FieldName, auto ref) {
        using Ref = decltype(ref);
        if constexpr (requires { ref.meaning; }) {
            ref.ref.Set(0);
        } else if constexpr (requires { ref.value; }) {
            ref.value.Set(0);
        } else if constexpr (std::is_same_v<Ref, TimeRef<std::uint8_t>>) {
            ref.Set(TimeField{});
        } else {
            const std::size_t meaningful = std::min(ref.Get().size() + 1, Ref::kWidth);
            std::fill_n(ref.Bytes(), meaningful, std::uint8_t{0});
        }
    });
    return rest;
}

// Sections come out in kSectionNames order; the single section is stored as its one record instead
// of a list.
Json ExportImage(const ConfigImage& image) {
    Json doc = Json::object();
    doc[kFormatKey] = kJsonFormatName;
    doc[kVersionKey] = kJsonFormatVersion;
    for (const SectionName& section : kSectionNames) {
        const SectionInfo& info = SectionOf(section.section);
        Json records = Json::array();
        for (std::size_t i = 0; i < info.records; ++i) {
            Json record = Json::object();
            WithRecord(image, section.section, i, [&](auto view) { VisitFields(view, FieldToJson{record}); });
            records.push_back(std::move(record));
        }
        doc[section.key] = section.single ? std::move(records[0]) : std::move(records);
    }
    const ConfigImage rest = UnmappedBytes(image);
    const auto bytes = rest.Data();
    Json runs = Json::object();
    // Zero bytes are not written; import leaves them as they are in the new staging image.
    for (std::size_t i = 0; i < kImageSize;) {
        if (bytes[i] == 0) {
            ++i;
            continue;
        }
        // A run stops before a byte of a number or time field: those bytes are the field's, and
        // the import refuses a run that covers one (zero there only because the field was cleared).
        std::size_t end = i;
        // A run grows to at most kUnmappedRunBytes, the image's end, or the next number or time
        // field byte.
        while (end < std::min(i + kUnmappedRunBytes, kImageSize) && !NumberFieldBytes()[end]) {
            ++end;
        }
        // Trailing zeros are trimmed. Because bytes[i] is nonzero, trimming never passes i, so
        // each run holds at least one byte.
        while (bytes[end - 1] == 0) {
            --end;
        }
        std::string hex;
        for (std::size_t k = i; k < end; ++k) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", bytes[k]);
            hex += buf;
        }
        // The key is the decimal offset of the run's first byte, which ReadUnmapped expects.
        runs[std::to_string(i)] = hex;
        i = end;
    }
    doc[kUnmappedKey] = std::move(runs);
    return doc;
}

std::string ExportImageText(const ConfigImage& image) {
    return ExportImage(image).dump(2) + "\n";
}

// Staging keeps `image` unchanged when any check fails.
std::optional<JsonError> ImportImage(const Json& document, ConfigImage& image) {
    ConfigImage staging;
    if (auto e = Importer(staging).Run(document)) {
        return e;
    }
    image = staging;
    return std::nullopt;
}

// JsonReader catches duplicate members and deep nesting during parsing. Its first error is
// returned before any import is tried.
std::optional<JsonError> ImportImageText(std::string_view text, ConfigImage& image) {
    Json document;
    JsonReader reader(document);
    Json::sax_parse(text.begin(), text.end(), &reader);
    if (reader.Error()) {
        return reader.Error();
    }
    return ImportImage(document, image);
}

}  // namespace korvan::cli
