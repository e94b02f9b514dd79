// A configuration file with something in every section goes through every page of the tool: each
// page shows it, and storing and showing every record of all ten pages changes no byte of it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/gsm_file.h"
#include "model/records.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// Returns the whole file as raw chars so the saved file and the fixture can be compared byte for
// byte.
std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Values every page shows as they are and that pass validation: times as the pages normalise them
// (between 0:00:01 and 0:59:59, carrying the date of `today`), zone members without reactions of
// their own, no key fob in a report or zone, outputs of zones not of type DK-10.
void FillEverySection(ConfigImage& image, const TimeField& today) {
    // Builds hour 0 with the given minute and second on today's date, with zero milliseconds. For
    // example, time(12, 34) gives 0:12:34, which is inside the range the pages keep unchanged.
    const auto time = [&](int minute, int second) {
        TimeField t = today;
        t.hour = 0;
        t.minute = static_cast<std::uint16_t>(minute);
        t.second = static_cast<std::uint16_t>(second);
        t.milliseconds = 0;
        return t;
    };
    // Every third of the 30 incoming numbers (i % 3 == 2) is unused, with priority 0. The others
    // get the priority code of position 0 or 1. Record 1 holds "420601000", which page 0 shows.
    for (std::size_t i = 0; i < 30; ++i) {
        const IncomingNumberRecord number = IncomingNumber(image, i);
        const bool inUse = i % 3 != 2;
        number.inUse().Set(inUse ? 1 : 0);
        number.priority().Set(inUse ? PriorityCodeFromPosition(static_cast<int>(i % 3)) : 0);
        number.number().Set("42060" + std::to_string(1000 + i));
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const OutgoingNumberRecord number = OutgoingNumber(image, i);
        // Outgoing number 5 (i == 4) is the only one not in use; priorities run from 1 to 6 and
        // the service flag alternates.
        number.inUse().Set(i == 4 ? 0 : 1);
        number.priorities().Set(static_cast<std::uint8_t>(1 + i));
        number.serviceNumber().Set(i % 2);
        number.number().Set("42077" + std::to_string(2000 + i));
    }
    const ServiceSettings service = Service(image);
    service.smsFlags().Set(kSmsSignalRestored | kSmsLowCredit);
    service.creditThreshold().Set(150);
    service.creditCode().Set("*101#");
    service.gatewayName().Set("COTTAGE");
    service.signalRestoredSms().Set("signal back");
    service.powerRestoredSms().Set("power back");
    service.lowCreditSms().Set("credit low");
    service.lowBatterySms().Set("battery low");
    for (std::size_t r = 0; r < 2; ++r) {
        const RelayRecord relay = Relay(image, r);
        // Relay 1 gets kFunctionOn and relay 2 the next code. Ring times are 0:00:05 and 0:00:06.
        relay.ringAction().Set(static_cast<std::uint8_t>(kFunctionOn + r));
        relay.ringPriorities().Set(static_cast<std::uint8_t>(1 + r));
        relay.smsPriorities().Set(4);
        relay.ringTime().Set(time(0, 5 + static_cast<int>(r)));
        relay.delayOnTime().Set(time(12, 34));
        relay.delayOffTime().Set(time(59, 59));
        relay.smsOn().Set("ON " + std::to_string(r));
        relay.smsOff().Set("OFF " + std::to_string(r));
        relay.smsDelayOn().Set("DON");
        relay.smsDelayOff().Set("DOFF");
        relay.smsClosed().Set("closed");
        relay.smsOpen().Set("open");
        relay.name().Set("GATE " + std::to_string(r));
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const WiredInputRecord input = WiredInput(image, k);
        input.name().Set("DOOR " + std::to_string(k));
        input.smsClosed().Set("door closed");
        input.smsOpen().Set("door open");
        // The input's reaction stays cleared because a zone member may have no reaction of its
        // own; each other input targets only its own bit (1 << k).
        if (k != 1) {  // wired input 2 belongs to zone 1
            input.reactTo().Set(kReactStatusChange);
            input.action().Set(kActionSms);
            input.targets().Set(static_cast<std::uint8_t>(1 << k));
        }
    }
    for (std::size_t k = 0; k < 10; ++k) {
        const RfOutputRecord output = RfOutput(image, k);
        // RF outputs 1 to 4 are DK-5x, 5 and 6 are DK-10, and the rest are unused and get address
        // 0 below.
        output.actuatorType().Set(k < 4 ? kActuatorDk5x : k < 6 ? kActuatorDk10 : kActuatorNotUsed);
        output.ringAction().Set(static_cast<std::uint8_t>(k % 6));
        output.ringPriorities().Set(static_cast<std::uint8_t>(1 + k % 7));
        output.smsPriorities().Set(2);
        output.ringTime().Set(time(1, static_cast<int>(k)));
        output.delayOnTime().Set(time(2, 30));
        output.delayOffTime().Set(time(45, 0));
        output.smsOn().Set("LAMP ON");
        output.smsOff().Set("LAMP OFF");
        output.smsClosed().Set("lamp closed");
        output.rfAddress().Set(k < 6 ? 0x0A0B00u + static_cast<std::uint32_t>(k) : 0);
        output.name().Set("LAMP " + std::to_string(k));
    }
    // Index 4 is the fob, with address suffix 1, and index 7 is unused, with address 0. Indexes 8
    // and 9 repeat the first two types.
    const std::uint8_t types[10] = {kSensorNt3334, kSensorNt31, kSensorNt32, kSensorNt35, kSensorFob,
                                    kSensorTqmIn,  kSensorTqmOut, kSensorNotUsed, kSensorNt3334, kSensorNt31};
    for (std::size_t k = 0; k < 10; ++k) {
        const RfInputRecord input = RfInput(image, k);
        input.sensorType().Set(types[k]);
        input.rfAddress().Set(types[k] == kSensorNotUsed ? 0 : 0x10A000u + static_cast<std::uint32_t>(k));
        input.addressSuffix().Set(types[k] == kSensorFob ? 1 : 0);
        input.name().Set("SENSOR " + std::to_string(k));
        // The fob (RF input 5) and RF input 9 belong to zone 2; the other detectors react on their own.
        if (types[k] >= kSensorNt3334 && types[k] <= kSensorNt35 && k != 8) {
            input.reactTo().Set(kReactClosed);
            input.action().Set(kActionSms);
            input.targets().Set(0x3F);
            input.smsClosed().Set("motion " + std::to_string(k));
            input.smsOpen().Set("quiet " + std::to_string(k));
        }
    }
    for (std::size_t i = 0; i < 14; ++i) {
        const LinkRecord link = Link(image, i);
        for (std::size_t n = 0; n < 3; ++n) {
            // Targets wrap at 13 and functions at 6. Close times run 0:i:10 to 0:i:12 and open
            // times 0:30:i to 0:32:i, all within the hour.
            link.closeTarget(n).Set(static_cast<std::uint8_t>((i + n) % 13));
            link.openTarget(n).Set(static_cast<std::uint8_t>((i + 2 * n) % 13));
            link.closeFunction(n).Set(static_cast<std::uint8_t>((i + n) % 6));
            link.openFunction(n).Set(static_cast<std::uint8_t>((i + n + 3) % 6));
            link.closeTime(n).Set(time(static_cast<int>(i), static_cast<int>(10 + n)));
            link.openTime(n).Set(time(static_cast<int>(30 + n), static_cast<int>(i)));
        }
    }
    for (std::size_t r = 0; r < 5; ++r) {
        const StatusReportRecord report = StatusReport(image, r);
        // Report 1 has bits 0 and 13 set, which page 7 shows as InputBoxId(13). Since r stays
        // below 5, bit 8 is never set.
        report.inputMask().Set((1u << r) | (1u << 13));  // never RF input 5, the fob (bit 8)
        // 0x801 >> r gives bits 0 and 11 for report 1 (ReportOutputBoxId(11) on page 7), and only
        // bit 10 for report 2.
        report.outputMask().Set(0x801u >> r);
        report.sampleQuestion().Set("STATE " + std::to_string(r) + "?");
    }
    for (std::size_t z = 0; z < 3; ++z) {
        const ZoneRecord zone = Zone(image, z);
        // Zone 1 holds wired input 2, zone 2 RF input 9 (bit 12) and the fob (bit 8), zone 3 none.
        zone.memberMask().Set(z == 0 ? 0x0002 : z == 1 ? 0x1100 : 0);
        // NO for the fob and the TQM inputs (bits 8 to 10), which have no choice, and for input 1.
        zone.ncMask().Set(static_cast<std::uint16_t>(0x3FFF & ~0x0700 & ~0x0001));
        zone.entryDelay().Set(static_cast<std::uint16_t>(15 * (z + 1)));
        // Exit delays are 999, 998 and 997. Page 8 shows 999 for zone 1.
        zone.exitDelay().Set(static_cast<std::uint16_t>(999 - z));
        zone.indicationOutput().Set(static_cast<std::uint8_t>(1 + z));  // relay 1, relay 2, RF output 1
        zone.indicationLength().Set(static_cast<std::uint8_t>(20 + z));
        zone.alarmPause().Set(static_cast<std::uint8_t>(5 + z));
        zone.alarmOutput().Set(static_cast<std::uint8_t>(6 - z));  // RF outputs 4, 3 and 2
        zone.alarmLength().Set(static_cast<std::uint16_t>(120 + z));
        // The alarm numbers are 0x21, 0x42 and 0x84, and the priorities below are 7, 3 and 1.
        zone.alarmNumbers().Set(static_cast<std::uint8_t>(0x21 << z));
        zone.priorities().Set(static_cast<std::uint8_t>(7 >> z));
        zone.alarmSms().Set("ALARM IN ZONE " + std::to_string(z + 1));
        zone.zoneName().Set("FLOOR " + std::to_string(z));
    }
    for (std::size_t t = 0; t < 10; ++t) {
        const TavrelActionRecord action = TavrelAction(image, t);
        action.ringAction().Set(static_cast<std::uint8_t>(t % 3));
        action.ringPriorities().Set(static_cast<std::uint8_t>(t % 8));
        action.smsPriorities().Set(static_cast<std::uint8_t>(7 - t % 8));
        action.closeSms().Set("shut " + std::to_string(t));
        action.openSms().Set("open " + std::to_string(t));
        action.name().Set("PANEL " + std::to_string(t));
    }
    // Bytes no page shows stay as they are: the end of the image that no section uses.
    image.Data()[8250] = 0x5A;
    image.Data()[kImageSize - 1] = 0xA5;
}

