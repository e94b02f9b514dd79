#pragma once

#include <span>

#include "text/catalogue_ids.h"

namespace korvan {

// One text of one language: the slot it fills and the constant it fills it with.
struct TextEntry {
    TextId id;
    const char16_t* text;
};

// The tables of the eight languages, each in ascending id order. Every language fills exactly the
// ids that English fills.
std::span<const TextEntry> EnglishTexts();
std::span<const TextEntry> CzechTexts();
std::span<const TextEntry> SlovakTexts();
std::span<const TextEntry> PolishTexts();
std::span<const TextEntry> RomanianTexts();
std::span<const TextEntry> RussianTexts();
std::span<const TextEntry> HungarianTexts();
std::span<const TextEntry> SpanishTexts();

}  // namespace korvan
