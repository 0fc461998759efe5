// Names in ringwait-slot's messages (a path, an argument as typed), quoted the
// way GNU tools quote a name in theirs: in the locale's own characters, so a
// UTF-8 name reads as it was typed, with every control byte and every byte the
// locale cannot decode escaped, so that no control code reaches the terminal
// that shows the message. The quoted form is also a word that bash, ksh and
// zsh read back as the name.
#pragma once

#include <locale.h>

#include <string>
#include <string_view>

// The name as one quoted shell word, its characters read in the locale:
// 'Café.dir' in a UTF-8 locale; 'Caf'$'\303\251''.dir' in the C locale,
// where the two bytes of é are no character; 'a'$'\n''b.dir' for a line feed;
// "it's.dir" for a name whose only special character is a single quote, and
// 'a'\''$b' for one that also holds another.
std::string quoted_name(std::string_view name, locale_t locale);
