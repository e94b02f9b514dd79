/*
 * Exercises the language catalogue and the tables and lookups around it. A catalogue starts with
 * every slot reading "N/A". Fill points the slots of one language at that language's table
 * constants, and Reset clears them again. The English table, the per-language info rows and the
 * mapping from language ids, locale names and environment variables to a language are each checked
 * against fixed cases. The last part checks how the setting file is encoded and which
 * access-denied hint is chosen, depending on whether a rule file exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "text/access_hint.h"
#include "text/catalogue.h"
#include "text/locale_language.h"

namespace korvan {
namespace {

using std::u16string_view;

// A null slot becomes an empty view, so a comparison against "N/A" fails with a message instead of
// building a view from a null pointer.
u16string_view View(const char16_t* text) {
    return text == nullptr ? u16string_view() : u16string_view(text);
}

// A catalogue that has not been filled answers "N/A" for each id from 0 up to kCatalogueSlots - 1.
// ASSERT stops at the first bad slot rather than reporting thousands.
TEST(LanguageCatalogue, EverySlotIsNotAvailableUntilFilled) {
    const LanguageCatalogue catalogue;
    for (int id = 0; id < kCatalogueSlots; ++id) {
        ASSERT_EQ(View(catalogue.Text(id)), u"N/A") << "slot " << id;
    }
}

TEST(LanguageCatalogue, FillSetsTheLanguageSlotsAndLeavesTheOthers) {
    LanguageCatalogue catalogue;
    catalogue.Fill(Language::English);
    // Two named ids show that Fill set the slots; the caption differs per language (English gives
    // "Varnel EN").
    EXPECT_EQ(View(catalogue.Text(MSG_NOT_CONNECTED)), u"\"Korvan\" not connected");
    EXPECT_EQ(View(catalogue.Text(APP_CAPTION)), u"Varnel EN");
    // Id 0 is never set; 4, 85 and 4009 lie between named entries.
    for (int id : {0, 1, 4, 85, 100, 514, 1005, 2011, 4009, 4999}) {
        EXPECT_EQ(View(catalogue.Text(id)), u"N/A") << "slot " << id;
    }
    // Reset empties the filled slots again; a slot Fill had set reads "N/A" afterwards.
    catalogue.Reset();
    EXPECT_EQ(View(catalogue.Text(MSG_NOT_CONNECTED)), u"N/A");
}

// EXPECT_EQ on two const char16_t* compares addresses, so each slot must hold the table entry's
// own pointer, not a copy of the text.
TEST(LanguageCatalogue, SlotsReferToTheTableConstantsWithoutCopying) {
    LanguageCatalogue catalogue;
    catalogue.Fill(Language::English);
    for (const TextEntry& entry : EnglishTexts()) {
        EXPECT_EQ(catalogue.Text(entry.id), entry.text) << "id " << entry.id;
    }
}

TEST(LanguageCatalogue, IdsOutsideTheTableGiveNotAvailable) {
    LanguageCatalogue catalogue;
    catalogue.Fill(Language::English);
    // Negative ids and ids from 5000 up lie outside the slots, yet must still answer "N/A" rather
    // than read past the array. By contrast, 4999 above counts as an empty slot.
    for (int id : {-1, -5000, 5000, 5001, 65535, 1 << 30}) {
        EXPECT_EQ(View(catalogue.Text(id)), u"N/A") << "id " << id;
    }
    // A TextId built from a number far beyond the named entries is handled the same way.
    EXPECT_EQ(View(catalogue.Text(static_cast<TextId>(60000))), u"N/A");
}

// The English texts whose exact characters other code relies on: trailing blanks before a number is
// appended, line breaks, quotes and non-ASCII letters.
TEST(EnglishTexts, TextsThatMustBeExact) {
    // One expected text per id, compared character by character through View.
    struct Case {
        TextId id;
        u16string_view text;
    };
    // The list prefixes end in a blank so that a number can follow directly, e.g. "RF output "
    // then "3". The currency row is the pound sign for English.
    const Case cases[] = {
        {MENU_SAVE_FILE, u"Save in file "},
        {RFO_LIST_PREFIX, u"RF output "},
        {RFI_LIST_PREFIX, u"RF input "},
        {REP_LIST_PREFIX, u"Report "},
        {ARM_LIST_PREFIX, u"ARM/DISARM "},
        {TAV_LIST_PREFIX, u"Tavrel action "},
        {MSG_FW_UPGRADE_DONE, u"Firmware upgrade was completed successfully,\nwait till reset of KORVAN-X5"},
        {LBL_SIM_CHANGE_NOW, u"Now you can change the SIM card,\nconfirm change by pressing OK"},
        {TITLE_FW_UPGRADE, u"\"Korvan\" firmware upgrade"},
        {MENU_READ_DEVICE, u"Read configuration from \"Korvan\""},
        {LBL_LANG_CZECH, u"\u010Ce\u0161tina"},
        {LBL_LANG_ROMANIAN, u"Rom\u00E2n\u0103"},
        {LBL_LANG_RUSSIAN, u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
        {LBL_LANG_SPANISH, u"Espa\u0148a"},
        {OUT_CURRENCY, u"\u00A3"},
        {ARM_UNIT_TENTH_SEC, u"x 0.1 sec."},
        {TAB_TAVREL, u"GSM - Tavrel"},
        {MSG_HID_ACCESS_DENIED,
         u"Access denied: install the udev rule 70-korvan.rules into /etc/udev/rules.d and plug \"Korvan\" in "
         u"again. The rule gives the gateway to the user at the local seat; in a remote session (ssh), join the "
         u"plugdev group and log in again, or add a rule of your own"},
        {MSG_HID_ACCESS_DENIED_RULE_INSTALLED,
         u"Access denied: the udev rule 70-korvan.rules, installed in /usr/lib/udev/rules.d, gives \"Korvan\" "
         u"only to the user at the local seat; in a remote session (ssh), join the plugdev group and log in again, "
         u"or add a rule of your own in /etc/udev/rules.d"},
    };
    // Only English is filled here; the other languages' exact rows are checked elsewhere against
    // this table.
    LanguageCatalogue catalogue;
    catalogue.Fill(Language::English);
    for (const Case& c : cases) {
        EXPECT_EQ(View(catalogue.Text(c.id)), c.text) << "id " << c.id;
    }
}

TEST(EnglishTexts, TableHoldsEveryEntryOnceInAscendingOrder) {
    // The table is a span over constants; its size and order are what Fill walks.
    const auto texts = EnglishTexts();
    // The catalogue entries, the two access-denied hints, two firmware file reasons, a too-long
    // password, five reasons why a configuration file could not be read and a disconnected gateway.
    EXPECT_EQ(texts.size(), 276u);
    // Each id must be above 0, because slot 0 is never set, and below kCatalogueSlots. Ids must
    // also rise strictly, which rules out duplicates.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GT(texts[i].id, 0);
        EXPECT_LT(texts[i].id, kCatalogueSlots);
        if (i > 0) {
            EXPECT_LT(texts[i - 1].id, texts[i].id) << "at index " << i;
        }
    }
}

// kLanguages must be indexed by the enum value. InfoOf must return that very row, since addresses
// are compared.
TEST(Languages, TableRowsAndLangIdMapping) {
    EXPECT_EQ(kLanguages.size(), kLanguageCount);
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        const LanguageInfo& info = kLanguages[i];
        EXPECT_EQ(static_cast<std::size_t>(info.language), i);
        EXPECT_EQ(&InfoOf(info.language), &info);
        // Each row's primaryLanguageId must map back to its own language.
        EXPECT_EQ(LanguageFromLangId(info.primaryLanguageId), info.language);
        // The radio-button label ids run consecutively from LBL_LANG_ENGLISH in enum order; for
        // example, the second row uses LBL_LANG_ENGLISH + 1.
        EXPECT_EQ(info.radioText, static_cast<TextId>(LBL_LANG_ENGLISH + i));
    }
    EXPECT_EQ(InfoOf(Language::Spanish).radioButtonId, 40000);
    EXPECT_EQ(InfoOf(Language::Slovak).flagBitmapId, 158);
    EXPECT_EQ(InfoOf(Language::Hungarian).settingKey, u"LANG_HUNGARIAN");

    struct Case {
        std::uint16_t langId;
        Language language;
    };
    // Several ids can map to one language: 0x0418 and 0x0818 both give Romanian, and three ids
    // give Spanish. Ids with no match, such as 0x0407, 0x0000 and 0xFFFF, fall back to English.
    const Case cases[] = {
        {0x0409, Language::English},  {0x0809, Language::English}, {0x0407, Language::English},
        {0x0000, Language::English},  {0xFFFF, Language::English}, {0x0405, Language::Czech},
        {0x041B, Language::Slovak},   {0x0415, Language::Polish},  {0x0418, Language::Romanian},
        {0x0818, Language::Romanian}, {0x0419, Language::Russian}, {0x040E, Language::Hungarian},
        {0x0C0A, Language::Spanish},  {0x040A, Language::Spanish}, {0x080A, Language::Spanish},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageFromLangId(c.langId), c.language) << std::hex << c.langId;
    }
}

TEST(Locale, LangIdFromLocaleName) {
    struct Case {
        std::string_view locale;
        std::uint16_t langId;
    };
    // Only the language code counts. Case is ignored ("CS_cz"), '_' or '-' may follow, and a
    // codeset or "@euro" suffix makes no difference. "csb", "hsb" and the lone "s" are not taken
    // as a known code. Every Spanish locale gives 0x0C0A, whatever the region. "C", "POSIX", empty
    // and unknown locales give 0x0409.
    const Case cases[] = {
        {"cs_CZ.UTF-8", 0x0405}, {"cs", 0x0405},
        {"sk_SK.UTF-8", 0x041B}, {"pl_PL", 0x0415},
        {"ro_RO.UTF-8", 0x0418}, {"ru_RU.KOI8-R", 0x0419},
        {"hu_HU.UTF-8", 0x040E}, {"es_ES@euro", 0x0C0A},
        {"es-MX", 0x0C0A},       {"CS_cz", 0x0405},
        {"de_DE.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0409},
        {"C", 0x0409},           {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},       {"", 0x0409},
        {"csb_PL", 0x0409},      {"s", 0x0409},
        {"hsb_DE", 0x0409},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LangIdFromLocale(c.locale), c.langId) << c.locale;
    }
}

TEST(Locale, FirstNonEmptyOfLcAllLcMessagesLang) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::uint16_t langId;
    };
    // The first variable that is set and non-empty wins, in the order LC_ALL, LC_MESSAGES, LANG;
    // null and "" count as unset. A non-empty "C" still stops the search, so LANG=ru_RU is never
    // reached and the result is 0x0409.
    const Case cases[] = {
        {"sk_SK.UTF-8", "cs_CZ.UTF-8", "pl_PL.UTF-8", 0x041B},
        {"", "cs_CZ.UTF-8", "pl_PL.UTF-8", 0x0405},
        {nullptr, nullptr, "pl_PL.UTF-8", 0x0415},
        {"", "", "hu_HU.UTF-8", 0x040E},
        {"C", nullptr, "ru_RU.UTF-8", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "", 0x0409},
    };
    for (const Case& c : cases) {
        // Stands in for getenv: it answers the three names from the current case and returns null
        // for any other name.
        const auto lookup = [&](const char* name) -> const char* {
            const std::string_view n(name);
            return n == "LC_ALL"        ? c.lcAll
                   : n == "LC_MESSAGES" ? c.lcMessages
                   : n == "LANG"        ? c.lang
                                        : nullptr;
        };
        EXPECT_EQ(LangIdFromEnvironment(lookup), c.langId)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // With no lookup function at all, the result is the 0x0409 fallback.
    EXPECT_EQ(LangIdFromEnvironment(nullptr), 0x0409);
}

TEST(SettingFile, BytesAreTheKeyInUtf16LittleEndianAlone) {
    // The file holds only the key in UTF-16 little-endian, with no byte-order mark or terminator.
    // For "LANG_ENGLISH", that is 12 units and 24 bytes, each letter followed by a zero byte.
    const std::vector<std::uint8_t> english = SettingFileBytes(Language::English);
    const std::string_view key = "LANG_ENGLISH";
    ASSERT_EQ(english.size(), 24u);
    for (std::size_t i = 0; i < key.size(); ++i) {
        EXPECT_EQ(english[2 * i], static_cast<std::uint8_t>(key[i]));
        EXPECT_EQ(english[2 * i + 1], 0);
    }
    // For every language, the bytes are twice the key length and read back as the same language.
    for (const LanguageInfo& info : kLanguages) {
        const std::vector<std::uint8_t> bytes = SettingFileBytes(info.language);
        EXPECT_EQ(bytes.size(), 2 * info.settingKey.size());
        EXPECT_EQ(LanguageFromSettingText(bytes), info.language);
    }
}

// The hint follows the machine: with the packaged rule in place it speaks of the local seat and
// remote sessions; without it, it says where to install the rule. Every language keeps the first
// words ("Access denied: ...") of the install hint in the installed one.
TEST(AccessDeniedHint, DependsOnWhetherThePackagedRuleIsInstalled) {
    // A fixed folder under the temp directory; the rule is removed first so a file left over from
    // an earlier run cannot decide the first case.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvan-access-hint-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path rule = folder / "70-korvan.rules";
    std::filesystem::remove(rule);
    // With no file at that path, the hint that says where to install the rule is chosen.
    EXPECT_EQ(AccessDeniedMessage(rule), MSG_HID_ACCESS_DENIED);
    // The temporary stream is written and closed at the end of the statement. Only the file's
    // existence matters, not its content.
    std::ofstream(rule) << "# rule\n";
    EXPECT_EQ(AccessDeniedMessage(rule), MSG_HID_ACCESS_DENIED_RULE_INSTALLED);
    std::filesystem::remove_all(folder);

    for (Language language : {Language::English, Language::Czech, Language::Slovak, Language::Polish,
                              Language::Romanian, Language::Russian, Language::Hungarian, Language::Spanish}) {
        LanguageCatalogue catalogue;
        catalogue.Fill(language);
        const std::u16string_view install = View(catalogue.Text(MSG_HID_ACCESS_DENIED));
        const std::u16string_view installed = View(catalogue.Text(MSG_HID_ACCESS_DENIED_RULE_INSTALLED));
        // The opening runs up to and including the first ':'; for English that is "Access
        // denied:".
        const std::u16string_view opening = install.substr(0, install.find(u':') + 1);
        EXPECT_TRUE(installed.starts_with(opening)) << static_cast<int>(language);
        // The installed hint must name both rule folders, the plugdev group and ssh in every
        // language, because those words are the same in every language.
        for (const std::u16string_view words : {u"/usr/lib/udev/rules.d", u"/etc/udev/rules.d", u"plugdev", u"ssh"}) {
            EXPECT_NE(installed.find(words), std::u16string_view::npos) << static_cast<int>(language);
        }
        EXPECT_NE(install.find(u"plugdev"), std::u16string_view::npos) << static_cast<int>(language);
    }
}

}  // namespace
}  // namespace korvan
