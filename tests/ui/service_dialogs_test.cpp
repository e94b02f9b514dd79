// The service windows over the fake host and a simulated gateway: SIM card replacement,
// diagnostics, the About window, the RF detector search and the Tavrel assignment.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "../ops/injecting_gateway.h"
#include "fake_host.h"
#include "model/operations.h"
#include "model/records.h"
#include "ops/detector_search.h"
#include "ops/sim_card.h"
#include "sim/gateway_simulator.h"
#include "ui/about_homepage.h"
#include "text/catalogue.h"
#include "ui/service_commands.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

class CountingSink : public LinkMessageSink {
  public:
    void ShowLinkMessage(LinkMessage) override { ++count; }
    std::atomic<int> count{0};
};

struct Inert : DialogProcedure {
    bool OnInit(DialogHost&) override { return true; }
    bool OnClose() override { return true; }
};

class ServiceUiTest : public ::testing::Test {
  protected:
    ServiceUiTest() {
        UseLanguage(Language::English);
        Connect(Options());
        link.Start();
        // The main window and the RF inputs page are opened only to serve as owners; the tests
        // compare message box owners against their resource ids.
        mainWindow = &fake.OpenWindow(MainWindowTemplate(), inert);
        page = &fake.OpenWindow(*FindDialogTemplate(kRfInputsDialogId), inert);
    }
    // Stop runs in the destructor body, so the link's worker ends before any member is destroyed.
    ~ServiceUiTest() override { link.Stop(); }

