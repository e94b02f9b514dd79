/*
 * Tests gateway discovery against a table-driven fake enumerator that lists interfaces and hands
 * out scripted devices when one is opened. Each case builds entries with Interface, Gateway or
 * Others, runs FindGateway with captured output and error streams, then checks the found flag, the
 * version written back, which path was opened last and what was printed. ReopenGateway is checked
 * over a single ReportLink across several enumerators in turn, so the handles, version and session
 * flag carried from one call to the next are part of what is tested.
 */
#include "link/discovery.h"

#include <gtest/gtest.h>

#include <sstream>

#include "link/report_link.h"
#include "scripted_device.h"

namespace korvan::test {
namespace {

// A table of interfaces; opening one yields a scripted device, or the error the entry names.
class TableEnumerator : public HidEnumerator {
  public:
    // One listed interface plus the error Open reports for it; kNone means Open succeeds with a
    // fresh scripted device.
    struct Entry {
        HidInterfaceInfo info;
        HidOpenError openError = HidOpenError::kNone;
    };

    explicit TableEnumerator(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // Returns nullopt when failEnumeration is set, modelling a failed enumeration; otherwise it
    // returns every entry's info in table order, so a list index equals the table index.
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        if (failEnumeration) {
            return std::nullopt;
        }
        std::vector<HidInterfaceInfo> list;
        for (const Entry& entry : entries_) {
            list.push_back(entry.info);
        }
        return list;
    }

    // Records every requested path before looking it up, so tests also see opens that failed. A
    // matching entry with an error gives that error and system error 13; otherwise a new
    // ScriptedDevice is kept in devices and its handle returned. A path not in the table gives
    // kNotFound.
    HidOpenResult Open(const std::string& path) override {
        opened.push_back(path);
        HidOpenResult result;
        for (const Entry& entry : entries_) {
            if (entry.info.path == path) {
                if (entry.openError != HidOpenError::kNone) {
                    result.error = entry.openError;
                    // A fixed system error; the diagnostics test expects it to appear as Error:13
                    // in the error stream.
                    result.systemError = 13;
                    return result;
                }
                // Kept alive here so a test can later ask whether the link closed this handle.
                devices.push_back(std::make_shared<ScriptedDevice>());
                result.device = devices.back()->Handle();
                return result;
            }
        }
        result.error = HidOpenError::kNotFound;
        return result;
    }

    // Public so a test can switch enumeration failure on between calls and inspect opens and
    // devices afterwards.
    bool failEnumeration = false;
    std::vector<std::string> opened;
    std::vector<std::shared_ptr<ScriptedDevice>> devices;

