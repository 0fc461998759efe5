// ringwait11: the edition for Release 1.1 dial files and "*.CMD" command files.
#include "dial_directory.h"
#include "driver.h"
#include "exits.h"
#include "options.h"
#include "program.h"

int main(int argc, char** argv) {
    answer_options(argc, argv, "ringwait11", layout_r11);
    if (!Program::begin()) return error_status;
    run_driver(argc, argv, layout_r11);
}
