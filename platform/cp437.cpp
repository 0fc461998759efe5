// Code page 437: the glyph of each of the 256 bytes of the PC text screen, as
// Unicode, and the way back from a Unicode character to its byte. The UTF-8
// forms and the reverse index are built at compile time from one table. A
// second table marks the glyphs of East Asian ambiguous width.
#include "cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The glyph of each code, eight to a line. Code 0 shows as a blank; 255 is
// the no-break space, which looks the same.
constexpr char32_t glyph_points[256] = {
    // 0x00: blank and the symbols the PC shows for control codes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII as itself
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    // 0x78: the last of ASCII, then 0x7F, the house
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80: accented letters
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0: box drawing and blocks
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyphs of East Asian ambiguous width ('A' in Unicode's EastAsianWidth
// data), sixteen codes to a line: a terminal set for East Asian text (a CJK
// locale, xterm's -cjk_width) draws these two cells wide, every other glyph
// here one cell.
constexpr char ambiguous_width_marks[257] =
    "...A.AAA.A.AAA.."  // 0x00: hearts, clubs, spades, bullet, circle, signs, a note
    "..A.AA..AAAAAAAA"  // 0x10: arrows, pilcrow, section sign, right angle, triangles
    "................"  // 0x20
    "................"  // 0x30
    "................"  // 0x40
    "................"  // 0x50
    "................"  // 0x60
    "................"  // 0x70
    ".AA..A..A.A..A.."  // 0x80: some accented letters
    ".AA..A.A........"  // 0x90
    "AAAA..AAA..AAA.."  // 0xA0
    ".AAAAAAAAAAAAAAA"  // 0xB0: shades and box drawing
    "AAAAAAAAAAAAAAAA"  // 0xC0
    "AAAAAAAAAAAAAA.A"  // 0xD0: box drawing and blocks
    "AAAAAA.AAAAAAAAA"  // 0xE0: Greek and mathematics
    "AAAA..AAA.AAAAA.";  // 0xF0

// A glyph's UTF-8 bytes, NUL-terminated. Every glyph lies below U+10000.
struct Utf8Glyph {
    char bytes[4];
};

// The UTF-8 form of a code point below U+10000.
constexpr Utf8Glyph utf8_from_point(char32_t c) {
    Utf8Glyph g{};
    if (c < 0x80) {
        g.bytes[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return g;
}

// The UTF-8 form of every code's glyph.
constexpr std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (std::size_t code = 0; code < 256; ++code) table[code] = utf8_from_point(glyph_points[code]);
    return table;
}();

// A code point and the code that shows it, for the reverse lookup.
struct PointCode {
    char32_t point;
    unsigned char code;
};

// Codes 32 to 255 ordered by code point, for a binary search.
constexpr std::array<PointCode, 224> codes_by_point = [] {
    std::array<PointCode, 224> table{};
    for (std::size_t code = 32; code < 256; ++code)
        table[code - 32] = PointCode{glyph_points[code], static_cast<unsigned char>(code)};
    std::sort(table.begin(), table.end(), [](const PointCode& a, const PointCode& b) { return a.point < b.point; });
    return table;
}();

}  // namespace

// The glyph of a code as UTF-8.
const char* cp437_glyph(unsigned char code) { return glyphs[code].bytes; }

// The glyph of a code as a Unicode character.
char32_t cp437_point(unsigned char code) { return glyph_points[code]; }

// Whether a code's glyph is marked as of ambiguous width.
bool cp437_ambiguous_width(unsigned char code) { return ambiguous_width_marks[code] == 'A'; }

// The code of a Unicode character, found by binary search; -1 when none shows it.
int cp437_from_unicode(char32_t character) {
    auto found = std::lower_bound(codes_by_point.begin(), codes_by_point.end(), character,
                                  [](const PointCode& entry, char32_t point) { return entry.point < point; });
    if (found == codes_by_point.end() || found->point != character) return -1;
    return found->code;
}
