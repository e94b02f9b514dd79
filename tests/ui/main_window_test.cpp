// The main window driven as a user would: start-up, tabs, menu, the File commands, closing, device
// changes and the hooks of the device commands.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "text/access_hint.h"
#include "model/records.h"
#include "named_pipe.h"
#include "ui/text_convert.h"
#include "ui/templates/device_templates.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// Catalogue texts as the fixture starts them, which these tests read as English.
std::u16string English(TextId id) {
    return CatalogueText(id);
}

// Reads the whole file; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes exactly these bytes, replacing any earlier contents, so tests can build files of chosen
// sizes.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Start-up

TEST_F(MainWindowTest, StartWithoutGatewayWarnsOnceThenShowsTenTabsAndPageZero) {
    // With no gateway present, opening shows one warning before anything else.
    Open();
    ASSERT_EQ(fake.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = fake.MessageBoxes()[0];
    EXPECT_EQ(box.text, u"\"Korvan\" not connected");
    EXPECT_EQ(box.caption, u"Varnel EN");
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    EXPECT_EQ(box.ownerResourceId, kMainWindowDialogId);

    EXPECT_EQ(main->Title(), u"Varnel EN");
    EXPECT_EQ(main->IconId(), kMainIconId);
    EXPECT_EQ(main->MenuId(), kMainMenuId);
    // Each tab label has one space on both sides of its text.
    const std::u16string tabs[] = {
        u" Incoming numbers ", u" Outgoing numbers ", u" Relay ", u" Inputs ",
        u" RF outputs ",       u" RF inputs ",        u" Links ", u" Status reporting ",
        u" ARM/DISARM ",       u" GSM - Tavrel "};
    ASSERT_EQ(main->TabCount(kTabControlId), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(main->TabText(kTabControlId, i), tabs[i]);
    }
    EXPECT_EQ(main->TabSelection(kTabControlId), 0);
    FakeDialog* page = fake.FindWindow(kIncomingNumbersDialogId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Parent(), main);
    EXPECT_EQ(page->Procedure().BackgroundColour(), 0xFFFFFFu);
    // Without a gateway there is neither an authorised session nor an open device.
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_FALSE(link.HasDevice());
}

TEST_F(MainWindowTest, MenuTextsComeFromTheCatalogue) {
    Open();
    EXPECT_EQ(main->MenuPopupText(0), u"File");
    EXPECT_EQ(main->MenuPopupText(1), u"Korvan");
    EXPECT_EQ(main->MenuPopupText(2), u"About");
    // Menu command ids with the text each item shows. The trailing space of "Save in file " is
    // part of the expected text.
    const std::pair<int, std::u16string_view> items[] = {
        {40011, u"New"},
        {40000, u"Read from file"},
        {40001, u"Save in file "},
        {40002, u"End"},
        {40003, u"Read configuration from \"Korvan\""},
        {40004, u"Write configuration to \"Korvan\""},
        {40005, u"Change password"},
        {40008, u"Replace SIM card"},
        {40009, u"Diagnostics"},
        {40010, u"Upgrade firmware"},
        {40006, u"Change language"},
        {40007, u"Version"},
    };
    for (const auto& [id, text] : items) {
        EXPECT_EQ(main->MenuItemText(id), text) << id;
    }
}

TEST_F(MainWindowTest, StartWithGatewayTakesItsVersionAndHoldsNoDevice) {
    gateway.present = true;
    // 0x0108 is 1 * 256 + 8 = 264, the value DeviceVersion reports.
    gateway.version = 0x0108;
    Open();
    EXPECT_TRUE(fake.MessageBoxes().empty());
    EXPECT_EQ(link.DeviceVersion(), 264);
    // The version is read during start-up, yet no device is kept open afterwards.
    EXPECT_FALSE(link.HasDevice());
    EXPECT_EQ(gateway.opens, 1);
    EXPECT_NE(discoveryOut.str().find("FIND MY DEVICE USB QUELLIN "), std::string::npos);
}

TEST_F(MainWindowTest, GatewayThatCannotBeOpenedAddsHowToAllowAccess) {
    gateway.present = true;
    gateway.accessDenied = true;
    Open();
    ASSERT_EQ(fake.MessageBoxes().size(), 1u);
    // The access hint follows the not-connected text on its own line, in one box rather than two.
    EXPECT_EQ(fake.MessageBoxes()[0].text,
              English(MSG_NOT_CONNECTED) + u"\n" + English(AccessDeniedMessage()));
}

// ---- Tabs

TEST_F(MainWindowTest, TabChangeStoresThePageAndShowsTheTablesPage) {
    Open();
    main->SelectTab(kTabControlId, 1);
    // Only the selected tab's page exists; the incoming numbers page is gone.
    FakeDialog* page1 = fake.FindWindow(kOutgoingNumbersDialogId);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(fake.FindWindow(kIncomingNumbersDialogId), nullptr);
    page1->ReplaceText(kGatewayNameId, u"BARN");
    EXPECT_EQ(Service(image).gatewayName().Get(), "KORVAN-X5");  // not stored while shown

    // Resource id of each tab's page, indexed by tab. Tabs 2, 9, 0 and 5 expect 104, 125, 102 and
    // 112.
    const int expected[] = {102, 103, 104, 105, 111, 112, 113, 114, 124, 125};
    for (int tab : {2, 9, 0, 5}) {
        main->SelectTab(kTabControlId, tab);
        EXPECT_EQ(window.VisiblePageIndex(), tab);
        EXPECT_NE(fake.FindWindow(expected[tab]), nullptr) << tab;
        EXPECT_EQ(fake.OpenWindowCount(), 2u);  // the main window and one page
    }
    // Leaving tab 1 stored the name typed there.
    EXPECT_EQ(Service(image).gatewayName().Get(), "BARN");
}

TEST_F(MainWindowTest, ShowPageIgnoresAnIndexOutsideTheTable) {
    Open();
    const int page = Page().Serial();
    // 10 and -1 lie outside tabs 0 to 9, so neither call rebuilds the page.
    window.ShowPage(10);
    window.ShowPage(-1);
    EXPECT_EQ(Page().Serial(), page);
}

// ---- New

TEST_F(MainWindowTest, NewReloadsTheVisiblePageWithoutStoringIt) {
    IncomingNumber(image, 0).inUse().Set(1);
    IncomingNumber(image, 0).number().Set("111");
    Open();
    FakeDialog& page = Page();
    // Row 1's box and number (1102/1002) get an edit that is never stored; 1101/1001 are row 0's.
    page.Click(1102);
    page.Type(1002, u"222");
    // New resets the image and reloads the page. Row 0's number from the image and row 1's edit
    // both disappear.
    main->ChooseMenu(kCmdNew);

    EXPECT_FALSE(page.IsChecked(1101));
    EXPECT_EQ(page.ItemText(1001), u"");
    EXPECT_FALSE(page.IsChecked(1102));
    EXPECT_EQ(page.ItemText(1002), u"");
    // An unticked row's number field is disabled.
    EXPECT_FALSE(page.IsEnabled(1002));
    ConfigImage defaults;
    ResetToDefaults(defaults);
    EXPECT_EQ(image, defaults);
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // only the start-up warning
}

// ---- Save in file

TEST_F(MainWindowTest, SaveWithAFailingRuleShowsItsMessageAndOpensNoFileDialog) {
    Open();
    FakeDialog& page = Page();
    // Rows count from 1, so row 17 is IncomingNumber(image, 16), which the last check reads.
    for (int row : {3, 17}) {
        page.Click(IncomingRowBoxId(row));
        page.Type(IncomingNumberId(row), u"555123");
    }
    // The two equal numbers fail the duplicate rule. It runs after the page is stored and before
    // any file dialog opens.
    main->ChooseMenu(kCmdSaveFile);
    ASSERT_EQ(fake.MessageBoxes().size(), 2u);
    const MessageBoxRecord& box = fake.MessageBoxes()[1];
    EXPECT_EQ(box.text, u"Duplicity found between incoming numbers");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.caption, u"Varnel EN");
    EXPECT_TRUE(fake.FileDialogs().empty());
    // The page was stored before the check.
    EXPECT_EQ(IncomingNumber(image, 16).number().Get(), "555123");
}

