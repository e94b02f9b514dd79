// The language dialog: its texts, the switch with everything it refreshes, the setting file, and
// Cancel.

#include <gtest/gtest.h>

#include <fstream>

#include "model/records.h"
#include "record_list_page.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so a
// comparison with the expected bytes fails instead of throwing.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Looks the text up in the language's own table rather than through the current catalogue, so a
// test can state what the switch should show. An id the table lacks gives "N/A", which matches no
// real text.
std::u16string TextOf(Language language, TextId id) {
    for (const TextEntry& entry : LanguageTexts(language)) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return u"N/A";
}

class LanguageDialogTest : public MainWindowTest {
  protected:
    std::filesystem::path SettingFile() const { return folder.Path() / "korvan.ini"; }
    // Opens the language dialog from the menu and lets `script` act in it.
    void ChangeLanguage(std::function<void(FakeDialog&)> script) {
        // The script is registered before the menu command because the dialog runs modally inside
        // ChooseMenu. Registered afterwards, it would have no dialog to act in.
        fake.OnModalDialog(kLanguageDialogId, std::move(script));
        main->ChooseMenu(kCmdChangeLanguage);
    }
    void ChooseLanguageInDialog(Language language) {
        ChangeLanguage([language](FakeDialog& d) {
            // Picks the language's radio button and then OK, the way a user switches.
            d.Click(InfoOf(language).radioButtonId);
            d.Click(kIdOk);
        });
    }
};

TEST_F(LanguageDialogTest, ShowsItsTextsAndChecksTheCurrentLanguage) {
    // Each language is paired with the radio button id the dialog should check when that language
    // is current. The loop also checks that every other button is unchecked.
    const std::pair<Language, int> cases[] = {
        {Language::English, 1010},   {Language::Czech, 1011},    {Language::Slovak, 1012},
        {Language::Polish, 1013},    {Language::Romanian, 1014}, {Language::Russian, 1015},
        {Language::Hungarian, 1016}, {Language::Spanish, 40000},
    };
    Open();
    for (const auto& [lang, radio] : cases) {
        // The setting source is replaced before each opening, so each pass sees the dialog as it
        // starts with that language saved.
        Catalogue().Choose(systemLanguage, SettingBytesSource(lang));
        // radio is captured through an init-capture because C++17 does not allow a structured
        // binding to be captured directly.
        ChangeLanguage([&, radio = radio](FakeDialog& d) {
            for (const LanguageInfo& info : kLanguages) {
                EXPECT_EQ(d.IsChecked(info.radioButtonId), info.radioButtonId == radio) << info.radioButtonId;
                EXPECT_EQ(d.ItemText(info.radioButtonId), CatalogueText(info.radioText));
            }
            EXPECT_EQ(d.Title(), CatalogueText(TITLE_SELECT_LANGUAGE));
            EXPECT_EQ(d.ItemText(kIdOk), CatalogueText(BTN_LANGUAGE_OK));
            EXPECT_EQ(d.ItemText(kIdCancel), CatalogueText(BTN_LANGUAGE_CANCEL));
            // Each pass ends with Cancel, so no switch happens and the next pass starts from the
            // catalogue chosen for it.
            d.Click(kIdCancel);
        });
    }
    // The setting is read from a file path where this test has written nothing, and the dialog
    // then shows the English texts checked below.
    Catalogue().Choose(systemLanguage, SettingFileAtPath(SettingFile()));
    ChangeLanguage([](FakeDialog& d) {
        EXPECT_EQ(d.Title(), u"Select language");
        EXPECT_EQ(d.ItemText(40000), u"Espa\u0148a");
        d.Click(kIdCancel);
    });
}

TEST_F(LanguageDialogTest, SwitchingToPolishRefreshesEverythingAndKeepsTheEdits) {
    Open();
    main->SelectTab(kTabControlId, 1);
    Page().ReplaceText(kGatewayNameId, u"STODOLA");  // not stored yet
    // The page's serial changes only when the page is created again, so comparing against this
    // value shows whether the switch rebuilt the page.
    const int before = Page().Serial();
    ChooseLanguageInDialog(Language::Polish);

    EXPECT_EQ(main->Title(), u"Varnel PL");
    EXPECT_EQ(main->MenuPopupText(0), TextOf(Language::Polish, MENU_FILE));
    EXPECT_EQ(main->MenuItemText(kCmdSaveFile), TextOf(Language::Polish, MENU_SAVE_FILE));
    EXPECT_EQ(main->MenuItemText(kCmdVersion), TextOf(Language::Polish, MENU_VERSION));
    // Tab labels carry one space on each side of the catalogue text, e.g. " Outgoing numbers " in
    // English.
    EXPECT_EQ(main->TabText(kTabControlId, 1), u" " + TextOf(Language::Polish, TAB_OUTGOING) + u" ");
    EXPECT_EQ(main->TabText(kTabControlId, 9), u" " + TextOf(Language::Polish, TAB_TAVREL) + u" ");
    // Guards against the Polish text being equal to the English one, which would let the checks
    // above pass without any switch.
    EXPECT_NE(main->TabText(kTabControlId, 1), u" Outgoing numbers ");

    FakeDialog& page = Page();
    EXPECT_GT(page.Serial(), before);  // the page was created again
    EXPECT_EQ(window.VisiblePageIndex(), 1);
    EXPECT_EQ(main->TabSelection(kTabControlId), 1);
    EXPECT_EQ(page.ItemText(kCurrencyLabelId), u"PLN");
    EXPECT_EQ(page.ItemText(kServiceFunctionGroupId), TextOf(Language::Polish, OUT_SERVICE_FUNCTION));
    // The typed name survives the rebuild, and the next line shows it also reaches the image.
    EXPECT_EQ(page.ItemText(kGatewayNameId), u"STODOLA");
    EXPECT_EQ(Service(image).gatewayName().Get(), "STODOLA");

    // The setting file holds exactly Polish's bytes, and the catalogue now reports Polish's id.
    EXPECT_EQ(ReadBytes(SettingFile()), SettingFileBytes(Language::Polish));
    EXPECT_EQ(PrimaryLanguageId(Catalogue().CurrentLangId()), 21);
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // only the start-up warning
}

