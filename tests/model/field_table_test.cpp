/*
 * Checks that the field table, which describes each section's fields by offset, width, count and
 * kind, agrees with the typed record views. Each probe writes nonzero bytes into one field through
 * its typed accessor on a new ConfigImage. The first test then requires the nonzero bytes to be
 * exactly the span the table predicts, in the first and last record. It also checks that every
 * table field has a probe. Further tests check each field kind's required extras and width, and
 * the little-endian integer and choice-name helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/field_table.h"
#include "model/records.h"

namespace korvan {
namespace {

// Sets every byte of a field to 0xFF through its typed reference.
template <class R>
void Fill(R ref) {
    // An accessor that exposes Bytes is filled directly. A width-16 accessor without Bytes is set
    // as a TimeField of eight 16-bit parts of 0xFFFF. Any other accessor gets ~0u cast to its
    // value type, for example 0xFF for one byte or 0xFFFF for two. Every byte must end up nonzero
    // for the span check to see the whole field.
    if constexpr (requires { ref.Bytes(); }) {
        std::fill_n(ref.Bytes(), R::kWidth, std::uint8_t{0xFF});
    } else if constexpr (R::kWidth == 16) {
        ref.Set(TimeField{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    } else {
        ref.Set(static_cast<decltype(ref.Get())>(~0u));
    }
}

// One field of a record view, reached through its typed accessor.
struct Probe {
    Section section;
    std::string key;
    std::size_t n;  // position in a row of values (a link's three actions)
    // Receives the image and a record index and fills this probe's field in that record.
    std::function<void(ConfigImage&, std::size_t)> fill;
};

// #key turns the accessor name into the table key, so a table key must be spelled exactly like its
// accessor. The section is read from the view instantiated over std::uint8_t.
#define FIELD(View, key) \
    Probe{View<std::uint8_t>::kSection, #key, 0, [](ConfigImage& i, std::size_t r) { Fill(RecordAt<View>(i, r).key()); }}
#define ACTION(View, key, n)                                                               \
    Probe{View<std::uint8_t>::kSection, #key, n,                                           \
          [](ConfigImage& i, std::size_t r) { Fill(RecordAt<View>(i, r).key(n)); }}
// Expands to one probe for each of positions 0, 1 and 2 of a link action field.
#define ACTIONS(View, key) ACTION(View, key, 0), ACTION(View, key, 1), ACTION(View, key, 2)

// Built once as a function-local static and shared by the first test's two passes.
const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
        FIELD(IncomingNumberRecordT, inUse), FIELD(IncomingNumberRecordT, priority),
        FIELD(IncomingNumberRecordT, number),
        FIELD(OutgoingNumberRecordT, inUse), FIELD(OutgoingNumberRecordT, priorities),
        FIELD(OutgoingNumberRecordT, serviceNumber), FIELD(OutgoingNumberRecordT, number),
        FIELD(RelayRecordT, ringAction), FIELD(RelayRecordT, ringPriorities), FIELD(RelayRecordT, smsPriorities),
        FIELD(RelayRecordT, ringTime), FIELD(RelayRecordT, delayOnTime), FIELD(RelayRecordT, delayOffTime),
        FIELD(RelayRecordT, smsOn), FIELD(RelayRecordT, smsOff), FIELD(RelayRecordT, smsDelayOn),
        FIELD(RelayRecordT, smsDelayOff), FIELD(RelayRecordT, smsClosed), FIELD(RelayRecordT, smsOpen),
        FIELD(RelayRecordT, name),
        FIELD(WiredInputRecordT, reactTo), FIELD(WiredInputRecordT, action), FIELD(WiredInputRecordT, targets),
        FIELD(WiredInputRecordT, smsClosed), FIELD(WiredInputRecordT, smsOpen), FIELD(WiredInputRecordT, name),
        FIELD(RfOutputRecordT, actuatorType), FIELD(RfOutputRecordT, ringAction),
        FIELD(RfOutputRecordT, ringPriorities), FIELD(RfOutputRecordT, smsPriorities),
        FIELD(RfOutputRecordT, ringTime), FIELD(RfOutputRecordT, delayOnTime), FIELD(RfOutputRecordT, delayOffTime),
        FIELD(RfOutputRecordT, smsOn), FIELD(RfOutputRecordT, smsOff), FIELD(RfOutputRecordT, smsDelayOn),
        FIELD(RfOutputRecordT, smsDelayOff), FIELD(RfOutputRecordT, smsClosed), FIELD(RfOutputRecordT, smsOpen),
        FIELD(RfOutputRecordT, rfAddress), FIELD(RfOutputRecordT, name),
        FIELD(RfInputRecordT, sensorType), FIELD(RfInputRecordT, reactTo), FIELD(RfInputRecordT, action),
        FIELD(RfInputRecordT, targets), FIELD(RfInputRecordT, rfAddress), FIELD(RfInputRecordT, addressSuffix),
        FIELD(RfInputRecordT, smsClosed), FIELD(RfInputRecordT, smsOpen), FIELD(RfInputRecordT, name),
        FIELD(ServiceSettingsT, smsFlags), FIELD(ServiceSettingsT, creditThreshold),
        FIELD(ServiceSettingsT, creditCode), FIELD(ServiceSettingsT, gatewayName),
        FIELD(ServiceSettingsT, signalRestoredSms), FIELD(ServiceSettingsT, powerRestoredSms),
        FIELD(ServiceSettingsT, lowCreditSms), FIELD(ServiceSettingsT, lowBatterySms),
        ACTIONS(LinkRecordT, closeTarget), ACTIONS(LinkRecordT, openTarget), ACTIONS(LinkRecordT, closeFunction),
        ACTIONS(LinkRecordT, openFunction), ACTIONS(LinkRecordT, closeTime), ACTIONS(LinkRecordT, openTime),
        FIELD(StatusReportRecordT, inputMask), FIELD(StatusReportRecordT, outputMask),
        FIELD(StatusReportRecordT, sampleQuestion),
        FIELD(ZoneRecordT, memberMask), FIELD(ZoneRecordT, ncMask), FIELD(ZoneRecordT, entryDelay),
        FIELD(ZoneRecordT, exitDelay), FIELD(ZoneRecordT, indicationOutput), FIELD(ZoneRecordT, indicationLength),
        FIELD(ZoneRecordT, alarmPause), FIELD(ZoneRecordT, alarmOutput), FIELD(ZoneRecordT, alarmLength),
        FIELD(ZoneRecordT, alarmNumbers), FIELD(ZoneRecordT, priorities), FIELD(ZoneRecordT, alarmSms),
        FIELD(ZoneRecordT, zoneName),
        FIELD(TavrelActionRecordT, ringAction), FIELD(TavrelActionRecordT, ringPriorities),
        FIELD(TavrelActionRecordT, smsPriorities), FIELD(TavrelActionRecordT, closeSms),
        FIELD(TavrelActionRecordT, openSms), FIELD(TavrelActionRecordT, name),
    };
    return probes;
}

// The table and the typed record views name the same fields at the same bytes: each typed accessor
// writes exactly the bytes the table gives for its key, in the first and the last record, and no
// field is in one and not the other.
TEST(FieldTable, AgreesWithTheTypedRecordViews) {
    // Collects every (section, key) pair reached through an accessor, for the reverse check below.
    std::set<std::pair<Section, std::string>> probed;
    for (const Probe& p : Probes()) {
        const RecordInfo& record = RecordInfoOf(p.section);
        const FieldInfo* field = FindField(record, p.key);
        ASSERT_NE(field, nullptr) << record.key << "." << p.key << " is missing from the table";
        // The probe's position must lie inside the field's count, otherwise the computed span
        // would fall outside the field.
        ASSERT_LT(p.n, field->count) << record.key << "." << p.key;
        probed.insert({p.section, p.key});
        // Checking both the first and the last record catches a wrong record stride as well as a
        // wrong field offset.
        for (const std::size_t r : {std::size_t{0}, SectionOf(p.section).records - 1}) {
            ConfigImage image;
            p.fill(image, r);
            // The start is the record offset, plus the field offset, plus n times the width. For
            // position 2 of a one-byte field at field offset 3, that is the record's start plus 5.
            const std::size_t begin = RecordOffset(p.section, r) + field->offset + p.n * field->width;
            // The whole image is scanned, so a stray write anywhere fails, and so does a byte
            // inside the span that was left zero. This relies on a new ConfigImage being all zero.
            for (std::size_t i = 0; i < kImageSize; ++i) {
                const bool inField = i >= begin && i < begin + field->width;
                ASSERT_EQ(image.Data()[i] != 0, inField)
                    << record.key << "[" << r << "]." << p.key << "[" << p.n << "], byte " << i;
            }
        }
    }
    // Each probe covers one value, so the sum of all counts must equal the number of probes. A
    // link field with count 3 needs three probes.
    std::size_t values = 0;
    for (const RecordInfo& record : FieldTable()) {
        for (const FieldInfo& f : record.fields) {
            EXPECT_TRUE(probed.contains({record.section, std::string(f.key)}))
                << record.key << "." << f.key << " has no typed accessor";
            values += f.count;
        }
    }
    EXPECT_EQ(values, Probes().size());
}

// Each kind's description is complete: the extras a kind needs are there, and a width fits it.
TEST(FieldTable, EachKindCarriesWhatItNeeds) {
    // Every FieldKind has a case, so a field of any listed kind is checked.
    for (const RecordInfo& record : FieldTable()) {
        for (const FieldInfo& f : record.fields) {
            const std::string where = std::string(record.key) + "." + std::string(f.key);
            switch (f.kind) {
                case FieldKind::Code:
                    ASSERT_NE(f.choices, nullptr) << where;
                    // A code is one byte, and its choices are what names its values.
                    EXPECT_EQ(f.width, 1u) << where;
                    break;
                case FieldKind::BitMask:
                    ASSERT_NE(f.members, nullptr) << where;
                    // A mask cannot list more members than it has bits: one byte gives 8, two
                    // bytes give 16.
                    EXPECT_LE(f.members->members.size(), 8 * f.width) << where;
                    break;
                case FieldKind::Number:
                    EXPECT_LE(f.min, f.max) << where;
                    // The largest value must fit the width: 0xFF for one byte, 0xFFFF for two, and
                    // 32 bits otherwise.
                    EXPECT_LE(f.max, f.width == 1 ? 0xFFu : f.width == 2 ? 0xFFFFu : 0xFFFFFFFFu) << where;
                    break;
                case FieldKind::Time:
                    EXPECT_EQ(f.width, 16u) << where;
                    break;
                case FieldKind::Telephone:
                    EXPECT_EQ(f.width, 16u) << where;
                    break;
                case FieldKind::Flag:
                    EXPECT_EQ(f.width, 1u) << where;
                    break;
                case FieldKind::RfAddress:
                    EXPECT_EQ(f.width, 4u) << where;
                    break;
                case FieldKind::Text:
                    EXPECT_TRUE(f.width == 10 || f.width == 16 || f.width == 24 || f.width == 32) << where;
                    break;
            }
        }
    }
}

TEST(FieldTable, IntegersAreLittleEndianAtTheirOffset) {
    ConfigImage image;
    auto service = Service(image);
    const FieldInfo& threshold = *FindField(RecordInfoOf(Section::ServiceSettings), "creditThreshold");
    // The raw table helper writes and the typed accessor reads, so the test passes only if both
    // use the same offset and byte order.
    WriteInteger(service.Bytes(), threshold, 0, 0xBEEF);
    EXPECT_EQ(service.creditThreshold().Get(), 0xBEEF);  // at the odd image offset 5243
    const FieldInfo& closeTarget = *FindField(RecordInfoOf(Section::Links), "closeTarget");
    // Here the typed accessor writes and the table helper reads the third value of record 4,
    // checking the reverse direction.
    Link(image, 4).closeTarget(2).Set(7);
    EXPECT_EQ(ReadInteger(Link(image, 4).Bytes(), closeTarget, 2), 7u);
    // The choice list maps a value to a name and back. A value with no entry, such as 13, gives
    // nullopt.
    EXPECT_EQ(ChoiceName(*closeTarget.choices, 7), "RF OUT5");
    EXPECT_EQ(ChoiceValue(*closeTarget.choices, "OUT2"), 2u);
    EXPECT_EQ(ChoiceName(*closeTarget.choices, 13), std::nullopt);
}

}  // namespace
}  // namespace korvan
