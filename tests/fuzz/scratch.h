// The scratch folder a fuzz target writes its files in.
#pragma once

#include <string>

// A folder of this process's own, named after the target, in memory where the
// machine has /dev/shm (else under TMPDIR or /tmp). Made on the first call and
// removed with everything in it when the process ends; the same path on every
// call after that.
const std::string& scratch_folder(const char* target);