TEST_F(MainWindowTest, SaveStoresThePageAndWritesTheImage) {
    Open();
    Page().Click(1101);
    Page().Type(1001, u"700800900");
    // The fake answers the next file dialog with this path.
    fake.ChooseFileNext(folder.Path() / "house.gsm");
    main->ChooseMenu(kCmdSaveFile);

    ASSERT_EQ(fake.FileDialogs().size(), 1u);
    const FileDialogRecord& dialog = fake.FileDialogs()[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.options.filterDescription, u"*.gsm");
    EXPECT_EQ(dialog.options.filterPattern, u"*.gsm");
    EXPECT_EQ(dialog.options.defaultExtension, u"gsm");
    EXPECT_TRUE(dialog.options.promptOverwrite);
    EXPECT_TRUE(dialog.options.initialName.empty());
    EXPECT_EQ(dialog.ownerResourceId, kMainWindowDialogId);

    const std::vector<std::uint8_t> written = ReadBytes(folder.Path() / "house.gsm");
    ASSERT_EQ(written.size(), kImageSize);
    // The file is kImageSize bytes and equals the image byte for byte, including the number stored
    // from the page.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), image.Data().begin()));
    EXPECT_EQ(IncomingNumber(image, 0).number().Get(), "700800900");
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // no message on success

    fake.ChooseFileNext(std::nullopt);  // the next save starts empty again, and may be cancelled
    main->ChooseMenu(kCmdSaveFile);
    EXPECT_TRUE(fake.FileDialogs()[1].options.initialName.empty());
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);
}

