// What the fuzz targets hold the code to: the two dial-file layouts and the
// editions' texts written out on their own, an exact model of a whole run
// (exit status, the file afterwards, the keys taken, the whole screen at each
// key read, at each wait and at the end), the DOS name rule of the directory search, and
// the keys whose codes are known. Written from what the programs must do,
// never from the code under test, so a fault in the code cannot hide in the
// oracle too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fakes.h"
#include "model_screen.h"

// One edition's dial file and texts.
struct EditionFacts {
    const char* name;          // "ringwait20" or "ringwait11"
    const char* title;         // between the double lines of the title bar
    std::size_t file_size;     // the bytes read from the start of the file
    std::size_t header;        // bytes before entry 0
    std::size_t entry;         // bytes of each entry
    std::size_t number_at;     // where number starts in an entry; who starts at 0
    std::size_t script_at;     // where the script name starts; it runs to the entry's end
    unsigned char empty_byte;  // each of the first 24 bytes of an empty entry's who
    const char* extension;     // of the script files, upper case; it also names the script on the Dial line
    const char* question;      // the script question, with the line feed and return before it
    int answer_column;         // where the answer's echo starts: on the question's 'Y'
    const char* no_files;      // shown when no script file matches
    std::size_t later_size;    // a file this long or longer is of a later release; 0 for none
    const char* release;       // the release named when a file is of another
};

extern const EditionFacts facts_r20;
extern const EditionFacts facts_r11;

// True when the two texts are the same but for the case of ASCII letters.
bool same_letters(const std::string& a, const char* b);

// What the command line names.
enum class PathKind { dial_file, none, empty, missing, folder, fifo, read_only };

// The calls on the dial file, in the order the failure plans count them.
enum class FileStep { identify_path, identify, open, read, write, sync, close };
constexpr int file_step_kinds = 7;

// One planned misbehaviour: the nth call of a kind fails with error (EINTR
// among them), or, with error 0, moves at most most bytes.
struct FilePlan {
    FileStep step;
    int nth;
    int error;
    std::size_t most;
};

// The keys are a script of the keyboard's stand-in (fakes.h): codes 0 to
// 255, codes of a paste, and waits of some seconds in which no key comes and
// the clock moves on by them (by the next fuzzed step instead, while there
// are steps left). A paste comes as paste_mark, then each of its digits and
// colons as paste_mark plus the character; none of it is a typed key.
constexpr int paste_mark = 0x100;
constexpr bool pasted(int code) { return code >= paste_mark; }

struct RunScenario {
    const EditionFacts* edition;
    PathKind path;
    std::string path_text;            // what the command line names, as the messages show it
    std::vector<unsigned char> file;  // the dial file's bytes before the run
    std::vector<std::string> names;   // the current directory's entries, in search order
    std::int64_t clock_start;         // seconds since the epoch, read as UTC
    std::vector<long> steps;          // the clock's steps at the first waits
    std::vector<int> keys;            // codes and waits; the input ends after the last
    long sleep_seconds = 1;           // each sleep's step once the input has ended and the steps have run out
    std::vector<FilePlan> plans;
};

struct RunPrediction {
    int status = 4;                         // 0 or 4
    std::vector<unsigned char> file;        // every byte of the file afterwards
    long key_reads = 0;                     // codes taken from the keyboard
    std::vector<ModelScreen> screens;       // the screen as each key is read
    std::vector<ModelScreen> waits;         // the screen as each wait begins, shown while it lasts
    bool searched = false;                  // the directory was searched
    ModelScreen end;                        // the screen when the run ends
};

// Fills prediction with the run the scenario must give; its vectors keep
// their room from one call to the next.
void predict_run(const RunScenario& scenario, RunPrediction& prediction);

// The name the directory search must give for a directory entry: a valid 8.3
// name with the extension, in upper case; empty when it must be skipped.
std::string dos_name(const std::string& entry, const char* extension);

// Where a report of the cursor's position has it; row 0 for no report.
struct CursorAt {
    int row = 0;
    int column = 0;
    bool operator==(const CursorAt&) const = default;
};

// A key of a terminal and the codes the program must get for it: none for a
// sequence that stands for no key (a report, an unknown sequence). Every
// proper start of a key of more than one byte is unfinished (more must
// follow), but for the CR of CR LF and CR NUL, which is an Enter already, and
// an ESC before another ESC, which is the ESC key. A report of the cursor's
// position gives no code, but is passed on.
struct KnownKey {
    std::string bytes;
    std::vector<int> codes;
    CursorAt report{};
};

// Every known key of a UTF-8 terminal, or of one that uses ISO 8859-1: the
// terminals' keys, their 8-bit forms, the controls, some code-page-437
// letters, sequences that stand for nothing and ESC sequences that a control
// cuts short.
const std::vector<KnownKey>& known_keys(bool utf8);
