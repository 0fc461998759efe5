// The key codes the dialogues act on by name, and the codes that stand for
// no key: the end of input and a paste. The decoder gives them and the
// keyboard passes them on, so both build on this file alone.
#pragma once

// The key codes the dialogues act on by name.
constexpr int key_bsp = 8;
constexpr int key_cr = 13;
constexpr int key_esc = 27;

// What read_key gives once the input has ended; no key has this code.
constexpr int key_input_ended = -1;

// A paste is no key: what the terminal's bracketed paste sends between its
// markers is text, and none of it is typed. It comes as key_paste, then each
// of its digits and colons as key_paste plus the character's code; the rest
// of it (line ends, controls, escape sequences) is dropped, so no part of a
// paste is an Enter, an ESC or a cursor key.
constexpr int key_paste = 0x100;

// True for what a paste gives: key_paste and its digits and colons.
constexpr bool is_pasted(int code) { return code >= key_paste; }
