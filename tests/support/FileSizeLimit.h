#pragma once

// A full disk as a program sees it: with the file-size limit lowered, writes past it fail
// with EFBIG (SIGXFSZ ignored, so that the program is not killed by it).

#include <csignal>
#include <sys/resource.h>

namespace zetan::testing {

// Lowers the limit of this process for good; safe in a child process before it starts.
// False when the system refuses it.
inline bool lowerFileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The limit lowered for this process while the object lives, then given back with the
// previous SIGXFSZ handler.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        lowered_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isLowered() const { return lowered_; }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
    bool lowered_ = false;
};

} // namespace zetan::testing