// The host asked about replacing the name it returns; adding ".gsm" afterwards could replace
// another file without asking.
TEST_F(MainWindowTest, SaveWritesTheNameTheHostReturnedAndNoOther) {
    const std::filesystem::path other = folder.Path() / "notes.gsm";
    {
        std::ofstream file(other, std::ios::binary);
        file << "kept";
    }
    Open();
    // The host returned a name without an extension. The file is written under exactly that name,
    // and "notes.gsm" keeps its four bytes.
    fake.ChooseFileNext(folder.Path() / "notes");
    main->ChooseMenu(kCmdSaveFile);
    EXPECT_EQ(ReadBytes(folder.Path() / "notes").size(), kImageSize);
    EXPECT_EQ(ReadBytes(other), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
}

TEST_F(MainWindowTest, SaveThatCannotWriteShowsTheFailure) {
    Open();
    // The folder is missing, so opening the file for writing fails.
    fake.ChooseFileNext(folder.Path() / "missing-folder" / "x.gsm");
    main->ChooseMenu(kCmdSaveFile);
    ASSERT_EQ(fake.MessageBoxes().size(), 2u);
    EXPECT_EQ(fake.MessageBoxes()[1].text, u"Failed to save configuration file");
    EXPECT_EQ(fake.MessageBoxes()[1].icon, MessageIcon::Error);
}

// ---- Read from file

// The message of a file that could not be read: what failed, the file, the cause.
std::u16string ReadFailed(const std::filesystem::path& file, TextId cause) {
    // Each byte of the narrow path becomes one UTF-16 unit of the expected message.
    const std::string name = file.string();
    return std::u16string(u"Failed to read configuration file\n") + std::u16string(name.begin(), name.end()) + u"\n" +
           CatalogueText(cause);
}

TEST_F(MainWindowTest, ReadRefusesAFileOfTheWrongSizeAndKeepsTheImage) {
    Open();
    Service(image).gatewayName().Set("KEEP");
    const ConfigImage before = image;
    // Zero and sizes on each side of 8192 and 12288. Each is refused with the wrong-size message
    // and leaves the image unchanged.
    for (std::size_t size : {0u, 8191u, 8193u, 12287u, 12289u}) {
        const auto path = folder.Path() / ("size" + std::to_string(size) + ".gsm");
        WriteBytes(path, std::vector<std::uint8_t>(size, 0x31));
        fake.ChooseFileNext(path);
        main->ChooseMenu(kCmdReadFile);
        EXPECT_EQ(fake.MessageBoxes().back().text, ReadFailed(path, MSG_FILE_WRONG_SIZE)) << size;
        EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Error);
        EXPECT_EQ(image, before) << size;
    }
    fake.ChooseFileNext(folder.Path() / "absent.gsm");
    main->ChooseMenu(kCmdReadFile);
    // One start-up warning, five size messages and the missing file's message make 7.
    EXPECT_EQ(fake.MessageBoxes().size(), 7u);
    EXPECT_EQ(fake.MessageBoxes().back().text, ReadFailed(folder.Path() / "absent.gsm", MSG_FILE_NOT_FOUND));
    EXPECT_EQ(image, before);
}

