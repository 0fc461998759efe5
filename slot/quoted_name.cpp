// Quoting of names for the messages. A printable character of the locale goes
// out as it is, inside single quotes; a run of control bytes and undecodable
// bytes goes out as one $'...' word of C escapes between them ('a'$'\033''b'),
// a single quote as '\''. A name whose single quote is the only character the
// shell would treat specially goes in double quotes instead, which read more
// easily ("it's.dir").
#include "quoted_name.h"

#include <ctype.h>
#include <wctype.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// One character of a name as the locale reads it, or one byte that is none.
struct NameCharacter {
    std::string_view bytes;
    bool printable;
};

// The character text starts with, in the thread's locale. A byte that begins
// no character, or one that the name ends inside of, stands alone, unprintable.
NameCharacter first_character(std::string_view text, locale_t locale) {
    if (MB_CUR_MAX == 1) return {text.substr(0, 1), isprint_l(static_cast<unsigned char>(text[0]), locale) != 0};
    std::mbstate_t state{};
    wchar_t wide = 0;
    std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
    if (length == 0 || length > text.size()) return {text.substr(0, 1), false};
    return {text.substr(0, length), iswprint_l(static_cast<wint_t>(wide), locale) != 0};
}

// The characters of the name in the locale; the thread's own locale is left as it was.
std::vector<NameCharacter> characters_of(std::string_view name, locale_t locale) {
    locale_t saved = uselocale(locale);
    std::vector<NameCharacter> characters;
    while (!name.empty()) {
        characters.push_back(first_character(name, locale));
        name.remove_prefix(characters.back().bytes.size());
    }
    uselocale(saved);
    return characters;
}

// True for a character that means the same in double quotes as in single
// ones: any printable character but the four that double quotes still give
// a meaning ($, `, \ and "), and ! (bash's history expansion).
bool same_in_double_quotes(const NameCharacter& character) {
    return character.printable && (character.bytes.size() > 1 || std::strchr("$`\\\"!", character.bytes[0]) == nullptr);
}

// True when the name holds a single quote and nothing else that double quotes
// would change.
bool fits_double_quotes(const std::vector<NameCharacter>& characters) {
    bool quote = false;
    for (const NameCharacter& character : characters) {
        if (!same_in_double_quotes(character)) return false;
        quote = quote || character.bytes == "'";
    }
    return quote;
}

// The quoted word as it is built: whether a $'...' run of escapes is open.
struct QuotedWord {
    std::string text = "'";
    bool escaping = false;
};

// Appends one C escape (the part after the backslash), opening a run of them when none is open.
void append_escape(QuotedWord& word, std::string_view escape) {
    if (!word.escaping) word.text += "'$'";
    word.escaping = true;
    word.text += '\\';
    word.text += escape;
}

// Appends bytes shown as they are, back inside plain single quotes.
void append_plain(QuotedWord& word, std::string_view bytes) {
    if (word.escaping) word.text += "''";
    word.escaping = false;
    word.text += bytes;
}

// The letter of the C escape of a control byte that has one (\n, \t, ...), or 0.
char escape_letter(std::string_view bytes) {
    static constexpr char controls[] = "\a\b\f\n\r\t\v";
    static constexpr char letters[] = "abfnrtv";
    const void* at = bytes.size() == 1 ? std::memchr(controls, bytes[0], sizeof controls - 1) : nullptr;
    return at == nullptr ? '\0' : letters[static_cast<const char*>(at) - controls];
}

// Appends a byte as three octal digits.
void append_octal(QuotedWord& word, unsigned char byte) {
    const char digits[] = {static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    append_escape(word, std::string_view(digits, 3));
}

// Appends one character: a quote closes the word, escaped, and opens it again.
void append_character(QuotedWord& word, const NameCharacter& character) {
    if (character.bytes == "'") {
        word.text += "'\\''";
        word.escaping = false;
    } else if (char letter = escape_letter(character.bytes); letter != '\0') {
        append_escape(word, std::string_view(&letter, 1));
    } else if (character.printable) {
        append_plain(word, character.bytes);
    } else {
        for (char byte : character.bytes) append_octal(word, static_cast<unsigned char>(byte));
    }
}

}  // namespace

std::string quoted_name(std::string_view name, locale_t locale) {
    std::vector<NameCharacter> characters = characters_of(name, locale);
    if (fits_double_quotes(characters)) return "\"" + std::string(name) + "\"";
    QuotedWord word;
    for (const NameCharacter& character : characters) append_character(word, character);
    return word.text + "'";
}
