/*
 * Builds the JSON Schema of the configuration's JSON form, and a Markdown list of its fields, from
 * the records and fields of FieldTable(). JsonSchema fills one shared $defs object in this order:
 * fixed integer, text, time and RF address definitions; one definition per choice list, made when
 * a Code field first names it; and one definition per record, whose properties come from
 * FieldSchema and ValueSchema and whose conditional mask forms come from AlternateForms. A second
 * pass over the table copies each finished record definition into its patch variant with
 * PatchRecordSchema, so it has to run after the first. The top-level "if" on "format" picks the
 * patch definition or the whole configuration. FieldListMarkdown walks the same table and prints
 * each named list only once.
 */
#include "formats/json_schema.h"

namespace korvan {

namespace {

// Width 1 maps to "byte" and 2 to "word"; every other width, 4 or otherwise, maps to "doubleWord".
std::string IntegerDef(std::size_t width) {
    return width == 1 ? "byte" : width == 2 ? "word" : "doubleWord";
}

// The reference points into the $defs object that JsonSchema builds, so `def` must name a
// definition made there.
Json Ref(const std::string& def) {
    return Json{{"$ref", "#/$defs/" + def}};
}

// The width must be one that JsonSchema defines (10, 16, 24 or 32); for example, width 16 gives
// "text16".
std::string TextDef(const FieldInfo& f) {
    return "text" + std::to_string(f.width);
}

std::string UnitText(const FieldInfo& f) {
    // For example, unit "s" with min 0 and max 60 gives "in s; the page allows 0 to 60". An empty
    // unit drops the "in ...; " prefix. The range is text only; the integer definition limits the
    // value by width alone.
    std::string out = f.unit.empty() ? std::string() : "in " + std::string(f.unit) + "; ";
    return out + "the page allows " + std::to_string(f.min) + " to " + std::to_string(f.max);
}

// The schema of one stored value of the field, before FieldSchema applies its repeat count.
Json ValueSchema(const FieldInfo& f) {
    switch (f.kind) {
        case FieldKind::Number: {
            Json s = Ref(IntegerDef(f.width));
            s["description"] = UnitText(f);
            return s;
        }
        case FieldKind::Text:
            return Ref(TextDef(f));
        case FieldKind::Telephone: {
            Json s = Ref(TextDef(f));
            s["description"] = "telephone number: digits, without \"+\"";
            return s;
        }
        case FieldKind::Flag:
            // A flag may be written as a JSON boolean or as its raw stored byte.
            return Json{{"anyOf", Json::array({Json{{"type", "boolean"}}, Ref("byte")})}};
        case FieldKind::Code:
            // The validator resolves this reference to the definition JsonSchema adds under the
            // list's name, so it doesn't matter that this runs before that definition exists.
            return Ref(std::string(f.choices->name));
        case FieldKind::BitMask: {
            Json members = Json::array();
            for (std::size_t i = 0; i < f.members->members.size(); ++i) {
                // Numbered lists name each member by its 1-based position, so bit 0 is written as
                // 1; three numbered members give enum [1, 2, 3]. Other lists name members by their
                // text.
                if (f.members->numbered) {
                    members.push_back(i + 1);
                } else {
                    members.push_back(std::string(f.members->members[i]));
                }
            }
            Json list = {{"type", "array"}, {"uniqueItems", true}, {"items", Json{{"enum", members}}}};
            // A mask may also be written as the stored integer of its width.
            Json forms = Json::array({list, Ref(IntegerDef(f.width))});
            // The names of the alternate list are a third form here; AlternateForms decides which
            // forms apply, according to the selector.
            if (f.alternate != nullptr) {
                Json names = Json::array();
                for (const Choice& c : f.alternate->choices->choices) {
                    names.push_back(std::string(c.name));
                }
                forms.push_back(Json{{"enum", names}});
            }
            return Json{{"anyOf", forms}};
        }
        case FieldKind::Time:
            return Ref("time");
        case FieldKind::RfAddress:
            return Ref("rfAddress");
    }
    // An empty schema object accepts any value.
    return Json::object();
}

Json FieldSchema(const FieldInfo& f) {
    Json value = ValueSchema(f);
    // Count 1 gives the bare value schema; count 3 gives an array of exactly three such values.
    if (f.count == 1) {
        return value;
    }
    return Json{{"type", "array"}, {"minItems", f.count}, {"maxItems", f.count}, {"items", value}};
}

// A mask with another meaning takes one form or the other as its selector says, as the import
// reads it: a name of the other list (or the stored number) when the selector holds its value, a
// list of members (or the stored number) when not.
Json AlternateForms(const RecordInfo& record) {
    Json forms = Json::array();
    for (const FieldInfo& f : record.fields) {
        if (f.kind != FieldKind::BitMask || f.alternate == nullptr) {
            continue;
        }
        const Alternate& alt = *f.alternate;
        // The selector may be written as its stored number or, when its choice list has a name for
        // that value, as that name; the "if" enum lists both.
        Json selected = Json::array({alt.selectorValue});
        // The result of FindField is dereferenced without a check, so selectorKey must name a
        // field of this record that has a choice list.
        if (const auto name = ChoiceName(*FindField(record, alt.selectorKey)->choices, alt.selectorValue)) {
            selected.push_back(std::string(*name));
        }
        Json names = Json::array();
        for (const Choice& c : alt.choices->choices) {
            names.push_back(std::string(c.name));
        }
        const Json number = Ref(IntegerDef(f.width));
        // "required" in the "if" sends a document without the selector to "else". There the mask
        // may not use an alternate name, which leaves the member list or number from ValueSchema;
        // PatchRecordSchema relaxes this for patches.
        forms.push_back(Json{
            {"if", {{"required", Json::array({std::string(alt.selectorKey)})},
                    {"properties", {{std::string(alt.selectorKey), {{"enum", selected}}}}}}},
            {"then", {{"properties", {{std::string(f.key), {{"anyOf", Json::array({Json{{"enum", names}}, number})}}}}}}},
            {"else", {{"properties", {{std::string(f.key), {{"not", {{"enum", names}}}}}}}}}});
    }
    return forms;
}

const char* KindText(const FieldInfo& f) {
    switch (f.kind) {
        case FieldKind::Number:
            return "number";
        case FieldKind::Text:
            return "text";
        case FieldKind::Telephone:
            return "telephone number";
        case FieldKind::Flag:
            return "true or false";
        case FieldKind::Code:
            return "choice";
        case FieldKind::BitMask:
            return "list";
        case FieldKind::Time:
            return "time";
        case FieldKind::RfAddress:
            return "RF address";
    }
    return "";
}

// For example, a Number field "delay" with count 2, unit "s", min 0 and max 60 gives "`delay`[2]
// (number, in s; the page allows 0 to 60)".
std::string FieldMarkdown(const RecordInfo& record, const FieldInfo& f) {
    std::string out = "`" + std::string(f.key) + "`";
    if (f.count > 1) {
        out += "[" + std::to_string(f.count) + "]";
    }
    out += " (" + std::string(KindText(f));
    switch (f.kind) {
        case FieldKind::Number:
            out += ", " + UnitText(f);
            break;
        case FieldKind::Text:
            // The width includes a terminating zero, so a width 16 field is described as up to 15
            // characters.
            out += ", up to " + std::to_string(f.width - 1) + " characters";
            break;
        case FieldKind::Code:
            out += " of " + std::string(f.choices->name);
            break;
        case FieldKind::BitMask:
            out += " of " + std::string(f.members->name);
            if (f.alternate != nullptr) {
                out += ", or " + std::string(f.alternate->choices->name) + " when " +
                       std::string(f.alternate->selectorKey) + " is \"" +
                       std::string(*ChoiceName(*FindField(record, f.alternate->selectorKey)->choices,
                                               f.alternate->selectorValue)) +
                       "\"";
            }
            break;
        default:
            break;
    }
    return out + ")";
}

// The patterns below accept exactly what the import reads: a pattern is all a JSON Schema has to
// tell a real date or an offset inside the image from any run of digits.

// Hours of a duration the page can show: 0 to 23, with or without a leading zero.
std::string HourPattern() {
    return "([01]?[0-9]|2[0-3])";
}

// A real calendar date from 0001-01-01 to 9999-12-31: each month's length, and 29 February only in a
// leap year, one divisible by 4 but not by 100 unless by 400. Over four digits CCYY that is YY a
// multiple of 4 other than 00, or YY 00 and CC a multiple of 4 (0000 is no year).
std::string DatePattern() {
    const std::string year = "(000[1-9]|00[1-9][0-9]|0[1-9][0-9]{2}|[1-9][0-9]{3})";
    const std::string multipleOf4 = "(0[48]|[2468][048]|[13579][26])";  // 04 to 96; 00 left out
    // Examples: 2024 matches as "20" followed by "24"; 2000 matches as "20" followed by "00"; 1900
    // fails both branches, since "00" is left out of multipleOf4 and "19" is no multiple of 4.
    const std::string leapYear = "([0-9]{2}" + multipleOf4 + "|" + multipleOf4 + "00)";
    return "(" + year + "-(0[13578]|1[02])-(0[1-9]|[12][0-9]|3[01])" +  // months of 31 days
           "|" + year + "-(0[469]|11)-(0[1-9]|[12][0-9]|30)" +           // months of 30 days
           "|" + year + "-02-(0[1-9]|1[0-9]|2[0-8])" +                  // February
           "|" + leapYear + "-02-29)";
}

// An image offset, 0 to kImageSize - 1, in up to five digits.
std::string OffsetPattern() {
    static_assert(kImageSize == 12288, "the pattern spells out the last offset, 12287");
    // The branches cover 0-9999 (one to four digits, optionally after one zero), 10000-11999,
    // 12000-12199, 12200-12279 and 12280-12287.
    return "(0?[0-9]{1,4}|1[01][0-9]{3}|12[01][0-9]{2}|122[0-7][0-9]|1228[0-7])";
}

// A record of a patch: the record's fields, none of them required. Where a mask's form depends on a
// selector the patch leaves out, the image's selector decides, so only a selector in the patch
// narrows the form.
Json PatchRecordSchema(Json record) {
    record.erase("required");
    if (const auto forms = record.find("allOf"); forms != record.end()) {
        for (Json& form : *forms) {
            // Each "else" becomes "if the selector is present, then the old else". A patch that
            // gives the mask as an alternate name without its selector fails the outer "if", fails
            // the inner "if", and passes.
            form["else"] = Json{{"if", {{"required", form["if"]["required"]}}}, {"then", form["else"]}};
        }
    }
    return record;
}

// The patch's form of a section: its one record, or an object of records by index ("0" to "N-1").
Json PatchSectionSchema(const RecordInfo& record) {
    // This refers to the record's patch definition, which JsonSchema adds in the same loop.
    const Json ref = Ref(std::string(record.key) + "Patch");
    if (record.single) {
        return ref;
    }
    // With ten records, last is 9; the pattern then rejects "07" and "10". No index is required,
    // so a patch may name any subset.
    const std::size_t last = SectionOf(record.section).records - 1;
    std::string indices;  // "0|1|...|9": exactly the indices, as the import takes them
    for (std::size_t i = 0; i <= last; ++i) {
        indices += (i == 0 ? "" : "|") + std::to_string(i);
    }
    const std::string index = "(" + indices + ")";
    return Json{{"type", "object"},
                {"description", "records by index, from \"0\" to \"" + std::to_string(last) + "\""},
                {"propertyNames", {{"pattern", "^" + index + "$"}}},
                {"additionalProperties", ref}};
}

}  // namespace

Json JsonSchema() {
    Json defs = Json::object();
    defs["byte"] = {{"type", "integer"}, {"minimum", 0}, {"maximum", 0xFF}};
    defs["word"] = {{"type", "integer"}, {"minimum", 0}, {"maximum", 0xFFFF}};
    defs["doubleWord"] = {{"type", "integer"}, {"minimum", 0}, {"maximum", 0xFFFFFFFFu}};
    // Each text definition allows up to `width` characters and no zero byte.
    for (const std::size_t width : {10, 16, 24, 32}) {
        // 8-bit characters; all `width` of them only in a field a file left without a terminator.
        defs["text" + std::to_string(width)] = {
            {"type", "string"}, {"maxLength", width}, {"pattern", "^[" "\x01" "-" "\xC3\xBF" "]*$"}};
    }
    // From zero to eight hex digits are accepted; the empty string means no address.
    defs["rfAddress"] = {{"type", "string"},
                         {"pattern", "^[0-9A-Fa-f]{0,8}$"},
                         {"description", "hexadecimal, six digits as the page shows it; empty: no address"}};
    Json members = Json::object();
    Json required = Json::array();
    // "time" is allowed as a member but not required; only the eight members added in the loop
    // below are required.
    members["time"] = {{"type", "string"}};
    for (const char* m : {"year", "month", "dayOfWeek", "day", "hour", "minute", "second", "milliseconds"}) {
        members[m] = Ref("word");
        required.push_back(m);
    }
    // The string form matches, for example, "7:05:00" or "07:05:00 (shown 2024-02-29)".
    defs["time"] = {
        {"anyOf",
         Json::array({Json{{"type", "string"},
                           {"pattern", "^" + HourPattern() + ":[0-5][0-9]:[0-5][0-9]( \\(shown " + DatePattern() + "\\))?$"},
                           {"description", "H:MM:SS as the page shows it, and the date on which a page last showed it"}},
                      Json{{"type", "object"},
                           {"required", required},
                           {"additionalProperties", false},
                           {"properties", members},
                           {"description", "the stored members, for a value the page cannot show"}}})}};

    Json properties = Json::object();
    properties["format"] = {{"const", kJsonFormatName}};
    properties["formatVersion"] = {{"const", kJsonFormatVersion}};
    // The keys a whole configuration must have: these two, each record key appended in the loop,
    // and finally "unmappedBytes".
    Json top = Json::array({"format", "formatVersion"});
    for (const RecordInfo& record : FieldTable()) {
        Json fields = Json::object();
        Json keys = Json::array();
        for (const FieldInfo& f : record.fields) {
            fields[f.key] = FieldSchema(f);
            keys.push_back(f.key);
            // Each choice list gets one definition, from the first Code field that names it; later
            // fields refer to the same one.
            if (f.kind == FieldKind::Code && !defs.contains(f.choices->name)) {
                Json names = Json::array();
                for (const Choice& c : f.choices->choices) {
                    names.push_back(std::string(c.name));
                }
                defs[f.choices->name] = {{"anyOf", Json::array({Json{{"enum", names}}, Ref("byte")})}};
            }
        }
        defs[record.key] = {
            {"type", "object"}, {"required", keys}, {"additionalProperties", false}, {"properties", fields}};
        // "allOf" is added only to records with at least one mask that has an alternate list.
        if (Json forms = AlternateForms(record); !forms.empty()) {
            defs[record.key]["allOf"] = std::move(forms);
        }
        const std::size_t records = SectionOf(record.section).records;
        // A section of several records is an array of exactly the section's record count.
        properties[record.key] = record.single ? Ref(std::string(record.key))
                                               : Json{{"type", "array"},
                                                      {"minItems", records},
                                                      {"maxItems", records},
                                                      {"items", Ref(std::string(record.key))}};
        top.push_back(record.key);
    }
    properties["unmappedBytes"] = {
        {"type", "object"},
        {"description", "bytes no field shows: image offset or FIRST-LAST range, and the bytes in hexadecimal"},
        {"propertyNames", {{"pattern", "^" + OffsetPattern() + "(-" + OffsetPattern() + ")?$"}}},
        {"additionalProperties", {{"type", "string"}, {"pattern", "^([0-9A-Fa-f]{2})+$"}}}};
    top.push_back("unmappedBytes");

    // A patch (korvan-cli apply): the same sections and values, each part optional.
    Json patchProperties = Json::object();
    patchProperties["format"] = {{"const", kJsonPatchFormatName}};
    patchProperties["formatVersion"] = {{"const", kJsonFormatVersion}};
    for (const RecordInfo& record : FieldTable()) {
        // This must follow the first loop, because it copies the finished record definition,
        // "allOf" included.
        defs[std::string(record.key) + "Patch"] = PatchRecordSchema(defs[record.key]);
        patchProperties[record.key] = PatchSectionSchema(record);
    }
    patchProperties["unmappedBytes"] = properties["unmappedBytes"];
    // A patch requires only its format name and version; every section is optional.
    defs["patch"] = {{"type", "object"},
                     {"description", "part of a configuration, applied over another by korvan-cli apply"},
                     {"required", Json::array({"format", "formatVersion"})},
                     {"additionalProperties", false},
                     {"properties", patchProperties}};

    Json schema = Json::object();
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["title"] = "Gateway configuration, JSON form version " + std::to_string(kJsonFormatVersion);
    schema["type"] = "object";
    // A document that says it is a patch is checked as one; every other as a whole configuration.
    schema["if"] = {{"required", Json::array({"format"})},
                    {"properties", {{"format", {{"const", kJsonPatchFormatName}}}}}};
    schema["then"] = Ref("patch");
    schema["else"] = {{"required", top}, {"additionalProperties", false}, {"properties", properties}};
    schema["$defs"] = defs;
    return schema;
}

std::string JsonSchemaText() {
    // dump(2) gives two-space indentation; the line end is appended here.
    return JsonSchema().dump(2) + "\n";
}

// Produces two Markdown tables: one row per section with its fields, then one row per choice or
// member list, each named once.
std::string FieldListMarkdown() {
    std::string out = "| Section | Records | Fields |\n|---|---|---|\n";
    for (const RecordInfo& record : FieldTable()) {
        std::string fields;
        for (const FieldInfo& f : record.fields) {
            fields += (fields.empty() ? "" : ", ") + FieldMarkdown(record, f);
        }
        out += "| `" + std::string(record.key) + "` | " +
               (record.single ? std::string("one block") : std::to_string(SectionOf(record.section).records)) +
               " | " + fields + " |\n";
    }
    out += "\n| List | Names |\n|---|---|\n";
    std::vector<std::string_view> seen;
    // Returns whether the name was printed already and records it if not. The first field in table
    // order that names a list therefore decides where the list appears.
    const auto listed = [&](std::string_view name) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            return true;
        }
        seen.push_back(name);
        return false;
    };
    for (const RecordInfo& record : FieldTable()) {
        for (const FieldInfo& f : record.fields) {
            const auto choices = [&](const ChoiceList& list) {
                if (listed(list.name)) {
                    return;
                }
                std::string names;
                for (const Choice& c : list.choices) {
                    names += (names.empty() ? "" : ", ") + std::string("`\"") + std::string(c.name) + "\"` (" +
                             std::to_string(c.value) + ")";
                }
                out += "| " + std::string(list.name) + " | " + names + " |\n";
            };
            if (f.kind == FieldKind::Code) {
                choices(*f.choices);
            }
            if (f.kind == FieldKind::BitMask) {
                if (!listed(f.members->name)) {
                    std::string names;
                    // Numbered members are shown without quotes, named ones in quotes, each with
                    // its bit index; the third member, for example, is "(bit 2)".
                    for (std::size_t b = 0; b < f.members->members.size(); ++b) {
                        const std::string m = f.members->numbered ? std::string(f.members->members[b])
                                                                  : "\"" + std::string(f.members->members[b]) + "\"";
                        names += (names.empty() ? "" : ", ") + ("`" + m + "`") + " (bit " + std::to_string(b) + ")";
                    }
                    out += "| " + std::string(f.members->name) + " | " + names + " |\n";
                }
                // An alternate list is printed right after the mask's own member list, unless it
                // was printed already.
                if (f.alternate != nullptr) {
                    choices(*f.alternate->choices);
                }
            }
        }
    }
    return out;
}

}  // namespace korvan
