// The real keyboard and the real wait, reading from a pipe: the ESC timeout,
// a sequence split by a pause, codes beyond what the ring holds at once, the
// end of input, an Enter of two bytes however late, a paste's wait, a string
// longer than a read, and the wait's wake-up on a key and at the end of the
// second read.
#include <fcntl.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "keyboard.h"
#include "terminal.h"
#include "wait.h"

namespace {

using std::chrono::milliseconds;
using Stopwatch = std::chrono::steady_clock;

// The character set the keys are typed in.
const Charset& utf8() {
    static const Charset charset = charset_named("UTF-8");
    return charset;
}

// The next key code, waiting for one as the dialogues do.
int next_key() {
    while (Keyboard::key_waiting() == 0) Wait::for_key_until(monotonic_ns() + second_ns);
    return Keyboard::read_key();
}

// Each test types into a fresh pipe that the keyboard reads; the screen goes
// to /dev/null.
struct KeyboardTest : testing::Test {
    int keys[2] = {-1, -1};

    void SetUp() override {
        static const bool terminal_started = [] {
            Terminal::start(open("/dev/null", O_RDONLY), open("/dev/null", O_WRONLY), charset_named("UTF-8"));
            return true;
        }();
        (void)terminal_started;
        ASSERT_EQ(pipe(keys), 0);
        Keyboard::start(keys[0], utf8());
    }
    void TearDown() override {
        close(keys[0]);
        if (keys[1] >= 0) close(keys[1]);
    }
    void type(const std::string& bytes) const {
        ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end_input() {
        close(keys[1]);
        keys[1] = -1;
    }
};

// Milliseconds since start.
long elapsed_ms(Stopwatch::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Stopwatch::now() - start).count();
}

TEST_F(KeyboardTest, LoneEscapeIsTakenPromptly) {
    type("\x1b");
    Stopwatch::time_point start = Stopwatch::now();
    EXPECT_EQ(next_key(), key_esc);
    // The rest of a sequence is waited for briefly; a key held for seconds is broken.
    EXPECT_LT(elapsed_ms(start), 1000);
}

TEST_F(KeyboardTest, SequenceSplitByAShortPauseIsOneKey) {
    std::thread typist([this] {
        type("\x1b[");
        std::this_thread::sleep_for(milliseconds(15));
        type("A");
        std::this_thread::sleep_for(milliseconds(15));
        type("\x1b");
        std::this_thread::sleep_for(milliseconds(10));
        type("OP");
    });
    std::vector<int> codes;
    for (int i = 0; i < 4; ++i) codes.push_back(next_key());
    typist.join();
    EXPECT_EQ(codes, (std::vector<int>{0, 72, 0, 59}));  // Up, then F1
}

// Far more codes than the keyboard holds decoded at once, in one burst: none
// is lost or out of order, keys of two codes included.
TEST_F(KeyboardTest, BurstBeyondTheRingKeepsEveryCodeInOrder) {
    std::string burst;
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i) {
        char digit = static_cast<char>('0' + i % 10);
        burst += digit;
        expected.push_back(digit);
        if (i % 3 == 0) {
            burst += "\x1b[B";
            expected.insert(expected.end(), {0, 80});
        }
    }
    type(burst);
    std::vector<int> codes;
    while (codes.size() < expected.size()) codes.push_back(next_key());
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(Keyboard::key_waiting(), 0);
}

// The end of input is no key: an ESC typed before it is still the ESC key,
// and then every read tells the end.
TEST_F(KeyboardTest, EndOfInputIsNoKey) {
    type("n\x1b");
    end_input();
    EXPECT_EQ(next_key(), 'n');
    EXPECT_EQ(next_key(), key_esc);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(Keyboard::key_waiting(), 0);
        EXPECT_EQ(next_key(), key_input_ended);
    }
}

// An LF right after a CR is part of the same Enter, however late a slow link
// brings it: a moment later, or well after the key wait has run out.
TEST_F(KeyboardTest, LineFeedAfterACarriageReturnIsPartOfItsEnterHoweverLate) {
    for (int pause_ms : {10, 300}) {
        SCOPED_TRACE(pause_ms);
        std::thread typist([this, pause_ms] {
            type("\r");
            std::this_thread::sleep_for(milliseconds(pause_ms));
            type("\nq");
        });
        std::vector<int> codes;
        do codes.push_back(next_key());
        while (codes.back() != 'q');
        typist.join();
        EXPECT_EQ(codes, (std::vector<int>{13, 'q'}));
    }
}

