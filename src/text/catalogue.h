#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "text/catalogue_ids.h"
#include "text/language_tables.h"
#include "text/system_language.h"

namespace korvan {

enum class Language : std::uint8_t { English, Czech, Slovak, Polish, Romanian, Russian, Hungarian, Spanish };

inline constexpr std::size_t kLanguageCount = 8;

// What the tool knows about each language: the key of the setting file, the primary part of the
// Windows language id, the radio button and flag bitmap of the language dialog, the radio text and
// the caption shown as window and message box title.
struct LanguageInfo {
    Language language;
    std::u16string_view settingKey;
    std::uint16_t primaryLanguageId;
    int radioButtonId;
    int flagBitmapId;
    TextId radioText;
    std::u16string_view caption;
};

inline constexpr std::array<LanguageInfo, kLanguageCount> kLanguages = {{
    {Language::English, u"LANG_ENGLISH", 9, 1010, 148, LBL_LANG_ENGLISH, u"Varnel EN"},
    {Language::Czech, u"LANG_CZECH", 5, 1011, 146, LBL_LANG_CZECH, u"Varnel CZ"},
    {Language::Slovak, u"LANG_SLOVAK", 27, 1012, 158, LBL_LANG_SLOVAK, u"Varnel SK"},
    {Language::Polish, u"LANG_POLISH", 21, 1013, 152, LBL_LANG_POLISH, u"Varnel PL"},
    {Language::Romanian, u"LANG_ROMANIAN", 24, 1014, 154, LBL_LANG_ROMANIAN, u"Varnel RO"},
    {Language::Russian, u"LANG_RUSSIAN", 25, 1015, 156, LBL_LANG_RUSSIAN, u"Varnel RU"},
    {Language::Hungarian, u"LANG_HUNGARIAN", 14, 1016, 150, LBL_LANG_HUNGARIAN, u"Varnel HU"},
    {Language::Spanish, u"LANG_SPANISH", 10, 40000, 162, LBL_LANG_SPANISH, u"Varnel ES"},
}};

constexpr const LanguageInfo& InfoOf(Language language) {
    return kLanguages[static_cast<std::size_t>(language)];
}

// The order in which the setting file's keys are looked for; the first one found wins.
inline constexpr std::array<Language, kLanguageCount> kSettingKeyOrder = {
    Language::Czech,    Language::Slovak,  Language::Hungarian, Language::Polish,
    Language::Romanian, Language::Russian, Language::English,   Language::Spanish};

// The name of the setting file, in the process's current directory.
inline constexpr const char* kSettingFileName = "korvan.ini";

// How much of the setting file is read.
inline constexpr std::size_t kSettingFileReadLimit = 2000;

// The primary language of a Windows language id (its low 10 bits).
constexpr std::uint16_t PrimaryLanguageId(std::uint16_t langId) {
    return langId & 0x3FF;
}

// The language shown for a Windows language id: one of the eight by its primary language, English
// for every other.
Language LanguageFromLangId(std::uint16_t langId);

// The table of texts of a language, in ascending id order.
std::span<const TextEntry> LanguageTexts(Language language);

// The language named by the setting file's content: its bytes are read as UTF-16 little-endian
// (an odd trailing byte is not part of the text) and the keys are looked for in kSettingKeyOrder,
// anywhere in the text. Empty if no key occurs.
std::optional<Language> LanguageFromSettingText(std::span<const std::uint8_t> bytes);

// The bytes the setting file holds for a language: its key as UTF-16 little-endian, no byte-order
// mark, no terminator, no line end.
std::vector<std::uint8_t> SettingFileBytes(Language language);

// Where the language setting is read from.
class SettingFileSource {
  public:
    virtual ~SettingFileSource() = default;
    // At most maxBytes from the start of the setting file; empty if the file cannot be opened or read.
    virtual std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t maxBytes) const = 0;
};

// The setting file at a path in the file system (by default korvan.ini in the current directory).
class SettingFileAtPath : public SettingFileSource {
  public:
    explicit SettingFileAtPath(std::filesystem::path path = kSettingFileName) : path_(std::move(path)) {}
    std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t maxBytes) const override;

  private:
    std::filesystem::path path_;
};

// The texts of the current language, one constant per slot. The catalogue never copies a text: a slot
// refers to a constant of a language table or to the constant "N/A".
class LanguageCatalogue {
  public:
    LanguageCatalogue() { Reset(); }

    // Every slot back to "N/A".
    void Reset();
    // Sets the slots the language knows; the others keep what they hold (after Reset, "N/A").
    void Fill(Language language);

    const char16_t* Text(TextId id) const { return Text(static_cast<int>(id)); }
    // Any number: "N/A" for one outside the table.
    const char16_t* Text(int id) const;

    // Chooses the language at start or after the language dialog: resets every slot, then fills the
    // language named by the setting file or, failing that, the system language.
    bool Choose(const SystemLanguageProvider& system, const SettingFileSource& settingFile);

    // The current language as a Windows language id: the bare primary id when the setting file chose
    // it, the system's full id otherwise; only its primary language is ever compared.
    std::uint16_t CurrentLangId() const { return currentLangId_; }
    Language CurrentLanguage() const { return LanguageFromLangId(currentLangId_); }

  private:
    std::array<const char16_t*, kCatalogueSlots> slots_;
    std::uint16_t currentLangId_ = 0x0409;
};

// The process-wide catalogue, which every window reads its texts from.
LanguageCatalogue& Catalogue();

// The current text of a slot of the process-wide catalogue.
inline const char16_t* CatalogueText(TextId id) {
    return Catalogue().Text(id);
}
inline const char16_t* CatalogueText(int id) {
    return Catalogue().Text(id);
}

// Fills a language into the process-wide catalogue without resetting it first.
void FillLanguage(Language language);

// The provider ChooseLanguage() asks for the system language. Unless a front end installs its own
// (Windows: the user's default language), the locale of the environment decides. The provider must
// live as long as it is installed; nullptr restores the locale provider.
void InstallSystemLanguageProvider(const SystemLanguageProvider* provider);

// Chooses the language of the process-wide catalogue from korvan.ini in the current directory and
// the installed system language provider. Always true.
bool ChooseLanguage();
// The same with explicit sources.
bool ChooseLanguage(const SystemLanguageProvider& system, const SettingFileSource& settingFile);

}  // namespace korvan
