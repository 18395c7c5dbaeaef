#pragma once
// A relay between the program and the receiver's telnet server that records every byte the
// program sends, one recording per connection, so tests see exactly what reached the shell.

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>
#include <thread>

namespace corvane::test {

class TelnetRelay {
public:
    // Listens on listenAddress (a free port) and forwards to server:serverPort.
    TelnetRelay(const QString& listenAddress, const QString& server, int serverPort);
    ~TelnetRelay();
    TelnetRelay(const TelnetRelay&) = delete;
    TelnetRelay& operator=(const TelnetRelay&) = delete;

    int port() const { return port_; }
    // What the program sent on each connection so far, as sent.
    QList<QByteArray> sent() const;
    // The same with the telnet commands (option answers, subnegotiations) taken out and every
    // IAC IAC read as one 255: the data the shell received.
    QList<QByteArray> sentData() const;

private:
    void main();
    void relay(int client);

    QString server_;
    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    int wakeup_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex lock_;
    QList<QByteArray> sent_;
};

// The data bytes of a telnet stream: commands removed, IAC IAC as one 255. A lone 255 that
// starts no command is kept as a marker "<IAC?>" so that a test sees it.
QByteArray telnetData(const QByteArray& stream);

} // namespace corvane::test
