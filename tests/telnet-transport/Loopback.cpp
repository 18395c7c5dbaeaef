#include "Loopback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace corvane::test {

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "telnet-transport-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopbackAddress(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind");
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int unusedPort() {
    int port = 0;
    ::close(boundSocket(port));
    return port;
}

LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LoopbackPeer::~LoopbackPeer() {
    close();
}

void LoopbackPeer::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void LoopbackPeer::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd_, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0)
            throw std::runtime_error("peer send failed");
        sent += n;
    }
}

bool LoopbackPeer::readSome(QByteArray& into, int waitMs) {
    pollfd query{fd_, POLLIN, 0};
    if (::poll(&query, 1, waitMs) <= 0)
        return true;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    into.append(buffer, n);
    return true;
}

QByteArray LoopbackPeer::readUntil(const QByteArray& until, int timeoutMs) {
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (!received.contains(until) && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (!readSome(received, 2))
            break;
    }
    return received;
}

QByteArray LoopbackPeer::readCount(qsizetype count, int timeoutMs) {
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < count && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (!readSome(received, 2))
            break;
    }
    return received;
}

void LoopbackPeer::drain() {
    char buffer[65536];
    while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

bool LoopbackPeer::waitForClose(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QByteArray ignored;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (!readSome(ignored, 2))
            return true;
    }
    return false;
}

LoopbackListener::LoopbackListener() {
    fd_ = boundSocket(port_);
    if (::listen(fd_, 8) != 0)
        throw std::runtime_error("listen");
}

LoopbackListener::~LoopbackListener() {
    ::close(fd_);
}

LoopbackPeer LoopbackListener::accept(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        pollfd query{fd_, POLLIN, 0};
        if (::poll(&query, 1, 2) > 0)
            return LoopbackPeer(::accept(fd_, nullptr, nullptr));
    }
    return LoopbackPeer();
}

} // namespace corvane::test
