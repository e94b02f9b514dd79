// "Upgrade firmware" driven as a user would on the fake host, with the simulated gateway behind the
// link: the file dialog, refused files, the start request's answers, the progress window with the
// upload running on its thread, Cancel, and the main window's close box during an upload.

#include "text/outcome_messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "gateway_window_fixture.h"
#include "model/defaults.h"
#include "ops/password.h"
#include "sim/gateway_simulator.h"
#include "ui/device_commands.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

using std::chrono::milliseconds;

// Drives the firmware command through the main window over a simulated gateway. The helpers below
// script the file, password and progress dialogs, and each test registers them before Upgrade.
class FirmwareCommandTest : public GatewayWindowTest {
  protected:
    // The simulator expects password 1234, which is the answer the tests give. Faults, reply
    // latency and whether a gateway is plugged in vary per test. firstMessage is set past the
    // boxes already shown, so Messages() reports only later ones; the unplugged test still drops
    // one start-up warning with an extra call.
    void Open(std::vector<SimFault> faults = {}, std::chrono::microseconds latency = {}, bool plugged = true) {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.versionNumber = 1;  // the upgrade works with any version that discovery accepts
        options.latency = latency;
        options.faults = std::move(faults);
        options.plugged = plugged;
        OpenWith(std::move(options));
        firstMessage = fake.MessageBoxes().size();
    }

    // A firmware file of `imageSize` bytes after its header, in the test's folder.
    std::filesystem::path WriteFile(const std::string& name, std::size_t imageSize) {
        // The file is kFirmwareFileHeaderSize + imageSize bytes long. So imageSize 0 gives a
        // header-only file, and 4096 gives the one-block file the upload-failure cases use.
        const std::filesystem::path path = folder.Path() / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < kFirmwareFileHeaderSize + imageSize; ++i) {
            // The i/4096 term adds one every 4096 bytes, so equal offsets in neighbouring blocks
            // differ. For example, i = 1 gives 7 and i = 4097 gives (28679 + 1) & 0xFF = 8. A
            // block sent twice or out of order would then not match the stored firmware.
            out.put(static_cast<char>((i * 7 + i / 4096) & 0xFF));
        }
        return path;
    }

    // The progress window: ticks its timer, letting real time pass for the upload thread, until
    // `stop` says so or the window ends. The percentages shown are kept in `shown`.
    void WatchProgress(std::function<bool(FakeDialog&)> stop = {}) {
        // The handler runs while the progress window is modal. Each pass sleeps 2 ms of real time
        // so the upload thread can move, then advances the virtual clock by one 500 ms poll period
        // and records the percentage text. A 30-second real-time guard ends the loop if the window
        // never ends.
        fake.OnModalDialog(kFirmwareProgressDialogId, [this, stop](FakeDialog& d) {
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!d.Ended() && std::chrono::steady_clock::now() < guard) {
                std::this_thread::sleep_for(milliseconds(2));
                fake.AdvanceClock(500);
                shown.push_back(d.ItemText(kFirmwarePercentTextId));
                // stop is asked only while the window is still open. Once it returns true,
                // watching ends, so it is expected to have ended the window itself, as the Cancel
                // test's click does.
                if (stop && !d.Ended() && stop(d)) {
                    return;
                }
            }
        });
    }

    // The file to pick is queued first, because the command asks for it through the fake host's
    // file dialog.
    void Upgrade(const std::filesystem::path& path) {
        fake.ChooseFileNext(path);
        main->ChooseMenu(kCmdUpgradeFirmware);
    }

    // The messages since the last call.
    std::vector<std::u16string> Messages() {
        // Moving firstMessage makes each call return only new boxes, so a call whose result is
        // ignored just discards what came before.
        std::vector<std::u16string> texts = MessageTexts();
        firstMessage = fake.MessageBoxes().size();
        return texts;
    }

    // Per the FirmwareTexts test, this is the catalogue's failure text followed by ", chyba: " and
    // the number.
    static std::u16string Failed(int number) { return FirmwareFailureText(number); }

    // Never cleared, so it gathers the texts of every progress window in a test.
    std::vector<std::u16string> shown;  // the percentages the progress window showed
};

// The failure suffix is the same in every language. Every unusable-file outcome shares one
// read-failed message, and a file that was read has none.
TEST(FirmwareTexts, FailureFormatKeepsItsWordInEveryLanguage) {
    EXPECT_EQ(FirmwareFailureText(2510), std::u16string(CatalogueText(MSG_FW_UPGRADE_FAILED)) + u", chyba: 2510");
    for (const FirmwareFileOutcome outcome : {FirmwareFileOutcome::kCannotOpen, FirmwareFileOutcome::kTooShort,
                                              FirmwareFileOutcome::kReadFailed, FirmwareFileOutcome::kOutOfMemory}) {
        EXPECT_EQ(*FirmwareFileMessage(outcome), CatalogueText(MSG_FW_FILE_READ_FAILED)) << int(outcome);
    }
    EXPECT_FALSE(FirmwareFileMessage(FirmwareFileOutcome::kRead).has_value());
}

