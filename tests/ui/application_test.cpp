// RunKorvan, the single entry of both front ends: the language from the setting file, the default
// image, the main window run modally until the user confirms closing.

#include <gtest/gtest.h>

#include <fstream>

#include "ui/application.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

TEST(RunKorvan, StartsInTheSettingFilesLanguageAndEndsWhenTheUserConfirms) {
    TempFolder folder;
    {
        const std::vector<std::uint8_t> key = SettingFileBytes(Language::Czech);
        std::ofstream file(folder.Path() / "korvan.ini", std::ios::binary);
        file.write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    }
    FakeHost fake;
    FakeGatewayEnumerator gateway;
    FixedLanguage english;
    KorvanOptions options;
    options.settingFile = folder.Path() / "korvan.ini";

    fake.OnModalDialog(kMainWindowDialogId, [&](FakeDialog& main) {
        EXPECT_EQ(main.Title(), u"Varnel CZ");
        ASSERT_EQ(fake.MessageBoxes().size(), 1u);
        EXPECT_EQ(fake.MessageBoxes()[0].caption, u"Varnel CZ");
        FakeDialog* page = fake.FindWindow(kIncomingNumbersDialogId);
        ASSERT_NE(page, nullptr);
        main.SelectTab(kTabControlId, 1);
        EXPECT_EQ(fake.FindWindow(kOutgoingNumbersDialogId)->ItemText(kGatewayNameId), u"KORVAN-X5");
        main.PressCloseBox();  // No, by default
        EXPECT_FALSE(main.Ended());
        fake.AnswerNextMessageBox(MessageAnswer::Yes);
        main.ChooseMenu(kCmdEnd);
        fake.RunMessageLoop();
    });
    EXPECT_EQ(RunKorvan(fake, gateway, english, options), 0);
    EXPECT_EQ(fake.OpenWindowCount(), 0u);
    EXPECT_EQ(fake.MessageBoxes().size(), 3u);
    ChooseLanguage(english, SettingFileAtPath(folder.Path() / "absent.ini"));  // back to English
}

}  // namespace
}  // namespace korvan