    // These values set what the windows are expected to show: the name and firmware appear in
    // About, and the diagnostics values and IMEI appear in the Diagnostics window.
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "pw";
        options.signOffDelay = 30ms;
        options.cardReadDelay = 30ms;
        options.searchDelay = 30ms;
        // The address the simulator reports when a search finds a detector, stored and shown as
        // 123456.
        options.searchAddress = 0x123456;
        options.searchSuffix = true;
        options.name = "Hall gateway";
        options.firmwareVersion = "1.08";
        options.diagnostics.status = 0x81;
        options.diagnostics.simLocations = 200;
        options.diagnostics.signalLevel = 15;
        options.diagnostics.imei = "490154203237518";
        return options;
    }
    // Each window reads its texts from the catalogue, so the language must be chosen before a
    // window opens.
    void UseLanguage(Language language) {
        FixedLanguage system;
        Catalogue().Choose(system, SettingBytesSource(language));
    }
    // A gateway with these options, held as a device command holds it, the password given.
    void Connect(GatewaySimulatorOptions options) {
        // Connect may run again inside a test with other options; this replaces the simulator, the
        // enumerator and the injector together.
        gateway = std::make_shared<GatewaySimulator>(std::move(options));
        auto wrapped = std::make_unique<InjectingEnumerator>(GatewaySimulator::MakeEnumerator(gateway));
        // The injector points into the enumerator owned by `enumerator`, so answers injected
        // before a later Connect are lost with the old enumerator.
        injector = wrapped.get();
        enumerator = std::move(wrapped);
        // A failed assertion here returns from Connect only, and the calling test goes on.
        ASSERT_TRUE(ReopenGateway(link, *enumerator, {&out, &err}).found);
        // The copy takes three bytes, the two letters and the terminating zero, into the password
        // field of the transmit report. The session is then marked authorized, as after a password
        // the user entered.
        std::copy_n("pw", 3, link.Tx().begin() + kPasswordFieldOffset);
        link.SetSessionAuthorized(true);
    }
    // The context holds the host, link, enumerator, output streams and main window of this
    // fixture, with its last member left empty.
    ServiceContext Context() { return ServiceContext{fake, link, *enumerator, {&out, &err}, mainWindow, {}}; }

    // Lets real time pass for the gateway while the virtual clock drives the window timers, until
    // `done` holds (at most about three seconds).
    template <class Done>
    bool Pump(Done done, unsigned stepMs = 100) {
        // There are 600 steps, each sleeping 5 ms of real time, which gives the three seconds.
        // Each step moves the virtual clock by stepMs, and a stepMs of 0 lets real time pass
        // without firing any window timer.
        for (int i = 0; i < 600; ++i) {
            fake.RunMessageLoop();
            if (done()) {
                return true;
            }
            fake.AdvanceClock(stepMs);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    // This needs at least one message box to have been shown, because back() on an empty list is
    // not allowed.
    const MessageBoxRecord& LastMessage() const { return fake.MessageBoxes().back(); }

    FakeHost fake;
    Inert inert;
    FakeDialog* mainWindow = nullptr;
    FakeDialog* page = nullptr;
    std::ostringstream out, err;
    std::shared_ptr<GatewaySimulator> gateway;
    // The enumerator is owned here and borrowed by dialogs and contexts built over `*enumerator`.
    // Tests that call Connect build their own dialogs over the new one.
    std::unique_ptr<HidEnumerator> enumerator;
    InjectingEnumerator* injector = nullptr;
    CountingSink sink;
    // The link is declared after the sink it reports to, so it is destroyed before the sink.
    ReportLink link{&sink, LinkTimeouts{250ms, 750ms}};
};

// ---- SIM card replacement

class SimCardTest : public ServiceUiTest {
  protected:
    // The window as ReplaceSimCard opens it once the gateway has accepted the sign-off.
    FakeDialog& OpenAccepted() {
        // The old LinkOperation is destroyed before the new one is made, so two never exist at the
        // same time.
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        // A sign-off that is not accepted would leave the window without the stage it expects, so
        // the test records that failure but still opens the window.
        EXPECT_EQ(steps.SignOff(), SimSignOffOutcome::kAccepted);
        return fake.OpenWindow(SimCardTemplate(), dialog);
    }
    std::u16string StageText(FakeDialog& window) const { return window.Control(kSimStageTextId).text; }
    std::u16string ButtonText(FakeDialog& window) const { return window.Control(kSimButtonId).text; }

    SimCardSteps steps{link};
    // The dialog is declared after the steps it uses, so those steps exist before the dialog is
    // built.
    SimCardDialog dialog{fake, steps};
    std::unique_ptr<LinkOperation> operation;
};

TEST_F(SimCardTest, WalksThroughTheFourStages) {
    FakeDialog& window = OpenAccepted();
    EXPECT_EQ(window.Title(), u"Replace SIM card");
    EXPECT_EQ(StageText(window), u"Signing off of GSM network");
    EXPECT_EQ(ButtonText(window), u"Cancel");
    // Stage 1 waits on the poll timer for the sign-off answer; stage 2 removes the timer because
    // it waits for the user.
    EXPECT_TRUE(window.HasTimer(kPollTimerId));

    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 2; }));
    EXPECT_EQ(StageText(window), u"Now you can change the SIM card,\nconfirm change by pressing OK");
    EXPECT_EQ(ButtonText(window), u"OK");
    EXPECT_FALSE(window.HasTimer(kPollTimerId));

    window.Click(kSimButtonId);
    EXPECT_EQ(dialog.Stage(), 3);
    EXPECT_EQ(StageText(window), u"Reading SIM card after change");
    EXPECT_EQ(ButtonText(window), u"Cancel");
    // The click in stage 2 sends the card change request, whose payload byte is 2.
    EXPECT_EQ(link.Tx()[kPayloadOffset], 2);

    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 4; }));
    EXPECT_EQ(StageText(window), u"SIM card read");
    EXPECT_EQ(ButtonText(window), u"OK");
    window.Click(kSimButtonId);
    EXPECT_TRUE(window.Ended());
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

// The keyboard: the focus is on the stage's one button from the start, and Enter presses it as
// Space does (the dialog manager sends IDOK, the button being no default one), in stage 2 and 4.
TEST_F(SimCardTest, EnterPressesTheButtonEachStageOffers) {
    FakeDialog& window = OpenAccepted();
    EXPECT_EQ(window.FocusedControl(), kSimButtonId);
    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 2; }));
    window.PressKey(FakeKey::Enter);
    EXPECT_EQ(dialog.Stage(), 3);
    EXPECT_EQ(link.Tx()[kPayloadOffset], 2) << "Enter did not confirm the change";
    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 4; }));
    window.PressKey(FakeKey::Enter);
    EXPECT_TRUE(window.Ended());
}

TEST_F(SimCardTest, CardReadArrivingInStageOneGoesStraightToStageFour) {
    // The answer is injected before the sign-off is sent, so the first report the window polls
    // already carries the card read. Stages 2 and 3 are skipped.
    injector->Inject({kSimCommand, 1, MakeAnswer(7, {2})});
    FakeDialog& window = OpenAccepted();
    ASSERT_TRUE(Pump([&] { return dialog.Stage() != 1; }));
    EXPECT_EQ(dialog.Stage(), 4);
    EXPECT_EQ(StageText(window), u"SIM card read");
}

