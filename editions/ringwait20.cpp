// ringwait20: the edition for Release 2.0 dial files and "*.ASP" script files.
#include "dial_directory.h"
#include "driver.h"
#include "exits.h"
#include "options.h"
#include "program.h"

int main(int argc, char** argv) {
    answer_options(argc, argv, "ringwait20", layout_r20);
    if (!Program::begin()) return error_status;
    run_driver(argc, argv, layout_r20);
}
