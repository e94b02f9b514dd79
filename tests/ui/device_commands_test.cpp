// The device commands of the menu, driven as a user would on the fake host, with the simulated
// gateway behind the link: every outcome's message, the session it leaves and the image.

#include "ui/device_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "gateway_window_fixture.h"
#include "model/defaults.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue.h"
#include "two_gateways.h"
#include "ui/main_window.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

using std::chrono::milliseconds;

// A fixed 7-bit pattern per seed. Example: seed 3 gives 3 at i = 0 and 16 at i = 1; i / 512 shifts
// the pattern every 512 bytes. Different seeds give different images, so a test can tell which one
// arrived.
GatewayImage Pattern(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 13 + seed + i / 512) & 0x7F);
    }
    return image;
}

class DeviceCommandsTest : public GatewayWindowTest {
  protected:
    // Start-up with the simulated gateway attached (its image a pattern, its password "1234").
    void Open(std::vector<SimFault> faults = {}, std::uint16_t version = 264) {
        // Version 264 is the one the commands accept; 263 and 265 are refused below.
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.versionNumber = version;
        options.image = Pattern(3);
        options.faults = std::move(faults);
        OpenWith(std::move(options));
    }

    // The texts of the message boxes shown since start-up, worker messages included.
    std::vector<std::u16string> Messages() { return MessageTexts(); }
    // Closes the main window, so that the next Open() starts afresh; later messages count anew.
    void Close() {
        // Pending posted tasks and close requests run before the counters are reset, so their
        // messages fall into the closed window's count.
        fake.DestroyWindow(*main);
        main = nullptr;
        fake.RunMessageLoop();
        firstMessage = fake.MessageBoxes().size();
        firstDialog = fake.ModalDialogsRun().size();
    }
    // Password dialogs run since start-up or the last Close.
    std::size_t DialogsRun() const { return fake.ModalDialogsRun().size() - firstDialog; }
    std::vector<std::u16string> Texts(std::initializer_list<TextId> ids) {
        std::vector<std::u16string> texts;
        for (TextId id : ids) {
            texts.push_back(CatalogueText(id));
        }
        return texts;
    }
    // Compares the window's configuration image byte for byte.
    bool ImageIs(const GatewayImage& bytes) const { return std::ranges::equal(image.Data(), bytes); }

    std::size_t firstDialog = 0;
};

TEST_F(DeviceCommandsTest, ReadAsksForThePasswordOnceAndShowsTheGatewaysConfiguration) {
    Open();
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    // The whole message list is compared, so no other box may appear.
    EXPECT_EQ(Messages(), Texts({MSG_DEVICE_READ_DONE}));
    EXPECT_TRUE(ImageIs(Pattern(3)));
    EXPECT_TRUE(link.SessionAuthorized());
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Information);

    main->ChooseMenu(kCmdReadDevice);  // no second question
    // Both reads together ran a single password dialog.
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordEntryDialogId}));
}

TEST_F(DeviceCommandsTest, WriteThenReadGivesBackTheSameImage) {
    Open();
    ResetToDefaults(image);
    // A copy, taken before the write, for comparing later.
    const ConfigImage written = image;
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdWriteDevice);
    EXPECT_EQ(Messages(), Texts({MSG_DEVICE_WRITE_DONE}));
    EXPECT_TRUE(std::ranges::equal(gateway->Image(), written.Data()));

    // The local image is overwritten, so only the read can bring back the written bytes.
    image.Replace(Pattern(99));
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_TRUE(std::ranges::equal(image.Data(), written.Data()));
}

struct FailureCase {
    const char* name;
    int command;
    SimFault fault;
    std::vector<TextId> messages;  // in the order they appear
    // Whether the session stays authorised after the failure.
    bool sessionKept;
};

class DeviceCommandFailures : public DeviceCommandsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeviceCommandFailures, ShowTheirMessageAndLeaveTheImageAlone) {
    const FailureCase& c = GetParam();
    // The fault is handed to the simulator; the password is answered as for a good command.
    Open({c.fault});
    ResetToDefaults(image);
    const ConfigImage before = image;
    AnswerPassword(u"1234");
    main->ChooseMenu(c.command);

    std::vector<std::u16string> expected;
    for (TextId id : c.messages) {
        expected.push_back(CatalogueText(id));
    }
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(link.SessionAuthorized(), c.sessionKept);
    // The image is checked after every failure, read or write.
    EXPECT_TRUE(std::ranges::equal(image.Data(), before.Data()));
    // A session that ended keeps no password.
    if (!c.sessionKept) {
        EXPECT_EQ(link.Tx()[kPasswordFieldOffset], 0);
    }
}