// A named pipe without a writer would hold the open for good and freeze the window; a folder is
// no configuration either. Both are refused at once, with the read's message.
TEST_F(MainWindowTest, ReadRefusesANamedPipeOrAFolderWithoutWaiting) {
    Open();
    Service(image).gatewayName().Set("KEEP");
    const ConfigImage before = image;
    // A named pipe with no writer at the other end.
    test::NamedPipe pipe(folder.Path() / "pipe.gsm");
    ASSERT_TRUE(pipe.Made());
    std::filesystem::create_directory(folder.Path() / "folder.gsm");
    // The pipe and the folder both give the not-regular message and leave the image unchanged.
    for (const auto& path : {pipe.Path(), folder.Path() / "folder.gsm"}) {
        fake.ChooseFileNext(path);
        main->ChooseMenu(kCmdReadFile);
        EXPECT_EQ(fake.MessageBoxes().back().text, ReadFailed(path, MSG_FILE_NOT_REGULAR)) << path;
        EXPECT_EQ(image, before) << path;
    }
    EXPECT_FALSE(pipe.Rescued());
}

TEST_F(MainWindowTest, ReadReplacesTheImageAndShowsItDroppingUnstoredEdits) {
    ConfigImage file;
    IncomingNumber(file, 1).inUse().Set(1);
    IncomingNumber(file, 1).number().Set("987");
    // Only the first kLegacyImageSize bytes of the prepared image go into the file, giving a file
    // in the older size.
    std::vector<std::uint8_t> legacy(file.Data().begin(), file.Data().begin() + kLegacyImageSize);
    WriteBytes(folder.Path() / "old.gsm", legacy);
    // Set before the read, so the comparison below shows that the part beyond a legacy file is
    // cleared.
    image.Data()[kImageSize - 1] = 0x55;

    Open();
    // This edit on row 0 is never stored and is lost when the file replaces the image.
    Page().Click(1101);
    Page().Type(1001, u"123");
    fake.ChooseFileNext(folder.Path() / "old.gsm");
    main->ChooseMenu(kCmdReadFile);

    EXPECT_EQ(image, file);  // the tail of a legacy file reads as zero
    EXPECT_TRUE(Page().IsChecked(1102));
    EXPECT_EQ(Page().ItemText(1002), u"987");
    EXPECT_FALSE(Page().IsChecked(1101));
    const FileDialogRecord& dialog = fake.FileDialogs()[0];
    EXPECT_FALSE(dialog.save);
    EXPECT_TRUE(dialog.options.fileMustExist);
    EXPECT_EQ(dialog.options.filterPattern, u"*.gsm");
    EXPECT_TRUE(dialog.options.initialName.empty());

    fake.ChooseFileNext(std::nullopt);  // the next dialog offers the previous name; cancel changes nothing
    main->ChooseMenu(kCmdReadFile);
    // The read dialog offers the last file read.
    EXPECT_EQ(fake.FileDialogs()[1].options.initialName, folder.Path() / "old.gsm");
    EXPECT_EQ(image, file);
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);
}

TEST_F(MainWindowTest, StartWithAFileReadsItAndShowsIt) {
    ConfigImage file;
    IncomingNumber(file, 1).inUse().Set(1);
    IncomingNumber(file, 1).number().Set("420603111222");
    WriteBytes(folder.Path() / "opened.gsm", std::vector<std::uint8_t>(file.Data().begin(), file.Data().end()));
    environment.openFile = folder.Path() / "opened.gsm";
    const std::size_t warnings = 1;  // no gateway attached

    Open();

    EXPECT_EQ(image, file);
    EXPECT_EQ(Page().ItemText(1002), u"420603111222");
    EXPECT_TRUE(Page().IsChecked(1102));
    EXPECT_EQ(fake.MessageBoxes().size(), warnings);
    fake.ChooseFileNext(std::nullopt);  // File > Read from file offers the opened file
    main->ChooseMenu(kCmdReadFile);
    EXPECT_EQ(fake.FileDialogs().back().options.initialName, folder.Path() / "opened.gsm");
}

