/*
 * Converts the catalogue's UTF-16 texts to UTF-8 for the terminal, flattens them onto one line,
 * and writes "korvan-cli: message" lines whose status the caller hands straight back as the exit
 * status.
 */
#include "cli/cli_common.h"

#include <ostream>

#include "text/catalogue.h"

namespace korvan::cli {

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        // A high surrogate followed by a low one makes one code point; for example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        // Below 0x80 takes one byte, below 0x800 two, below 0x10000 three, and anything above
        // four.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string CatalogueLine(TextId id) {
    std::string line = Utf8FromUtf16(CatalogueText(id));
    for (char& c : line) {
        // Each CR and LF is replaced on its own, so a "\r\n" line end becomes two spaces.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

// Returning `status` lets a command end with `return Fail(env, kExitInput, ...)`.
int Fail(CliEnvironment& env, int status, const std::string& message) {
    env.err << kProgramName << ": " << message << '\n';
    return status;
}

}  // namespace korvan::cli