// 3 * 4096 + 5 image bytes make four blocks, the last holding only 5 bytes, so a partial final
// block is uploaded too.
TEST_F(FirmwareCommandTest, AValidFileIsUploadedWithProgressAndSuccess) {
    Open({}, std::chrono::microseconds(100));
    const std::filesystem::path file = WriteFile("firmware.bin", 3 * 4096 + 5);
    AnswerPassword(u"1234");
    WatchProgress();
    Upgrade(file);

    EXPECT_EQ(Messages(), (std::vector<std::u16string>{CatalogueText(MSG_FW_UPGRADE_DONE)}));
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Information);
    EXPECT_EQ(fake.MessageBoxes().back().ownerResourceId, kMainWindowDialogId);
    // The expected image comes from the same reader the command uses. Its buffer and header are
    // compared separately with what the simulator stored.
    FirmwareImage expected;
    ASSERT_EQ(ReadFirmwareFile(file, expected), FirmwareFileOutcome::kRead);
    EXPECT_EQ(gateway->Firmware(), expected.buffer);
    EXPECT_EQ(gateway->FirmwareHeader(), expected.header);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), u"100 %");
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordEntryDialogId, kFirmwareProgressDialogId}));

    // The first dialog opens a *.bin file that must exist, is owned by the main window and offers
    // no name yet.
    const FileDialogRecord& dialog = fake.FileDialogs().front();
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.options.filterDescription, u"*.bin");
    EXPECT_EQ(dialog.options.filterPattern, u"*.bin");
    EXPECT_TRUE(dialog.options.fileMustExist);
    EXPECT_TRUE(dialog.options.initialName.empty());
    EXPECT_EQ(dialog.ownerResourceId, kMainWindowDialogId);

    // The next command offers the same file; cancelling the dialog ends it silently.
    fake.ChooseFileNext(std::nullopt);
    main->ChooseMenu(kCmdUpgradeFirmware);
    EXPECT_EQ(fake.FileDialogs().back().options.initialName, file);
    EXPECT_TRUE(Messages().empty());
}

// With no gateway plugged in, the command stops at the not-connected warning before any file
// dialog.
TEST_F(FirmwareCommandTest, WithoutAGatewayOnlyTheWarningAppears) {
    Open({}, {}, false);
    Messages();  // the start-up warning
    main->ChooseMenu(kCmdUpgradeFirmware);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{CatalogueText(MSG_NOT_CONNECTED)}));
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Warning);
    EXPECT_TRUE(fake.FileDialogs().empty());
}

// Each file ends with one error box. The missing file and the 20-byte file get the bare
// read-failed text, while the header-only and the oversized image add a second line after "\n".
TEST_F(FirmwareCommandTest, UnusableFilesAreRefusedBeforeAnythingIsSent) {
    Open();
    const std::u16string readFailed = CatalogueText(MSG_FW_FILE_READ_FAILED);
    const struct {
        std::filesystem::path file;
        std::u16string message;
    } cases[] = {
        {folder.Path() / "missing.bin", readFailed},
        {WriteFile("header-only.bin", 0), readFailed + u"\n" + CatalogueText(MSG_FW_FILE_NO_IMAGE)},
        {WriteFile("large.bin", kFirmwareMaxImageSize + 1), readFailed + u"\n" + CatalogueText(MSG_FW_FILE_TOO_LARGE)},
    };
    std::filesystem::resize_file(WriteFile("tiny.bin", 0), 20);
    for (const auto& c : cases) {
        Upgrade(c.file);
        EXPECT_EQ(Messages(), (std::vector<std::u16string>{c.message})) << c.file;
        EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Error);
    }
    Upgrade(folder.Path() / "tiny.bin");
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{readFailed}));
    // Zero requests over all four files shows that each was refused before the link was used.
    EXPECT_EQ(gateway->RequestsReceived(), 0u);
    EXPECT_TRUE(fake.ModalDialogsRun().empty());  // not even the password was asked
}

struct StartCase {
    const char* name;
    std::vector<SimFault> faults;
    int failure;  // -1: "Firmware upgrade failed" alone; else the number after it
};

class FirmwareStartAnswers : public FirmwareCommandTest, public ::testing::WithParamInterface<StartCase> {};

// Each fault makes the start request fail after the password was accepted. The command then ends
// with one error box and opens no progress window.
TEST_P(FirmwareStartAnswers, EndTheCommandWithTheirMessage) {
    const StartCase& c = GetParam();
    Open(c.faults);
    AnswerPassword(u"1234");
    Upgrade(WriteFile("firmware.bin", 100));
    const std::u16string expected = c.failure < 0 ? std::u16string(CatalogueText(MSG_FW_UPGRADE_FAILED)) : Failed(c.failure);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{expected}));
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Error);
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordEntryDialogId}));  // no progress window
    EXPECT_TRUE(link.SessionAuthorized());
}

