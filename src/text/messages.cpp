/*
 * Turns validation rules and failed configuration-file reads into catalogue messages. The
 * file-read failure is built both as UTF-16 lines for a message box and as one UTF-8 line for
 * standard error. FileReadFailedText fetches the current catalogue texts and converts the file's
 * name from the path's native string. FileReadFailedLine re-encodes that text to UTF-8 and joins
 * its lines. The texts follow whatever language the process-wide catalogue holds at the time of
 * the call.
 */
#include "text/messages.h"

#include <string_view>
#include <type_traits>

#include "text/catalogue.h"

namespace korvan {

TextId ValidationMessage(ValidationRule rule) {
    switch (rule) {
        case ValidationRule::DuplicateIncoming:
            return MSG_DUP_INCOMING;
        case ValidationRule::DuplicateIncomingOutgoing:
            return MSG_DUP_IN_OUT;
        case ValidationRule::DuplicateOutgoing:
            return MSG_DUP_OUTGOING;
        case ValidationRule::RelayRingPriority:
            return MSG_NO_RELAY_RING_PRIORITY;
        case ValidationRule::RelaySmsPriority:
            return MSG_NO_RELAY_SMS_PRIORITY;
        case ValidationRule::InputTarget:
            return MSG_NO_INPUT_TARGET;
        case ValidationRule::InputSms:
            return MSG_NO_INPUT_SMS;
        case ValidationRule::RfOutputRingPriority:
            return MSG_NO_RFOUT_RING_PRIORITY;
        case ValidationRule::RfOutputSmsPriority:
            return MSG_NO_RFOUT_SMS_PRIORITY;
        case ValidationRule::RfOutputAddress:
            return MSG_BAD_RF_ADDRESS;
        case ValidationRule::RfInputTarget:
            return MSG_NO_RFIN_TARGET;
        case ValidationRule::RfInputSms:
            return MSG_NO_RFIN_SMS;
        case ValidationRule::TqmAddress:
            return MSG_NO_TQM_ADDRESS;
        case ValidationRule::SampleQuestion:
            return MSG_NO_SAMPLE_QUESTION;
        case ValidationRule::ZoneIndicationOutput:
            return MSG_DK5X_FOR_ARM_INDICATION;
        case ValidationRule::ZoneAlarmOutput:
            return MSG_DK5X_FOR_ALARM_OUTPUT;
    }
    return MSG_DUP_INCOMING;  // not reached: every rule is listed above
}

namespace {

// Picks the cause line. A file that cannot be opened reads as "not found" unless `exists` says it
// is there, and every result without a case of its own falls through to the short-read message.
TextId FileReadCause(FileResult result, bool exists) {
    switch (result) {
        case FileResult::CannotOpen:
            return exists ? MSG_FILE_NOT_OPENED : MSG_FILE_NOT_FOUND;
        case FileResult::NotRegular:
            return MSG_FILE_NOT_REGULAR;
        case FileResult::BadSize:
            return MSG_FILE_WRONG_SIZE;
        case FileResult::Ok:
        case FileResult::ShortRead:
        case FileResult::WriteFailed:
            break;
    }
    return MSG_FILE_SHORT_READ;
}

// UTF-8 to UTF-16; each byte that does not start or continue a valid sequence becomes U+FFFD.
// Unused where paths are UTF-16 (Windows).
[[maybe_unused]] std::u16string Utf16FromUtf8Lenient(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Sequence length from the lead byte, e.g. 0xC3 gives 2. Length 0 marks a continuation
        // byte, the leads 0xC0 and 0xC1 (which could only start overlong forms) and leads from
        // 0xF5 up, none of which can start a character.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                     : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        // Keeps the payload bits of the lead, and each continuation byte then shifts in six more.
        // For "\xC3\xA9" this gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the text counts as invalid too.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not characters either.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                !(c >= 0xD800 && c < 0xE000);
        // Only the lead byte is replaced and skipped. The bytes after it are examined again on
        // their own, so each bad byte of a broken sequence gives its own U+FFFD.
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Characters above U+FFFF become a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D gives
        // 0xD83D and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one is combined, and the index steps over both. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        // Encodes in one to four bytes by range, so 0xE9 becomes 0xC3 0xA9.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A path's own string: UTF-16 on Windows, bytes (UTF-8 by convention) elsewhere.
template <class Native>
std::u16string NativeNameText(const Native& native) {
    // A 16-bit wchar_t path is copied unit by unit. A byte path is decoded leniently, so a name
    // with bad bytes still shows.
    if constexpr (std::is_same_v<typename Native::value_type, wchar_t>) {
        return std::u16string(native.begin(), native.end());
    } else {
        return Utf16FromUtf8Lenient(native);
    }
}

}  // namespace

std::u16string FileNameText(const std::filesystem::path& file) {
    return NativeNameText(file.native());
}

std::u16string FileReadFailedText(const std::filesystem::path& file, FileResult result, bool exists) {
    // The heading and the cause are read from the catalogue at call time, so they follow the
    // current language.
    std::u16string text = CatalogueText(MSG_FILE_READ_FAILED);
    text += u'\n';
    text += FileNameText(file);
    text += u'\n';
    text += CatalogueText(FileReadCause(result, exists));
    return text;
}

std::string FileReadFailedLine(const std::filesystem::path& file, FileResult result, bool exists) {
    std::string line;
    // Every line break becomes ": ", including one that occurs inside the file name itself.
    for (const char c : Utf8FromUtf16(FileReadFailedText(file, result, exists))) {
        line += c == '\n' ? std::string(": ") : std::string(1, c);
    }
    return line;
}

}  // namespace korvan