TEST_F(SimCardTest, AnIgnoredReportIsFollowedByTheGatewaysRealAnswer) {
    // This injected report matches no stage, so the window ignores it and moves to stage 2 only on
    // the simulator's own sign-off answer.
    injector->Inject({kSimCommand, 1, MakeAnswer(8, {0x9F})});
    OpenAccepted();
    EXPECT_TRUE(Pump([&] { return dialog.Stage() == 2; }));
}

TEST_F(SimCardTest, CancelInStageThreeSendsNothing) {
    FakeDialog& window = OpenAccepted();
    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 2; }));
    // The first click confirms the change in stage 2. `sent` is counted after it, so only the
    // Cancel click in stage 3 is measured.
    window.Click(kSimButtonId);
    const std::uint64_t sent = gateway->RequestsReceived();
    window.Click(kSimButtonId);
    EXPECT_TRUE(window.Ended());
    EXPECT_FALSE(window.HasTimer(kPollTimerId));
    EXPECT_EQ(gateway->RequestsReceived(), sent);
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

TEST_F(SimCardTest, CloseBoxAndEscEndStageOneWithoutARequest) {
    GatewaySimulatorOptions options = Options();
    options.signOffDelay = 5000ms;  // no stage report of one window reaches the next
    Connect(options);
    // The first pass ends the window with the close box and the second with Esc. Each pass uses
    // its own steps, dialog and window.
    for (const bool escape : {false, true}) {
        SimCardSteps anotherSteps{link};
        SimCardDialog another{fake, anotherSteps};
        // As every command starts: a fresh handle, which ends the read the last window left pending.
        ASSERT_TRUE(ReopenGateway(link, *enumerator, {&out, &err}).found);
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        ASSERT_EQ(anotherSteps.SignOff(), SimSignOffOutcome::kAccepted);
        FakeDialog& window = fake.OpenWindow(SimCardTemplate(), another);
        const std::uint64_t sent = gateway->RequestsReceived();
        escape ? window.PressEscape() : window.PressCloseBox();
        EXPECT_TRUE(window.Ended());
        EXPECT_EQ(gateway->RequestsReceived(), sent);
        // The window is destroyed so the next pass opens a new one.
        fake.DestroyWindow(window);
    }
}

TEST_F(SimCardTest, CardChangeNotSentClosesTheWindowWithAMessage) {
    GatewaySimulatorOptions options = Options();
    // The stalled write is the SIM command's second request (index 1), the card change; the
    // sign-off at index 0 still goes through.
    options.faults = {{SimFaultKind::kStallWrite, 7, 1, 0}};
    Connect(options);
    FakeDialog& window = OpenAccepted();
    ASSERT_TRUE(Pump([&] { return dialog.Stage() == 2; }));
    window.Click(kSimButtonId);
    EXPECT_TRUE(window.Ended());
    ASSERT_EQ(fake.MessageBoxes().size(), 1u);
    EXPECT_EQ(LastMessage().text, u"Communication with \"Korvan\" failed");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Error);
    // The failure message is owned by the SIM window, not the main window, because it comes after
    // the window is open.
    EXPECT_EQ(LastMessage().ownerResourceId, kSimCardDialogId);
}

