#pragma once

// Every field of the configuration image by name, for the command-line tool's JSON form, its
// readable listing and its comparison. The names are the record views' accessor names; a visitor is
// called once per field, in layout order, with the field's reference from the record view, so the
// offsets stay where they are defined (model/records.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/config_image.h"
#include "model/fields.h"
#include "model/records.h"

namespace korvan::cli {

// A field's name, and its position for the three-action arrays of a link (-1 elsewhere).
struct FieldName {
    const char* name;
    int index = -1;
};

// An RF address: a 32-bit field whose value is written as hexadecimal.
template <class B>
struct RfAddressRef {
    U32Ref<B> value;
};

// What a field's value means beyond its number, for the readable listing.
enum class Meaning {
    Plain,          // a count, duration or value shown as it is
    InUse,          // 0 not in use, anything else in use
    YesNo,          // 0 no, anything else yes
    IncomingPriority,  // 1, 2 or 4 for priorities 1 to 3
    PrioritySet,    // bits 0..2 for priorities 1 to 3
    NumberSet,      // bits 0..5 for outgoing numbers 1 to 6
    SmsFlags,       // the service settings' event bits
    OutputFunction,  // None, ON, OFF, Impulse relay, Delay OFF, Delay ON
    ReactTo,
    InputAction,
    ActuatorType,
    SensorType,
    RfInputTargets,  // a number set, or for an ARM/DISARM key fob its zone index
    OutputRef,
    InputSet,
    OutputSet,
    TavrelRingAction,
    Seconds,
    Minutes,
    TenthsOfSecond,
};

// A numeric field with its meaning, so that one visitor call carries both.
template <class R>
struct Num {
    R ref;
    Meaning meaning = Meaning::Plain;
};
template <class R>
Num(R, Meaning) -> Num<R>;

// ---- The fields of each record, in layout order.

template <class B, class V>
void VisitFields(IncomingNumberRecordT<B> r, V&& v) {
    v(FieldName{"inUse"}, Num{r.inUse(), Meaning::InUse});
    v(FieldName{"priority"}, Num{r.priority(), Meaning::IncomingPriority});
    v(FieldName{"number"}, r.number());
}

template <class B, class V>
void VisitFields(OutgoingNumberRecordT<B> r, V&& v) {
    v(FieldName{"inUse"}, Num{r.inUse(), Meaning::InUse});
    v(FieldName{"priorities"}, Num{r.priorities(), Meaning::PrioritySet});
    v(FieldName{"serviceNumber"}, Num{r.serviceNumber(), Meaning::YesNo});
    v(FieldName{"number"}, r.number());
}

template <class B, class V>
void VisitFields(RelayRecordT<B> r, V&& v) {
    v(FieldName{"ringAction"}, Num{r.ringAction(), Meaning::OutputFunction});
    v(FieldName{"ringPriorities"}, Num{r.ringPriorities(), Meaning::PrioritySet});
    v(FieldName{"smsPriorities"}, Num{r.smsPriorities(), Meaning::PrioritySet});
    v(FieldName{"ringTime"}, r.ringTime());
    v(FieldName{"delayOnTime"}, r.delayOnTime());
    v(FieldName{"delayOffTime"}, r.delayOffTime());
    v(FieldName{"smsOn"}, r.smsOn());
    v(FieldName{"smsOff"}, r.smsOff());
    v(FieldName{"smsDelayOn"}, r.smsDelayOn());
    v(FieldName{"smsDelayOff"}, r.smsDelayOff());
    v(FieldName{"smsClosed"}, r.smsClosed());
    v(FieldName{"smsOpen"}, r.smsOpen());
    v(FieldName{"name"}, r.name());
}

template <class B, class V>
void VisitFields(WiredInputRecordT<B> r, V&& v) {
    v(FieldName{"reactTo"}, Num{r.reactTo(), Meaning::ReactTo});
    v(FieldName{"action"}, Num{r.action(), Meaning::InputAction});
    v(FieldName{"targets"}, Num{r.targets(), Meaning::NumberSet});
    v(FieldName{"smsClosed"}, r.smsClosed());
    v(FieldName{"smsOpen"}, r.smsOpen());
    v(FieldName{"name"}, r.name());
}

template <class B, class V>
void VisitFields(RfOutputRecordT<B> r, V&& v) {
    v(FieldName{"actuatorType"}, Num{r.actuatorType(), Meaning::ActuatorType});
    v(FieldName{"ringAction"}, Num{r.ringAction(), Meaning::OutputFunction});
    v(FieldName{"ringPriorities"}, Num{r.ringPriorities(), Meaning::PrioritySet});
    v(FieldName{"smsPriorities"}, Num{r.smsPriorities(), Meaning::PrioritySet});
    v(FieldName{"ringTime"}, r.ringTime());
    v(FieldName{"delayOnTime"}, r.delayOnTime());
    v(FieldName{"delayOffTime"}, r.delayOffTime());
    v(FieldName{"smsOn"}, r.smsOn());
    v(FieldName{"smsOff"}, r.smsOff());
    v(FieldName{"smsDelayOn"}, r.smsDelayOn());
    v(FieldName{"smsDelayOff"}, r.smsDelayOff());
    v(FieldName{"smsClosed"}, r.smsClosed());
    v(FieldName{"smsOpen"}, r.smsOpen());
    v(FieldName{"rfAddress"}, RfAddressRef<B>{r.rfAddress()});
    v(FieldName{"name"}, r.name());
}

template <class B, class V>
void VisitFields(RfInputRecordT<B> r, V&& v) {
    v(FieldName{"sensorType"}, Num{r.sensorType(), Meaning::SensorType});
    v(FieldName{"reactTo"}, Num{r.reactTo(), Meaning::ReactTo});
    v(FieldName{"action"}, Num{r.action(), Meaning::InputAction});
    v(FieldName{"targets"}, Num{r.targets(), Meaning::RfInputTargets});
    v(FieldName{"rfAddress"}, RfAddressRef<B>{r.rfAddress()});
    v(FieldName{"addressSuffix"}, Num{r.addressSuffix(), Meaning::Plain});
    v(FieldName{"smsClosed"}, r.smsClosed());
    v(FieldName{"smsOpen"}, r.smsOpen());
    v(FieldName{"name"}, r.name());
}

template <class B, class V>
void VisitFields(ServiceSettingsT<B> r, V&& v) {
    v(FieldName{"smsFlags"}, Num{r.smsFlags(), Meaning::SmsFlags});
    v(FieldName{"creditThreshold"}, Num{r.creditThreshold(), Meaning::Plain});
    v(FieldName{"creditCode"}, r.creditCode());
    v(FieldName{"gatewayName"}, r.gatewayName());
    v(FieldName{"signalRestoredSms"}, r.signalRestoredSms());
    v(FieldName{"powerRestoredSms"}, r.powerRestoredSms());
    v(FieldName{"lowCreditSms"}, r.lowCreditSms());
    v(FieldName{"lowBatterySms"}, r.lowBatterySms());
}

template <class B, class V>
void VisitFields(LinkRecordT<B> r, V&& v) {
    const auto each = [&](const char* name, auto field) {
        for (std::size_t n = 0; n < kLinkActions; ++n) {
            v(FieldName{name, static_cast<int>(n)}, field(n));
        }
    };
    each("closeTarget", [&](std::size_t n) { return Num{r.closeTarget(n), Meaning::OutputRef}; });
    each("openTarget", [&](std::size_t n) { return Num{r.openTarget(n), Meaning::OutputRef}; });
    each("closeFunction", [&](std::size_t n) { return Num{r.closeFunction(n), Meaning::OutputFunction}; });
    each("openFunction", [&](std::size_t n) { return Num{r.openFunction(n), Meaning::OutputFunction}; });
    each("closeTime", [&](std::size_t n) { return r.closeTime(n); });
    each("openTime", [&](std::size_t n) { return r.openTime(n); });
}

template <class B, class V>
void VisitFields(StatusReportRecordT<B> r, V&& v) {
    v(FieldName{"inputMask"}, Num{r.inputMask(), Meaning::InputSet});
    v(FieldName{"outputMask"}, Num{r.outputMask(), Meaning::OutputSet});
    v(FieldName{"sampleQuestion"}, r.sampleQuestion());
}

template <class B, class V>
void VisitFields(ZoneRecordT<B> r, V&& v) {
    v(FieldName{"memberMask"}, Num{r.memberMask(), Meaning::InputSet});
    v(FieldName{"ncMask"}, Num{r.ncMask(), Meaning::InputSet});
    v(FieldName{"entryDelay"}, Num{r.entryDelay(), Meaning::Seconds});
    v(FieldName{"exitDelay"}, Num{r.exitDelay(), Meaning::Seconds});
    v(FieldName{"indicationOutput"}, Num{r.indicationOutput(), Meaning::OutputRef});
    v(FieldName{"indicationLength"}, Num{r.indicationLength(), Meaning::TenthsOfSecond});
    v(FieldName{"alarmPause"}, Num{r.alarmPause(), Meaning::Minutes});
    v(FieldName{"alarmOutput"}, Num{r.alarmOutput(), Meaning::OutputRef});
    v(FieldName{"alarmLength"}, Num{r.alarmLength(), Meaning::Seconds});
    v(FieldName{"alarmNumbers"}, Num{r.alarmNumbers(), Meaning::NumberSet});
    v(FieldName{"priorities"}, Num{r.priorities(), Meaning::PrioritySet});
    v(FieldName{"alarmSms"}, r.alarmSms());
    v(FieldName{"zoneName"}, r.zoneName());
}

template <class B, class V>
void VisitFields(TavrelActionRecordT<B> r, V&& v) {
    v(FieldName{"ringAction"}, Num{r.ringAction(), Meaning::TavrelRingAction});
    v(FieldName{"ringPriorities"}, Num{r.ringPriorities(), Meaning::PrioritySet});
    v(FieldName{"smsPriorities"}, Num{r.smsPriorities(), Meaning::PrioritySet});
    v(FieldName{"closeSms"}, r.closeSms());
    v(FieldName{"openSms"}, r.openSms());
    v(FieldName{"name"}, r.name());
}

// ---- The sections, by the names the JSON form and the listing use.

struct SectionName {
    Section section;
    std::string_view key;    // JSON member and path name
    std::string_view title;  // heading of the readable listing
    bool single;             // one block rather than a list of records
};

// In image order; the reserved tail has no fields and is not listed.
inline constexpr std::array<SectionName, 11> kSectionNames = {{
    {Section::IncomingNumbers, "incomingNumbers", "Incoming numbers", false},
    {Section::OutgoingNumbers, "outgoingNumbers", "Outgoing numbers", false},
    {Section::RelayOutputs, "relayOutputs", "Relay outputs", false},
    {Section::WiredInputs, "wiredInputs", "Wired inputs", false},
    {Section::RfOutputs, "rfOutputs", "RF outputs", false},
    {Section::RfInputs, "rfInputs", "RF inputs", false},
    {Section::ServiceSettings, "serviceSettings", "Service settings", true},
    {Section::Links, "links", "Links", false},
    {Section::StatusReports, "statusReports", "Status reports", false},
    {Section::Zones, "zones", "ARM/DISARM zones", false},
    {Section::TavrelActions, "tavrelActions", "Tavrel actions", false},
}};

constexpr const SectionName& NameOf(Section s) {
    for (const SectionName& n : kSectionNames) {
        if (n.section == s) {
            return n;
        }
    }
    return kSectionNames[0];  // not reached: every section with fields is listed
}

// Calls f with the typed view of record `index` of section `s`; the view writes when `Image` is a
// writable ConfigImage and only reads when it is const.
template <class Image, class F>
void WithRecord(Image& image, Section s, std::size_t index, F&& f) {
    switch (s) {
        case Section::IncomingNumbers:
            return f(IncomingNumber(image, index));
        case Section::OutgoingNumbers:
            return f(OutgoingNumber(image, index));
        case Section::RelayOutputs:
            return f(Relay(image, index));
        case Section::WiredInputs:
            return f(WiredInput(image, index));
        case Section::RfOutputs:
            return f(RfOutput(image, index));
        case Section::RfInputs:
            return f(RfInput(image, index));
        case Section::ServiceSettings:
            return f(Service(image));
        case Section::Links:
            return f(Link(image, index));
        case Section::StatusReports:
            return f(StatusReport(image, index));
        case Section::Zones:
            return f(Zone(image, index));
        case Section::TavrelActions:
            return f(TavrelAction(image, index));
        case Section::Reserved:
            return;
    }
}

// Calls visit(section, recordIndex, fieldName, ref) for every field of the image, in image order.
template <class Image, class V>
void VisitImage(Image& image, V&& visit) {
    for (const SectionName& name : kSectionNames) {
        const SectionInfo& info = SectionOf(name.section);
        for (std::size_t i = 0; i < info.records; ++i) {
            WithRecord(image, name.section, i, [&](auto record) {
                VisitFields(record, [&](FieldName field, auto ref) { visit(name, i, field, ref); });
            });
        }
    }
}

}  // namespace korvan::cli
