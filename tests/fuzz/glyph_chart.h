// The glyphs of the PC's code page 437 as the renderer target expects them,
// written out here from the published chart of the code page rather than
// taken from the program's own table: sixteen rows of sixteen glyphs, row n
// holding codes 16n to 16n + 15, decoded from this UTF-8 text when the target
// is built.
#pragma once

#include <array>
#include <cstddef>

namespace glyph_chart_detail {

// clang-format off
inline constexpr const char* chart_rows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
};
// clang-format on

// The chart decoded, each row's UTF-8 characters in turn; a row that does
// not hold sixteen stops the build.
constexpr std::array<char32_t, 256> decode_chart() {
    std::array<char32_t, 256> points{};
    std::size_t code = 0;
    for (const char* row : chart_rows) {
        const std::size_t row_start = code;
        for (std::size_t i = 0; row[i] != 0 && code < points.size(); ++code) {
            auto byte = static_cast<unsigned char>(row[i++]);
            int extra = byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
            char32_t point = extra == 2 ? byte & 0x0F : extra == 1 ? byte & 0x1F : byte;
            for (int k = 0; k < extra; ++k) point = point << 6 | (static_cast<unsigned char>(row[i++]) & 0x3F);
            points[code] = point;
        }
        if (code != row_start + 16) throw "a row of the chart does not hold sixteen glyphs";
    }
    return points;
}

}  // namespace glyph_chart_detail

// The Unicode character that shows each code: code 0 shows as a blank and
// 255 as a no-break space, as on the PC.
inline constexpr std::array<char32_t, 256> chart_glyphs = glyph_chart_detail::decode_chart();

constexpr char32_t chart_glyph(unsigned char code) { return chart_glyphs[code]; }

// True for the codes that show nothing: the blanks.
constexpr bool chart_blank(unsigned char code) { return chart_glyph(code) == U' ' || chart_glyph(code) == U'\u00a0'; }