TEST_F(LanguageDialogTest, SettingFileHoldsExactlyTheKey) {
    Open();
    ChooseLanguageInDialog(Language::Spanish);
    const std::vector<std::uint8_t> bytes = ReadBytes(SettingFile());
    // The Spanish setting takes 24 bytes. The Czech one written next must leave none of those
    // bytes behind.
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes, SettingFileBytes(Language::Spanish));
    ChooseLanguageInDialog(Language::Czech);  // a shorter key replaces the longer one entirely
    EXPECT_EQ(ReadBytes(SettingFile()), SettingFileBytes(Language::Czech));
    EXPECT_EQ(main->Title(), u"Varnel CZ");
}

// The keyboard: the focus is on the current language, so Space and then Enter keep it.
TEST_F(LanguageDialogTest, TheFocusIsOnTheCurrentLanguage) {
    Catalogue().Choose(systemLanguage, SettingBytesSource(Language::Czech));
    Open();
    ChangeLanguage([](FakeDialog& d) {
        // The current language's button has the focus, so Space checks it again and Enter accepts
        // the dialog with it.
        EXPECT_EQ(d.FocusedControl(), InfoOf(Language::Czech).radioButtonId);
        d.PressKey(FakeKey::Space);
        d.PressKey(FakeKey::Enter);
    });
    EXPECT_EQ(Catalogue().CurrentLanguage(), Language::Czech);
    EXPECT_EQ(main->Title(), u"Varnel CZ");
}

TEST_F(LanguageDialogTest, CancelAndTheCloseBoxChangeNothing) {
    Open();
    const int page = Page().Serial();
    ChangeLanguage([](FakeDialog& d) {
        // 1013 is Polish's button and 1015 Russian's, per the first test's table; neither choice
        // may take effect.
        d.Click(1013);
        d.Click(kIdCancel);
    });
    ChangeLanguage([](FakeDialog& d) {
        d.Click(1015);
        d.PressCloseBox();
    });
    EXPECT_EQ(main->Title(), u"Varnel EN");
    EXPECT_EQ(Page().Serial(), page);
    // Leaving the dialog without OK writes no setting file. The unchanged serial shows the page
    // was not rebuilt.
    EXPECT_FALSE(std::filesystem::exists(SettingFile()));
    EXPECT_EQ(fake.ModalDialogsRun(), (std::vector<int>{kLanguageDialogId, kLanguageDialogId}));
}

// The switch follows the file: one that cannot be written leaves the earlier choice (here the
// system language) in place, without a message, and the page keeps what was typed.
TEST_F(LanguageDialogTest, LanguageStaysWhenTheSettingFileCannotBeWritten) {
    // This folder does not exist, so writing the setting file fails.
    environment.settingFile = folder.Path() / "no-such-folder" / "korvan.ini";
    Open();
    // Ticks row 2 and types a number without storing it, to show the failed switch leaves the page
    // as it was.
    Page().Click(IncomingRowBoxId(2));
    Page().Type(IncomingNumberId(2), u"321");
    ChooseLanguageInDialog(Language::Russian);
    EXPECT_EQ(main->Title(), u"Varnel EN");
    EXPECT_EQ(main->TabText(kTabControlId, 0), u" " + TextOf(Language::English, TAB_INCOMING) + u" ");
    EXPECT_EQ(Catalogue().CurrentLanguage(), Language::English);
    EXPECT_EQ(Page().ItemText(IncomingNumberId(2)), u"321");
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // only the start-up warning
    EXPECT_FALSE(std::filesystem::exists(environment.settingFile));
}

TEST_F(LanguageDialogTest, PageWithARecordListShowsTheSameRecordAndStoresIntoIt) {
    // Uses pages that hold a record list, whose selection must survive the rebuild.
    environment.pageFactory = PagesWithRecordList;
    Open();
    main->SelectTab(kTabControlId, 4);
    FakeDialog* list = fake.FindWindow(kRfOutputsDialogId);
    list->Select(kRecordListId, 6);
    list->ReplaceText(kTestNameId, u"GATE");
    ChooseLanguageInDialog(Language::Hungarian);

    // The switch creates this window anew, so it is looked up again rather than reusing the
    // earlier pointer.
    list = fake.FindWindow(kRfOutputsDialogId);
    EXPECT_EQ(list->Selection(kRecordListId), 6);
    EXPECT_EQ(list->ItemText(kTestNameId), u"GATE");
    EXPECT_EQ(window.SelectedRecord(), 6);
    // Edits after the switch go to the record on screen, not to record 0.
    list->ReplaceText(kTestNameId, u"GATE 2");
    // Choosing another record stores the page into the record shown. Record 6 then holds "GATE 2"
    // while record 0 keeps its own name.
    list->Select(kRecordListId, 2);
    EXPECT_EQ(RfOutput(image, 6).name().Get(), "GATE 2");
    EXPECT_EQ(RfOutput(image, 0).name().Get(), "RF OUT1");
}

}  // namespace
}  // namespace korvan