// A paste goes on across a pause far longer than the key wait, as a slow
// link leaves inside one: its letters stay dropped and its digits pasted. One
// whose end marker never comes is over once no byte has come for a second,
// and what is typed after that is keys again.
TEST_F(KeyboardTest, APasteOutlastsTheKeyWaitButNotALostEndMarker) {
    std::thread typist([this] {
        type("\x1b[200~1");
        std::this_thread::sleep_for(milliseconds(250));
        type("y2\x1b[201~y\x1b[200~3");
        std::this_thread::sleep_for(milliseconds(2500));
        type("y");
        end_input();
    });
    std::vector<int> codes;
    do codes.push_back(next_key());
    while (codes.size() < 7 && codes.back() != key_input_ended);
    typist.join();
    EXPECT_EQ(codes, (std::vector<int>{key_paste, key_paste + '1', key_paste + '2', 'y', key_paste,
                                       key_paste + '3', 'y'}));
}

// A string far longer than a read is dropped whole: the key after it is the first.
TEST_F(KeyboardTest, LongStringLeavesNoKey) {
    std::thread typist([this] {
        type("\x1b]0;" + std::string(100000, 'x') + "\x1b\\y");
        end_input();
    });
    int keys_before = 0;
    for (int key = next_key(); key != 'y' && key != key_input_ended; key = next_key())
        ++keys_before;
    typist.join();
    EXPECT_EQ(keys_before, 0);
}

// Milliseconds from start until the wait for a key returned.
long wait_for_key_ms() {
    Stopwatch::time_point start = Stopwatch::now();
    while (Keyboard::key_waiting() == 0) Wait::for_key_until(Clock::end_of_second(Clock::now()));
    return elapsed_ms(start);
}

TEST_F(KeyboardTest, WaitWakesOnAKey) {
    std::thread typist([this] {
        std::this_thread::sleep_for(milliseconds(100));
        type("y");
    });
    long waited = wait_for_key_ms();
    typist.join();
    EXPECT_EQ(next_key(), 'y');
    EXPECT_GE(waited, 50);
    EXPECT_LT(waited, 2000);
}

// Sleeps until the system's clock is at_ns into a second.
void sleep_until_into_a_second(long at_ns) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long ns = at_ns - now.tv_nsec;
    if (ns < 0) ns += 1'000'000'000L;
    const timespec pause{0, ns};
    nanosleep(&pause, nullptr);
}

// With no key the wait ends when the second of the clock's reading is over,
// so the panel can show the next one: never sooner, never a whole second late.
// Each wait starts 0.7 s into a second, where one lasting a whole second
// would end 0.7 s into the next.
TEST_F(KeyboardTest, WaitWakesWhenTheSecondReadIsOver) {
    for (int i = 0; i < 2; ++i) {
        timespec before{};
        TimeOfDay reading{};
        timespec after{};
        do {
            sleep_until_into_a_second(700'000'000L);
            clock_gettime(CLOCK_REALTIME, &before);
            reading = Clock::now();
            clock_gettime(CLOCK_REALTIME, &after);
        } while (before.tv_sec != after.tv_sec);
        Wait::for_key_until(Clock::end_of_second(reading));
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        EXPECT_EQ(now.tv_sec, before.tv_sec + 1);
        EXPECT_LT(now.tv_nsec, 500'000'000L);
    }
}

// A read that fails (a link reset, a directory for input) is the end of
// input, told at once, not a wait that reads the error again and again.
TEST(KeyboardReadError, IsTheEndOfInput) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[0], "x", 1), 1);
    close(pair[1]);  // with a byte unread: the other end reads ECONNRESET
    const int directory = open("/", O_RDONLY);
    for (int fd : {pair[0], directory}) {
        Keyboard::start(fd, utf8());
        alarm(10);  // a wait that spins on the error never returns: the alarm ends the test
        Wait::for_key_until(monotonic_ns() + second_ns);
        alarm(0);
        ASSERT_NE(Keyboard::key_waiting(), 0) << "the wait for descriptor " << fd << " went on";
        EXPECT_EQ(next_key(), key_input_ended);
        close(fd);
    }
}

}  // namespace
