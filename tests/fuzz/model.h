// What the fuzz targets hold the code to: the two dial-file layouts written
// out on their own, an exact model of a whole run (exit status, the file
// afterwards, the keys taken, the Dial lines shown), the DOS name rule of the
// directory search, and the keys whose codes are known. Written from what the
// programs must do, never from the code under test, so a fault in the code
// cannot hide in the oracle too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One edition's dial file and texts.
struct EditionFacts {
    const char* name;          // "ringwait20" or "ringwait11"
    std::size_t file_size;     // the bytes read from the start of the file
    std::size_t header;        // bytes before entry 0
    std::size_t entry;         // bytes of each entry
    std::size_t number_at;     // where number starts in an entry; who starts at 0
    std::size_t script_at;     // where the script name starts; it runs to the entry's end
    unsigned char empty_byte;  // each of the first 24 bytes of an empty entry's who
    const char* extension;     // of the script files, upper case
    const char* dial_format;   // the Dial line
    std::size_t later_size;    // a file this long or longer is of a later release; 0 for none
};

extern const EditionFacts facts_r20;
extern const EditionFacts facts_r11;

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

// A script entry of the keyboard: a code 0 to 255, or one wait with no key
// (the clock moves on by its next step).
constexpr int model_wait = -1;

struct RunScenario {
    const EditionFacts* edition;
    PathKind path;
    std::vector<unsigned char> file;  // the dial file's bytes before the run
    std::vector<std::string> names;   // the current directory's entries, in search order
    std::int64_t clock_start;         // seconds since the epoch, read as UTC
    std::vector<long> steps;          // the clock's steps at each wait; 1 once they run out
    std::vector<int> keys;            // codes and model_wait entries; ESC for ever after
    std::vector<FilePlan> plans;
};

struct RunPrediction {
    int status;                             // 0 or 4
    std::vector<unsigned char> file;        // every byte of the file afterwards
    long key_reads;                         // codes taken from the keyboard
    std::vector<std::string> dial_lines;    // row 4 at each key read of the entry choice
    bool searched;                          // the directory was searched
};

// The run the scenario must give.
RunPrediction predict_run(const RunScenario& scenario);

// The name the directory search must give for a directory entry: a valid 8.3
// name with the extension, in upper case; empty when it must be skipped.
std::string dos_name(const std::string& entry, const char* extension);

// A key of a terminal and the codes the program must get for it: none for a
// sequence that stands for no key (a report, an unknown sequence, an Alt-key).
struct KnownKey {
    std::string bytes;
    std::vector<int> codes;
    bool needs_pause;  // a lone ESC, which only a pause makes the ESC key, or a CR, which an LF may follow
};

// Every known key of a UTF-8 terminal, or of one that uses ISO 8859-1: the
// terminals' keys, their 8-bit forms, the controls, some code-page-437 letters
// and sequences that stand for nothing.
const std::vector<KnownKey>& known_keys(bool utf8);
