#pragma once
// Makes every file of this process stop growing at `bytes` for the lifetime of the scope, as a full disk does:
// writes past the limit fail with EFBIG (SIGXFSZ is ignored meanwhile). Only the soft limit moves.
#include <csignal>
#include <sys/resource.h>

namespace mavrel::testing {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, previous_.rlim_max};
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace mavrel::testing
