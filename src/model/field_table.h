#pragma once

// Every field of every section of the image, as data: its stable English key, where it lies in its
// record, how wide it is and what kind of value it holds (with the unit and range of a number, the
// named choices of a code, the member names of a bit mask). The record views (records.h) stay the
// typed API for code that edits the image; this table describes the same fields for code that walks
// all of them: the readable backup, the listing, the comparison of two images and their documents.
// The keys are the format's names, not words of the catalogue.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/config_image.h"

namespace korvan {

enum class FieldKind {
    Number,     // an unsigned count or duration, with a unit and the range the page allows
    Text,       // 8-bit text, zero-terminated within its width
    Telephone,  // a text of digits: a telephone number without "+"
    Flag,       // 0 no, 1 yes
    BitMask,    // each bit a named member
    Code,       // one of a named list of choices
    Time,       // a duration in the Win32 SYSTEMTIME layout (16 bytes)
    RfAddress,  // a 24-bit RF address in 32 bits
};

// One choice of a code: the stored value and its key.
struct Choice {
    std::uint32_t value;
    std::string_view name;
};

struct ChoiceList {
    std::string_view name;  // the list's key, for documents ("outputFunction")
    std::span<const Choice> choices;
};

// The members of a bit mask, bit 0 first. Numbered members (priorities, outgoing numbers) are
// written as numbers, the others as names.
struct MemberList {
    std::string_view name;
    std::span<const std::string_view> members;
    bool numbered = false;
};

// A field that means something else when another field of its record holds a given value: the
// targets of an RF input are a number set, except for an ARM/DISARM key fob, where they are the
// index of its zone.
struct Alternate {
    std::string_view selectorKey;
    std::uint32_t selectorValue;
    const ChoiceList* choices;
};

struct FieldInfo {
    std::string_view key;
    std::size_t offset;     // within the record
    std::size_t width;      // bytes of one value
    FieldKind kind;
    std::size_t count = 1;  // values in a row (the three actions of a link), `width` bytes apart
    std::string_view unit = {};            // Number
    std::uint32_t min = 0, max = 0;        // Number: the range the page allows
    const ChoiceList* choices = nullptr;   // Code
    const MemberList* members = nullptr;   // BitMask
    const Alternate* alternate = nullptr;  // BitMask with another meaning
};

struct RecordInfo {
    Section section;
    std::string_view key;  // the section's key ("rfInputs")
    bool single;           // one block (the service settings), not a list of records
    std::span<const FieldInfo> fields;
};

// The sections with fields, in image order (the reserved tail has none).
std::span<const RecordInfo> FieldTable();
const RecordInfo& RecordInfoOf(Section s);
// A field of a record by key; nothing for an unknown key.
const FieldInfo* FindField(const RecordInfo& record, std::string_view key);

// The choice with `value`, or the value of the choice named `name`; nothing when there is none.
std::optional<std::string_view> ChoiceName(const ChoiceList& list, std::uint32_t value);
std::optional<std::uint32_t> ChoiceValue(const ChoiceList& list, std::string_view name);

// Value n of a field of the record at `record`, as the little-endian integer of `width` bytes (1, 2
// or 4); a text, a time or a field of other widths is not an integer.
std::uint32_t ReadInteger(const std::uint8_t* record, const FieldInfo& field, std::size_t n = 0);
void WriteInteger(std::uint8_t* record, const FieldInfo& field, std::size_t n, std::uint32_t value);

// The first byte of record `index` of a section in the image.
std::size_t RecordOffset(Section s, std::size_t index);

}  // namespace korvan