// The offsets at which two images differ (the first few), for a readable failure.
std::string Differences(const ConfigImage& a, const ConfigImage& b) {
    // Collects at most 12 differences as " offset:old->new". It returns "none" for equal images,
    // so a failing ASSERT_EQ prints the offsets.
    std::string where;
    int shown = 0;
    for (std::size_t i = 0; i < kImageSize && shown < 12; ++i) {
        if (a.Data()[i] != b.Data()[i]) {
            where += " " + std::to_string(i) + ":" + std::to_string(a.Data()[i]) + "->" + std::to_string(b.Data()[i]);
            ++shown;
        }
    }
    return where.empty() ? "none" : where;
}

class AllPagesTest : public MainWindowTest {};

TEST_F(AllPagesTest, FileWithEverySectionFilledGoesThroughAllTenPagesUnchanged) {
    ConfigImage file;
    // Defaults come first so every field the fill leaves alone still has a value the pages accept.
    // The clock's date matches the date the pages give times.
    ResetToDefaults(file);
    FillEverySection(file, clock.now);
    const std::filesystem::path fixture = folder.Path() / "every-section.gsm";
    ASSERT_EQ(SaveGsmFile(fixture, file), FileResult::Ok);

    Open();
    // The fake file chooser answers the next file dialog with the fixture. Reading must reproduce
    // it exactly before any page has been shown.
    fake.ChooseFileNext(fixture);
    main->ChooseMenu(kCmdReadFile);
    ASSERT_EQ(Differences(file, image), "none");

    for (int tab = 0; tab < kPageCount; ++tab) {
        SCOPED_TRACE("page " + std::to_string(tab));
        main->SelectTab(kTabControlId, tab);
        FakeDialog& page = Page();
        if (page.HasControl(kRecordListId)) {
            // Walks every record from last to first so each one is shown and left. The checks
            // below then see record 1.
            for (int record = page.ItemCount(kRecordListId) - 1; record >= 0; --record) {
                page.Select(kRecordListId, record);
            }
        }
        // Each page shows what the file holds.
        switch (tab) {
            case 0:
                EXPECT_EQ(page.ItemText(IncomingNumberId(1)), u"420601000");
                EXPECT_EQ(page.Selection(IncomingPriorityId(2)), 1);
                break;
            case 1:
                EXPECT_EQ(page.ItemText(kGatewayNameId), u"COTTAGE");
                break;
            case 7:
                EXPECT_EQ(page.ItemText(kReportQuestionId), u"STATE 0?");
                EXPECT_TRUE(page.IsChecked(InputBoxId(13)) && page.IsChecked(ReportOutputBoxId(11)));
                break;
            case 8:
                EXPECT_EQ(page.ItemText(kZoneNameId), u"FLOOR 0");
                EXPECT_EQ(page.ItemText(kExitDelayId), u"999");
                // Zone 1's alarm output code 6 appears as item 6, labelled with RF output 4's
                // name, "LAMP 3".
                EXPECT_EQ(page.Selection(kAlarmOutputId), 6);
                EXPECT_EQ(page.ItemString(kAlarmOutputId, 6), u"LAMP 3");
                // Zone 1's only member is bit 1, wired input 2.
                EXPECT_TRUE(page.IsChecked(InputBoxId(1)));
                break;
            case 9:
                EXPECT_EQ(page.ItemText(kTavrelNameId), u"PANEL 0");
                EXPECT_EQ(page.ItemText(kTavrelCloseSmsId), u"shut 0");
                break;
            default:
                break;
        }
    }
    // Leaving the last page before comparing means the check also covers what leaving a page does
    // to the image.
    main->SelectTab(kTabControlId, 0);
    EXPECT_EQ(Differences(file, image), "none");

    const std::filesystem::path saved = folder.Path() / "saved.gsm";
    fake.ChooseFileNext(saved);
    main->ChooseMenu(kCmdSaveFile);
    // If the save is refused, the failure shows the text of the last message box, which explains
    // the refusal.
    ASSERT_TRUE(std::filesystem::exists(saved)) << "the save was refused: "
                                                 << std::string(fake.MessageBoxes().back().text.begin(),
                                                                fake.MessageBoxes().back().text.end());
    // Whole-file equality checks the header and the untouched bytes at 8250 and at the end, not
    // just the fields.
    EXPECT_EQ(FileBytes(saved), FileBytes(fixture));
}

}  // namespace
}  // namespace korvan
