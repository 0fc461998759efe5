// The keyboard, clock, directory search and program end of the whole-run fuzz
// target, in place of the real ones. They follow the model's account of a run
// (model.h): a key read skips the waits before it, each wait moves the clock by
// its seconds or its step, the input ends after the last key, and the search
// lists only the names with the pattern's extension.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Thrown by Program::end, so the target sees the exit status.
struct RunEnded {
    int status;
};

// Thrown when the run waits or polls without end, or reads on after the end of input.
struct RunLost {};

// Sets the keys (codes and model_wait entries), the clock and its steps, and the
// directory for the next run. on_read is called with the number of each key
// read (from 0) just before the key is given.
void stand_ins_set(std::vector<int> keys, std::int64_t clock_start, std::vector<long> steps,
                   std::vector<std::string> names, std::function<void(long)> on_read);

// Frees what the run's keys, steps, names and hook took, so a run gives back
// all it allocated (libFuzzer looks for a leak in every run that does not).
void stand_ins_release();

// What the latest directory search was asked for; empty before any.
const std::string& stand_in_pattern();
unsigned stand_in_attributes();

// Key codes given so far.
long stand_in_key_reads();
