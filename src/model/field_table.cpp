/*
 * Holds compile-time tables with the key, position, width and kind of every field of each record
 * type, and the choice and member lists those fields point to; a static_assert checks that each
 * field fits in its record. Every lookup walks these tables linearly, by section, by field key, by
 * choice value or by choice name. ReadInteger and WriteInteger move little-endian integers between
 * a record's bytes and a field's value, and RecordOffset finds a record in the image from the
 * section layout.
 */
#include "model/field_table.h"

#include <array>

#include "model/records.h"

namespace korvan {

namespace {

// ---- Choice lists. The keys are the format's own, in lower case where the page's words are
// ordinary words, and as printed on the device where they name one (sensor and actuator models).

constexpr Choice kIncomingPriorityChoices[] = {
    {0, "not in use"}, {1, "priority 1"}, {2, "priority 2"}, {4, "priority 3"}};
// The stored codes are 0, 1, 2 and 4, not 0 to 3: priority 3 is stored as 4, as
// PriorityCodeFromPosition produces it.
constexpr ChoiceList kIncomingPriority{"incomingPriority", kIncomingPriorityChoices};

constexpr Choice kOutputFunctionChoices[] = {{0, "none"},          {1, "switch on"}, {2, "switch off"},
                                             {3, "impulse relay"}, {4, "delay off"}, {5, "delay on"}};
constexpr ChoiceList kOutputFunction{"outputFunction", kOutputFunctionChoices};

constexpr Choice kReactToChoices[] = {{0, "do not react"}, {1, "closed"}, {2, "open"}, {3, "status change"}};
constexpr ChoiceList kReactTo{"reactTo", kReactToChoices};

constexpr Choice kInputActionChoices[] = {{0, "none"}, {1, "ring once"}, {2, "send SMS"}};
constexpr ChoiceList kInputAction{"inputAction", kInputActionChoices};

constexpr Choice kActuatorTypeChoices[] = {{0, "not used"}, {1, "DK-10"}, {2, "DK-50/52/56"}};
constexpr ChoiceList kActuatorType{"actuatorType", kActuatorTypeChoices};

constexpr Choice kSensorTypeChoices[] = {
    {0, "not used"}, {1, "NT-33/34"},             {2, "NT-31"},
    {3, "NT-32"},    {4, "NT-35"},                {5, "Fobrix, Wallo, Impex"},
    {6, "Fobrix ARM/DISARM"}, {7, "TQM-4 - IN"}, {8, "TQM-4 - OUT"}};
constexpr ChoiceList kSensorType{"sensorType", kSensorTypeChoices};

// One output by number: the relays, then the RF outputs, by their default names.
constexpr Choice kOutputChoices[] = {
    {0, "not selected"}, {1, "OUT1"},     {2, "OUT2"},     {3, "RF OUT1"},  {4, "RF OUT2"},
    {5, "RF OUT3"},      {6, "RF OUT4"},  {7, "RF OUT5"},  {8, "RF OUT6"},  {9, "RF OUT7"},
    {10, "RF OUT8"},     {11, "RF OUT9"}, {12, "RF OUT10"}};
// The values follow OutputRef: 1 and 2 are the relays and 3 to 12 the RF outputs, so "RF OUT1" is
// stored as 3.
constexpr ChoiceList kOutput{"output", kOutputChoices};

constexpr Choice kTavrelRingChoices[] = {{0, "none"}, {1, "closing action"}, {2, "opening action"}};
constexpr ChoiceList kTavrelRing{"tavrelRingAction", kTavrelRingChoices};

constexpr Choice kZoneChoices[] = {{0, "zone 1"}, {1, "zone 2"}, {2, "zone 3"}};
// Zone values are 0-based while their names count from 1.
constexpr ChoiceList kZone{"zone", kZoneChoices};

// ---- Member lists of bit masks.

constexpr std::string_view kPriorityNames[] = {"1", "2", "3"};
// Numbered, so a mask is written as member numbers: a byte holding 0b101 lists priorities "1" and
// "3".
constexpr MemberList kPriorities{"priorities", kPriorityNames, true};

constexpr std::string_view kNumberNames[] = {"1", "2", "3", "4", "5", "6"};
constexpr MemberList kNumbers{"numbers", kNumberNames, true};

constexpr std::string_view kInputNames[] = {"IN1",    "IN2",    "IN3",    "IN4",    "RF IN1",
                                            "RF IN2", "RF IN3", "RF IN4", "RF IN5", "RF IN6",
                                            "RF IN7", "RF IN8", "RF IN9", "RF IN10"};
// The fourteen names match the InputSet bits: 0 to 3 the wired inputs, 4 to 13 the RF inputs.
constexpr MemberList kInputs{"inputs", kInputNames};

constexpr std::string_view kOutputNames[] = {"OUT1",    "OUT2",    "RF OUT1", "RF OUT2", "RF OUT3",  "RF OUT4",
                                             "RF OUT5", "RF OUT6", "RF OUT7", "RF OUT8", "RF OUT9", "RF OUT10"};
constexpr MemberList kOutputs{"outputs", kOutputNames};

constexpr std::string_view kSmsEventNames[] = {"signal restored", "power restored", "low credit", "low battery"};
constexpr MemberList kSmsEvents{"smsEvents", kSmsEventNames};

// An RF input whose sensorType holds kSensorArmFob reads its targets byte as a zone choice instead
// of a number set.
constexpr Alternate kArmFobZone{"sensorType", kSensorArmFob, &kZone};

// ---- Field builders, to keep the tables one line per field.

constexpr FieldInfo Text(std::string_view key, std::size_t offset, std::size_t width) {
    return {key, offset, width, FieldKind::Text};
}
constexpr FieldInfo Phone(std::string_view key, std::size_t offset) {
    return {key, offset, 16, FieldKind::Telephone};
}
constexpr FieldInfo Flag(std::string_view key, std::size_t offset) {
    return {key, offset, 1, FieldKind::Flag};
}
constexpr FieldInfo Code(std::string_view key, std::size_t offset, const ChoiceList& list, std::size_t count = 1) {
    // The braces fill FieldInfo in member order: count, an empty unit, min and max of zero, then
    // the choice list. Mask skips the choice slot with nullptr the same way.
    return {key, offset, 1, FieldKind::Code, count, {}, 0, 0, &list};
}
constexpr FieldInfo Mask(std::string_view key, std::size_t offset, std::size_t width, const MemberList& members,
                         const Alternate* alternate = nullptr) {
    return {key, offset, width, FieldKind::BitMask, 1, {}, 0, 0, nullptr, &members, alternate};
}
constexpr FieldInfo Number(std::string_view key, std::size_t offset, std::size_t width, std::string_view unit,
                           std::uint32_t min, std::uint32_t max) {
    return {key, offset, width, FieldKind::Number, 1, unit, min, max};
}
constexpr FieldInfo Time(std::string_view key, std::size_t offset, std::size_t count = 1) {
    // One time value is a 16-byte SYSTEMTIME; with a count above 1 the values lie back to back.
    return {key, offset, 16, FieldKind::Time, count};
}
constexpr FieldInfo Address(std::string_view key, std::size_t offset) {
    return {key, offset, 4, FieldKind::RfAddress};
}

// Offsets are relative to the start of one record. Bytes that no field covers stay undescribed,
// such as bytes 37 to 41 of the service settings, between gatewayName (13 to 36) and
// signalRestoredSms at 42.
constexpr FieldInfo kIncomingNumberFields[] = {
    Flag("inUse", 0),
    Code("priority", 1, kIncomingPriority),
    Phone("number", 2),
};

constexpr FieldInfo kOutgoingNumberFields[] = {
    Flag("inUse", 0),
    Mask("priorities", 1, 1, kPriorities),
    Flag("serviceNumber", 2),
    Phone("number", 3),
};

constexpr FieldInfo kRelayFields[] = {
    Code("ringAction", 0, kOutputFunction),
    Mask("ringPriorities", 1, 1, kPriorities),
    Mask("smsPriorities", 2, 1, kPriorities),
    Time("ringTime", 3),
    Time("delayOnTime", 19),
    Time("delayOffTime", 35),
    Text("smsOn", 51, 32),
    Text("smsOff", 83, 32),
    Text("smsDelayOn", 115, 32),
    Text("smsDelayOff", 147, 32),
    Text("smsClosed", 179, 32),
    Text("smsOpen", 211, 32),
    Text("name", 243, 24),
};

constexpr FieldInfo kWiredInputFields[] = {
    Code("reactTo", 0, kReactTo),
    Code("action", 1, kInputAction),
    Mask("targets", 2, 1, kNumbers),
    Text("smsClosed", 3, 32),
    Text("smsOpen", 35, 32),
    Text("name", 67, 24),
};

constexpr FieldInfo kRfOutputFields[] = {
    Code("actuatorType", 0, kActuatorType),
    Code("ringAction", 1, kOutputFunction),
    Mask("ringPriorities", 2, 1, kPriorities),
    Mask("smsPriorities", 3, 1, kPriorities),
    Time("ringTime", 4),
    Time("delayOnTime", 20),
    Time("delayOffTime", 36),
    Text("smsOn", 52, 32),
    Text("smsOff", 84, 32),
    Text("smsDelayOn", 116, 32),
    Text("smsDelayOff", 148, 32),
    Text("smsClosed", 180, 32),
    Text("smsOpen", 212, 32),
    Address("rfAddress", 244),
    Text("name", 248, 24),
};

constexpr FieldInfo kRfInputFields[] = {
    Code("sensorType", 0, kSensorType),
    Code("reactTo", 1, kReactTo),
    Code("action", 2, kInputAction),
    Mask("targets", 3, 1, kNumbers, &kArmFobZone),
    Address("rfAddress", 4),
    Number("addressSuffix", 8, 1, "", 0, 1),
    Text("smsClosed", 9, 32),
    Text("smsOpen", 41, 32),
    Text("name", 73, 24),
};

constexpr FieldInfo kServiceFields[] = {
    Mask("smsFlags", 0, 1, kSmsEvents),
    Number("creditThreshold", 1, 2, "currency units", 0, 65535),
    Text("creditCode", 3, 10),
    Text("gatewayName", 13, 24),
    Text("signalRestoredSms", 42, 32),
    Text("powerRestoredSms", 74, 32),
    Text("lowCreditSms", 106, 32),
    Text("lowBatterySms", 138, 32),
};

// Each value of a repeated field lies one width after the one before. With three actions,
// closeTime fills bytes 12 to 59, so openTime starts at 60 and ends exactly at the 108-byte record
// size.
constexpr FieldInfo kLinkFields[] = {
    Code("closeTarget", 0, kOutput, kLinkActions),
    Code("openTarget", 3, kOutput, kLinkActions),
    Code("closeFunction", 6, kOutputFunction, kLinkActions),
    Code("openFunction", 9, kOutputFunction, kLinkActions),
    Time("closeTime", 12, kLinkActions),
    Time("openTime", 60, kLinkActions),
};

constexpr FieldInfo kStatusReportFields[] = {
    Mask("inputMask", 0, 4, kInputs),
    Mask("outputMask", 4, 4, kOutputs),
    Text("sampleQuestion", 8, 32),
};

constexpr FieldInfo kZoneFields[] = {
    Mask("memberMask", 0, 2, kInputs),
    Mask("ncMask", 2, 2, kInputs),
    Number("entryDelay", 4, 2, "s", 0, 999),
    Number("exitDelay", 6, 2, "s", 0, 999),
    Code("indicationOutput", 8, kOutput),
    Number("indicationLength", 9, 1, "0.1 s", 0, 99),
    Number("alarmPause", 10, 1, "min", 5, 20),
    Code("alarmOutput", 11, kOutput),
    Number("alarmLength", 12, 2, "s", 1, 300),
    Mask("alarmNumbers", 14, 1, kNumbers),
    Mask("priorities", 15, 1, kPriorities),
    Text("alarmSms", 16, 24),
    Text("zoneName", 48, 24),
};

constexpr FieldInfo kTavrelFields[] = {
    Code("ringAction", 0, kTavrelRing),
    Mask("ringPriorities", 1, 1, kPriorities),
    Mask("smsPriorities", 2, 1, kPriorities),
    Text("closeSms", 3, 32),
    Text("openSms", 35, 32),
    Text("name", 67, 24),
};

// The entries follow SectionTable order without the reserved tail; FieldsFit checks this by
// position.
constexpr std::array<RecordInfo, 11> kRecords = {{
    {Section::IncomingNumbers, "incomingNumbers", false, kIncomingNumberFields},
    {Section::OutgoingNumbers, "outgoingNumbers", false, kOutgoingNumberFields},
    {Section::RelayOutputs, "relayOutputs", false, kRelayFields},
    {Section::WiredInputs, "wiredInputs", false, kWiredInputFields},
    {Section::RfOutputs, "rfOutputs", false, kRfOutputFields},
    {Section::RfInputs, "rfInputs", false, kRfInputFields},
    {Section::ServiceSettings, "serviceSettings", true, kServiceFields},
    {Section::Links, "links", false, kLinkFields},
    {Section::StatusReports, "statusReports", false, kStatusReportFields},
    {Section::Zones, "zones", false, kZoneFields},
    {Section::TavrelActions, "tavrelActions", false, kTavrelFields},
}};

// Every field lies inside its record, and the records are listed in image order.
constexpr bool FieldsFit() {
    for (std::size_t i = 0; i < kRecords.size(); ++i) {
        const RecordInfo& r = kRecords[i];
        // Entry i is compared with SectionTable entry i, so a record listed out of order fails the
        // check.
        if (r.section != SectionTable[i].section) {
            return false;
        }
        for (const FieldInfo& f : r.fields) {
            // A field ends at offset + width × count: the relay name at 243 with width 24 ends at
            // 267, exactly the relay record size. A count of zero is rejected too.
            if (f.offset + f.width * f.count > SectionTable[i].recordSize || f.count == 0) {
                return false;
            }
        }
    }
    return true;
}
// A table that breaks the check fails to compile rather than misplacing bytes at run time.
static_assert(FieldsFit(), "a field lies outside its record");

}  // namespace

std::span<const RecordInfo> FieldTable() {
    // The span points into a static array, so it stays valid for the whole run.
    return kRecords;
}

const RecordInfo& RecordInfoOf(Section s) {
    for (const RecordInfo& r : kRecords) {
        if (r.section == s) {
            return r;
        }
    }
    // Reached for Section::Reserved, which has no entry in kRecords.
    ContractViolation("no fields for this section");
}

const FieldInfo* FindField(const RecordInfo& record, std::string_view key) {
    for (const FieldInfo& f : record.fields) {
        // Keys are compared exactly, case included, and the first field with that key is returned.
        if (f.key == key) {
            return &f;
        }
    }
    return nullptr;
}

std::optional<std::string_view> ChoiceName(const ChoiceList& list, std::uint32_t value) {
    // With duplicate values the first listed choice wins; a stored value absent from the list,
    // such as 3 for an incoming priority, gives nothing.
    for (const Choice& c : list.choices) {
        if (c.value == value) {
            return c.name;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ChoiceValue(const ChoiceList& list, std::string_view name) {
    for (const Choice& c : list.choices) {
        if (c.name == name) {
            return c.value;
        }
    }
    return std::nullopt;
}

std::uint32_t ReadInteger(const std::uint8_t* record, const FieldInfo& field, std::size_t n) {
    // Value n of a repeated field starts n widths after the field's offset.
    const std::uint8_t* p = record + field.offset + field.width * n;
    std::uint32_t value = 0;
    for (std::size_t i = field.width; i-- > 0;) {
        // Walking from the last byte down puts byte 0 lowest: bytes 0x34 0x12 in a two-byte field
        // give 0x1234.
        value = (value << 8) | p[i];
    }
    return value;
}

void WriteInteger(std::uint8_t* record, const FieldInfo& field, std::size_t n, std::uint32_t value) {
    std::uint8_t* p = record + field.offset + field.width * n;
    for (std::size_t i = 0; i < field.width; ++i) {
        // The low byte is written first, and bits above 8 × width are dropped: 0x1234 in a
        // one-byte field stores 0x34.
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::size_t RecordOffset(Section s, std::size_t index) {
    const SectionInfo& info = SectionOf(s);
    // The offset is image-relative: link record 2 starts at 5412 + 2 × 108 = 5628.
    return info.offset + index * info.recordSize;
}

}  // namespace korvan