  private:
    std::vector<Entry> entries_;
};

// When productReadable is false, productString is left unset, modelling a product string that
// could not be read.
TableEnumerator::Entry Interface(std::string path, std::uint16_t vendor, std::uint16_t product,
                                 std::uint16_t version, bool productReadable = true,
                                 HidOpenError openError = HidOpenError::kNone) {
    TableEnumerator::Entry entry;
    entry.info.path = std::move(path);
    entry.info.vendorId = vendor;
    entry.info.productId = product;
    entry.info.versionNumber = version;
    if (productReadable) {
        entry.info.productString = u"Gateway";
    }
    entry.openError = openError;
    return entry;
}

// Fixes the gateway's vendor and product ids, so only the version, readability and open error
// vary.
TableEnumerator::Entry Gateway(std::string path, std::uint16_t version, bool productReadable = true,
                               HidOpenError openError = HidOpenError::kNone) {
    return Interface(std::move(path), kGatewayVendorId, kGatewayProductId, version, productReadable,
                     openError);
}

// Other HID devices: keyboards, mice and the like.
std::vector<TableEnumerator::Entry> Others(int count) {
    std::vector<TableEnumerator::Entry> list;
    for (int i = 0; i < count; ++i) {
        // Paths start with "other" so MatchingRule can check that none of them was ever opened;
        // product ids from 0xC000 upward keep each entry distinct.
        list.push_back(
            Interface("other" + std::to_string(i), 0x046D, static_cast<std::uint16_t>(0xC000 + i), 0x0110));
    }
    return list;
}

// One row of MatchingRule. expectedVersion is what FindGateway should write to its version
// argument, and it stays 0 when nothing is found because the test starts the value at 0.
// accessDenied is the expected found.accessDenied.
struct SearchCase {
    const char* name;
    std::vector<TableEnumerator::Entry> entries;
    const char* expectedPath;  // nullptr: nothing is found
    std::uint16_t expectedVersion;
    bool accessDenied;
};

// Appends b to a; used to place gateways after a run of other interfaces.
std::vector<TableEnumerator::Entry> Concat(std::vector<TableEnumerator::Entry> a,
                                           std::vector<TableEnumerator::Entry> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The rows expect versions 1, 256, 264 and 0xFFFF to match and 0, 2 and 255 not to. An unreadable
// product string, another vendor or another product rejects an interface. Among matches, the first
// in list order that opens wins and a denied one is skipped. accessDenied is expected only where
// the sole match is refused with kAccessDenied. One row puts the gateway at index 22, past the
// first twenty entries.
TEST(FindGateway, MatchingRule) {
    const SearchCase cases[] = {
        {"version 0", {Gateway("g", 0)}, nullptr, 0, false},
        {"version 1", {Gateway("g", 1)}, "g", 1, false},
        {"version 2", {Gateway("g", 2)}, nullptr, 0, false},
        {"version 255", {Gateway("g", 255)}, nullptr, 0, false},
        {"version 256", {Gateway("g", 256)}, "g", 256, false},
        {"version 0x0108", {Gateway("g", 0x0108)}, "g", 264, false},
        {"version 0xFFFF", {Gateway("g", 0xFFFF)}, "g", 0xFFFF, false},
        {"product string unreadable", {Gateway("g", 264, false)}, nullptr, 0, false},
        {"other vendor", {Interface("g", 0x1FCA, kGatewayProductId, 264)}, nullptr, 0, false},
        {"other product", {Interface("g", kGatewayVendorId, 0xFF02, 264)}, nullptr, 0, false},
        {"no interfaces", {}, nullptr, 0, false},
        {"two matches: the lower index wins",
         {Gateway("first", 264), Gateway("second", 1)},
         "first",
         264,
         false},
        {"more than 20 interfaces, gateway at index 22",
         Concat(Others(22), {Gateway("late", 264), Gateway("x", 1)}), "late", 264, false},
        {"first match cannot be opened",
         {Gateway("denied", 264, true, HidOpenError::kAccessDenied), Gateway("ok", 1)},
         "ok",
         1,
         false},
        {"only match access denied",
         {Gateway("denied", 264, true, HidOpenError::kAccessDenied)},
         nullptr,
         0,
         true},
        {"only match fails otherwise",
         {Gateway("gone", 264, true, HidOpenError::kFailed)},
         nullptr,
         0,
         false},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableEnumerator enumerator(c.entries);
        std::ostringstream out;
        std::ostringstream err;
        // Starts at 0 so rows with no match can expect it untouched.
        std::uint16_t version = 0;
        FoundGateway found = FindGateway(enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel,
                                         version, DiscoveryStreams{&out, &err});
        EXPECT_EQ(found.accessDenied, c.accessDenied);
        EXPECT_EQ(version, c.expectedVersion);
        // No match: found must convert to false and nothing may be printed on the output stream.
        if (c.expectedPath == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(out.str(), "");
        } else {
            ASSERT_TRUE(found);
            ASSERT_FALSE(enumerator.opened.empty());
            EXPECT_EQ(enumerator.opened.back(), c.expectedPath);
            // A match prints exactly this one line on the output stream, trailing space included.
            EXPECT_EQ(out.str(), "FIND MY DEVICE USB QUELLIN \n");
        }
        // Interfaces that do not match are never opened.
        for (const std::string& path : enumerator.opened) {
            // rfind at position 0 is a prefix test: npos means the opened path does not begin with
            // "other".
            EXPECT_EQ(path.rfind("other", 0), std::string::npos) << path;
        }
    }
}

// The mouse at index 0 is skipped silently. The denied gateway at index 1 gives one error line
// carrying its list index and the fake's system error 13. Neither failure writes to out or changes
// the caller's version, which stays 7.
TEST(FindGateway, DiagnosticLinesGoToStandardError) {
    TableEnumerator enumerator({Interface("mouse", 0x046D, 0xC077, 0x0110),
                                Gateway("denied", 264, true, HidOpenError::kAccessDenied)});
    std::ostringstream out;
    std::ostringstream err;
    std::uint16_t version = 7;
    EXPECT_FALSE(FindGateway(enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel, version,
                             DiscoveryStreams{&out, &err}));
    EXPECT_EQ(err.str(), "Index:1 Nelze otevrit HID zarizeni. Error:13\n");

    // Reuses the same enumerator; err is emptied so the expectation sees only the line from the
    // failed enumeration.
    enumerator.failEnumeration = true;
    err.str("");
    EXPECT_FALSE(FindGateway(enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel, version,
                             DiscoveryStreams{&out, &err}));
    EXPECT_EQ(err.str(), "Nelze ziskat PnP node\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(version, 7);
}

// The steps share one link and run in order, because each checks state the previous step left
// behind.
TEST(ReopenGateway, HandsTheLinkAFreshDeviceAndKeepsTheVersionWhenNothingIsFound) {
    std::ostringstream out;
    std::ostringstream err;
    const DiscoveryStreams streams{&out, &err};
    ReportLink link;
    // Set so the end of the test can show that a failed reopen leaves authorization alone.
    link.SetSessionAuthorized(true);

    TableEnumerator present({Gateway("g", 264)});
    ReopenResult result = ReopenGateway(link, present, streams);
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(link.HasDevice());
    EXPECT_EQ(link.DeviceVersion(), 264);

    // A second reopen closes the first handle.
    result = ReopenGateway(link, present, streams);
    EXPECT_TRUE(result.found);
    // Each successful reopen opens a new ScriptedDevice, so two finds give two devices, and only
    // the older is expected closed.
    ASSERT_EQ(present.devices.size(), 2u);
    EXPECT_TRUE(present.devices[0]->Closed());
    EXPECT_FALSE(present.devices[1]->Closed());

    TableEnumerator absent({});
    // Nothing found: the link loses its device and the current handle is closed, but the last
    // known version 264 and the session flag stay.
    result = ReopenGateway(link, absent, streams);
    EXPECT_FALSE(result.found);
    EXPECT_FALSE(link.HasDevice());
    EXPECT_TRUE(present.devices[1]->Closed());
    EXPECT_EQ(link.DeviceVersion(), 264);
    EXPECT_TRUE(link.SessionAuthorized());

    // Version 263 with access denied: the result reports accessDenied and the link keeps 264, not
    // 263.
    TableEnumerator denied({Gateway("g", 263, true, HidOpenError::kAccessDenied)});
    result = ReopenGateway(link, denied, streams);
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.accessDenied);
    EXPECT_EQ(link.DeviceVersion(), 264);
}

}  // namespace
}  // namespace korvan::test
