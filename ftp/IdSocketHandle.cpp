#include "IdSocketHandle.h"

#include "IdException.h"
#include "SocketErrorCodes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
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
int pollFor(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd entry{fd, events, 0};
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        const int result = ::poll(&entry, 1, timeoutMs < 0 ? -1 : wait);
        if (result >= 0 || errno != EINTR)
            return result;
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
    if (timeoutMs <= 0) {
        if (::connect(m_handle, target, sizeof address) != 0) {
            if (errno != EINTR)
                RaiseLastError();
            // An interrupted blocking connect goes on in the background: wait for its end.
            if (pollFor(m_handle, POLLOUT, -1) < 0)
                RaiseLastError();
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                errno = error;
                RaiseLastError();
            }
        }
    } else {
        // A non-blocking connect watched with poll() keeps the caller's thread and honours the
        // limit without a helper thread.
        const int flags = ::fcntl(m_handle, F_GETFL);
        ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK);
        if (::connect(m_handle, target, sizeof address) != 0) {
            if (errno != EINPROGRESS && errno != EINTR) {
                const int saved = errno;
                ::fcntl(m_handle, F_SETFL, flags);
                errno = saved;
                RaiseLastError();
            }
            const int ready = pollFor(m_handle, POLLOUT, timeoutMs);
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
    }
    UpdateBindingLocal();
    UpdateBindingPeer();
}

void TIdSocketHandle::Listen(int backlog) {
    if (::listen(m_handle, backlog) != 0)
        RaiseLastError();
}

int TIdSocketHandle::Accept(int timeoutMs) {
    const int ready = pollFor(m_handle, POLLIN, timeoutMs);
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
    const int ready = pollFor(m_handle, POLLIN, timeoutMs);
    if (ready < 0)
        RaiseLastError();
    return ready > 0;
}

bool TIdSocketHandle::SelectWritable(int timeoutMs) {
    const int ready = pollFor(m_handle, POLLOUT, timeoutMs);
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
        const ssize_t n = ::send(m_handle, data, static_cast<size_t>(size), MSG_NOSIGNAL);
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
