/*
 * Each view is a template over the byte type, so the same accessors give writable references over
 * std::uint8_t and read-only ones over const std::uint8_t. RecordAt finds a record from its
 * section's offset, record count and record size, and the per-section accessors and Service wrap
 * it. Field offsets are template arguments checked by static_assert against the view's kSize.
 * Indices known only at run time, such as the record number or a link action, go through
 * CheckedIndex.
 */
#pragma once

// Typed views of the image's records. A view points at one record and its accessors return
// references to fields at fixed offsets; a field that would not fit its record fails to compile,
// so no view can read or write outside its record. `XxxRecord` writes, `ConstXxxRecord` only reads.

#include <cstddef>
#include <cstdint>

#include "model/config_image.h"
#include "model/fields.h"

namespace korvan {

namespace detail {
// An index into a field array (three link actions, say); out of range is a programming error.
inline std::size_t CheckedIndex(std::size_t i, std::size_t count) {
    // An index equal to count is already out of range: with count 3, only 0, 1 and 2 pass.
    if (i >= count) {
        ContractViolation("field index out of range");
    }
    return i;
}
}  // namespace detail

// The common part of every record view: its size, section and bounds-checked field access.
#define KORVAN_RECORD_VIEW(Name, SectionName, Size)                                 \
  public:                                                                           \
    static constexpr std::size_t kSize = Size;                                      \
    static constexpr Section kSection = Section::SectionName;                       \
    explicit Name(B* record) : p_(record) {}                                        \
    B* Bytes() const {                                                              \
        return p_;                                                                  \
    }                                                                               \
                                                                                    \
  private:                                                                          \
    template <template <class> class R, std::size_t Off>                            \
    R<B> At() const {                                                               \
        static_assert(Off + R<B>::kWidth <= kSize, "field outside its record");     \
        return R<B>(p_ + Off);                                                      \
    }                                                                               \
    template <std::size_t W, std::size_t Off>                                       \
    TextRef<B, W> Text() const {                                                    \
        static_assert(Off + W <= kSize, "field outside its record");                \
        return TextRef<B, W>(p_ + Off);                                             \
    }                                                                               \
    template <template <class> class R, std::size_t Off, std::size_t N>             \
    R<B> AtIndex(std::size_t i) const {                                             \
        static_assert(Off + N * R<B>::kWidth <= kSize, "field outside its record"); \
        return R<B>(p_ + Off + detail::CheckedIndex(i, N) * R<B>::kWidth);          \
    }                                                                               \
    B* p_;                                                                          \
                                                                                    \
  public:

template <class B>
class IncomingNumberRecordT {
    // 18 bytes: inUse, priority, then a 16-byte number at offset 2, which ends exactly at the
    // record's end (2 + 16 = 18).
    KORVAN_RECORD_VIEW(IncomingNumberRecordT, IncomingNumbers, 18)
    U8Ref<B> inUse() const { return At<U8Ref, 0>(); }
    U8Ref<B> priority() const { return At<U8Ref, 1>(); }
    TextRef<B, 16> number() const { return Text<16, 2>(); }
};

template <class B>
class OutgoingNumberRecordT {
    // 19 bytes: three one-byte fields, then the 16-byte number at offset 3 (3 + 16 = 19).
    KORVAN_RECORD_VIEW(OutgoingNumberRecordT, OutgoingNumbers, 19)
    U8Ref<B> inUse() const { return At<U8Ref, 0>(); }
    U8Ref<B> priorities() const { return At<U8Ref, 1>(); }
    U8Ref<B> serviceNumber() const { return At<U8Ref, 2>(); }
    TextRef<B, 16> number() const { return Text<16, 3>(); }
};

// smsFlags bits.
inline constexpr std::uint8_t kSmsSignalRestored = 0x01;
// Each flag is a distinct single bit of smsFlags, so the flags combine with OR and are tested with
// AND.
inline constexpr std::uint8_t kSmsPowerRestored = 0x02;
inline constexpr std::uint8_t kSmsLowCredit = 0x04;
inline constexpr std::uint8_t kSmsLowBattery = 0x08;

template <class B>
class ServiceSettingsT {
    // 170 bytes: a two-byte creditThreshold at 1..2, creditCode at 3..12 and gatewayName at
    // 13..36. The four 32-byte texts follow from 42, and the last ends at 138 + 32 = 170.
    KORVAN_RECORD_VIEW(ServiceSettingsT, ServiceSettings, 170)
    U8Ref<B> smsFlags() const { return At<U8Ref, 0>(); }
    U16Ref<B> creditThreshold() const { return At<U16Ref, 1>(); }
    TextRef<B, 10> creditCode() const { return Text<10, 3>(); }
    TextRef<B, 24> gatewayName() const { return Text<24, 13>(); }
    // +37..+41 reserved
    TextRef<B, 32> signalRestoredSms() const { return Text<32, 42>(); }
    TextRef<B, 32> powerRestoredSms() const { return Text<32, 74>(); }
    TextRef<B, 32> lowCreditSms() const { return Text<32, 106>(); }
    TextRef<B, 32> lowBatterySms() const { return Text<32, 138>(); }
};

// Output functions of relays, RF outputs and links.
enum OutputFunction : std::uint8_t {
    // The enum is stored as a single byte, so a field may hold values outside 0..5 that have no
    // name here.
    kFunctionNone = 0,
    kFunctionOn = 1,
    kFunctionOff = 2,
    kFunctionImpulse = 3,
    kFunctionDelayOff = 4,
    kFunctionDelayOn = 5,
};

template <class B>
class RelayRecordT {
    // 267 bytes: three one-byte fields, then three time fields 16 bytes apart (3, 19, 35). Six
    // 32-byte SMS texts follow from 51 to 242, and the 24-byte name takes 243..266.
    KORVAN_RECORD_VIEW(RelayRecordT, RelayOutputs, 267)
    U8Ref<B> ringAction() const { return At<U8Ref, 0>(); }
    U8Ref<B> ringPriorities() const { return At<U8Ref, 1>(); }
    U8Ref<B> smsPriorities() const { return At<U8Ref, 2>(); }
    TimeRef<B> ringTime() const { return At<TimeRef, 3>(); }
    TimeRef<B> delayOnTime() const { return At<TimeRef, 19>(); }
    TimeRef<B> delayOffTime() const { return At<TimeRef, 35>(); }
    TextRef<B, 32> smsOn() const { return Text<32, 51>(); }
    TextRef<B, 32> smsOff() const { return Text<32, 83>(); }
    TextRef<B, 32> smsDelayOn() const { return Text<32, 115>(); }
    TextRef<B, 32> smsDelayOff() const { return Text<32, 147>(); }
    TextRef<B, 32> smsClosed() const { return Text<32, 179>(); }
    TextRef<B, 32> smsOpen() const { return Text<32, 211>(); }
    TextRef<B, 24> name() const { return Text<24, 243>(); }
};

// reactTo and action codes of wired and RF inputs.
enum ReactTo : std::uint8_t { kReactNone = 0, kReactClosed = 1, kReactOpen = 2, kReactStatusChange = 3 };
// ClearMemberReactions writes 0 to both fields, which is kReactNone and kActionNone. Validation
// treats kReactStatusChange as needing both the closed and the open text.
enum InputAction : std::uint8_t { kActionNone = 0, kActionRing = 1, kActionSms = 2 };

template <class B>
class WiredInputRecordT {
    // 91 bytes: three one-byte fields, two 32-byte texts and a 24-byte name (3 + 32 + 32 + 24 =
    // 91).
    KORVAN_RECORD_VIEW(WiredInputRecordT, WiredInputs, 91)
    U8Ref<B> reactTo() const { return At<U8Ref, 0>(); }
    U8Ref<B> action() const { return At<U8Ref, 1>(); }
    U8Ref<B> targets() const { return At<U8Ref, 2>(); }
    TextRef<B, 32> smsClosed() const { return Text<32, 3>(); }
    TextRef<B, 32> smsOpen() const { return Text<32, 35>(); }
    TextRef<B, 24> name() const { return Text<24, 67>(); }
};

// Validation requires an RF address for any type other than kActuatorNotUsed, and refuses a DK-10
// as a zone's indication or alarm output.
enum ActuatorType : std::uint8_t { kActuatorNotUsed = 0, kActuatorDk10 = 1, kActuatorDk5x = 2 };

template <class B>
class RfOutputRecordT {
    // 272 bytes: the relay layout moved up by one byte for actuatorType (times at 4, 20 and 36,
    // texts at 52..243). After it come a four-byte rfAddress at 244..247 and the name at 248..271.
    KORVAN_RECORD_VIEW(RfOutputRecordT, RfOutputs, 272)
    U8Ref<B> actuatorType() const { return At<U8Ref, 0>(); }
    U8Ref<B> ringAction() const { return At<U8Ref, 1>(); }
    U8Ref<B> ringPriorities() const { return At<U8Ref, 2>(); }
    U8Ref<B> smsPriorities() const { return At<U8Ref, 3>(); }
    TimeRef<B> ringTime() const { return At<TimeRef, 4>(); }
    TimeRef<B> delayOnTime() const { return At<TimeRef, 20>(); }
    TimeRef<B> delayOffTime() const { return At<TimeRef, 36>(); }
    TextRef<B, 32> smsOn() const { return Text<32, 52>(); }
    TextRef<B, 32> smsOff() const { return Text<32, 84>(); }
    TextRef<B, 32> smsDelayOn() const { return Text<32, 116>(); }
    TextRef<B, 32> smsDelayOff() const { return Text<32, 148>(); }
    TextRef<B, 32> smsClosed() const { return Text<32, 180>(); }
    TextRef<B, 32> smsOpen() const { return Text<32, 212>(); }
    U32Ref<B> rfAddress() const { return At<U32Ref, 244>(); }
    TextRef<B, 24> name() const { return Text<24, 248>(); }
};

// Sensor type codes of RF inputs.
enum SensorType : std::uint8_t {
    kSensorNotUsed = 0,
    kSensorNt3334 = 1,
    kSensorNt31 = 2,
    kSensorNt32 = 3,
    kSensorNt35 = 4,
    // These four types (5 to 8) are the ones ApplySensorTypeNcRule marks NO in every zone. Type 6
    // is also stripped from zone and status report masks by DetachArmKeyFobs.
    kSensorFob = 5,
    kSensorArmFob = 6,
    kSensorTqmIn = 7,
    kSensorTqmOut = 8,
};

template <class B>
class RfInputRecordT {
    // 97 bytes: four one-byte fields, the four-byte rfAddress at 4..7, the suffix at 8, two
    // 32-byte texts at 9..72 and the name at 73..96.
    KORVAN_RECORD_VIEW(RfInputRecordT, RfInputs, 97)
    U8Ref<B> sensorType() const { return At<U8Ref, 0>(); }
    U8Ref<B> reactTo() const { return At<U8Ref, 1>(); }
    U8Ref<B> action() const { return At<U8Ref, 2>(); }
    // Number bits, or for an ARM/DISARM key fob the index 0..2 of its zone.
    U8Ref<B> targets() const { return At<U8Ref, 3>(); }
    U32Ref<B> rfAddress() const { return At<U32Ref, 4>(); }
    U8Ref<B> addressSuffix() const { return At<U8Ref, 8>(); }
    TextRef<B, 32> smsClosed() const { return Text<32, 9>(); }
    TextRef<B, 32> smsOpen() const { return Text<32, 41>(); }
    TextRef<B, 24> name() const { return Text<24, 73>(); }
};

// Used as the element count N of every AtIndex array in LinkRecordT, so n must be 0, 1 or 2.
inline constexpr std::size_t kLinkActions = 3;

template <class B>
class LinkRecordT {
    // 108 bytes: four three-byte arrays fill 0..11. The closing times start at 12 and the opening
    // times at 60. That gap (60 − 12 = 48) is three 16-byte time fields, and 60 + 48 reaches the
    // record's end at 108.
    KORVAN_RECORD_VIEW(LinkRecordT, Links, 108)
    // Action n (0..2) of the closing and opening lists.
    U8Ref<B> closeTarget(std::size_t n) const { return AtIndex<U8Ref, 0, kLinkActions>(n); }
    U8Ref<B> openTarget(std::size_t n) const { return AtIndex<U8Ref, 3, kLinkActions>(n); }
    U8Ref<B> closeFunction(std::size_t n) const { return AtIndex<U8Ref, 6, kLinkActions>(n); }
    U8Ref<B> openFunction(std::size_t n) const { return AtIndex<U8Ref, 9, kLinkActions>(n); }
    TimeRef<B> closeTime(std::size_t n) const { return AtIndex<TimeRef, 12, kLinkActions>(n); }
    TimeRef<B> openTime(std::size_t n) const { return AtIndex<TimeRef, 60, kLinkActions>(n); }
};

// One status report covers at most this many inputs and outputs together.
inline constexpr int ReportItemLimit = 5;

template <class B>
class StatusReportRecordT {
    // 40 bytes: two 32-bit masks and a 32-byte question. inputMask uses InputSet bit numbering,
    // which DetachArmKeyFobs relies on. Validation asks for a sample question whenever either mask
    // is nonzero.
    KORVAN_RECORD_VIEW(StatusReportRecordT, StatusReports, 40)
    U32Ref<B> inputMask() const { return At<U32Ref, 0>(); }
    U32Ref<B> outputMask() const { return At<U32Ref, 4>(); }
    TextRef<B, 32> sampleQuestion() const { return Text<32, 8>(); }
};

template <class B>
class ZoneRecordT {
    // 72 bytes. memberMask and ncMask hold one InputSet bit per input. alarmLength is two bytes at
    // 12..13, alarmSms takes 16..39 and zoneName 48..71.
    KORVAN_RECORD_VIEW(ZoneRecordT, Zones, 72)
    U16Ref<B> memberMask() const { return At<U16Ref, 0>(); }
    U16Ref<B> ncMask() const { return At<U16Ref, 2>(); }
    U16Ref<B> entryDelay() const { return At<U16Ref, 4>(); }
    U16Ref<B> exitDelay() const { return At<U16Ref, 6>(); }
    // indicationOutput and alarmOutput hold an output reference byte, which validation decodes
    // with OutputRef to find RF outputs.
    U8Ref<B> indicationOutput() const { return At<U8Ref, 8>(); }
    U8Ref<B> indicationLength() const { return At<U8Ref, 9>(); }
    U8Ref<B> alarmPause() const { return At<U8Ref, 10>(); }
    U8Ref<B> alarmOutput() const { return At<U8Ref, 11>(); }
    U16Ref<B> alarmLength() const { return At<U16Ref, 12>(); }
    U8Ref<B> alarmNumbers() const { return At<U8Ref, 14>(); }
    U8Ref<B> priorities() const { return At<U8Ref, 15>(); }
    TextRef<B, 24> alarmSms() const { return Text<24, 16>(); }
    // +40..+47 reserved
    TextRef<B, 24> zoneName() const { return Text<24, 48>(); }
};

// Codes for TavrelActionRecordT::ringAction.
enum TavrelRingAction : std::uint8_t { kTavrelNone = 0, kTavrelClosing = 1, kTavrelOpening = 2 };

template <class B>
class TavrelActionRecordT {
    // 91 bytes, laid out like a wired input: three one-byte fields, two 32-byte texts and a
    // 24-byte name.
    KORVAN_RECORD_VIEW(TavrelActionRecordT, TavrelActions, 91)
    U8Ref<B> ringAction() const { return At<U8Ref, 0>(); }
    U8Ref<B> ringPriorities() const { return At<U8Ref, 1>(); }
    U8Ref<B> smsPriorities() const { return At<U8Ref, 2>(); }
    TextRef<B, 32> closeSms() const { return Text<32, 3>(); }
    TextRef<B, 32> openSms() const { return Text<32, 35>(); }
    TextRef<B, 24> name() const { return Text<24, 67>(); }
};

#undef KORVAN_RECORD_VIEW

using IncomingNumberRecord = IncomingNumberRecordT<std::uint8_t>;
using OutgoingNumberRecord = OutgoingNumberRecordT<std::uint8_t>;
using ServiceSettings = ServiceSettingsT<std::uint8_t>;
using RelayRecord = RelayRecordT<std::uint8_t>;
using WiredInputRecord = WiredInputRecordT<std::uint8_t>;
using RfOutputRecord = RfOutputRecordT<std::uint8_t>;
using RfInputRecord = RfInputRecordT<std::uint8_t>;
using LinkRecord = LinkRecordT<std::uint8_t>;
using StatusReportRecord = StatusReportRecordT<std::uint8_t>;
using ZoneRecord = ZoneRecordT<std::uint8_t>;
using TavrelActionRecord = TavrelActionRecordT<std::uint8_t>;

using ConstIncomingNumberRecord = IncomingNumberRecordT<const std::uint8_t>;
using ConstOutgoingNumberRecord = OutgoingNumberRecordT<const std::uint8_t>;
using ConstServiceSettings = ServiceSettingsT<const std::uint8_t>;
using ConstRelayRecord = RelayRecordT<const std::uint8_t>;
using ConstWiredInputRecord = WiredInputRecordT<const std::uint8_t>;
using ConstRfOutputRecord = RfOutputRecordT<const std::uint8_t>;
using ConstRfInputRecord = RfInputRecordT<const std::uint8_t>;
using ConstLinkRecord = LinkRecordT<const std::uint8_t>;
using ConstStatusReportRecord = StatusReportRecordT<const std::uint8_t>;
using ConstZoneRecord = ZoneRecordT<const std::uint8_t>;
using ConstTavrelActionRecord = TavrelActionRecordT<const std::uint8_t>;

// Record `index` of the view's section; an index past the section aborts (programming error).
template <template <class> class View>
View<std::uint8_t> RecordAt(ConfigImage& image, std::size_t index) {
    using V = View<std::uint8_t>;
    // The view starts at image start + section offset + index × recordSize. For example, record 2
    // of a section at offset 1000 with 72-byte records starts at byte 1144. The index is checked
    // against the section's record count first.
    const SectionInfo& s = SectionOf(V::kSection);
    static_assert(V::kSize > 0);
    return V(image.Data().data() + s.offset + detail::CheckedIndex(index, s.records) * s.recordSize);
}
template <template <class> class View>
View<const std::uint8_t> RecordAt(const ConfigImage& image, std::size_t index) {
    using V = View<const std::uint8_t>;
    const SectionInfo& s = SectionOf(V::kSection);
    // Same arithmetic as the writable overload, but over the const image, giving a view whose
    // references only read.
    return V(image.Data().data() + s.offset + detail::CheckedIndex(index, s.records) * s.recordSize);
}

// Named accessors, one per section, for readable call sites.
#define KORVAN_SECTION_ACCESSOR(Fn, View)                                       \
    inline View<std::uint8_t> Fn(ConfigImage& img, std::size_t i) {             \
        return RecordAt<View>(img, i);                                          \
    }                                                                           \
    inline View<const std::uint8_t> Fn(const ConfigImage& img, std::size_t i) { \
        return RecordAt<View>(img, i);                                          \
    }
// Each line defines two overloads, so the constness of the image decides whether the caller gets a
// writable or a Const view.
KORVAN_SECTION_ACCESSOR(IncomingNumber, IncomingNumberRecordT)
KORVAN_SECTION_ACCESSOR(OutgoingNumber, OutgoingNumberRecordT)
KORVAN_SECTION_ACCESSOR(Relay, RelayRecordT)
KORVAN_SECTION_ACCESSOR(WiredInput, WiredInputRecordT)
KORVAN_SECTION_ACCESSOR(RfOutput, RfOutputRecordT)
KORVAN_SECTION_ACCESSOR(RfInput, RfInputRecordT)
KORVAN_SECTION_ACCESSOR(Link, LinkRecordT)
KORVAN_SECTION_ACCESSOR(StatusReport, StatusReportRecordT)
KORVAN_SECTION_ACCESSOR(Zone, ZoneRecordT)
KORVAN_SECTION_ACCESSOR(TavrelAction, TavrelActionRecordT)
#undef KORVAN_SECTION_ACCESSOR

inline ServiceSettings Service(ConfigImage& img) {
    // The service settings section is always read as its record 0; no index is offered.
    return RecordAt<ServiceSettingsT>(img, 0);
}
inline ConstServiceSettings Service(const ConfigImage& img) {
    return RecordAt<ServiceSettingsT>(img, 0);
}

}  // namespace korvan
