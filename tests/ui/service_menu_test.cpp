// The service commands as the user reaches them: Version, Replace SIM card and Diagnostics from the
// menu, the detector search and the Tavrel assignment through the calls the pages use, each with the
// main window over the fake host and the simulated gateway.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "gateway_window_fixture.h"
#include "model/defaults.h"
#include "model/records.h"
#include "sim/gateway_simulator.h"
#include "ui/device_commands.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

class ServiceMenuTest : public GatewayWindowTest {
  protected:
    // Start-up with the simulated gateway (password "1234"), plugged in or not.
    void Open(bool plugged = true) {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.plugged = plugged;
        options.name = "Hall gateway";
        options.firmwareVersion = "1.08";
        options.signOffDelay = 30ms;
        options.cardReadDelay = 30ms;
        options.searchDelay = 30ms;
        options.searchAddress = 0x123456;
        options.diagnostics.status = 0x81;
        options.diagnostics.simLocations = 12;
        options.diagnostics.signalLevel = 31;
        OpenWith(std::move(options));
        // firstMessage records how many message boxes start-up showed before the test acts.
        firstMessage = fake.MessageBoxes().size();
    }
    std::vector<std::u16string> Messages() { return MessageTexts(); }
};

TEST_F(ServiceMenuTest, VersionShowsTheGatewayWithoutAskingForThePassword) {
    Open();
    std::u16string lines;
    fake.OnModalDialog(kAboutDialogId, [&](FakeDialog& about) {
        lines = about.Control(kAboutVersionTextId).text;
        about.Click(kIdOk);
    });
    main->ChooseMenu(kCmdVersion);
    EXPECT_EQ(lines, u"Program version: 1.08f\nFirmware version: 1.08\nName of GSM gateway: Hall gateway");
    // Only the About window runs, with no password entry before it.
    EXPECT_EQ(fake.ModalDialogsRun(), std::vector<int>{kAboutDialogId});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ServiceMenuTest, VersionWithoutGatewayWarnsThenShowsDashes) {
    Open(false);
    std::u16string lines;
    fake.OnModalDialog(kAboutDialogId, [&](FakeDialog& about) {
        lines = about.Control(kAboutVersionTextId).text;
        about.PressCloseBox();
    });
    main->ChooseMenu(kCmdVersion);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"\"Korvan\" not connected"});
    EXPECT_EQ(lines, u"Program version: 1.08f\nFirmware version: -----\nName of GSM gateway: -----");
}

TEST_F(ServiceMenuTest, ReplaceSimAsksForThePasswordAndGuidesThroughTheStages) {
    Open();
    // The password answer is prepared before the menu is chosen, because the entry dialog runs
    // modally inside ChooseMenu.
    AnswerPassword(u"1234");
    fake.OnModalDialog(kSimCardDialogId, [&](FakeDialog& sim) {
        ASSERT_TRUE(Pump([&] { return sim.Control(kSimButtonId).text == u"OK"; }));
        sim.Click(kSimButtonId);
        ASSERT_TRUE(Pump([&] { return sim.Control(kSimStageTextId).text == u"SIM card read"; }));
        sim.Click(kSimButtonId);
    });
    main->ChooseMenu(kCmdReplaceSim);
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordEntryDialogId, kSimCardDialogId}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(link.SessionAuthorized());
}

TEST_F(ServiceMenuTest, ReplaceSimWithAWrongPasswordAsksAgainNextTime) {
    Open();
    AnswerPassword(u"wrong");
    main->ChooseMenu(kCmdReplaceSim);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Password entered incorrectly"});
    EXPECT_FALSE(link.SessionAuthorized());
    // The rejected password does not stay in the reports.
    EXPECT_EQ(link.Tx()[kPasswordFieldOffset], 0);

    AnswerPassword(u"1234");
    fake.OnModalDialog(kSimCardDialogId, [](FakeDialog& sim) { sim.PressCloseBox(); });
    main->ChooseMenu(kCmdReplaceSim);
    // The second attempt asks for the password again, because the refusal cleared the session.
    EXPECT_EQ(fake.ModalDialogsRun(),
              (std::vector<int>{kPasswordEntryDialogId, kPasswordEntryDialogId, kSimCardDialogId}));
}

TEST_F(ServiceMenuTest, DiagnosticsShowsTheValuesUntilClosed) {
    Open();
    AnswerPassword(u"1234");
    std::u16string values;
    fake.OnModalDialog(kDiagnosticsDialogId, [&](FakeDialog& diagnostics) {
        ASSERT_TRUE(Pump([&] { return !diagnostics.Control(kDiagnosticsValuesId).text.empty(); }));
        values = diagnostics.Control(kDiagnosticsValuesId).text;
        diagnostics.Click(kDiagnosticsOkId);
    });
    main->ChooseMenu(kCmdDiagnostics);
    // With 12 memory locations and a signal level of 31 in these options, the values end with "12"
    // and "100%".
    EXPECT_EQ(values, u"OK\nOK\n----\n----\n----\n----\n12\n100%\n");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ServiceMenuTest, SimAndDiagnosticsNeedTheGateway) {
    Open(false);
    main->ChooseMenu(kCmdReplaceSim);
    main->ChooseMenu(kCmdDiagnostics);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"\"Korvan\" not connected", u"\"Korvan\" not connected"}));
    // Both commands stop at the missing gateway and warn once each.
    EXPECT_TRUE(fake.ModalDialogsRun().empty());  // not even the password is asked
}

