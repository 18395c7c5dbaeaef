#include "IdSocketHandle.h"

#include "IdException.h"
#include "SocketErrorCodes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::ftp {

namespace {

sockaddr_in makeAddress(const QString& ip, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (ip.isEmpty())
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr) != 1)
        throw EIdSocketError(wsa::InvalidArgument);
    return address;
}

QString addressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// poll() for the given events, continuing after signals with the time that is left.
// Waits up to timeoutMs (negative: without limit); with someone to tell, in slices, calling
// between() with the time waited so far after each slice that ended without the event.
int pollFor(int fd, short events, int timeoutMs, const std::function<void(int)>& between) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto waitedMs = [&start] {
        return static_cast<int>(std::min<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            std::numeric_limits<int>::max()));
    };
    for (;;) {
        int wait = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - waitedMs());
        if (between && (wait < 0 || wait > IdWaitSliceMs))
            wait = IdWaitSliceMs;
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, wait);
        if (result < 0 && errno == EINTR)
            continue;
        if (result != 0)
            return result;
        const int waited = waitedMs();
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return 0;
        if (between)
            between(waited);
    }
}

} // namespace

TIdSocketHandle::~TIdSocketHandle() {
    CloseSocket();
}

void TIdSocketHandle::RaiseLastError() {
    m_lastError = wsaCodeFromErrno(errno);
    throw EIdSocketError(m_lastError);
}

void TIdSocketHandle::AllocateSocket(TIdIPVersion version) {
    std::lock_guard guard(m_lock);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = ::socket(version == Id_IPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0)
        RaiseLastError();
}

void TIdSocketHandle::AdoptSocket(int fd) {
    std::lock_guard guard(m_lock);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = fd;
}

bool TIdSocketHandle::HandleAllocated() const {
    std::lock_guard guard(m_lock);
    return m_handle >= 0;
}

void TIdSocketHandle::Bind(const QString& ip, int port) {
    const sockaddr_in address = makeAddress(ip, port);
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EADDRINUSE)
            throw EIdCouldNotBindSocket();
        RaiseLastError();
    }
    UpdateBindingLocal();
}

void TIdSocketHandle::SetNoDelay(bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

void TIdSocketHandle::SetReuseAddress(bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

void TIdSocketHandle::Connect(const QString& ip, int port, int timeoutMs) {
    const sockaddr_in address = makeAddress(ip, port);
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
    // A non-blocking connect watched with poll() keeps the caller's thread, honours a limit
    // without a helper thread, and lets a long connect be heard of and ended (OnWaitSlice).
    const int flags = ::fcntl(m_handle, F_GETFL);
    ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK);
    if (::connect(m_handle, target, sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            const int saved = errno;
            ::fcntl(m_handle, F_SETFL, flags);
            errno = saved;
            RaiseLastError();
        }
        int ready = 0;
        try {
            ready = pollFor(m_handle, POLLOUT, timeoutMs <= 0 ? -1 : timeoutMs, OnWaitSlice);
        } catch (...) {
            CloseSocket();
            throw;
        }
        if (ready == 0) {
            CloseSocket();
            throw EIdConnectTimeout();
        }
        if (ready < 0)
            RaiseLastError();
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            ::fcntl(m_handle, F_SETFL, flags);
            errno = error;
            RaiseLastError();
        }
    }
    ::fcntl(m_handle, F_SETFL, flags);
    UpdateBindingLocal();
    UpdateBindingPeer();
}

void TIdSocketHandle::Listen(int backlog) {
    if (::listen(m_handle, backlog) != 0)
        RaiseLastError();
}

int TIdSocketHandle::Accept(int timeoutMs) {
    const int ready = pollFor(m_handle, POLLIN, timeoutMs, OnWaitSlice);
    if (ready < 0)
        RaiseLastError();
    if (ready == 0)
        return -1;
    const int fd = ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        RaiseLastError();
    return fd;
}

bool TIdSocketHandle::Select(int timeoutMs) {
    const int ready = pollFor(m_handle, POLLIN, timeoutMs, OnWaitSlice);
    if (ready < 0)
        RaiseLastError();
    return ready > 0;
}

bool TIdSocketHandle::SelectWritable(int timeoutMs) {
    const int ready = pollFor(m_handle, POLLOUT, timeoutMs, OnWaitSlice);
    if (ready < 0)
        RaiseLastError();
    return ready > 0;
}

std::int64_t TIdSocketHandle::Receive(char* data, std::int64_t size) {
    for (;;) {
        const ssize_t n = ::recv(m_handle, data, static_cast<size_t>(size), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_lastError = wsaCodeFromErrno(errno);
        return n;
    }
}

std::int64_t TIdSocketHandle::Send(const char* data, std::int64_t size) {
    for (;;) {
        // Only what fits now: the wait for room is SelectWritable's, in slices.
        const ssize_t n =
            ::send(m_handle, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return SendWouldBlock;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_lastError = wsaCodeFromErrno(errno);
        return n;
    }
}

void TIdSocketHandle::ShutdownBoth() {
    std::lock_guard guard(m_lock);
    if (m_handle >= 0)
        ::shutdown(m_handle, SHUT_RDWR);
}

void TIdSocketHandle::CloseSocket() {
    std::lock_guard guard(m_lock);
    if (m_handle < 0)
        return;
    ::shutdown(m_handle, SHUT_WR);
    ::close(m_handle);
    m_handle = -1;
}

void TIdSocketHandle::UpdateBindingLocal() {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_ip = addressText(address);
        m_port = ntohs(address.sin_port);
    }
}

void TIdSocketHandle::UpdateBindingPeer() {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_handle, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_peerIp = addressText(address);
        m_peerPort = ntohs(address.sin_port);
    }
}

QString TIdSocketHandle::ResolveHost(const QString& host) {
    in_addr literal{};
    if (inet_pton(AF_INET, host.toLatin1().constData(), &literal) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr)
        throw EIdSocketError(wsaCodeFromResolverError(result));
    const QString ip = addressText(*reinterpret_cast<const sockaddr_in*>(found->ai_addr));
    ::freeaddrinfo(found);
    return ip;
}

} // namespace corvane::ftp
