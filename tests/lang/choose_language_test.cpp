/*
 * Drives LanguageCatalogue::Choose through two interfaces: one gives a fixed system language id
 * and the other a setting file held in memory, on disk or behind a named pipe. Choose reads at
 * most kSettingFileReadLimit bytes from the source and searches them for a UTF-16 key. If it finds
 * one, it fills the catalogue with that language and sets a per-language id; if not, it falls back
 * to the system id. Checks on disk use a fresh temporary directory per test. The process-wide
 * catalogue is checked last, with the working directory and installed provider switched and
 * restored around it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "named_pipe.h"
#include "text/catalogue.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Always reports the same system language id, so each case can choose the fallback.
class FixedSystemLanguage : public SystemLanguageProvider {
  public:
    explicit FixedSystemLanguage(std::uint16_t langId) : langId_(langId) {}
    std::uint16_t LangId() const override { return langId_; }

  private:
    std::uint16_t langId_;
};

// A setting file held in memory; it hands out as much as it is asked for, or all of it when told to
// ignore the limit (a careless source must not widen what is searched).
class MemorySettingFile : public SettingFileSource {
  public:
    explicit MemorySettingFile(std::optional<Bytes> content, bool ignoreLimit = false)
        : content_(std::move(content)), ignoreLimit_(ignoreLimit) {}
    std::optional<Bytes> ReadStart(std::size_t maxBytes) const override {
        // Records the limit of the latest request; it is mutable because ReadStart is const. The
        // test checks that Choose asks for exactly kSettingFileReadLimit.
        askedFor = maxBytes;
        if (!content_) {
            return std::nullopt;
        }
        // A file no longer than the limit is handed over whole; a longer one is cut to maxBytes,
        // unless ignoreLimit_ is set.
        if (ignoreLimit_ || content_->size() <= maxBytes) {
            return content_;
        }
        return Bytes(content_->begin(), content_->begin() + static_cast<std::ptrdiff_t>(maxBytes));
    }
    mutable std::size_t askedFor = 0;

  private:
    std::optional<Bytes> content_;
    bool ignoreLimit_;
};

// Writes each unit low byte first, with no byte-order mark; for example, u'L' (0x4C) becomes 0x4C,
// 0x00.
Bytes Utf16(std::u16string_view text) {
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// One byte per char, so a key written this way is not UTF-16 and must not match.
Bytes Eight(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Takes the left side by value so it can append to its own copy and return it.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::u16string_view View(const char16_t* text) {
    return text;
}

// After a choice the catalogue holds exactly the chosen language's table.
void ExpectFilledWith(const LanguageCatalogue& catalogue, Language language) {
    // The caption comes from the language's info row, which ties the table to InfoOf.
    EXPECT_EQ(View(catalogue.Text(APP_CAPTION)), InfoOf(language).caption);
    for (const TextEntry& entry : LanguageTexts(language)) {
        // Compares pointers, so every slot must refer to the chosen table's own constant.
        ASSERT_EQ(catalogue.Text(entry.id), entry.text) << "id " << entry.id;
    }
    // Slot 0 is never filled by any language.
    EXPECT_EQ(View(catalogue.Text(0)), u"N/A");
}

// file is nullopt for a missing file. language and langId are the expected results: the
// per-language id when a key is found, the system id as given when it is not.
struct ChooseCase {
    const char* name;
    std::optional<Bytes> file;
    std::uint16_t systemLangId;
    Language language;
    std::uint16_t langId;
};

TEST(ChooseLanguage, SettingFileElseSystemLanguage) {
    // Builds a run of 'x' filling the given number of bytes; for example, 1980 bytes is 990 units.
    const auto padding = [](std::size_t bytes) { return Utf16(std::u16string(bytes / 2, u'x')); };
    // The choice does not follow position in the file: "English then Czech" and "Czech then
    // English" both give Czech. A German system with no key keeps 0x0407 but shows English. For
    // the byte-2000 cases, 1980 bytes of padding plus "LANG_CZECH" (20 bytes) ends exactly at byte
    // 2000 and is found; 1982 bytes pushes the end to 2002, and 1990 plus "LANG_SLOVAK" (22 bytes)
    // crosses 2000, so neither is found. A key at an odd byte offset is not found, and a NUL
    // earlier in the file does not end the search.
    const ChooseCase cases[] = {
        {"missing file, German system", std::nullopt, 0x0407, Language::English, 0x0407},
        {"missing file, Slovak system", std::nullopt, 0x041B, Language::Slovak, 0x041B},
        {"missing file, Czech system", std::nullopt, 0x0405, Language::Czech, 0x0405},
        {"missing file, Mexican Spanish system", std::nullopt, 0x080A, Language::Spanish, 0x080A},
        {"empty file", Bytes{}, 0x040E, Language::Hungarian, 0x040E},
        {"Czech key", Utf16(u"LANG_CZECH"), 0x0407, Language::Czech, 5},
        {"English then Czech", Utf16(u"LANG_ENGLISH LANG_CZECH"), 0x0409, Language::Czech, 5},
        {"Czech then English", Utf16(u"LANG_CZECH LANG_ENGLISH"), 0x0409, Language::Czech, 5},
        {"Spanish then English", Utf16(u"LANG_SPANISH\nLANG_ENGLISH"), 0x0C0A, Language::English, 9},
        {"Russian and Hungarian", Utf16(u"LANG_RUSSIAN,LANG_HUNGARIAN"), 0x0409, Language::Hungarian, 14},
        {"key surrounded by other text", Utf16(u"\uFEFF[Settings]\r\nLanguage=LANG_POLISHxyz\r\n"), 0x0409,
         Language::Polish, 21},
        {"English key on a Slovak system", Utf16(u"LANG_ENGLISH"), 0x041B, Language::English, 9},
        {"8-bit file ignored", Eight("LANG_CZECH"), 0x0409, Language::English, 0x0409},
        {"8-bit file ignored, Slovak system", Eight("LANG_ROMANIAN\r\n"), 0x041B, Language::Slovak, 0x041B},
        {"key at an odd byte offset is no key", Bytes{'!'} + Utf16(u"LANG_CZECH"), 0x0409, Language::English,
         0x0409},
        {"odd trailing byte ignored", Utf16(u"LANG_ROMANIAN") + Bytes{'x'}, 0x0409, Language::Romanian, 24},
        {"misspelt key", Utf16(u"LANG_CZEC LANG_english"), 0x0419, Language::Russian, 0x0419},
        {"key ending at byte 2000", padding(1980) + Utf16(u"LANG_CZECH"), 0x0409, Language::Czech, 5},
        {"key's last unit beyond byte 2000", padding(1982) + Utf16(u"LANG_CZECH"), 0x0409, Language::English,
         0x0409},
        {"key split at byte 2000", padding(1990) + Utf16(u"LANG_SLOVAK"), 0x0409, Language::English, 0x0409},
        {"NUL before the key", Utf16(std::u16string(u"abc\0LANG_SLOVAK", 15)), 0x0409, Language::Slovak, 27},
    };
    for (const ChooseCase& c : cases) {
        // Each case's name is added to any failure raised inside the loop.
        SCOPED_TRACE(c.name);
        LanguageCatalogue catalogue;
        const MemorySettingFile file(c.file);
        // Choose reports success even when it falls back to the system language.
        ASSERT_TRUE(catalogue.Choose(FixedSystemLanguage(c.systemLangId), file));
        EXPECT_EQ(file.askedFor, kSettingFileReadLimit);
        EXPECT_EQ(catalogue.CurrentLanguage(), c.language);
        EXPECT_EQ(catalogue.CurrentLangId(), c.langId);
        ExpectFilledWith(catalogue, c.language);
    }
}

TEST(ChooseLanguage, OnlyTheFirst2000BytesAreSearchedWhateverTheSourceHandsOver) {
    // 1000 units are 2000 bytes, so the key starts exactly at the limit. The source hands over all
    // 2020 bytes anyway, and Choose must still ignore the part past the limit.
    const Bytes content = Utf16(std::u16string(1000, u'x')) + Utf16(u"LANG_CZECH");
    LanguageCatalogue catalogue;
    catalogue.Choose(FixedSystemLanguage(0x0409), MemorySettingFile(content, /*ignoreLimit=*/true));
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::English);
}

