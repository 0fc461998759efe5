// Names as ringwait-slot's messages quote them, in a UTF-8 locale, in the C
// locale and in a one-byte locale (ISO-8859-1, built for the test): the
// locale's own characters as they are, everything else escaped, and the word
// read back by bash as the name.
#include "quoted_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>

#include "test_files.h"

namespace {

// The locales of the table; latin1 is null where it could not be built.
struct Locales {
    TempDir folder;
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t c = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    locale_t latin1 = static_cast<locale_t>(0);

    Locales() {
        if (!build_locale(folder, "de_DE", "ISO-8859-1", "de_DE.ISO-8859-1")) return;
        // Loaded through setlocale, which keeps nothing of LOCPATH (newlocale leaks it).
        setenv("LOCPATH", folder.path.c_str(), 1);
        if (std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr) latin1 = duplocale(LC_GLOBAL_LOCALE);
        std::setlocale(LC_CTYPE, "C");
        unsetenv("LOCPATH");
    }
    ~Locales() {
        for (locale_t locale : {utf8, c, latin1})
            if (locale != static_cast<locale_t>(0)) freelocale(locale);
    }
};

TEST(QuotedName, TheLocalesCharactersAsTheyAreAndEveryOtherByteEscaped) {
    Locales locales;
    ASSERT_NE(locales.utf8, static_cast<locale_t>(0));
    const struct {
        std::string name;
        std::string utf8, c, latin1;
    } cases[] = {
        {"Caf\xc3\xa9.dir", "'Caf\xc3\xa9.dir'", R"('Caf'$'\303\251''.dir')", "'Caf\xc3\xa9.dir'"},
        {"Caf\xe9.dir", R"('Caf'$'\351''.dir')", R"('Caf'$'\351''.dir')", "'Caf\xe9.dir'"},
        {"x\xc2\x9b" "2J.dir", R"('x'$'\302\233''2J.dir')", R"('x'$'\302\233''2J.dir')", "'x\xc2'$'\\233''2J.dir'"},
        {"\x1b[2J", R"(''$'\033''[2J')", R"(''$'\033''[2J')", R"(''$'\033''[2J')"},
        {"one\ntwo\rthree\t.dir", R"('one'$'\n''two'$'\r''three'$'\t''.dir')",
         R"('one'$'\n''two'$'\r''three'$'\t''.dir')", R"('one'$'\n''two'$'\r''three'$'\t''.dir')"},
        {"a\x01\x7f" "b", R"('a'$'\001\177''b')", R"('a'$'\001\177''b')", R"('a'$'\001\177''b')"},
        {"\xff", R"(''$'\377')", R"(''$'\377')", "'\xff'"},
        {"it's.dir", R"("it's.dir")", R"("it's.dir")", R"("it's.dir")"},
        {"it's $HOME", R"('it'\''s $HOME')", R"('it'\''s $HOME')", R"('it'\''s $HOME')"},
        {"'\x1b'", R"(''\'''$'\033'\''')", R"(''\'''$'\033'\''')", R"(''\'''$'\033'\''')"},
        {"", "''", "''", "''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted_name(c.name, locales.utf8), c.utf8);
        EXPECT_EQ(quoted_name(c.name, locales.c), c.c);
        if (locales.latin1 != static_cast<locale_t>(0)) {
            EXPECT_EQ(quoted_name(c.name, locales.latin1), c.latin1);
        }
    }
    if (locales.latin1 == static_cast<locale_t>(0)) GTEST_SKIP() << "no de_DE.ISO-8859-1 here for its column";
}

// What bash makes of the word: the value it assigns from it.
std::string read_back_by_bash(const std::string& word) {
    int out[2];
    if (pipe(out) != 0) return "(no pipe)";
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        char lang[] = "LC_ALL=C";
        char* envp[] = {lang, nullptr};
        execle("/bin/bash", "bash", "-c", "eval \"name=$1\" && printf %s \"$name\"", "bash", word.c_str(), nullptr,
               envp);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}

// The first control code the text would send in the locale (C0, DEL, or C1
// as a byte or a UTF-8 character), or -1 when there is none.
long first_control(std::string_view text, bool utf8) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return byte;
        if (!utf8 && byte >= 0x80 && byte <= 0x9f) return byte;
        if (utf8 && byte == 0xc2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return next;
        }
    }
    return -1;
}

// True when the text is whole UTF-8 characters.
bool valid_utf8(std::string_view text, locale_t utf8) {
    locale_t saved = uselocale(utf8);
    std::mbstate_t state{};
    bool valid = true;
    for (std::size_t length; valid && !text.empty(); text.remove_prefix(length)) {
        length = std::mbrtowc(nullptr, text.data(), text.size(), &state);
        valid = length != 0 && length <= text.size();
    }
    uselocale(saved);
    return valid;
}

// Every byte 1 to 255, together and each alone between letters, sends no
// control code to the terminal in any of the locales, and the word is the name.
TEST(QuotedName, NoByteReachesTheTerminalAsAControlAndBashReadsTheNameBack) {
    Locales locales;
    std::vector<std::string> names{""};
    for (int byte = 1; byte < 256; ++byte) {
        names[0] += static_cast<char>(byte);
        names.push_back(std::string("a") + static_cast<char>(byte) + "b");
    }
    const struct {
        const char* what;
        locale_t locale;
        bool utf8;
    } cases[] = {{"C.UTF-8", locales.utf8, true}, {"C", locales.c, false}, {"ISO-8859-1", locales.latin1, false}};
    for (const auto& c : cases) {
        if (c.locale == static_cast<locale_t>(0)) continue;
        SCOPED_TRACE(c.what);
        std::string all_words;
        for (const std::string& name : names) {
            std::string word = quoted_name(name, c.locale);
            EXPECT_EQ(first_control(word, c.utf8), -1) << word;
            if (c.utf8) {
                EXPECT_TRUE(valid_utf8(word, locales.utf8)) << word;
            }
            all_words += word + ' ';
        }
        // One bash for all the words: each name, then a separating space.
        std::string expected;
        for (const std::string& name : names) expected += name + ' ';
        EXPECT_EQ(read_back_by_bash("$(printf '%s ' " + all_words + ")"), expected);
    }
}

}  // namespace
