// The dial file's calls for the unit tests: each does the real operation on the
// real (temporary) file, unless a test has planned a failure or a short count
// for it. Every call is recorded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dial_file.h"
#include "fakes.h"

namespace {

// What a test has planned for the nth call of a kind.
struct Plan {
    FileCall call;
    int nth;
    int error;           // the errno to fail with; 0 for none
    std::size_t most;    // the most bytes to move, for a short count
};

std::vector<Plan> plans;
std::vector<FileCallMade> made;
int counts[7] = {};
std::vector<int> open_descriptors;  // opened and not yet closed

constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

// Counts the call and returns what is planned for it: no error and no limit
// when nothing is.
Plan take_plan(FileCall call) {
    int nth = ++counts[static_cast<int>(call)];
    for (const Plan& plan : plans)
        if (plan.call == call && plan.nth == nth) return plan;
    return {call, nth, 0, no_limit};
}

// Records a call and passes its result on.
template <typename Result>
Result record(FileCall call, std::int64_t offset, std::size_t count, Result result) {
    made.push_back({call, offset, count, static_cast<long>(result), result < 0 ? errno : 0});
    return result;
}

// Fails a call as planned: -1 with the planned errno.
template <typename Result>
Result fail(FileCall call, std::int64_t offset, std::size_t count, int error) {
    errno = error;
    return record(call, offset, count, static_cast<Result>(-1));
}

// The fields of a stat result the program looks at, as the real calls give them.
DialFile::Identity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            S_ISREG(info.st_mode), (info.st_mode & 0222) != 0, static_cast<std::int64_t>(info.st_size)};
}

}  // namespace

void fake_file_fail(FileCall call, int nth, int error) { plans.push_back({call, nth, error, no_limit}); }

void fake_file_short(FileCall call, int nth, std::size_t most) { plans.push_back({call, nth, 0, most}); }

const std::vector<FileCallMade>& fake_file_calls() { return made; }

// A run that ended without closing the file (the end of input gives up at
// once, and the program's exit would close it) leaves it open; it is closed
// here, so that no number of runs uses up the process's descriptors.
void fake_file_reset() {
    plans.clear();
    made.clear();
    std::fill(std::begin(counts), std::end(counts), 0);
    for (int fd : open_descriptors) ::close(fd);
    open_descriptors.clear();
}

int DialFile::identify_path(const char* path, Identity& identity) {
    Plan plan = take_plan(FileCall::identify_path);
    if (plan.error != 0) return fail<int>(plan.call, 0, 0, plan.error);
    struct stat info {};
    int result = ::stat(path, &info);
    if (result == 0) identity = identity_of(info);
    return record(plan.call, 0, 0, result);
}

int DialFile::identify(int fd, Identity& identity) {
    Plan plan = take_plan(FileCall::identify);
    if (plan.error != 0) return fail<int>(plan.call, 0, 0, plan.error);
    struct stat info {};
    int result = ::fstat(fd, &info);
    if (result == 0) identity = identity_of(info);
    return record(plan.call, 0, 0, result);
}

int DialFile::open(const char* path, Access access) {
    Plan plan = take_plan(FileCall::open);
    if (plan.error != 0) return fail<int>(plan.call, 0, 0, plan.error);
    int fd = ::open(path, (access == Access::read_write ? O_RDWR : O_RDONLY) | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) open_descriptors.push_back(fd);
    return record(plan.call, 0, 0, fd);
}

ssize_t DialFile::read_at(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    Plan plan = take_plan(FileCall::read);
    if (plan.error != 0) return fail<ssize_t>(plan.call, offset, count, plan.error);
    return record(plan.call, offset, count, ::pread(fd, buffer, std::min(count, plan.most), offset));
}

ssize_t DialFile::write_at(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
    Plan plan = take_plan(FileCall::write);
    if (plan.error != 0) return fail<ssize_t>(plan.call, offset, count, plan.error);
    return record(plan.call, offset, count, ::pwrite(fd, buffer, std::min(count, plan.most), offset));
}

int DialFile::sync(int fd) {
    Plan plan = take_plan(FileCall::sync);
    if (plan.error != 0) return fail<int>(plan.call, 0, 0, plan.error);
    return record(plan.call, 0, 0, ::fsync(fd));
}

// A planned failure of a close still releases the descriptor, as Linux does
// even when it reports EINTR, so no test leaks one.
int DialFile::close(int fd) {
    Plan plan = take_plan(FileCall::close);
    std::erase(open_descriptors, fd);
    int result = ::close(fd);
    if (plan.error != 0) return fail<int>(plan.call, 0, 0, plan.error);
    return record(plan.call, 0, 0, result);
}
