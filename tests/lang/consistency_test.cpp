// Every translated table against the English one: the same ids, and the parts of each text that
// code, layout or the gateway rely on kept exactly.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/catalogue.h"

namespace korvan {
namespace {

using std::u16string_view;

// Pairs a high surrogate with the next unit. For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, written as four bytes.
std::string Narrow(u16string_view text) {
    // For failure messages only: UTF-16 to UTF-8.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The printf conversions of a text, in order ("%%" is a literal percent sign, not a conversion).
std::vector<std::u16string> Conversions(u16string_view text) {
    std::vector<std::u16string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const auto skip = [&](u16string_view set) {
            while (j < text.size() && set.find(text[j]) != u16string_view::npos) {
                ++j;
            }
        };
        skip(u"-+ #0");
        skip(u"0123456789*");
        if (j < text.size() && text[j] == u'.') {
            ++j;
            skip(u"0123456789*");
        }
        skip(u"hlLqjzt");
        if (j < text.size()) {
            ++j;  // the conversion character (a stray '%' at the end stays a conversion of its own)
        }
        found.emplace_back(text.substr(i, j - i));
        // Continues after the conversion; the loop's ++i moves past j - 1.
        i = j - 1;
    }
    return found;
}

// Counts non-overlapping matches, since each search restarts after the end of the previous match.
std::size_t Count(u16string_view text, u16string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != u16string_view::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// Letters only: digits and punctuation split words, and any unit from 0x80 up counts as a letter,
// so accented letters stay inside words.
bool IsWordChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
}

// "ON" and "OFF" as words of their own, in order.
std::vector<std::u16string> OnOffWords(u16string_view text) {
    std::vector<std::u16string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && IsWordChar(text[j])) {
            ++j;
        }
        const u16string_view word = text.substr(i, j - i);
        if (word == u"ON" || word == u"OFF") {
            words.emplace_back(word);
        }
        i = j;
    }
    return words;
}

// If an id appears twice, the later text replaces the earlier one; a null text becomes an empty
// view.
std::map<int, u16string_view> ById(std::span<const TextEntry> table) {
    std::map<int, u16string_view> texts;
    for (const TextEntry& entry : table) {
        texts[entry.id] = entry.text == nullptr ? u16string_view() : u16string_view(entry.text);
    }
    return texts;
}

// Indexed by the enum value, so the names must follow the enum order used by kLanguages and the
// instantiation below.
const char* NameOf(Language language) {
    static const char* const kNames[] = {"English",  "Czech",   "Slovak",    "Polish",
                                         "Romanian", "Russian", "Hungarian", "Spanish"};
    return kNames[static_cast<int>(language)];
}

}  // namespace

// Test names and failure messages name the language.
void PrintTo(Language language, std::ostream* out) {
    *out << NameOf(language);
}

namespace {

class Translation : public ::testing::TestWithParam<Language> {
  protected:
    // A failed ASSERT here stops the test before any comparison. Both tables are turned into maps
    // keyed by id so texts can be paired.
    void SetUp() override {
        table_ = LanguageTexts(GetParam());
        ASSERT_FALSE(table_.empty()) << NameOf(GetParam()) << " has no texts";
        english_ = ById(EnglishTexts());
        texts_ = ById(table_);
    }
    // Runs check on every id both tables fill; the id set itself is checked by SameIdsAsEnglish.
    template <typename Check>
    void ForEachPair(Check check) {
        // Ids present in only one table are skipped; SameIdsAsEnglish reports them instead.
        for (const auto& [id, english] : english_) {
            const auto it = texts_.find(id);
            if (it != texts_.end()) {
                SCOPED_TRACE(::testing::Message()
                             << NameOf(GetParam()) << " id " << id << " \"" << Narrow(it->second) << "\"");
                check(english, it->second);
            }
        }
    }
    std::span<const TextEntry> table_;
    std::map<int, u16string_view> english_;
    std::map<int, u16string_view> texts_;
};

TEST_P(Translation, SameIdsAsEnglishInAscendingOrder) {
    // A strictly rising id sequence also rules out an id that appears twice.
    for (std::size_t i = 1; i < table_.size(); ++i) {
        EXPECT_LT(table_[i - 1].id, table_[i].id) << "out of order or twice: id " << table_[i].id;
    }
    for (const auto& [id, text] : english_) {
        EXPECT_TRUE(texts_.count(id)) << "missing id " << id;
    }
    for (const auto& [id, text] : texts_) {
        EXPECT_TRUE(english_.count(id)) << "id " << id << " is not an English id";
    }
}

TEST_P(Translation, TextsAreWellFormed) {
    // Control characters other than '\n' are not allowed: the ranges below 0x20 and 0x7F to 0x9F.
    // Neither are the replacement character, a byte-order mark or an unpaired surrogate. A high
    // surrogate must be followed by a low one and is skipped over as a pair.
    ForEachPair([](u16string_view, u16string_view text) {
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, u"N/A");
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            EXPECT_TRUE(c >= 0x20 || c == u'\n') << "control character " << int(c) << " at " << i;
            EXPECT_FALSE(c >= 0x7F && c < 0xA0) << "control character " << int(c) << " at " << i;
            EXPECT_FALSE(c == 0xFFFD || c == 0xFEFF) << "stray character at " << i;
            if (c >= 0xD800 && c < 0xDC00) {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                    << "at " << i;
                ++i;
            } else {
                EXPECT_FALSE(c >= 0xDC00 && c < 0xE000) << "lone surrogate at " << i;
            }
        }
        EXPECT_NE(text.front(), u' ') << "leading blank";
        EXPECT_EQ(text.find(u"  "), u16string_view::npos) << "double blank";
        EXPECT_EQ(text.find(u" \n"), u16string_view::npos) << "blank before a line break";
    });
}

