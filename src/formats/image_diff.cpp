/*
 * Lists the differences between two images field by field and then byte by byte. Every field of
 * every record is read from both images in field-table order, and unequal values give an entry
 * naming the field's path. Time fields are cut to the duration the page shows, unless `allBytes`
 * is set. The bytes that no field accounts for are then compared offset by offset. Each run of
 * adjacent differing offsets gives one entry, with the bytes of each side as hexadecimal text.
 */
#include "formats/image_diff.h"

#include <cstdio>

namespace korvan {

namespace {

// A time as the page shows it, without the date the page stored beside it; the whole value when it
// has no text form.
Json Shown(const Json& value) {
    // "0:00:05 (shown 2026-12-12)" becomes "0:00:05". A text without a space gives npos, and
    // substr keeps all of it.
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        return text.substr(0, text.find(' '));
    }
    return value;
}

std::string Hex(const ConfigImage& image, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", image.Data()[i]);
        out += buf;
    }
    return out;
}

}  // namespace

std::vector<Difference> CompareImages(const ConfigImage& a, const ConfigImage& b, bool allBytes) {
    std::vector<Difference> out;
    for (const RecordInfo& record : FieldTable()) {
        for (std::size_t i = 0; i < SectionOf(record.section).records; ++i) {
            for (const FieldInfo& f : record.fields) {
                for (std::size_t n = 0; n < f.count; ++n) {
                    Json va = FieldValue(a, record, i, f, n);
                    Json vb = FieldValue(b, record, i, f, n);
                    if (f.kind == FieldKind::Time && !allBytes) {
                        va = Shown(va);
                        vb = Shown(vb);
                    }
                    if (va != vb) {
                        out.push_back({FieldPath(record, i, f, n), std::move(va), std::move(vb)});
                    }
                }
            }
        }
    }
    // Every field's bytes are zeroed here, so only bytes that no field shows are compared. Without
    // `allBytes`, only reserved bytes (those of no field at all) count, so bytes behind a text's
    // terminator are ignored.
    const ConfigImage ra = UnmappedBytes(a);
    const ConfigImage rb = UnmappedBytes(b);
    const auto differs = [&](std::size_t i) {
        return ra.Data()[i] != rb.Data()[i] && (allBytes || IsReservedByte(i));
    };
    for (std::size_t i = 0; i < kImageSize;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < kImageSize && differs(end)) {
            ++end;
        }
        // Bytes 9000 and 9001 differing give the key "9000-9001" and four hex digits per side; a
        // lone byte gives a key of one offset.
        const std::string range = end - i == 1 ? std::to_string(i) : std::to_string(i) + "-" + std::to_string(end - 1);
        out.push_back({".unmappedBytes[\"" + range + "\"]", Hex(ra, i, end), Hex(rb, i, end), true});
        i = end;
    }
    return out;
}

}  // namespace korvan