// Each case's name becomes its test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceCommandFailures,
    ::testing::Values(
        FailureCase{"ReadNotSent", kCmdReadDevice, {SimFaultKind::kStallWrite, 3, 0, 0}, {MSG_DEVICE_READ_FAILED_2}, true},
        FailureCase{"ReadRefusedTransfer", kCmdReadDevice, {SimFaultKind::kRefuseTransfer, 3, 0, 0},
                    {MSG_COMM_FAILED, MSG_DEVICE_READ_FAILED_2}, true},
        FailureCase{"ReadNoPacket", kCmdReadDevice, {SimFaultKind::kNoAnswer, 3, 383, 0}, {MSG_DEVICE_READ_FAILED_2}, false},
        FailureCase{"ReadLatePacket", kCmdReadDevice, {SimFaultKind::kLateAnswer, 3, 10, 600}, {MSG_DEVICE_READ_FAILED_2}, false},
        FailureCase{"ReadOtherCode", kCmdReadDevice, {SimFaultKind::kWrongCode, 3, 4, 0}, {MSG_DEVICE_READ_FAILED}, false},
        FailureCase{"ReadRefusal", kCmdReadDevice, {SimFaultKind::kRefusal, 3, 0, 0}, {MSG_WRONG_PASSWORD}, false},
        FailureCase{"ReadUnplugged", kCmdReadDevice, {SimFaultKind::kUnplug, 3, 0, 0},
                    {MSG_COMM_FAILED, MSG_DEVICE_READ_FAILED_2}, true},
        FailureCase{"WriteNotSent", kCmdWriteDevice, {SimFaultKind::kStallWrite, 2, 3, 0}, {MSG_DEVICE_WRITE_FAILED}, false},
        FailureCase{"WriteNoAnswer", kCmdWriteDevice, {SimFaultKind::kNoAnswer, 2, 0, 0}, {MSG_DEVICE_WRITE_FAILED}, false},
        FailureCase{"WriteBadAcknowledgement", kCmdWriteDevice, {SimFaultKind::kWrongCode, 2, 3, 0},
                    {MSG_DEVICE_WRITE_FAILED}, false},
        FailureCase{"WriteLastAcknowledgementLate", kCmdWriteDevice, {SimFaultKind::kLateAnswer, 2, 6, 1200},
                    {MSG_DEVICE_WRITE_FAILED}, false},
        FailureCase{"WriteRefusal", kCmdWriteDevice, {SimFaultKind::kRefusal, 2, 0, 0}, {MSG_WRONG_PASSWORD}, false},
        FailureCase{"WriteUnplugged", kCmdWriteDevice, {SimFaultKind::kUnplug, 2, 100, 0},
                    {MSG_COMM_FAILED, MSG_DEVICE_WRITE_FAILED}, false}),
    [](const ::testing::TestParamInfo<FailureCase>& c) { return c.param.name; });