// The file's message names the file and the cause, comes over the main window once its message
// loop runs, and is written to standard error as well.
TEST_F(MainWindowTest, StartWithABadFileSaysSoAndShowsTheDefaults) {
    ResetToDefaults(image);
    const ConfigImage defaults = image;
    WriteBytes(folder.Path() / "short.gsm", std::vector<std::uint8_t>(100, 0x31));
    environment.openFile = folder.Path() / "short.gsm";

    Open();
    // The bad file's message waits for the message loop, so only the start-up warning exists
    // before RunMessageLoop.
    EXPECT_EQ(fake.MessageBoxes().size(), 1u) << "the file's message came before the main window's loop";
    fake.RunMessageLoop();

    ASSERT_EQ(fake.MessageBoxes().size(), 2u);  // no gateway attached, then the file
    EXPECT_EQ(fake.MessageBoxes()[1].text, ReadFailed(folder.Path() / "short.gsm", MSG_FILE_WRONG_SIZE));
    EXPECT_EQ(fake.MessageBoxes()[1].icon, MessageIcon::Error);
    EXPECT_EQ(fake.MessageBoxes()[1].ownerResourceId, kMainWindowDialogId);
    // The same failure also goes to standard error as one line: program name, what failed, the
    // path and the cause.
    const std::string line = "korvan: Failed to read configuration file: " + (folder.Path() / "short.gsm").string() +
                             ": Wrong size: a configuration file has 12288 bytes, or 8192 for an older one\n";
    EXPECT_NE(discoveryErr.str().find(line), std::string::npos) << discoveryErr.str();
    // The failed read leaves the defaults set before Open, and the window stays open.
    EXPECT_EQ(image, defaults);
    EXPECT_NE(main, nullptr);
    EXPECT_FALSE(main->Ended());
}

// ---- Closing

TEST_F(MainWindowTest, EndAsksBeforeClosingAndNoKeepsEverything) {
    Open();
    Page().Click(1101);
    const int page = Page().Serial();
    // End posts its question to the message loop instead of asking at once.
    main->ChooseMenu(kCmdEnd);
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // the question comes from the message loop
    fake.RunMessageLoop();
    ASSERT_EQ(fake.MessageBoxes().size(), 2u);
    const MessageBoxRecord& question = fake.MessageBoxes()[1];
    EXPECT_EQ(question.text, u"Close application?");
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.buttons, MessageButtons::YesNoDefaultNo);
    // This answer keeps the window open: it has not ended, and the page with its unstored tick is
    // the same one.
    EXPECT_FALSE(main->Ended());
    EXPECT_EQ(Page().Serial(), page);
    EXPECT_TRUE(Page().IsChecked(1101));

    // Answering Yes to the question raised by the close box ends the window with result 0.
    fake.AnswerNextMessageBox(MessageAnswer::Yes);
    main->PressCloseBox();
    EXPECT_TRUE(main->Ended());
    EXPECT_EQ(main->Result(), 0);
}

// ---- Device changes and device commands

TEST_F(MainWindowTest, DeviceChangeWithoutGatewayEndsTheSession) {
    gateway.present = true;
    Open();
    link.SetSessionAuthorized(true);
    // A device change while the gateway is still there keeps the session. Once the gateway is gone
    // the session ends, and it does not come back when the gateway returns.
    main->DeviceChange();
    EXPECT_TRUE(link.SessionAuthorized());
    gateway.present = false;
    main->DeviceChange();
    EXPECT_FALSE(link.SessionAuthorized());
    gateway.present = true;
    main->DeviceChange();
    EXPECT_FALSE(link.SessionAuthorized());
    // None of these device changes shows a message or leaves a device open.
    EXPECT_TRUE(fake.MessageBoxes().empty());
    EXPECT_FALSE(link.HasDevice());
}