TEST(ChooseLanguage, ReplacesEverySlotOfTheEarlierLanguage) {
    LanguageCatalogue catalogue;
    // A missing file on a Russian system fills Russian first; choosing Polish afterwards must
    // leave no Russian text in any slot.
    catalogue.Choose(FixedSystemLanguage(0x0419), MemorySettingFile(std::nullopt));
    ExpectFilledWith(catalogue, Language::Russian);
    catalogue.Choose(FixedSystemLanguage(0x0419), MemorySettingFile(SettingFileBytes(Language::Polish)));
    ExpectFilledWith(catalogue, Language::Polish);
    EXPECT_EQ(catalogue.CurrentLangId(), 21);
}

// A directory of its own under the system's temporary directory, removed afterwards.
class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two draws from random_device make the name unlikely to clash with a parallel run.
        // create_directory returns false if the directory already exists, which fails the set-up.
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("korvan-lang-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload does not throw, so clean-up cannot fail the test.
        fs::remove_all(dir_, ignored);
    }
    void Write(const fs::path& path, const Bytes& bytes) {
        // Binary mode keeps the bytes as given, with no newline translation. A failing ASSERT in
        // this helper only returns from the helper.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    fs::path dir_;
};

TEST_F(TempDir, RealSettingFileIsReadUpTo2000Bytes) {
    const fs::path path = dir_ / "korvan.ini";
    Write(path, SettingFileBytes(Language::Russian));
    const SettingFileAtPath file(path);
    // A file shorter than the limit comes back whole.
    const auto bytes = file.ReadStart(kSettingFileReadLimit);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, SettingFileBytes(Language::Russian));

    // Russian, found in the file, wins over the English system id and sets id 25.
    LanguageCatalogue catalogue;
    catalogue.Choose(FixedSystemLanguage(0x0409), file);
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::Russian);
    EXPECT_EQ(catalogue.CurrentLangId(), 25);

    // The key lies across byte 2000 of a longer file: it is not found.
    Write(path,
          Utf16(std::u16string(995, u' ')) + Utf16(u"LANG_HUNGARIAN") + Utf16(std::u16string(500, u' ')));
    EXPECT_EQ(file.ReadStart(kSettingFileReadLimit)->size(), kSettingFileReadLimit);
    catalogue.Choose(FixedSystemLanguage(0x0415), file);
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::Polish);
    EXPECT_EQ(catalogue.CurrentLangId(), 0x0415);
}