TEST_F(SimCardTest, SignOffFailuresShowTheirMessageAndNoWindow) {
    struct Case {
        const char* name;
        std::string password;
        std::vector<SimFault> faults;
        std::u16string message;
        bool authorizedAfter;
    };
    // A stalled sign-off and one with both answers missing give the same configuration message and
    // keep the session authorized. Only the refused password clears it.
    const Case cases[] = {
        {"not sent", "pw", {{SimFaultKind::kStallWrite, 7, 0, 0}},
         u"Failed to write configuration to \"Korvan\"", true},
        {"no answer", "pw", {{SimFaultKind::kNoAnswer, 7, 0, 0}, {SimFaultKind::kNoAnswer, 7, 1, 0}},
         u"Failed to write configuration to \"Korvan\"", true},
        {"wrong password", "other", {}, u"Password entered incorrectly", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.password = c.password;
        options.faults = c.faults;
        // Connect authorizes the session again for each case, so every case starts from an
        // authorized link.
        Connect(options);
        const std::size_t before = fake.MessageBoxes().size();
        ServiceContext context = Context();
        ReplaceSimCard(context);
        ASSERT_EQ(fake.MessageBoxes().size(), before + 1);
        EXPECT_EQ(LastMessage().text, c.message);
        EXPECT_EQ(LastMessage().icon, MessageIcon::Error);
        EXPECT_EQ(LastMessage().caption, u"Varnel EN");
        EXPECT_EQ(LastMessage().ownerResourceId, kMainWindowDialogId);
        EXPECT_EQ(link.SessionAuthorized(), c.authorizedAfter);
    }
    // This is checked once after all cases because the list of modal dialogs only grows.
    EXPECT_TRUE(fake.ModalDialogsRun().empty());
}

TEST_F(SimCardTest, ReplaceSimCardRunsTheWindowOnceSignedOff) {
    // The fake runs this handler when ReplaceSimCard starts the window modally. The handler drives
    // stage 2 and stage 4 and then closes the window.
    fake.OnModalDialog(kSimCardDialogId, [&](FakeDialog& window) {
        ASSERT_TRUE(Pump([&] { return window.Control(kSimButtonId).text == u"OK"; }));
        window.Click(kSimButtonId);
        ASSERT_TRUE(Pump([&] { return window.Control(kSimStageTextId).text == u"SIM card read"; }));
        window.Click(kSimButtonId);
    });
    ServiceContext context = Context();
    ReplaceSimCard(context);
    EXPECT_EQ(fake.ModalDialogsRun(), std::vector<int>{kSimCardDialogId});
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

// ---- Diagnostics

class DiagnosticsTest : public ServiceUiTest {
  protected:
    // The fixture's dialog is opened over the enumerator present at construction, so tests that
    // reconnect open their own dialog.
    FakeDialog& Open() { return fake.OpenWindow(DiagnosticsTemplate(), dialog); }
    std::u16string Left(FakeDialog& window) const { return window.Control(kDiagnosticsLabelsId).text; }
    std::u16string Right(FakeDialog& window) const { return window.Control(kDiagnosticsValuesId).text; }
    // One poll from its timer to its result.
    bool NextPoll(FakeDialog& window) {
        // A poll has finished when the count of shown polls rises. An ended window also stops the
        // wait, so a poll that closes the window does not spin for the full three seconds.
        const std::uint64_t before = dialog.PollsShown();
        return Pump([&] { return dialog.PollsShown() > before || window.Ended(); });
    }

    // This is the left column before any poll. After a poll the IMEI is appended in groups of
    // three, so 490154203237518 becomes " 490 154 203 237 518".
    static constexpr const char16_t* kLabels =
        u"Checking the Backup Battery\nRF module initialization\nGSM module verification\nCheck PIN "
        u"status\nGSM module initialization\nSending SMS text message after power recovery\nNumber of memory "
        u"locations in the SIM\nGSM signal strength\n\nIMEI: ";
    DiagnosticsDialog dialog{fake, link, *enumerator, {&out, &err}};
};

TEST_F(DiagnosticsTest, ShowsTheValuesOfEachPoll) {
    FakeDialog& window = Open();
    EXPECT_EQ(window.Title(), u"Diagnostics");
    EXPECT_EQ(Left(window), kLabels);
    EXPECT_EQ(Right(window), u"");
    EXPECT_EQ(window.Control(kDiagnosticsOkId).text, u"OK");
    ASSERT_TRUE(NextPoll(window));
    EXPECT_EQ(Left(window), std::u16string(kLabels) + u" 490 154 203 237 518");
    // There are eight values, one for each label line above the blank line, and each ends with a
    // newline. The 200 memory locations set in the options appear as "200".
    EXPECT_EQ(Right(window), u"OK\nOK\n----\n----\n----\n----\n200\n48%\n");
    window.Click(kDiagnosticsOkId);
    EXPECT_TRUE(window.Ended());
}

TEST_F(DiagnosticsTest, NextPollComesOneSecondAfterTheLastEnded) {
    FakeDialog& window = Open();
    ASSERT_TRUE(NextPoll(window));
    // The next poll's timer counts from the end of the previous poll on the virtual clock. At 999
    // ms no poll runs, and at 1000 ms one starts.
    fake.AdvanceClock(999);
    EXPECT_FALSE(dialog.Polling());
    fake.AdvanceClock(1);
    EXPECT_TRUE(dialog.Polling());
    window.Click(kDiagnosticsOkId);
}

TEST_F(DiagnosticsTest, UnplugAndReplugWhileOpen) {
    FakeDialog& window = Open();
    ASSERT_TRUE(NextPoll(window));
    gateway->SetPlugged(false);
    ASSERT_TRUE(NextPoll(window));
    // While unplugged, the failed poll replaces the labels with the failure text and clears the
    // values, but the window stays open.
    EXPECT_EQ(Left(window), u"Communication with \"Korvan\" failed");
    EXPECT_EQ(Right(window), u"");
    gateway->SetPlugged(true);
    ASSERT_TRUE(NextPoll(window));
    EXPECT_EQ(Right(window), u"OK\nOK\n----\n----\n----\n----\n200\n48%\n");
    EXPECT_FALSE(window.Ended());
    window.PressCloseBox();
    EXPECT_TRUE(window.Ended());
}

TEST_F(DiagnosticsTest, WrongPasswordClosesTheWindow) {
    GatewaySimulatorOptions options = Options();
    options.password = "other";
    Connect(options);
    DiagnosticsDialog refused{fake, link, *enumerator, {&out, &err}};
    FakeDialog& window = fake.OpenWindow(DiagnosticsTemplate(), refused);
    // The refused password closes the window by itself before any value or label is filled in. The
    // timer is removed, so no further poll follows.
    ASSERT_TRUE(Pump([&] { return window.Ended(); }));
    EXPECT_EQ(Left(window), u"");
    EXPECT_EQ(Right(window), u"");
    ASSERT_EQ(fake.MessageBoxes().size(), 1u);
    EXPECT_EQ(LastMessage().text, u"Password entered incorrectly");
    EXPECT_EQ(LastMessage().ownerResourceId, kDiagnosticsDialogId);
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_FALSE(window.HasTimer(kPollTimerId));
}

TEST_F(DiagnosticsTest, AnotherAnswerKeepsTheDisplay) {
    GatewaySimulatorOptions options = Options();
    // The wrong code is for the diagnostics command's request at index 1, the answer to the second
    // poll.
    options.faults = {{SimFaultKind::kWrongCode, 8, 1, 0}};  // the second poll's answer
    Connect(options);
    DiagnosticsDialog polling{fake, link, *enumerator, {&out, &err}};
    FakeDialog& window = fake.OpenWindow(DiagnosticsTemplate(), polling);
    ASSERT_TRUE(Pump([&] { return !Right(window).empty(); }));
    const std::u16string left = Left(window), right = Right(window);
    fake.AdvanceClock(1000);  // the second poll
    // With a step of 0 the virtual clock stands still, so no third poll starts while the second
    // one finishes.
    ASSERT_TRUE(Pump([&] { return !polling.Polling(); }, 0));
    EXPECT_EQ(Left(window), left);
    EXPECT_EQ(Right(window), right);
    window.Click(kDiagnosticsOkId);
}

TEST_F(DiagnosticsTest, TheWindowAnswersWhileAPollWaitsAndClosesAtOnce) {
    GatewaySimulatorOptions options = Options();
    // The first poll's request gets no answer, so that poll keeps waiting until the window stops
    // it.
    options.faults = {{SimFaultKind::kNoAnswer, 8, 0, 0}};
    Connect(options);
    DiagnosticsDialog waiting{fake, link, *enumerator, {&out, &err}};
    FakeDialog& window = fake.OpenWindow(DiagnosticsTemplate(), waiting);
    // Moving the clock 100 ms fires the first poll's timer.
    fake.AdvanceClock(100);
    ASSERT_TRUE(waiting.Polling());
    // The poll waits on its own thread; the window takes the click and ends the wait.
    window.Click(kDiagnosticsOkId);
    EXPECT_TRUE(window.Ended());
    EXPECT_FALSE(waiting.Polling());
    // Running the loop drains anything the stopped poll posted. The labels must stay as they were
    // before any poll.
    fake.RunMessageLoop();  // the stopped poll's result is dropped
    EXPECT_EQ(Left(window), kLabels);
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

// ---- Version and About

class AboutTest : public ServiceUiTest {
  protected:
    void ExpectAbout(const std::u16string& lines) {
        // The expected lines are captured by value because the handler runs later, inside
        // QueryVersionAndShowAbout.
        fake.OnModalDialog(kAboutDialogId, [lines](FakeDialog& window) {
            EXPECT_EQ(window.Title(), u"Varnel EN");
            EXPECT_EQ(window.Control(kAboutVersionTextId).text, lines);
            EXPECT_EQ(window.Control(kAboutMakerLinkId).text, u"Varnel");
            window.Click(kIdOk);
        });
    }
};

TEST_F(AboutTest, ShowsTheGatewaysFirmwareAndName) {
    // The program version carries an "f" after the number, and the firmware version is shown as
    // the simulator reports it.
    ExpectAbout(u"Program version: 1.08f\nFirmware version: 1.08\nName of GSM gateway: Hall gateway");
    ServiceContext context = Context();
    QueryVersionAndShowAbout(context);
    EXPECT_EQ(fake.ModalDialogsRun(), std::vector<int>{kAboutDialogId});
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

TEST_F(AboutTest, WithoutAGatewayShowsDashes) {
    ExpectAbout(u"Program version: 1.08f\nFirmware version: -----\nName of GSM gateway: -----");
    gateway->SetPlugged(false);
    ServiceContext context = Context();
    QueryVersionAndShowAbout(context);
    EXPECT_EQ(fake.ModalDialogsRun(), std::vector<int>{kAboutDialogId});
    // Exactly one message box is expected, and no error follows the warning.
    ASSERT_EQ(fake.MessageBoxes().size(), 1u);  // the warning comes first, then the window
    EXPECT_EQ(LastMessage().text, u"\"Korvan\" not connected");
}

TEST_F(AboutTest, FailedQueryShowsNoWindow) {
    struct Case {
        const char* name;
        SimFault fault;
        bool message;
    };
    // A stalled request and a missing answer each show the communication error. An answer with
    // another code is dropped silently, and in every case the About window is not opened.
    const Case cases[] = {
        {"not sent", {SimFaultKind::kStallWrite, 6, 0, 0}, true},
        {"no answer", {SimFaultKind::kNoAnswer, 6, 0, 0}, true},
        {"other code", {SimFaultKind::kWrongCode, 6, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.faults = {c.fault};
        Connect(options);
        const std::size_t before = fake.MessageBoxes().size();
        ServiceContext context = Context();
        QueryVersionAndShowAbout(context);
        ASSERT_EQ(fake.MessageBoxes().size(), before + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(LastMessage().text, u"Communication with \"Korvan\" failed");
            EXPECT_EQ(LastMessage().icon, MessageIcon::Error);
        }
    }
    EXPECT_TRUE(fake.ModalDialogsRun().empty());
}

TEST_F(AboutTest, TheLinkOpensTheMakersPageOfTheLanguage) {
    struct Case {
        Language language;
        std::u16string address;
    };
    // Romanian has no page of its own and opens the English one; Czech and Spanish each open their
    // own.
    const Case cases[] = {{Language::English, KORVAN_HOMEPAGE_U16 "en/"},
                          {Language::Romanian, KORVAN_HOMEPAGE_U16 "en/"},
                          {Language::Czech, KORVAN_HOMEPAGE_U16 "cs/"},
                          {Language::Spanish, KORVAN_HOMEPAGE_U16 "es/"}};
    for (const Case& c : cases) {
        UseLanguage(c.language);
        AboutWindow about{fake, link};
        FakeDialog& window = fake.OpenWindow(AboutTemplate(), about);
        // Clicking the link opens the page but leaves the About window open.
        window.Click(kAboutMakerLinkId);
        EXPECT_FALSE(window.Ended());
        EXPECT_EQ(fake.WebAddresses().back(), c.address);
        window.PressCloseBox();
        EXPECT_TRUE(window.Ended());
        fake.DestroyWindow(window);
    }
    // Switching back leaves the catalogue in English, as the fixture constructor set it.
    UseLanguage(Language::English);
}

// ---- RF detector search

class SearchTest : public ServiceUiTest {
  protected:
    // The constructor gives input 4 a sensor type before any search, so a search that finds
    // nothing has a type to clear.
    SearchTest() { SetSensorType(5); }
    void SetSensorType(std::uint8_t type) { RfInput(image, kInput).sensorType().Set(type); }
    FakeDialog& Open() {
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        return fake.OpenWindow(DetectorSearchTemplate(), dialog);
    }
    // The image after a search that ended without a sensor.
    ConfigImage Forgotten() const {
        ConfigImage expected = image;
        RfInput(expected, kInput).sensorType().Set(0);
        SetZoneNcBits(expected, kInput);
        return expected;
    }

    static constexpr int kInput = 4;
    // The image is declared before the steps that edit it. The dialog's owner, mainWindow, is set
    // by the base constructor, which runs first.
    ConfigImage image;
    DetectorSearchSteps steps{link, image, kInput};
    DetectorSearchDialog dialog{fake, steps, mainWindow};
    std::unique_ptr<LinkOperation> operation;
};

TEST_F(SearchTest, StoresTheFoundAddressAndShowsIt) {
    // Type 5 shows the address suffix as "/1" in the message and type 1 leaves it out. Both store
    // the suffix and keep the type.
    for (const std::uint8_t type : {5, 1}) {
        SCOPED_TRACE(type);
        SetSensorType(type);
        // The injected answer carries the address bytes 0x12, 0x34 and 0x56, which are stored as
        // 0x123456.
        injector->Inject({kSearchCommand, 0, MakeAnswer(4, {0, 0x12, 0x34, 0x56, 0x03})});
        DetectorSearchSteps searchSteps{link, image, kInput};
        DetectorSearchDialog search{fake, searchSteps, mainWindow};
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        FakeDialog& window = fake.OpenWindow(DetectorSearchTemplate(), search);
        EXPECT_EQ(window.Title(), u"Search for detector");
        EXPECT_EQ(window.Control(kSearchTextId).text, u"Searching for detector");
        EXPECT_EQ(window.Control(kIdCancel).text, u"Cancel");
        ASSERT_TRUE(Pump([&] { return window.Ended(); }));
        EXPECT_EQ(RfInput(image, kInput).rfAddress().Get(), 0x123456u);
        EXPECT_EQ(RfInput(image, kInput).addressSuffix().Get(), 1);
        EXPECT_EQ(RfInput(image, kInput).sensorType().Get(), type);
        EXPECT_EQ(LastMessage().text, type == 5 ? u"RF detector found, RF address: 123456/1"
                                                : u"RF detector found, RF address: 123456");
        EXPECT_EQ(LastMessage().icon, MessageIcon::Information);
        EXPECT_EQ(LastMessage().ownerResourceId, kDetectorSearchDialogId);
        // A search that finds a detector ends the window with result 0, after the found message
        // owned by the search window.
        EXPECT_EQ(window.Result(), 0);
        fake.DestroyWindow(window);
    }
}

TEST_F(SearchTest, AnIgnoredReportIsFollowedByTheRealAnswer) {
    // This report is not one the search accepts, so the window keeps waiting and stores the
    // simulator's own address.
    injector->Inject({kSearchCommand, 0, MakeAnswer(5, {0xFE})});
    FakeDialog& window = Open();
    ASSERT_TRUE(Pump([&] { return window.Ended(); }));
    EXPECT_EQ(RfInput(image, kInput).rfAddress().Get(), 0x123456u);
    EXPECT_EQ(RfInput(image, kInput).sensorType().Get(), 5);
}

TEST_F(SearchTest, CancelEscAndCloseBoxSendTheStopRequest) {
    GatewaySimulatorOptions options = Options();
    // The search answer is delayed for five seconds, so each way of closing the window meets a
    // search still running.
    options.searchDelay = 5000ms;
    Connect(options);
    enum class How { Cancel, Escape, CloseBox };
    for (const How how : {How::Cancel, How::Escape, How::CloseBox}) {
        SetSensorType(5);
        DetectorSearchSteps searchSteps{link, image, kInput};
        DetectorSearchDialog search{fake, searchSteps, mainWindow};
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        FakeDialog& window = fake.OpenWindow(DetectorSearchTemplate(), search);
        // The expected image is taken after the window has opened, from an image whose type was
        // just set back to 5.
        const ConfigImage expected = Forgotten();
        const std::uint64_t sent = gateway->RequestsReceived();
        switch (how) {
            case How::Cancel:
                window.Click(kIdCancel);
                break;
            case How::Escape:
                window.PressEscape();
                break;
            case How::CloseBox:
                window.PressCloseBox();
                break;
        }
        EXPECT_TRUE(window.Ended());
        // Whichever way the window is closed, exactly one request follows: the search command's
        // stop, with payload 2.
        EXPECT_EQ(gateway->RequestsReceived(), sent + 1);
        EXPECT_EQ(link.Tx()[kCommandByte], kSearchCommand);
        EXPECT_EQ(link.Tx()[kPayloadOffset], 2);
        EXPECT_TRUE(image == expected);
        fake.DestroyWindow(window);
    }
    EXPECT_TRUE(fake.MessageBoxes().empty());
}

TEST_F(SearchTest, WrongPasswordEndsTheSearch) {
    GatewaySimulatorOptions options = Options();
    options.password = "other";
    Connect(options);
    const ConfigImage expected = Forgotten();
    FakeDialog& window = Open();
    ASSERT_TRUE(Pump([&] { return window.Ended(); }));
    EXPECT_EQ(LastMessage().text, u"Password entered incorrectly");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Error);
    // The refusal is owned by the main window rather than the search window, and the input is
    // cleared as for a search with no result.
    EXPECT_EQ(LastMessage().ownerResourceId, kMainWindowDialogId);
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_TRUE(image == expected);
}

TEST_F(SearchTest, StartOrStopNotSent) {
    struct Case {
        const char* name;
        std::uint32_t stalledRequest;  // 0: the start request, 1: the stop request
    };
    for (const Case& c : {Case{"start", 0}, Case{"stop", 1}}) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.searchDelay = 5000ms;
        // The stall hits the search command's request at the given index. It is the same
        // four-second search delay case as above, so only the stalled request decides the outcome.
        options.faults = {{SimFaultKind::kStallWrite, 4, c.stalledRequest, 0}};
        Connect(options);
        SetSensorType(5);
        const ConfigImage expected = Forgotten();
        const std::size_t before = fake.MessageBoxes().size();
        DetectorSearchSteps searchSteps{link, image, kInput};
        DetectorSearchDialog search{fake, searchSteps, mainWindow};
        operation.reset();  // the previous command ends before the next begins
        operation = std::make_unique<LinkOperation>(link);
        FakeDialog& window = fake.OpenWindow(DetectorSearchTemplate(), search);
        // A stalled start ends the window as it opens. A stalled stop leaves the search running
        // until Cancel sends the stop that fails.
        if (c.stalledRequest == 1) {
            EXPECT_FALSE(window.Ended());
            window.Click(kIdCancel);
        }
        EXPECT_TRUE(window.Ended());
        ASSERT_EQ(fake.MessageBoxes().size(), before + 1);
        EXPECT_EQ(LastMessage().text, u"Communication with \"Korvan\" failed");
        EXPECT_EQ(LastMessage().ownerResourceId, kMainWindowDialogId);
        EXPECT_TRUE(image == expected);
        fake.DestroyWindow(window);
    }
}

TEST_F(SearchTest, SearchDetectorRunsTheWindowOverThePage) {
    // An all-zero answer still counts as found: the address 0 is stored and the type set before
    // the search is kept.
    injector->Inject({kSearchCommand, 0, MakeAnswer(4, {0, 0, 0, 0, 0})});
    fake.OnModalDialog(kDetectorSearchDialogId,
                       [&](FakeDialog& window) { ASSERT_TRUE(Pump([&] { return window.Ended(); })); });
    ServiceContext context = Context();
    SearchDetector(context, image, kInput, page);
    EXPECT_EQ(RfInput(image, kInput).rfAddress().Get(), 0u);  // shown as an empty address
    EXPECT_EQ(RfInput(image, kInput).sensorType().Get(), 5);
}

// ---- Tavrel assignment

TEST_F(ServiceUiTest, TavrelAssignmentSendsTheActionIndex) {
    ServiceContext context = Context();
    // The action index is sent as given, and the confirmation is owned by the page passed in.
    AssignTavrel(context, 9, page);  // the tenth action
    EXPECT_EQ(gateway->LastTavrelAction(), 9);
    EXPECT_EQ(LastMessage().text, u"Assignment to Tavrel sent");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Information);
    EXPECT_EQ(LastMessage().ownerResourceId, kRfInputsDialogId);
}

TEST_F(ServiceUiTest, TavrelAssignmentFailures) {
    GatewaySimulatorOptions options = Options();
    // The stall hits the Tavrel command's first request, so that send fails with the error icon.
    options.faults = {{SimFaultKind::kStallWrite, 10, 0, 0}};
    Connect(options);
    ServiceContext context = Context();
    AssignTavrel(context, 3, page);
    EXPECT_EQ(LastMessage().text, u"Communication with \"Korvan\" failed");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Error);

    gateway->SetPlugged(false);
    AssignTavrel(context, 3, page);
    EXPECT_EQ(LastMessage().text, u"\"Korvan\" not connected");
    EXPECT_EQ(LastMessage().icon, MessageIcon::Warning);
    // Neither call reached the simulator, so it records no action at all.
    EXPECT_EQ(gateway->LastTavrelAction(), std::nullopt);
}

}  // namespace
}  // namespace korvan::test
