// Fuzzes the real keyboard reading a stream from a pipe, typed in UTF-8 or
// ISO 8859-1 as the first byte of the input says. The whole stream is
// in the pipe before the first read and the writing end is closed, so no
// pause lies inside it: the codes must be those of the decoder over the whole
// stream, in order, however the keyboard's buffer and ring of codes fill and
// wrap, and once the input has ended every further read must tell so.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "key_streams.h"
#include "keyboard.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "keyboard_fuzz: %s\n", what);
    std::abort();
}

constexpr int reads_after_end = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 60000) return 0;  // more than a pipe holds without a reader
    const Charset& charset = data[0] % 4 == 0 ? latin1_charset() : utf8_charset();
    std::vector<unsigned char> stream(data + 1, data + size);
    std::vector<int> expected = decode_whole(stream, charset);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("no pipe");
    if (!stream.empty() && write(ends[1], stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()))
        fail("the pipe took less than the stream");
    close(ends[1]);
    Keyboard::start(ends[0], charset);
    std::vector<int> codes;
    for (std::size_t i = 0; i < expected.size(); ++i) codes.push_back(Keyboard::read_key());
    close(ends[0]);
    if (codes != expected) fail("the codes are not the decoder's");
    for (int i = 0; i < reads_after_end; ++i)
        if (Keyboard::read_key() != key_input_ended || Keyboard::key_waiting() == 0)
            fail("a read after the end does not tell the end of input");
    return 0;
}