// A transfer shows the wait cursor while it runs, whether it succeeds or fails, and the message
// that ends the command comes up with the cursor as it was before.
TEST_F(DeviceCommandsTest, ReadAndWriteShowTheWaitCursorWhileTheTransferRuns) {
    struct Case {
        const char* name;
        int command;
        std::vector<SimFault> faults;
    };
    const Case cases[] = {
        {"read", kCmdReadDevice, {}},
        {"write", kCmdWriteDevice, {}},
        {"read, gateway unplugged", kCmdReadDevice, {{SimFaultKind::kUnplug, 3, 0, 0}}},
        {"write, no answer", kCmdWriteDevice, {{SimFaultKind::kNoAnswer, 2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.faults);
        ResetToDefaults(image);
        AnswerPassword(u"1234");
        // The host lives on across Open and Close, so counts are compared with their values before
        // the command.
        const std::size_t transfers = fake.BusyWaitCursors().size();
        const int shown = fake.WaitCursorsShown();
        main->ChooseMenu(c.command);
        // Each command runs exactly one busy transfer.
        ASSERT_EQ(fake.BusyWaitCursors().size(), transfers + 1);
        // The wait cursor state recorded as the busy run started.
        EXPECT_TRUE(fake.BusyWaitCursors().back()) << "no wait cursor during the transfer";
        EXPECT_EQ(fake.WaitCursorsShown(), shown + 1);
        EXPECT_FALSE(fake.WaitCursorShown()) << "the wait cursor stays after the command";
        ASSERT_FALSE(Messages().empty());
        // The last box, which ends the command, was shown after the wait cursor was gone.
        EXPECT_FALSE(fake.MessageBoxes().back().waitCursor) << "the closing message";
        Close();
    }
    // A command that ends before a transfer (a gateway of another version) shows none.
    Open({}, 263);
    const int shown = fake.WaitCursorsShown();
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(fake.WaitCursorsShown(), shown);
}

TEST_F(DeviceCommandsTest, AfterARefusedTransferTheNextCommandOpensTheGatewayAgain) {
    Open({{SimFaultKind::kRefuseTransfer, 3, 0, 0}});
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(Messages(), Texts({MSG_COMM_FAILED, MSG_DEVICE_READ_FAILED_2}));
    // With the handle closed, the next command must find and open the gateway again.
    EXPECT_FALSE(link.HasDevice());  // the refused transfer closed the handle

    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(Messages(), Texts({MSG_COMM_FAILED, MSG_DEVICE_READ_FAILED_2, MSG_DEVICE_READ_DONE}));
    EXPECT_TRUE(ImageIs(Pattern(3)));
    // Counted since the fixture started: still one password dialog, so the session was not asked
    // for again.
    EXPECT_EQ(fake.ModalDialogsRun().size(), 1u);  // the session went on
}

TEST_F(DeviceCommandsTest, AWrongPasswordFailsTheCommandAndTheNextOneAsksAgain) {
    Open();
    AnswerPassword(u"9999");  // no message yet: the gateway's answer decides
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(Messages(), Texts({MSG_WRONG_PASSWORD}));
    EXPECT_FALSE(link.SessionAuthorized());

    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    // The failed password ended the session, so a second password dialog ran.
    EXPECT_EQ(fake.ModalDialogsRun().size(), 2u);
    EXPECT_EQ(Messages().back(), CatalogueText(MSG_DEVICE_READ_DONE));
}

// After a read from gateway A, A is unplugged and the write goes to gateway B: B's password is asked
// for, and the configuration read from A reaches B, whose own password unlocks it. The window may
// learn of the change from the system's notice first or only when the write looks for the gateway.
TEST_F(DeviceCommandsTest, AnotherGatewayAsksForItsOwnPassword) {
    // Both ways of learning of the change must end alike.
    for (const bool notified : {false, true}) {
        SCOPED_TRACE(notified ? "device change notice before the write" : "no notice before the write");
        ConfigImage defaults;
        ResetToDefaults(defaults);
        GatewaySimulatorOptions a;
        a.password = "1234";
        // Gateway A holds the defaults, so what reaches B can only have come through the read from
        // A.
        a.image.emplace();
        std::ranges::copy(defaults.Data(), a.image->begin());
        GatewaySimulatorOptions b;
        b.password = "5678";
        b.image = Pattern(9);
        auto gatewayA = std::make_shared<GatewaySimulator>(std::move(a));
        auto gatewayB = std::make_shared<GatewaySimulator>(std::move(b));
        OpenOver(std::make_unique<test::TwoGateways>(gatewayA, gatewayB));
        AnswerPassword(u"1234");
        main->ChooseMenu(kCmdReadDevice);
        ASSERT_EQ(Messages(), Texts({MSG_DEVICE_READ_DONE}));

        gatewayA->SetPlugged(false);
        if (notified) {
            main->DeviceChange();
        }
        AnswerPassword(u"5678");
        main->ChooseMenu(kCmdWriteDevice);
        // Counted since this round's Open: A's password and then B's.
        EXPECT_EQ(fake.ModalDialogsRun().size() - firstDialog, 2u) << "B's password was not asked for";
        EXPECT_EQ(Messages(), Texts({MSG_DEVICE_READ_DONE, MSG_DEVICE_WRITE_DONE}));
        EXPECT_TRUE(std::ranges::equal(gatewayB->Image(), defaults.Data()));
        Close();
    }
}

TEST_F(DeviceCommandsTest, IncompatibleVersionStopsReadAndWriteBeforeAnythingIsSent) {
    // The versions on either side of the accepted 264.
    for (std::uint16_t version : {263, 265}) {
        Open({}, version);
        main->ChooseMenu(kCmdReadDevice);
        main->ChooseMenu(kCmdWriteDevice);
        EXPECT_EQ(Messages(), Texts({MSG_VERSION_INCOMPATIBLE, MSG_VERSION_INCOMPATIBLE}));
        // No request reached the gateway and no password was asked for.
        EXPECT_EQ(gateway->RequestsReceived(), 0u);
        EXPECT_EQ(DialogsRun(), 0u);
        Close();
    }
}

TEST_F(DeviceCommandsTest, CancelledPasswordEndsTheCommandSilently) {
    Open();
    const ConfigImage before = image;
    // Cancel for the read, the close box for the write: both must end the command.
    fake.OnModalDialog(kPasswordEntryDialogId, [](FakeDialog& d) { d.Click(kIdCancel); });
    main->ChooseMenu(kCmdReadDevice);
    fake.OnModalDialog(kPasswordEntryDialogId, [](FakeDialog& d) { d.PressCloseBox(); });
    main->ChooseMenu(kCmdWriteDevice);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(std::ranges::equal(image.Data(), before.Data()));
    EXPECT_EQ(gateway->RequestsReceived(), 0u);
}

// ---- Password change

void ChangeTo(FakeHost& fake, std::u16string_view oldPassword, std::u16string_view newPassword,
              std::u16string_view confirmation) {
    // Queues one script for the next password change dialog. If OK left the dialog open, Cancel
    // ends it so the modal run can return.
    fake.OnModalDialog(kPasswordChangeDialogId, [=](FakeDialog& d) {
        d.Type(kOldPasswordEditId, oldPassword);
        d.Type(kNewPasswordEditId, newPassword);
        d.Type(kConfirmPasswordEditId, confirmation);
        d.Click(kIdOk);
        if (!d.Ended()) {
            d.Click(kIdCancel);
        }
    });
}

TEST_F(DeviceCommandsTest, PasswordChangeShowsItsLabelsAndUnlocksWithTheNewPassword) {
    Open();
    fake.OnModalDialog(kPasswordChangeDialogId, [](FakeDialog& d) {
        EXPECT_EQ(d.Title(), u"Password change");
        EXPECT_EQ(d.ItemText(kOldPasswordLabelId), u"Old password:");
        EXPECT_EQ(d.ItemText(kNewPasswordLabelId), u"New password:");
        EXPECT_EQ(d.ItemText(kConfirmPasswordLabelId), u"Confirm:");
        d.Type(kOldPasswordEditId, u"1234");
        d.Type(kNewPasswordEditId, u"ABCDEFGHIJKLMNOPQRST");  // the longest a gateway's password may be
        d.Type(kConfirmPasswordEditId, u"ABCDEFGHIJKLMNOPQRST");
        d.Click(kIdOk);
    });
    main->ChooseMenu(kCmdChangePassword);
    EXPECT_EQ(Messages(), Texts({MSG_PASSWORD_CHANGED}));
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Information);
    // The message box was owned by the change dialog, so it appeared while that dialog was open.
    EXPECT_EQ(fake.MessageBoxes().back().ownerResourceId, kPasswordChangeDialogId);
    EXPECT_EQ(gateway->Password(), "ABCDEFGHIJKLMNOPQRST");
    // The session stays authorised, now with the new password.
    EXPECT_TRUE(link.SessionAuthorized());

    main->ChooseMenu(kCmdReadDevice);  // runs without asking, with the new password
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordChangeDialogId}));
    EXPECT_EQ(Messages().back(), CatalogueText(MSG_DEVICE_READ_DONE));
}