TEST_F(MainWindowTest, DeviceCommandsWithoutGatewayWarnAndAskNothing) {
    Open();
    // The read, write and change-password commands, per the menu table above.
    for (int id : {40003, 40004, 40005}) {
        main->ChooseMenu(id);
    }
    // One start-up warning plus three command warnings make 4 boxes, and no password dialog runs.
    ASSERT_EQ(fake.MessageBoxes().size(), 4u);  // start-up, then one per command
    for (const MessageBoxRecord& box : fake.MessageBoxes()) {
        EXPECT_EQ(box.text, u"\"Korvan\" not connected");
        EXPECT_EQ(box.icon, MessageIcon::Warning);
    }
    EXPECT_TRUE(fake.ModalDialogsRun().empty());
    // An unknown command id is reported as not handled.
    EXPECT_FALSE(window.OnCommand(1234, 0));
}

TEST_F(MainWindowTest, PasswordGateAsksOncePerSession) {
    Open();
    // Cancelling the password dialog keeps the gate closed.
    fake.OnModalDialog(kPasswordEntryDialogId, [](FakeDialog& d) { d.Click(kIdCancel); });
    EXPECT_FALSE(window.PasswordGate());
    fake.OnModalDialog(kPasswordEntryDialogId, [](FakeDialog& d) {
        d.Type(kPasswordEditId, u"1234");
        d.Click(kIdOk);
    });
    EXPECT_TRUE(window.PasswordGate());
    EXPECT_TRUE(window.PasswordGate());  // no second question during the session
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kPasswordEntryDialogId, kPasswordEntryDialogId}));
    // The entered password is in the transmit buffer, its first character at kPasswordFieldOffset.
    EXPECT_EQ(link.Tx()[kPasswordFieldOffset], '1');

    // The gateway leaves: the session ends and the password is forgotten.
    main->DeviceChange();
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_EQ(link.Tx()[kPasswordFieldOffset], 0);
}

TEST_F(MainWindowTest, ReopenAndVersionCheckWarnAsDeviceCommandsNeed) {
    Open();
    // Without a gateway the reopen fails and gives the not-connected warning, the second box.
    EXPECT_FALSE(window.ReopenGateway());
    EXPECT_EQ(fake.MessageBoxes().back().text, u"\"Korvan\" not connected");
    EXPECT_EQ(fake.MessageBoxes().size(), 2u);

    // A gateway of another USB version: the menu's read warns and asks for nothing.
    gateway.present = true;
    // 263 differs from the 264 the start-up test accepted, so the read stops at the version check
    // with a warning.
    gateway.version = 263;
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_TRUE(link.HasDevice());
    EXPECT_EQ(fake.MessageBoxes().back().text, u"The version of KORVAN-X5 firmware is not compatible");
    EXPECT_EQ(fake.MessageBoxes().back().icon, MessageIcon::Warning);
    EXPECT_TRUE(fake.ModalDialogsRun().empty());

    gateway.version = 264;
    // With 264 the reopen succeeds without a message, so the count stays at 3.
    EXPECT_TRUE(window.ReopenGateway());
    EXPECT_EQ(fake.MessageBoxes().size(), 3u);
}

TEST_F(MainWindowTest, WorkerMessageIsShownOnTheUiThreadOwnedByTheMainWindow) {
    Open();
    // The message is sent from a thread other than the UI thread.
    std::thread worker([&] { linkMessages.ShowLinkMessage(LinkMessage::kCommunicationFailed); });
    worker.join();
    // It does not appear until the UI thread's message loop runs, and it then belongs to the main
    // window.
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);
    fake.RunMessageLoop();
    ASSERT_EQ(fake.MessageBoxes().size(), 2u);
    EXPECT_EQ(fake.MessageBoxes()[1].text, u"Communication with \"Korvan\" failed");
    EXPECT_EQ(fake.MessageBoxes()[1].icon, MessageIcon::Error);
    EXPECT_EQ(fake.MessageBoxes()[1].ownerResourceId, kMainWindowDialogId);
}

}  // namespace
}  // namespace korvan
