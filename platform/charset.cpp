// Character sets: the tables that take the screen's code-page-437 glyphs to a
// terminal whose locale is not UTF-8, and its typed bytes back to codes. Each
// glyph the set has goes out as that set's byte (found with iconv); any other
// as a plain ASCII stand-in. Bytes 0x80-0x9F are left out whatever the set says:
// terminals in an 8-bit set commonly act on them as C1 controls (xterm, and the
// Linux console for 0x9B), so a glyph sent as one could start an escape sequence.
// The stand-ins also serve a UTF-8 terminal that draws the glyphs of East Asian
// ambiguous width two cells wide: there they go out in place of those glyphs.
#include "charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "cp437.h"

namespace {

// The stand-ins for the glyphs of codes 0x00-0x1F: blank, faces, card suits,
// dots, arrows and triangles.
constexpr char control_stand_ins[33] = " oo*****#o#*****><|!PS-|^v><L-^v";

// The stand-ins for codes 0x80-0xFF, sixteen to a line: accented letters as the
// plain letter, box lines as '=', '-', '|' and '+', shades and blocks as '.',
// ':' and '#', Greek and mathematics as the nearest letter or sign, 255 blank.
constexpr char high_stand_ins[129] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    ".:#|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFOOd8fen"   // 0xE0
    "=+><||/~o..vn2# ";  // 0xF0

// True when every stand-in is printable ASCII, so no row of the tables is short.
constexpr bool stand_ins_printable() {
    for (std::size_t i = 0; i < 32; ++i)
        if (control_stand_ins[i] < 0x20 || control_stand_ins[i] > 0x7E) return false;
    for (std::size_t i = 0; i < 128; ++i)
        if (high_stand_ins[i] < 0x20 || high_stand_ins[i] > 0x7E) return false;
    return true;
}
static_assert(stand_ins_printable());

// The printable ASCII byte that stands in for code's glyph.
char ascii_stand_in(unsigned char code) {
    if (code < 0x20) return control_stand_ins[code];
    if (code == 0x7F) return '^';  // the house
    if (code < 0x80) return static_cast<char>(code);
    return high_stand_ins[code - 0x80];
}

// True when a codeset name spells UTF-8 ("UTF-8", "utf8", "UTF_8", ...).
bool names_utf8(const char* codeset) {
    const char* wanted = "utf8";
    for (const char* c = codeset; *c != '\0'; ++c) {
        if (*c == '-' || *c == '_') continue;
        char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        if (*wanted == '\0' || lower != *wanted) return false;
        ++wanted;
    }
    return *wanted == '\0';
}

// The one byte that encodes point in the set of to_set, or -1 when the set has
// no such byte (no glyph, or a longer encoding).
int encode_one(iconv_t to_set, char32_t point) {
    char in[4] = {static_cast<char>(point & 0xFF), static_cast<char>((point >> 8) & 0xFF),
                  static_cast<char>((point >> 16) & 0xFF), static_cast<char>((point >> 24) & 0xFF)};
    char out[16];
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(to_set, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_set, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return -1;
    // A set that shifts between states may owe bytes that return it to the first.
    if (iconv(to_set, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) return -1;
    if (in_left != 0 || out_at - out != 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

// The character that byte stands for alone in the set of from_set, or -1 when
// it stands for none (unassigned, or only part of a longer encoding).
long decode_one(iconv_t from_set, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16];
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(from_set, nullptr, nullptr, nullptr, nullptr);
    if (iconv(from_set, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return -1;
    if (in_left != 0 || out_at - reinterpret_cast<char*>(out) != 4) return -1;
    return static_cast<long>(out[0]) | static_cast<long>(out[1]) << 8 | static_cast<long>(out[2]) << 16 |
           static_cast<long>(out[3]) << 24;
}

// A character set of ASCII stand-ins only: what a set that iconv cannot open gets.
Charset ascii_charset() {
    Charset charset{};
    charset.utf8 = false;
    for (int code = 0; code < 256; ++code) {
        charset.output[code] = ascii_stand_in(static_cast<unsigned char>(code));
        charset.input[code] = static_cast<short>(code < 0x80 ? code : -1);
    }
    return charset;
}

// Fills in the bytes of the set that show glyphs and the codes its typed bytes
// stand for; anything outside 0xA0-0xFF stays as the ASCII set has it, and so
// do codes 0 and 255, which show as blanks.
void take_from_set(Charset& charset, iconv_t to_set, iconv_t from_set) {
    for (int code = 1; code < 255; ++code) {
        if (code >= 0x20 && code < 0x7F) continue;  // ASCII stays itself
        char32_t point = cp437_point(static_cast<unsigned char>(code));
        int byte = encode_one(to_set, point);
        // Only a byte that reads back as the same glyph is that glyph: this
        // keeps out the lead bytes of sets that encode characters in several bytes.
        if (byte >= 0xA0 && decode_one(from_set, static_cast<unsigned char>(byte)) == static_cast<long>(point))
            charset.output[code] = static_cast<char>(byte);
    }
    for (int byte = 0xA0; byte < 256; ++byte) {
        long point = decode_one(from_set, static_cast<unsigned char>(byte));
        charset.input[byte] = static_cast<short>(point < 0 ? -1 : cp437_from_unicode(static_cast<char32_t>(point)));
    }
}

// A well-formed UTF-8 character at the start of text: its length and point,
// or length 0 where none starts (a stray byte, an overlong form, a surrogate,
// a point beyond U+10FFFF, or a character the text ends inside).
struct Utf8Character {
    std::size_t length;
    char32_t point;
};

Utf8Character utf8_character(std::string_view text) {
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || text.size() < length) return {0, 0};
    // The second byte's range is narrower after the leads of the forms that are not allowed.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(text[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, 0};
        point = (point << 6) | (next & 0x3F);
    }
    return {length, point};
}

}  // namespace

// UTF-8, or the tables of a one-byte set built with iconv; ASCII stand-ins when
// iconv does not know the set.
Charset charset_named(const char* codeset) {
    Charset charset = ascii_charset();
    if (codeset == nullptr || *codeset == '\0') return charset;
    if (names_utf8(codeset)) {
        charset.utf8 = true;
        return charset;
    }
    iconv_t to_set = iconv_open(codeset, "UTF-32LE");
    iconv_t from_set = iconv_open("UTF-32LE", codeset);
    if (to_set != reinterpret_cast<iconv_t>(-1) && from_set != reinterpret_cast<iconv_t>(-1))
        take_from_set(charset, to_set, from_set);
    if (to_set != reinterpret_cast<iconv_t>(-1)) iconv_close(to_set);
    if (from_set != reinterpret_cast<iconv_t>(-1)) iconv_close(from_set);
    return charset;
}

// The set named by the locale that LC_ALL, LC_CTYPE or LANG choose, read from
// a locale object of its own: the process stays in the C locale, so that no
// other library call (the case or class of a character) follows the user's
// locale. A locale that cannot be loaded leaves ASCII, the C locale's set, as
// setlocale would.
Charset charset_of_locale() {
    locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (chosen == static_cast<locale_t>(0)) return charset_named(nullptr);
    Charset charset = charset_named(nl_langinfo_l(CODESET, chosen));
    freelocale(chosen);
    return charset;
}

// A glyph's UTF-8 bytes, or its one byte from the table: the set's own, or
// the ASCII look-alike of a glyph that a UTF-8 terminal would draw two cells wide.
std::string_view charset_glyph(const Charset& charset, unsigned char code) {
    if (charset.utf8 && !(charset.wide_ambiguous && cp437_ambiguous_width(code))) return cp437_glyph(code);
    return std::string_view(&charset.output[code], 1);
}

std::string screen_codes(std::string_view text, const Charset& charset) {
    std::string codes;
    while (!text.empty()) {
        auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        int code = byte < 0x80 ? byte : -1;
        if (byte >= 0x80 && !charset.utf8) {
            code = charset.input[byte];
        } else if (byte >= 0x80) {
            Utf8Character character = utf8_character(text);
            if (character.length != 0) code = cp437_from_unicode(character.point);
            if (code >= 0) taken = character.length;
        }
        codes += static_cast<char>(code >= 0 ? code : byte);
        text.remove_prefix(taken);
    }
    return codes;
}
