#include "TelnetRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

namespace {

sockaddr_in ipv4(const QString& address, int port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.toLatin1().constData(), &result.sin_addr);
    return result;
}

} // namespace

TelnetRelay::TelnetRelay(const QString& listenAddress, const QString& server, int serverPort)
    : server_(server), serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = ipv4(listenAddress, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::pipe(wakeup_) != 0)
        throw std::runtime_error("telnet relay: cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { main(); });
}

TelnetRelay::~TelnetRelay() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakeup_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wakeup_[0]);
    ::close(wakeup_[1]);
}

QList<QByteArray> TelnetRelay::sent() const {
    std::lock_guard guard(lock_);
    return sent_;
}

QList<QByteArray> TelnetRelay::sentData() const {
    QList<QByteArray> result;
    for (const QByteArray& stream : sent())
        result << telnetData(stream);
    return result;
}

void TelnetRelay::main() {
    for (;;) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeup_[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0)
            continue;
        if (entries[1].revents)
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            relay(client);
    }
}

// One connection at a time: a terminal closes its session before it opens the next.
void TelnetRelay::relay(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = ipv4(server_, serverPort_);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    qsizetype index;
    {
        std::lock_guard guard(lock_);
        sent_.append(QByteArray());
        index = sent_.size() - 1;
    }
    char buffer[4096];
    for (bool open = true; open;) {
        pollfd entries[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wakeup_[0], POLLIN, 0}};
        if (::poll(entries, 3, -1) < 0)
            continue;
        if (entries[2].revents)
            break;
        for (int side = 0; side < 2 && open; ++side) {
            if (!entries[side].revents)
                continue;
            const ssize_t n = ::read(entries[side].fd, buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
                break;
            }
            if (side == 0) {
                std::lock_guard guard(lock_);
                sent_[index].append(buffer, n);
            }
            const int to = side == 0 ? server : client;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
                if (w <= 0) {
                    open = false;
                    break;
                }
                done += w;
            }
        }
    }
    ::close(server);
    ::close(client);
}

QByteArray telnetData(const QByteArray& stream) {
    constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
    QByteArray data;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const auto b = static_cast<unsigned char>(stream[i]);
        if (b != IAC) {
            data.append(char(b));
            continue;
        }
        if (i + 1 >= stream.size()) {
            data.append("<IAC?>");
            break;
        }
        const auto verb = static_cast<unsigned char>(stream[i + 1]);
        if (verb == IAC) {
            data.append(char(IAC));
            ++i;
        } else if (verb >= WILL && verb <= DONT) {
            i += 2;
        } else if (verb == SB) {
            const qsizetype end = stream.indexOf(QByteArray("\xFF\xF0", 2), i + 2);
            i = end < 0 ? stream.size() : end + 1;
        } else if (verb == SE || verb < SE) {
            data.append("<IAC?>"); // a command in the middle of typed data
            data.append(char(verb));
            ++i;
        } else {
            ++i; // GA, NOP and the like
        }
    }
    return data;
}

} // namespace corvane::test
