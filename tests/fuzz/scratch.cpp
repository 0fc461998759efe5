// The scratch folder of a fuzz target.
#include "scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Two static initialisers run once, making the folder and then registering its removal; later
// calls only return the stored path.
const std::string& scratch_folder(const char* target) {
    static const std::string folder = [target] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        std::string path =
            std::string(base != nullptr ? base : "/tmp") + "/ringwait-" + target + "-" + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
        return path;
    }();
    // Registered after folder is built, so the handler runs before that string is destroyed.
    static const bool removed_at_exit = [] {
        std::atexit([] {
            // With an error code, a failed removal doesn't throw out of the exit handler.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed_at_exit;
    return folder;
}
