// One end of a route connection: frames sent whole within a deadline, and read with an idle and a per-frame
// deadline from the one writer admitted.
#include "mavrel/routes/Channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mavrel::routes {

using tolvane::Json;

Connection::Connection(int fd, FrameLimits limits) : fd_(fd), decoder_(limits) {}

Connection::~Connection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Connection::send(const Json& envelope)
{
    QByteArray frame;
    try {
        frame = encodeFrame(envelope);
    } catch (const std::exception&) {
        return false;
    }
    const char* p = frame.constData();
    std::size_t left = static_cast<std::size_t>(frame.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sendDeadlineMs_);
    while (left > 0) {
        if (sendDeadlineMs_ >= 0 && std::chrono::steady_clock::now() > until)
            return false;
        const ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

Connection::Read Connection::readHeld(Json& out)
{
    switch (decoder_.next(out)) {
    case FrameDecoder::Status::frame:
        frameStarted_ = decoder_.buffered() > 0 ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        return Read::frame;
    case FrameDecoder::Status::error: return Read::protocolError;
    case FrameDecoder::Status::needMore: break;
    }
    return Read::timeout;
}

std::uint64_t Connection::arrived() const
{
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0)
        waiting = 0;
    return received_ + static_cast<std::uint64_t>(waiting);
}

Connection::Read Connection::read(Json& out, int timeoutMs, int frameTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    char buf[65536];
    const auto idleUntil = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A deadline already passed still gets one look at what has arrived (a timeout of 0 reads what is there).
    bool looked = false;
    for (;;) {
        switch (decoder_.next(out)) {
        case FrameDecoder::Status::frame:
            // Bytes already held belong to the next frame, whose time starts now.
            frameStarted_ = decoder_.buffered() > 0 ? Clock::now() : Clock::time_point{};
            return Read::frame;
        case FrameDecoder::Status::error: return Read::protocolError;
        case FrameDecoder::Status::needMore: break;
        }
        // Within a frame its own deadline counts (each byte does not restart it); between frames the idle one.
        const bool inFrame = decoder_.buffered() > 0 && frameTimeoutMs >= 0;
        const bool limited = inFrame || timeoutMs >= 0;
        int wait = -1;
        if (limited) {
            const auto until = inFrame ? frameStarted_ + std::chrono::milliseconds(frameTimeoutMs) : idleUntil;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 && looked)
                return Read::timeout;
            wait = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
        looked = true;
        pollfd pfd{fd_, POLLIN, 0};
        const int r = ::poll(&pfd, 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Read::ioError;
        }
        if (r == 0)
            return Read::timeout;
        // With credentials asked for, the kernel never joins the bytes of two writers in one read.
        iovec iov{buf, sizeof(buf)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = onlySender_ ? control : nullptr;
        msg.msg_controllen = onlySender_ ? sizeof(control) : 0;
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Read::ioError;
        }
        received_ += static_cast<std::uint64_t>(n);
        if (onlySender_ && n > 0) {
            const cmsghdr* c = CMSG_FIRSTHDR(&msg);
            ucred writer{};
            if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
                std::memcpy(&writer, CMSG_DATA(c), sizeof(writer));
            if (writer.pid != onlySender_) {
                error_ = "bytes written by another process than the admitted one";
                return Read::protocolError;
            }
        }
        if (n == 0) {
            if (decoder_.buffered() == 0)
                return Read::closed;
            error_ = "truncated frame";
            return Read::protocolError;
        }
        if (decoder_.buffered() == 0)
            frameStarted_ = Clock::now();
        decoder_.append(buf, static_cast<std::size_t>(n));
    }
}

bool Connection::acceptBytesOnlyFrom(pid_t pid)
{
    const int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
        return false;
    onlySender_ = pid;
    return true;
}

bool Connection::idleAndOpen() const
{
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, 0);
    return r == 0; // readable means closed or unasked bytes: either way not reusable
}

} // namespace mavrel::routes
