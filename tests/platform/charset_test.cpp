// The character sets of terminals whose locale is not UTF-8: every cell goes
// out as one printable byte of the set, the set's own glyph where it has one and
// an ASCII stand-in where not, and typed bytes come back as the codes they show.
// And a UTF-8 terminal that draws the glyphs of ambiguous width two cells wide:
// which those glyphs are, and the one-cell look-alikes it gets for them.
#include <gtest/gtest.h>

#include <iconv.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ambiguous_width.h"
#include "charset.h"
#include "cp437.h"

namespace {

// A glyph and the byte it must go out as.
struct GlyphByte {
    unsigned char code;
    unsigned char byte;
};

// A typed byte and the code it must stand for (-1: none).
struct ByteCode {
    unsigned char byte;
    int code;
};

struct SetCase {
    const char* codeset;
    std::vector<GlyphByte> output;
    std::vector<ByteCode> input;
};

// Cases written from the sets' published tables.
const SetCase set_cases[] = {
    {"ANSI_X3.4-1968",
     {{'A', 'A'}, {' ', ' '}, {'~', '~'}, {130, 'e'}, {128, 'C'}, {154, 'U'}, {205, '='}, {196, '-'}, {179, '|'},
      {186, '|'}, {201, '+'}, {218, '+'}, {206, '+'}, {0, ' '}, {255, ' '}, {27, '<'}, {127, '^'}},
     {{'a', 'a'}, {0x1B, 0x1B}, {0xE9, -1}, {0xA0, -1}, {0x9B, -1}}},
    {"ISO-8859-1",
     {{130, 0xE9}, {128, 0xC7}, {156, 0xA3}, {225, 0xDF}, {248, 0xB0}, {20, 0xB6}, {21, 0xA7}, {171, 0xBD},
      {205, '='}, {158, 'P'}, {176, '.'}, {255, ' '}},
     {{0xE9, 130}, {0xC7, 128}, {0xA0, 255}, {0xBD, 171}, {0xA9, -1}, {0xC0, -1}, {0x85, -1}, {0x9B, -1}}},
    {"ISO-8859-15",
     {{130, 0xE9}, {157, 0xA5}, {171, '%'}, {172, '%'}, {205, '='}},
     {{0xE9, 130}, {0xBD, -1}, {0xA4, -1}}},
    // KOI8-R has the double lines in 0xA0-0xBF, and single lines, shades and
    // blocks in 0x80-0x9F, which never go out.
    {"KOI8-R",
     {{205, 0xA0}, {186, 0xA1}, {201, 0xA5}, {196, '-'}, {179, '|'}, {219, '#'}, {130, 'e'}, {248, 'o'}},
     {{0xA0, 205}, {0xC1, -1}, {0x80, -1}}},
    // Code page 850 keeps code page 437's accented letters in 0x80-0x9F, which never go out.
    {"CP850",
     {{225, 0xE1}, {205, 0xCD}, {201, 0xC9}, {160, 0xA0}, {130, 'e'}, {129, 'u'}, {179, 0xB3}},
     {{0xE1, 225}, {0xCD, 205}, {0xA0, 160}, {0x82, -1}}},
    // A set iconv does not know gets the ASCII stand-ins.
    {"NO-SUCH-SET", {{130, 'e'}, {205, '='}, {'x', 'x'}}, {{0xE9, -1}}},
};

// True when glibc's iconv here converts to and from the set.
bool iconv_knows(const char* codeset) {
    iconv_t to = iconv_open(codeset, "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(to);
    return true;
}

// True for a byte that a terminal in a one-byte set shows as a character.
bool printable(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

TEST(Charset, OneByteSetsShowEachGlyphAsOnePrintableByte) {
    for (const SetCase& set : set_cases) {
        if (std::string(set.codeset) != "NO-SUCH-SET" && !iconv_knows(set.codeset)) {
            std::printf("iconv has no %s here; its case is left out\n", set.codeset);
            continue;
        }
        SCOPED_TRACE(set.codeset);
        Charset charset = charset_named(set.codeset);
        EXPECT_FALSE(charset.utf8);
        for (int code = 0; code < 256; ++code) {
            auto byte = static_cast<unsigned char>(charset.output[code]);
            EXPECT_TRUE(printable(byte)) << "code " << code << " goes out as byte " << int(byte);
            EXPECT_EQ(charset_glyph(charset, static_cast<unsigned char>(code)), std::string(1, charset.output[code]));
            if (code >= 0x20 && code < 0x7F) {
                EXPECT_EQ(byte, code) << "ASCII stays itself";
            }
        }
        for (const GlyphByte& glyph : set.output)
            EXPECT_EQ(static_cast<unsigned char>(charset.output[glyph.code]), glyph.byte) << "code " << int(glyph.code);
        for (const ByteCode& typed : set.input)
            EXPECT_EQ(charset.input[typed.byte], typed.code) << "byte " << int(typed.byte);
    }
}

TEST(Charset, TypedBytesStandForTheCodesWhoseGlyphsTheyShow) {
    for (const SetCase& set : set_cases) {
        if (!iconv_knows(set.codeset)) continue;
        SCOPED_TRACE(set.codeset);
        Charset charset = charset_named(set.codeset);
        for (int byte = 0; byte < 0x80; ++byte) EXPECT_EQ(charset.input[byte], byte);
        for (int byte = 0x80; byte < 0xA0; ++byte) EXPECT_EQ(charset.input[byte], -1) << "C1 byte " << byte;
        // Every glyph that goes out as a byte of the set comes back as its code.
        // Codes below 32 are keys of their own, and 0 and 255 go out as blanks.
        for (int code = 32; code < 255; ++code) {
            auto byte = static_cast<unsigned char>(charset.output[code]);
            if (byte < 0x80) continue;
            EXPECT_EQ(charset.input[byte], code) << "code " << code << " goes out as " << int(byte);
        }
    }
}

// Text as screen codes: the set's characters that code page 437 has as their
// codes, every other byte as it is.
TEST(Charset, TextBecomesTheCodesOfItsCharactersAndOtherBytesStay) {
    const struct {
        const char* codeset;
        std::string text;
        std::string codes;
    } cases[] = {
        {"UTF-8", "Caf\xc3\xa9.dir", "Caf\x82.dir"},
        {"UTF-8", "\xe2\x95\x90\xe2\x96\x91", "\xcd\xb0"},               // double line, light shade
        {"UTF-8", "a\nb\r\x1b[2J\x7f", "a\nb\r\x1b[2J\x7f"},             // controls stay for their glyphs
        {"UTF-8", "x\xc2\x9b" "2J", "x\xc2\x9b" "2J"},                      // a C1 control
        {"UTF-8", "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // none in code page 437
        {"UTF-8", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80"},  // no characters
        {"UTF-8", "\xe9t\xc3", "\xe9t\xc3"},                                 // a stray byte, a cut character
        {"UTF-8", "\xc3\xc3\xa9", "\xc3\x82"},                              // a cut one, then a whole one
        {"ISO-8859-1", "Caf\xe9.dir", "Caf\x82.dir"},
        {"ISO-8859-1", "\x9b\xa9\xc3\xe9", "\x9b\xa9\xc3\x82"},  // C1; (c) and A tilde, none in 437; e acute
        {"ANSI_X3.4-1968", "Caf\xc3\xa9\x1b", "Caf\xc3\xa9\x1b"},
    };
    for (const auto& c : cases) {
        if (!iconv_knows(c.codeset)) continue;
        SCOPED_TRACE(std::string(c.codeset) + " " + c.text);
        EXPECT_EQ(screen_codes(c.text, charset_named(c.codeset)), c.codes);
    }
}

TEST(Charset, Utf8InAnySpellingSendsGlyphsAsUtf8) {
    for (const char* name : {"UTF-8", "utf8", "UTF_8", "Utf-8"}) {
        Charset charset = charset_named(name);
        EXPECT_TRUE(charset.utf8) << name;
        for (unsigned char code : {0, 27, 65, 130, 205, 255})
            EXPECT_EQ(charset_glyph(charset, code), cp437_glyph(code)) << name << " code " << int(code);
    }
    for (const char* name : {"UTF-16", "UTF-88", "UTF", ""}) EXPECT_FALSE(charset_named(name).utf8) << name;
}

// Each glyph's mark of ambiguous width agrees with the list the tests keep,
// written from Unicode's data.
TEST(Charset, TheGlyphsOfAmbiguousWidthAreThoseOfTheUnicodeData) {
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        EXPECT_EQ(cp437_ambiguous_width(c), of_ambiguous_width(cp437_point(c))) << "code " << code;
    }
}

// Where a UTF-8 terminal draws them two cells wide, each goes out as its ASCII
// look-alike, as in a one-byte locale, and every other glyph as before.
TEST(Charset, AWideTerminalGetsOneCellLookAlikesForThem) {
    Charset wide = charset_named("UTF-8");
    wide.wide_ambiguous = true;
    const Charset ascii = charset_named("ANSI_X3.4-1968");
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        const std::string glyph(charset_glyph(wide, c));
        if (of_ambiguous_width(cp437_point(c)))
            EXPECT_EQ(glyph, std::string(1, ascii.output[c])) << "code " << code;
        else
            EXPECT_EQ(glyph, cp437_glyph(c)) << "code " << code;
    }
    EXPECT_EQ(charset_glyph(wide, 205), "=");
    EXPECT_EQ(charset_glyph(wide, 130), "e");
    EXPECT_EQ(charset_glyph(wide, 176), "\u2591");  // the light shade is one cell everywhere
}

// The locale chosen by the environment decides; a locale that does not exist
// leaves the C locale, which is ASCII. The process itself stays in the C
// locale, so that nothing else follows the user's case rules.
TEST(Charset, LocaleOfTheEnvironmentChoosesTheSet) {
    struct Case {
        const char* lc_all;
        bool utf8;
    };
    const Case cases[] = {{"C.UTF-8", true}, {"C", false}, {"xx_NOWHERE.UTF-8", false}};
    const char* saved = std::getenv("LC_ALL");
    std::string saved_value = saved ? saved : "";
    for (const Case& c : cases) {
        setenv("LC_ALL", c.lc_all, 1);
        Charset charset = charset_of_locale();
        EXPECT_EQ(charset.utf8, c.utf8) << c.lc_all;
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << c.lc_all;
        if (!c.utf8) {
            EXPECT_EQ(charset.output[130], 'e') << c.lc_all;
        }
    }
    if (saved)
        setenv("LC_ALL", saved_value.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