// The lambda names each instance, e.g.
// Faults/FirmwareStartAnswers.EndTheCommandWithTheirMessage/Refused7. Refused0 expects Failed(0),
// so a refusal numbered 0 still ends as a failure.
INSTANTIATE_TEST_SUITE_P(
    Faults, FirmwareStartAnswers,
    ::testing::Values(StartCase{"NotSent", {{SimFaultKind::kStallWrite, 9, 0, 0}}, -1},
                      StartCase{"NoAnswer", {{SimFaultKind::kNoAnswer, 9, 0, 0}}, -1},
                      StartCase{"Refused7", {{SimFaultKind::kRefusal, 9, 0, 7}}, 7},
                      StartCase{"Refused0", {{SimFaultKind::kRefusal, 9, 0, 0}}, 0},
                      StartCase{"OtherAnswer", {{SimFaultKind::kWrongCode, 9, 0, 6}}, 255}),
    [](const ::testing::TestParamInfo<StartCase>& c) { return c.param.name; });

// The simulator expects 1234, so 9999 is refused with one box and the session is locked.
TEST_F(FirmwareCommandTest, AWrongPasswordEndsTheCommandAndLocksTheSession) {
    Open();
    AnswerPassword(u"9999");
    Upgrade(WriteFile("firmware.bin", 100));
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{CatalogueText(MSG_WRONG_PASSWORD)}));
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_EQ(link.Tx()[kPasswordFieldOffset], 0);  // the rejected password is not kept
}

// Each case opens its own window and simulator. The session is marked authorised and the password
// field filled, so no password dialog is scripted.
TEST_F(FirmwareCommandTest, UploadFailuresShowTheirNumberAndARefusalNumbered0IsNoSuccess) {
    const struct {
        std::vector<SimFault> faults;
        int number;
    } cases[] = {
        {{{SimFaultKind::kNoAnswer, 9, 1, 0}, {SimFaultKind::kNoAnswer, 9, 2, 0}}, kUploadNoFirstAnswer},
        {{{SimFaultKind::kRefusal, 9, 2, 0}}, 0},
        {{{SimFaultKind::kRefusal, 9, 3, 0}}, 0},  // the final request's answer, for a one-block file
    };
    for (const auto& c : cases) {
        Open(c.faults);
        link.SetSessionAuthorized(true);
        SetPasswordField(link, u"1234");
        WatchProgress();
        Upgrade(WriteFile("firmware.bin", 4096));
        EXPECT_EQ(Messages(), (std::vector<std::u16string>{Failed(c.number)}));
        // Destroying and clearing main keeps the next Open and the fixture's destructor from
        // touching a window that is gone.
        fake.DestroyWindow(*main);
        main = nullptr;
    }
}

// Ten 4096-byte blocks give the percentage room to pass 30 before the upload ends.
TEST_F(FirmwareCommandTest, CancelStopsTheUploadAndTheNextUpgradeWorks) {
    Open({}, std::chrono::microseconds(200));
    const std::filesystem::path file = WriteFile("firmware.bin", 10 * 4096);
    AnswerPassword(u"1234");
    std::uint64_t requestsAtCancel = 0;
    WatchProgress([&](FakeDialog& d) {
        const std::u16string text = d.ItemText(kFirmwarePercentTextId);
        // A one-digit text such as "7 %" has three characters, and the empty text before the first
        // tick has none, so both keep watching.
        if (text.size() < 4) {  // "NN %" from 10 up
            return false;
        }
        // Dropping the final " %" leaves the number: "42 %" gives 42, which is at least 30 and
        // leads to Cancel.
        if (std::stoi(std::string(text.begin(), text.end() - 2)) < 30) {
            return false;
        }
        // Per the progress dialog tests, Cancel ends the window at once. The request count is
        // taken right after the click.
        d.Click(kFirmwareCancelId);
        requestsAtCancel = gateway->RequestsReceived();
        return true;
    });
    Upgrade(file);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{Failed(kUploadCancelled)}));
    // At most the report that was on its way when Cancel was pressed reaches the gateway.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_LE(gateway->RequestsReceived(), requestsAtCancel + 1);
    EXPECT_TRUE(gateway->Firmware().empty());
    // The second upgrade scripts no password answer, so it relies on authorisation surviving the
    // cancel.
    EXPECT_TRUE(link.SessionAuthorized());

    WatchProgress();
    Upgrade(file);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{CatalogueText(MSG_FW_UPGRADE_DONE)}));
    EXPECT_FALSE(gateway->Firmware().empty());
}

// The close box is pressed once from inside the progress handler. The main window neither ends nor
// asks anything, and the upload runs on to the done message.
TEST_F(FirmwareCommandTest, TheMainWindowDoesNotCloseDuringAnUpload) {
    Open({}, std::chrono::microseconds(100));
    link.SetSessionAuthorized(true);
    SetPasswordField(link, u"1234");
    bool closeTried = false;
    WatchProgress([&](FakeDialog&) {
        if (!closeTried) {
            closeTried = true;
            main->PressCloseBox();
            EXPECT_FALSE(main->Ended());
        }
        return false;
    });
    Upgrade(WriteFile("firmware.bin", 4 * 4096));
    EXPECT_TRUE(closeTried);
    // No "Close application?" question was asked; the upgrade went on to its end.
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{CatalogueText(MSG_FW_UPGRADE_DONE)}));
    EXPECT_FALSE(main->Ended());
}

}  // namespace
}  // namespace korvan