TEST_F(TempDir, MissingOrUnreadableSettingFileFallsBackToTheSystem) {
    LanguageCatalogue catalogue;
    // A missing file gives no bytes at all, not an empty vector.
    EXPECT_FALSE(SettingFileAtPath(dir_ / "korvan.ini").ReadStart(kSettingFileReadLimit).has_value());
    catalogue.Choose(FixedSystemLanguage(0x041B), SettingFileAtPath(dir_ / "korvan.ini"));
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::Slovak);

    // A directory of that name cannot be read as a file.
    fs::create_directory(dir_ / "korvan.ini");
    catalogue.Choose(FixedSystemLanguage(0x0407), SettingFileAtPath(dir_ / "korvan.ini"));
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::English);
    EXPECT_EQ(catalogue.CurrentLangId(), 0x0407);
}

// A named pipe under the setting file's name would hold the window's start-up for good.
TEST_F(TempDir, NamedPipeAsSettingFileIsNotWaitedOn) {
    // A FIFO at the setting file's path; ReadStart must return nullopt instead of blocking on a
    // pipe no one writes to.
    test::NamedPipe pipe(dir_ / "korvan.ini");
    ASSERT_TRUE(pipe.Made());
    EXPECT_FALSE(SettingFileAtPath(pipe.Path()).ReadStart(kSettingFileReadLimit).has_value());
    LanguageCatalogue catalogue;
    catalogue.Choose(FixedSystemLanguage(0x0405), SettingFileAtPath(pipe.Path()));
    // With nothing read, the Czech system id decides.
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::Czech);
    EXPECT_FALSE(pipe.Rescued());
}

// The process-wide catalogue reads korvan.ini from the current directory and asks the installed
// provider for the system language.
TEST_F(TempDir, ProcessCatalogueUsesCurrentDirectoryAndInstalledProvider) {
    const fs::path previous = fs::current_path();
    // The setting file name is looked up relative to the working directory, so the test moves into
    // its own directory and restores the old one at the end.
    fs::current_path(dir_);
    const FixedSystemLanguage german(0x0407);
    InstallSystemLanguageProvider(&german);

    // No file exists yet, so the installed German provider decides: id 0x0407 with English texts.
    EXPECT_TRUE(ChooseLanguage());
    EXPECT_EQ(Catalogue().CurrentLangId(), 0x0407);
    EXPECT_EQ(View(CatalogueText(APP_CAPTION)), u"Varnel EN");

    Write(dir_ / kSettingFileName, SettingFileBytes(Language::Czech));
    EXPECT_TRUE(ChooseLanguage());
    EXPECT_EQ(Catalogue().CurrentLangId(), 5);
    EXPECT_EQ(View(CatalogueText(APP_CAPTION)), u"Varnel CZ");
    EXPECT_EQ(View(CatalogueText(0)), u"N/A");
    // One past the last slot is out of range and answers "N/A".
    EXPECT_EQ(View(CatalogueText(kCatalogueSlots)), u"N/A");

    // FillLanguage only sets the slots of the language, here over the Czech texts.
    FillLanguage(Language::Hungarian);
    EXPECT_EQ(View(CatalogueText(APP_CAPTION)), u"Varnel HU");

    // Both the provider and the working directory are restored so later tests see neither this
    // test's provider nor its temporary directory.
    InstallSystemLanguageProvider(nullptr);
    fs::current_path(previous);
}

}  // namespace
}  // namespace korvan