TEST_F(DeviceCommandsTest, PasswordChangeRefusesAnEmptyOrUnconfirmedPasswordAndStaysOpen) {
    Open();
    // Authorised beforehand, so the test can tell whether the refusal ends the session.
    link.SetSessionAuthorized(true);
    // The comparison is case-sensitive: "new" and "New" do not match.
    ChangeTo(fake, u"1234", u"new", u"New");
    main->ChooseMenu(kCmdChangePassword);
    EXPECT_EQ(Messages(), Texts({MSG_PASSWORD_MISMATCH}));
    EXPECT_TRUE(link.SessionAuthorized());

    ChangeTo(fake, u"1234", u"", u"");
    main->ChooseMenu(kCmdChangePassword);
    EXPECT_EQ(Messages().back(), CatalogueText(MSG_WRONG_PASSWORD));
    // An empty new password ends the session without sending anything, and the gateway keeps its
    // password.
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_EQ(gateway->RequestsReceived(), 0u);
    EXPECT_EQ(gateway->Password(), "1234");
}

// Cut to the gateway's 20 characters, a longer password would open a gateway whose password is only
// its beginning; typed or pasted, it is refused with a message and the dialog stays open.
TEST_F(DeviceCommandsTest, APasswordLongerThanTheGatewaysIsRefusedNotCut) {
    const std::u16string twenty = u"ABCDEFGHIJKLMNOPQRST";
    const std::u16string longer = twenty + u"U";
    enum class Way { Type, Paste };
    // Types or pastes the text into the given edit of the dialog.
    const auto enter = [](FakeDialog& d, int edit, Way way, std::u16string_view text) {
        way == Way::Type ? d.Type(edit, text) : d.Paste(edit, text);
    };
    const struct Case {
        const char* name;
        int dialog;
        int command;
        std::function<void(FakeDialog&)> fill;
    } cases[] = {
        {"entry, typed", kPasswordEntryDialogId, kCmdReadDevice,
         [&](FakeDialog& d) { enter(d, kPasswordEditId, Way::Type, longer); }},
        {"entry, pasted", kPasswordEntryDialogId, kCmdReadDevice,
         [&](FakeDialog& d) { enter(d, kPasswordEditId, Way::Paste, longer + u"VWXYZ"); }},
        {"old password, typed", kPasswordChangeDialogId, kCmdChangePassword,
         [&](FakeDialog& d) {
             enter(d, kOldPasswordEditId, Way::Type, longer);
             enter(d, kNewPasswordEditId, Way::Type, u"next");
             enter(d, kConfirmPasswordEditId, Way::Type, u"next");
         }},
        {"new password, pasted", kPasswordChangeDialogId, kCmdChangePassword,
         [&](FakeDialog& d) {
             enter(d, kOldPasswordEditId, Way::Type, twenty);
             enter(d, kNewPasswordEditId, Way::Paste, longer);
             enter(d, kConfirmPasswordEditId, Way::Paste, longer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options;
        options.password = "ABCDEFGHIJKLMNOPQRST";
        options.image = Pattern(3);
        OpenWith(std::move(options));
        ResetToDefaults(image);
        const ConfigImage before = image;
        bool stayedOpen = false;
        fake.OnModalDialog(c.dialog, [&](FakeDialog& d) {
            c.fill(d);
            d.Click(kIdOk);
            // Noted before Cancel, which would end the dialog.
            stayedOpen = !d.Ended();
            if (stayedOpen) {
                d.Click(kIdCancel);
            }
        });
        main->ChooseMenu(c.command);
        EXPECT_EQ(Messages(), Texts({MSG_PASSWORD_TOO_LONG}));
        EXPECT_EQ(fake.MessageBoxes().back().ownerResourceId, c.dialog);
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(link.SessionAuthorized());
        EXPECT_EQ(gateway->RequestsReceived(), 0u);
        EXPECT_EQ(gateway->Password(), "ABCDEFGHIJKLMNOPQRST");
        // A refused password leaves the image untouched.
        EXPECT_EQ(image, before);
        Close();
    }
}

TEST_F(DeviceCommandsTest, PasswordChangeFailures) {
    struct Case {
        std::vector<SimFault> faults;
        std::u16string oldPassword;
        TextId message;
        bool sessionAfter;
    };
    const Case cases[] = {
        {{}, u"wrong", MSG_WRONG_PASSWORD, false},
        {{{SimFaultKind::kNoAnswer, 5, 0, 0}}, u"1234", MSG_COMM_FAILED, true},
        {{{SimFaultKind::kStallWrite, 5, 0, 0}}, u"1234", MSG_COMM_FAILED, true},
        // Any answer but code 5 / 0xFE is a rejection, even to the right old password.
        {{{SimFaultKind::kWrongCode, 5, 0, 0}}, u"1234", MSG_WRONG_PASSWORD, false},
    };
    for (const Case& c : cases) {
        Open(c.faults);
        // Authorised first, so sessionAfter shows whether the failure ended the session.
        link.SetSessionAuthorized(true);
        ChangeTo(fake, c.oldPassword, u"next", u"next");
        main->ChooseMenu(kCmdChangePassword);
        EXPECT_EQ(Messages(), Texts({c.message}));
        EXPECT_EQ(link.SessionAuthorized(), c.sessionAfter);
        Close();
    }
}

TEST_F(DeviceCommandsTest, PasswordIsWipedWhenTheWindowCloses) {
    Open();
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    // After a read the password is in the link's transmit buffer, starting at the field's offset.
    ASSERT_EQ(link.Tx()[kPasswordFieldOffset], '1');
    fake.DestroyWindow(*main);
    main = nullptr;
    EXPECT_FALSE(link.SessionAuthorized());
    // Every byte of the field is zero once the window is gone.
    for (std::size_t i = 0; i < kPasswordFieldSize; ++i) {
        EXPECT_EQ(link.Tx()[kPasswordFieldOffset + i], 0);
    }
}

}  // namespace
}  // namespace korvan