TEST_F(ServiceMenuTest, DetectorSearchStoresTheFoundSensor) {
    Open();
    RfInput(image, 3).sensorType().Set(2);
    // Reopening the gateway and passing the password gate first leaves the session authorized
    // before the search starts.
    ASSERT_TRUE(window->ReopenGateway());
    AnswerPassword(u"1234");
    ASSERT_TRUE(window->Devices().PasswordGate());
    FakeDialog* page = fake.FindWindow(kIncomingNumbersDialogId);
    int owner = 0;
    fake.OnModalDialog(kDetectorSearchDialogId, [&](FakeDialog& search) {
        // The search window's parent is recorded to check that it opens over the page passed to
        // RfDetectorSearch.
        owner = search.Parent() != nullptr ? search.Parent()->ResourceId() : 0;
        ASSERT_TRUE(Pump([&] { return search.Ended(); }));
    });
    window->Devices().RfDetectorSearch(3, page);
    EXPECT_EQ(owner, kIncomingNumbersDialogId);
    EXPECT_EQ(RfInput(image, 3).rfAddress().Get(), 0x123456u);
    EXPECT_EQ(RfInput(image, 3).sensorType().Get(), 2);
    // These options do not set searchSuffix, so the message shows the address without a suffix and
    // the type set before the search is kept.
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"RF detector found, RF address: 123456"});
}

TEST_F(ServiceMenuTest, ChoosingASensorTypeOnPageFiveTeachesTheSensor) {
    Open();
    // Tab 5 shows the RF inputs page. Choosing a radio sensor type there starts the password
    // prompt and then the search for input 0.
    main->SelectTab(kTabControlId, 5);
    FakeDialog* page = fake.FindWindow(kRfInputsDialogId);
    ASSERT_NE(page, nullptr);
    AnswerPassword(u"1234");
    fake.OnModalDialog(kDetectorSearchDialogId,
                       [&](FakeDialog& search) { ASSERT_TRUE(Pump([&] { return search.Ended(); })); });
    page->Select(rf_inputs_page::kType, 2);  // NT-31, a radio sensor
    EXPECT_EQ(RfInput(image, 0).sensorType().Get(), 2);
    EXPECT_EQ(RfInput(image, 0).rfAddress().Get(), 0x123456u);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"RF detector found, RF address: 123456"});
}

TEST_F(ServiceMenuTest, SensorTypeFallsBackToNotUsedWithoutTheRightPassword) {
    struct Case {
        const char* name;
        std::function<void(FakeDialog&)> answer;
        // A wrong password is taken by the entry dialog; the search then meets the gateway's refusal.
        std::vector<int> dialogs;
        std::vector<std::u16string> messages;
    };
    // A cancelled or closed entry runs no search. A wrong password is taken, and the search window
    // then meets the gateway's refusal.
    const Case cases[] = {
        {"cancelled", [](FakeDialog& d) { d.Click(kIdCancel); }, {kPasswordEntryDialogId}, {}},
        {"closed", [](FakeDialog& d) { d.PressCloseBox(); }, {kPasswordEntryDialogId}, {}},
        {"wrong",
         [](FakeDialog& d) {
             d.Type(kPasswordEditId, u"4321");
             d.Click(kIdOk);
         },
         {kPasswordEntryDialogId, kDetectorSearchDialogId},
         {u"Password entered incorrectly"}},
    };
    Open();
    main->SelectTab(kTabControlId, 5);
    FakeDialog* page = fake.FindWindow(kRfInputsDialogId);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts unauthorized, with its own message count, so earlier cases do not
        // change what is compared.
        link.SetSessionAuthorized(false);
        firstMessage = fake.MessageBoxes().size();
        const std::vector<int> dialogsBefore = fake.ModalDialogsRun();
        // A non-zero address and a clear NC mask are set first, so the checks below see both being
        // reset.
        RfInput(image, 0).rfAddress().Set(0xABCDEF);
        Zone(image, 0).ncMask().Set(0);
        fake.OnModalDialog(kPasswordEntryDialogId, c.answer);
        if (c.dialogs.size() > 1) {
            fake.OnModalDialog(kDetectorSearchDialogId,
                               [&](FakeDialog& search) { ASSERT_TRUE(Pump([&] { return search.Ended(); })); });
        }
        page->Select(rf_inputs_page::kType, 2);  // NT-31, a radio sensor
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(std::vector<int>(fake.ModalDialogsRun().begin() + static_cast<std::ptrdiff_t>(dialogsBefore.size()),
                                   fake.ModalDialogsRun().end()),
                  c.dialogs);
        EXPECT_EQ(RfInput(image, 0).sensorType().Get(), kSensorNotUsed);
        EXPECT_EQ(RfInput(image, 0).rfAddress().Get(), 0u);
        // The type list returns to its first entry, matching kSensorNotUsed in the image.
        EXPECT_EQ(page->Selection(rf_inputs_page::kType), 0);
        EXPECT_TRUE((Zone(image, 0).ncMask().Get() >> InputSet::RfBit(0)) & 1) << "a not-used input is NC";
        EXPECT_FALSE(link.SessionAuthorized());
    }
}

TEST_F(ServiceMenuTest, TavrelAssignmentSendsTheAction) {
    Open();
    // The assignment runs without any password dialog and reports through a message box.
    window->Devices().AssignTavrel(*window->Host(), 9);
    EXPECT_EQ(gateway->LastTavrelAction(), 9);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Assignment to Tavrel sent"});
    EXPECT_TRUE(fake.ModalDialogsRun().empty());  // no password for the assignment

    gateway->SetPlugged(false);
    window->Devices().AssignTavrel(*window->Host(), 2);
    // Once unplugged, only the last message is checked, the warning for the missing gateway.
    EXPECT_EQ(Messages().back(), u"\"Korvan\" not connected");
}

}  // namespace
}  // namespace korvan
