/*
 * Chooses the program's language and fills a process-wide table of texts indexed by text id.
 * Choose resets every slot to "N/A", reads the start of the setting file and looks for each
 * language's key there, as UTF-16 little-endian, in kSettingKeyOrder. The first key found wins.
 * Otherwise the system's language id picks the language by its primary id, falling back to
 * English. Fill then overlays that language's entries, so any id the language lacks reads as
 * "N/A".
 */
#include "text/catalogue.h"

#include <algorithm>
#include <utility>

#include "model/read_file.h"
#include "text/locale_language.h"

namespace korvan {
namespace {

constexpr const char16_t* kNotAvailable = u"N/A";

// The key as it lies in the setting file: UTF-16 little-endian code units.
bool ContainsKey(std::span<const std::uint8_t> bytes, std::u16string_view key) {
    // A trailing odd byte is dropped, and only even offsets are tried, so a key that starts at an
    // odd byte is not found; an empty key never matches.
    const std::size_t units = bytes.size() / 2;
    if (key.empty() || units < key.size()) {
        return false;
    }
    const auto unitAt = [&](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (std::size_t start = 0; start + key.size() <= units; ++start) {
        std::size_t k = 0;
        while (k < key.size() && unitAt(start + k) == key[k]) {
            ++k;
        }
        if (k == key.size()) {
            return true;
        }
    }
    return false;
}

const SystemLanguageProvider* installedProvider = nullptr;

}  // namespace

Language LanguageFromLangId(std::uint16_t langId) {
    const std::uint16_t primary = PrimaryLanguageId(langId);
    for (const LanguageInfo& info : kLanguages) {
        if (info.primaryLanguageId == primary) {
            return info.language;
        }
    }
    return Language::English;
}

std::span<const TextEntry> LanguageTexts(Language language) {
    switch (language) {
        case Language::English:
            return EnglishTexts();
        case Language::Czech:
            return CzechTexts();
        case Language::Slovak:
            return SlovakTexts();
        case Language::Polish:
            return PolishTexts();
        case Language::Romanian:
            return RomanianTexts();
        case Language::Russian:
            return RussianTexts();
        case Language::Hungarian:
            return HungarianTexts();
        case Language::Spanish:
            return SpanishTexts();
    }
    // A language outside the switch yields no texts, so Fill leaves every slot as it was.
    return {};
}

std::optional<Language> LanguageFromSettingText(std::span<const std::uint8_t> bytes) {
    // The first language in kSettingKeyOrder whose key appears anywhere wins, even when a later
    // language's key comes earlier in the text.
    for (Language language : kSettingKeyOrder) {
        if (ContainsKey(bytes, InfoOf(language).settingKey)) {
            return language;
        }
    }
    return std::nullopt;
}

// Only the key's code units, low byte first, with nothing before or after them.
std::vector<std::uint8_t> SettingFileBytes(Language language) {
    const std::u16string_view key = InfoOf(language).settingKey;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * key.size());
    for (char16_t unit : key) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> SettingFileAtPath::ReadStart(std::size_t maxBytes) const {
    // A folder, a named pipe or a device under the setting file's name is no setting: it is not
    // waited on, and the user's language is used.
    FileBytes file = ReadRegularFile(path_, maxBytes);
    // Any failure, including a file that is not regular, reads as no setting, and Choose falls
    // back to the system language.
    if (file.status != ReadFileStatus::kOk) {
        return std::nullopt;
    }
    return std::move(file.bytes);
}

void LanguageCatalogue::Reset() {
    slots_.fill(kNotAvailable);
}

void LanguageCatalogue::Fill(Language language) {
    // Ids outside the table and null texts are skipped and keep what the slot held. Fill does not
    // reset, so a language filled over another leaves the other's texts wherever it has none.
    for (const TextEntry& entry : LanguageTexts(language)) {
        if (entry.id < slots_.size() && entry.text != nullptr) {
            slots_[entry.id] = entry.text;
        }
    }
}

// Negative or out-of-range ids read as "N/A" instead of indexing past the table.
const char16_t* LanguageCatalogue::Text(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= slots_.size()) {
        return kNotAvailable;
    }
    return slots_[static_cast<std::size_t>(id)];
}

bool LanguageCatalogue::Choose(const SystemLanguageProvider& system, const SettingFileSource& settingFile) {
    Reset();
    currentLangId_ = system.LangId();
    if (const auto bytes = settingFile.ReadStart(kSettingFileReadLimit)) {
        // Capped again at the limit in case a source returns more than it was asked for.
        const std::span<const std::uint8_t> start(bytes->data(),
                                                  std::min(bytes->size(), kSettingFileReadLimit));
        if (const std::optional<Language> chosen = LanguageFromSettingText(start)) {
            // A setting replaces the system's full id with the chosen language's primary id.
            currentLangId_ = InfoOf(*chosen).primaryLanguageId;
            Fill(*chosen);
            return true;
        }
    }
    // No usable setting: the system language keeps its full id.
    Fill(LanguageFromLangId(currentLangId_));
    return true;
}

// Created on first use and shared by every caller in the process.
LanguageCatalogue& Catalogue() {
    static LanguageCatalogue catalogue;
    return catalogue;
}

void FillLanguage(Language language) {
    Catalogue().Fill(language);
}

// Only the pointer is kept, so the provider must outlive later ChooseLanguage calls; nullptr goes
// back to the locale provider.
void InstallSystemLanguageProvider(const SystemLanguageProvider* provider) {
    installedProvider = provider;
}

bool ChooseLanguage() {
    static const LocaleLanguageProvider localeProvider{};
    const SystemLanguageProvider& system = installedProvider != nullptr ? *installedProvider : localeProvider;
    return ChooseLanguage(system, SettingFileAtPath());
}

bool ChooseLanguage(const SystemLanguageProvider& system, const SettingFileSource& settingFile) {
    return Catalogue().Choose(system, settingFile);
}

}  // namespace korvan
