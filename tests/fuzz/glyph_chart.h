// The glyphs of the PC's code page 437 as the renderer target expects them,
// written out here from the published chart of the code page rather than
// taken from the program's own table: sixteen rows of sixteen glyphs, row n
// holding codes 16n to 16n + 15, decoded from this UTF-8 text when the target
// is built. Under each row stand the ASCII look-alikes that the README and
// the man page promise where a glyph cannot go out (a one-byte set without
// it, a terminal that draws it two cells wide): '=', '-', '|' and '+' for the
// box lines, the plain letter for an accented one, the nearest letter or sign
// for the rest, and ASCII as itself.
#pragma once

#include <array>
#include <cstddef>

namespace glyph_chart_detail {

// A row of glyphs and the look-alikes of the same codes.
struct ChartRow {
    const char* glyphs;
    const char* look_alikes;
};

// clang-format off
inline constexpr ChartRow chart_rows[16] = {
    {" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
     " oo*****#o#*****"},
    {"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
     "><|!PS-|^v><L-^v"},
    {" !\"#$%&'()*+,-./",
     " !\"#$%&'()*+,-./"},
    {"0123456789:;<=>?",
     "0123456789:;<=>?"},
    {"@ABCDEFGHIJKLMNO",
     "@ABCDEFGHIJKLMNO"},
    {"PQRSTUVWXYZ[\\]^_",
     "PQRSTUVWXYZ[\\]^_"},
    {"`abcdefghijklmno",
     "`abcdefghijklmno"},
    {"pqrstuvwxyz{|}~⌂",
     "pqrstuvwxyz{|}~^"},
    {"ÇüéâäàåçêëèïîìÄÅ",
     "CueaaaaceeeiiiAA"},
    {"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
     "EaAooouuyOUcLYPf"},
    {"áíóúñÑªº¿⌐¬½¼¡«»",
     "aiounNao?--%%!<>"},
    {"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
     ".:#|++++++|+++++"},
    {"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
     "++++-++++++++=++"},
    {"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
     "+++++++++++#####"},
    {"αßΓπΣσµτΦΘΩδ∞φε∩",
     "aBGpSsutFOOd8fen"},
    {"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
     "=+><||/~o..vn2# "},
};
// clang-format on

// The chart decoded, each row's UTF-8 characters in turn; a row that does
// not hold sixteen stops the build.
constexpr std::array<char32_t, 256> decode_chart() {
    std::array<char32_t, 256> points{};
    std::size_t code = 0;
    for (const ChartRow& chart_row : chart_rows) {
        const char* row = chart_row.glyphs;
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

// The look-alikes, sixteen printable ASCII characters a row; a row that does
// not hold sixteen, or an ASCII glyph that is not its own look-alike, stops
// the build.
constexpr std::array<char, 256> decode_look_alikes(const std::array<char32_t, 256>& glyphs) {
    std::array<char, 256> look_alikes{};
    for (std::size_t row = 0; row < 16; ++row) {
        for (std::size_t column = 0; column < 16; ++column) {
            char c = chart_rows[row].look_alikes[column];
            if (c < 0x20 || c > 0x7E) throw "a look-alike row is short, or holds what is not printable ASCII";
            const std::size_t code = row * 16 + column;
            if (glyphs[code] >= 0x20 && glyphs[code] < 0x7F && glyphs[code] != static_cast<char32_t>(c))
                throw "an ASCII glyph is not its own look-alike";
            look_alikes[code] = c;
        }
        if (chart_rows[row].look_alikes[16] != 0) throw "a look-alike row holds more than sixteen";
    }
    return look_alikes;
}

}  // namespace glyph_chart_detail

// The Unicode character that shows each code: code 0 shows as a blank and
// 255 as a no-break space, as on the PC.
inline constexpr std::array<char32_t, 256> chart_glyphs = glyph_chart_detail::decode_chart();

constexpr char32_t chart_glyph(unsigned char code) { return chart_glyphs[code]; }

// The ASCII look-alike of each code's glyph.
inline constexpr std::array<char, 256> chart_look_alikes = glyph_chart_detail::decode_look_alikes(chart_glyphs);

constexpr char chart_look_alike(unsigned char code) { return chart_look_alikes[code]; }

// True for the codes that show nothing: the blanks.
constexpr bool chart_blank(unsigned char code) { return chart_glyph(code) == U' ' || chart_glyph(code) == U'\u00a0'; }