// A trailing blank separates the number appended to a list prefix; none may be added or lost.
TEST_P(Translation, TrailingBlankExactlyWhereEnglishHasOne) {
    ForEachPair([](u16string_view english, u16string_view text) {
        // Example: "RF output " ends in a blank, so its translation must end in one too, and a
        // text without one must not gain one.
        EXPECT_EQ(text.ends_with(u' '), english.ends_with(u' '));
    });
}

TEST_P(Translation, PrintfConversionsAsEnglishInOrder) {
    ForEachPair([](u16string_view english, u16string_view text) {
        // The same conversions must appear in the same order, written the same way, so the
        // arguments passed keep matching; "%d" and "%i" count as different.
        EXPECT_EQ(Conversions(text), Conversions(english));
    });
}

// Message boxes and fixed-size labels are laid out for English's lines.
TEST_P(Translation, LineBreaksAsEnglish) {
    ForEachPair([](u16string_view english, u16string_view text) {
        // A text may not end in a line break, even when the counts match.
        EXPECT_EQ(Count(text, u"\n"), Count(english, u"\n"));
        EXPECT_NE(text.back(), u'\n');
    });
}

TEST_P(Translation, QuotesAsEnglish) {
    // Only the number of double quotes is compared, so a translation keeps the quotes around
    // "Korvan".
    ForEachPair([](u16string_view english, u16string_view text) {
        EXPECT_EQ(Count(text, u"\""), Count(english, u"\""));
    });
}

TEST_P(Translation, OnAndOffKept) {
    ForEachPair([](u16string_view english, u16string_view text) {
        // A text that is just "ON" or "OFF" must stay exactly that. Elsewhere, the standalone
        // words must appear in the same sequence.
        if (english == u"ON" || english == u"OFF") {
            EXPECT_EQ(text, english);
        }
        EXPECT_EQ(OnOffWords(text), OnOffWords(english));
    });
}

TEST_P(Translation, ProductDesignationsKept) {
    static constexpr u16string_view kDesignations[] = {u"KORVAN-X5", u"DK-10",  u"DK-50/52/56", u"DK5x",
                                                       u"TQM",       u"Korvan", u"Tavrel"};
    ForEachPair([](u16string_view english, u16string_view text) {
        for (u16string_view designation : kDesignations) {
            // A translation may name a product more often than English does, but not less often.
            EXPECT_GE(Count(text, designation), Count(english, designation)) << Narrow(designation);
        }
    });
}

// Caption, the languages' own names and the currency unit are fixed for every language.
TEST_P(Translation, FixedRows) {
    const LanguageInfo& info = InfoOf(GetParam());
    // ASSERT stops the test if the caption row is missing, before the lookups below.
    ASSERT_TRUE(texts_.count(APP_CAPTION));
    EXPECT_EQ(texts_[APP_CAPTION], info.caption);
    const u16string_view radioTexts[] = {
        u"English", u"\u010Ce\u0161tina", u"Sloven\u010Dina",
        u"Polski",  u"Rom\u00E2n\u0103",  u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439",
        u"Magyar",  u"Espa\u0148a",
    };
    // Every table carries all eight language names in their own spelling, in enum order from
    // LBL_LANG_ENGLISH.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(texts_[LBL_LANG_ENGLISH + i], radioTexts[i]) << "id " << LBL_LANG_ENGLISH + i;
    }
    const std::map<Language, u16string_view> currency = {
        {Language::English, u"\u00A3"}, {Language::Czech, u"K\u010D"},
        {Language::Slovak, u"Eur"},     {Language::Polish, u"PLN"},
        {Language::Romanian, u"RON"},   {Language::Russian, u"\u0420\u0443\u0431"},
        {Language::Hungarian, u"Ft"},   {Language::Spanish, u"Eur"},
    };
    EXPECT_EQ(texts_[OUT_CURRENCY], currency.at(GetParam()));
}

// The suffix of each test name is the language's name, from NameOf.
INSTANTIATE_TEST_SUITE_P(AllLanguages, Translation,
                         ::testing::Values(Language::English, Language::Czech, Language::Slovak,
                                           Language::Polish, Language::Romanian, Language::Russian,
                                           Language::Hungarian, Language::Spanish),
                         [](const ::testing::TestParamInfo<Language>& param) { return NameOf(param.param); });

// A table copied from English and left untranslated shows up here: only designations, numbers, the
// fixed rows and a few words such as "OK" may read the same.
TEST(Translations, MostTextsDifferFromEnglish) {
    const std::map<int, u16string_view> english = ById(EnglishTexts());
    for (const LanguageInfo& info : kLanguages) {
        if (info.language == Language::English) {
            continue;
        }
        std::size_t same = 0;
        for (const TextEntry& entry : LanguageTexts(info.language)) {
            const auto it = english.find(entry.id);
            // An entry missing from English counts as different, not the same.
            same += (it != english.end() && it->second == u16string_view(entry.text)) ? 1 : 0;
        }
        // Fewer than a quarter of the texts may match English; with 276 English ids, at most 68
        // may be identical.
        EXPECT_LT(same * 4, english.size())
            << NameOf(info.language) << ": " << same << " texts read as in English";
    }
}

}  // namespace
}  // namespace korvan
