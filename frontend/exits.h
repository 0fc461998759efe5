// The two ways a run ends, and the exit statuses the calling script tests.
#pragma once

constexpr int call_now_status = 0;
constexpr int error_status = 4;

// Writes the error-exit text at the text position and ends with status 4.
[[noreturn]] void error_exit();

// Ends with status 0: the call is to be made now.
[[noreturn]] void call_now_exit();
