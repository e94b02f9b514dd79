#pragma once

// Typed access to the fields of the configuration image. Integers are little-endian and may be
// unaligned, so every access goes byte by byte. A reference is bound to exactly its field's bytes;
// `B` is std::uint8_t for a writable view and const std::uint8_t for a read-only one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvan {

template <class B>
concept Writable = !std::is_const_v<B>;

template <class B>
class U8Ref {
  public:
    static constexpr std::size_t kWidth = 1;
    explicit U8Ref(B* p) : p_(p) {}
    std::uint8_t Get() const { return p_[0]; }
    void Set(std::uint8_t v) const requires Writable<B> { p_[0] = v; }

  private:
    B* p_;
};

template <class B>
class U16Ref {
  public:
    static constexpr std::size_t kWidth = 2;
    explicit U16Ref(B* p) : p_(p) {}
    std::uint16_t Get() const { return static_cast<std::uint16_t>(p_[0] | (p_[1] << 8)); }
    void Set(std::uint16_t v) const requires Writable<B> {
        p_[0] = static_cast<std::uint8_t>(v);
        p_[1] = static_cast<std::uint8_t>(v >> 8);
    }

  private:
    B* p_;
};

template <class B>
class U32Ref {
  public:
    static constexpr std::size_t kWidth = 4;
    explicit U32Ref(B* p) : p_(p) {}
    std::uint32_t Get() const {
        return static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
               (static_cast<std::uint32_t>(p_[2]) << 16) | (static_cast<std::uint32_t>(p_[3]) << 24);
    }
    void Set(std::uint32_t v) const requires Writable<B> {
        for (int i = 0; i < 4; ++i) {
            p_[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

  private:
    B* p_;
};

// A fixed-width, zero-terminated 8-bit text field of W bytes (at most W - 1 characters).
template <class B, std::size_t W>
class TextRef {
  public:
    static constexpr std::size_t kWidth = W;
    static constexpr std::size_t kMaxLength = W - 1;
    explicit TextRef(B* p) : p_(p) {}

    // The text up to its terminator; a field without one (only possible from a file or the
    // gateway) reads as all of its W bytes, never beyond.
    std::string Get() const {
        const auto* begin = reinterpret_cast<const char*>(p_);
        return std::string(begin, static_cast<std::size_t>(std::find(begin, begin + W, '\0') - begin));
    }
    // "Entered" looks at the first byte only.
    bool Entered() const { return p_[0] != 0; }
    // All W bytes of the field, terminator and the bytes after it included, for code that keeps a
    // field byte for byte (the JSON export and import of the command-line tool).
    B* Bytes() const { return p_; }

    // Keeps at most W - 1 characters and writes the terminator; the bytes after the terminator
    // keep what they held (they carry no meaning and are not cleared).
    void Set(std::string_view text) const requires Writable<B> {
        const std::size_t n = std::min(text.size(), kMaxLength);
        std::copy_n(text.data(), n, reinterpret_cast<char*>(p_));
        p_[n] = 0;
    }

  private:
    B* p_;
};

// Win32 SYSTEMTIME layout; the image uses hour, minute and second as a duration and keeps the
// date of the day the field was last shown.
struct TimeField {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
    friend bool operator==(const TimeField&, const TimeField&) = default;
};

template <class B>
class TimeRef {
  public:
    static constexpr std::size_t kWidth = 16;
    explicit TimeRef(B* p) : p_(p) {}
    TimeField Get() const {
        auto at = [this](int i) { return U16Ref<B>(p_ + 2 * i).Get(); };
        return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
    }
    void Set(const TimeField& t) const requires Writable<B> {
        const std::uint16_t values[8] = {t.year, t.month,  t.dayOfWeek, t.day,
                                         t.hour, t.minute, t.second,    t.milliseconds};
        for (int i = 0; i < 8; ++i) {
            U16Ref<B>(p_ + 2 * i).Set(values[i]);
        }
    }

  private:
    B* p_;
};

// Prepares a time field for showing: takes the date (and milliseconds) of `lowerBound`, then
// limits the duration to 0:00:01..0:59:59 (a non-zero hour becomes 0:59:59, 0:00:00 becomes 0:00:01).
void NormalizeTimeField(TimeRef<std::uint8_t> field, const TimeField& lowerBound);

// ---- Priority bits: bit 0 priority 1, bit 1 priority 2, bit 2 priority 3.
constexpr std::uint8_t PriorityBit(int priority) {
    return static_cast<std::uint8_t>(1u << (priority - 1));
}
// The priority list of an incoming number ("1", "2", "3" at positions 0..2) to its stored code.
constexpr std::uint8_t PriorityCodeFromPosition(int position) {
    return position == 0 ? 1 : position == 1 ? 2 : 4;
}
// The stored code to the list position; anything unknown shows as priority 3.
constexpr int PriorityPositionFromCode(std::uint8_t code) {
    return code <= 1 ? 0 : code == 2 ? 1 : 2;
}

// ---- Number bits: bit n - 1 for outgoing number n (1..6).
inline constexpr int kOutgoingNumbers = 6;
constexpr std::uint8_t NumberBit(int n) {
    return static_cast<std::uint8_t>(1u << (n - 1));
}

// ---- Inputs and outputs: wired inputs 1..4 then RF inputs 1..10; relays 1..2 then RF outputs 1..10.
inline constexpr int kWiredInputs = 4;
inline constexpr int kRfInputs = 10;
inline constexpr int kInputs = kWiredInputs + kRfInputs;  // 14
inline constexpr int kRelays = 2;
inline constexpr int kRfOutputs = 10;
inline constexpr int kOutputs = kRelays + kRfOutputs;  // 12

// A bit set of inputs (bits 0..3 wired inputs, 4..13 RF inputs).
struct InputSet {
    std::uint32_t bits = 0;
    static constexpr int WiredBit(int k) { return k; }              // wired input k, 0-based
    static constexpr int RfBit(int k) { return kWiredInputs + k; }  // RF input k, 0-based
    static constexpr std::uint32_t kAll = (1u << kInputs) - 1;      // 0x3FFF
    constexpr bool Has(int bit) const { return (bits >> bit) & 1u; }
    constexpr void Put(int bit, bool on) { bits = on ? (bits | (1u << bit)) : (bits & ~(1u << bit)); }
};

// A bit set of outputs (bits 0..1 relays, 2..11 RF outputs).
struct OutputSet {
    std::uint32_t bits = 0;
    static constexpr int RelayBit(int r) { return r; }
    static constexpr int RfBit(int k) { return kRelays + k; }
    static constexpr std::uint32_t kAll = (1u << kOutputs) - 1;  // 0xFFF
    constexpr bool Has(int bit) const { return (bits >> bit) & 1u; }
    constexpr void Put(int bit, bool on) { bits = on ? (bits | (1u << bit)) : (bits & ~(1u << bit)); }
};

// One output by number: 0 none, 1..2 relays, 3..12 RF outputs 1..10.
struct OutputRef {
    std::uint8_t value = 0;
    static constexpr OutputRef None() { return {0}; }
    static constexpr OutputRef Relay(int r) { return {static_cast<std::uint8_t>(1 + r)}; }
    static constexpr OutputRef RfOutput(int k) { return {static_cast<std::uint8_t>(1 + kRelays + k)}; }
    constexpr bool IsRelay() const { return value >= 1 && value <= kRelays; }
    constexpr bool IsRfOutput() const { return value > kRelays && value <= kOutputs; }
    // 0-based RF output index; meaningful only when IsRfOutput().
    constexpr int RfOutputIndex() const { return value - kRelays - 1; }
};

}  // namespace korvan
