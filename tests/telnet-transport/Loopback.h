#pragma once
// Test helpers: a Qt event loop to deliver the socket's events, and a tiny blocking TCP peer on
// 127.0.0.1 that sends exact bytes and reads what the client sent.

#include <QByteArray>
#include <functional>

namespace corvane::test {

// Creates the QCoreApplication once for the whole test program.
void ensureCoreApplication();

// Runs the event loop until done() holds; false when timeoutMs passed first.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void runEventsFor(int ms);

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int unusedPort();

class LoopbackPeer {
public:
    explicit LoopbackPeer(int fd = -1) : fd_(fd) {}
    LoopbackPeer(LoopbackPeer&& other) noexcept;
    LoopbackPeer& operator=(LoopbackPeer&& other) noexcept;
    ~LoopbackPeer();

    bool valid() const { return fd_ >= 0; }
    void send(const QByteArray& bytes);
    // Reads until `until` appears in what was read or the time runs out; pumps Qt events
    // meanwhile so that the client side can go on sending. Returns everything read.
    QByteArray readUntil(const QByteArray& until, int timeoutMs = 5000);
    // Reads until `count` bytes have come.
    QByteArray readCount(qsizetype count, int timeoutMs = 10000);
    // Reads and drops whatever has arrived, without waiting.
    void drain();
    // True when the client closed its side (end of stream or reset) within the time.
    bool waitForClose(int timeoutMs = 5000);
    void close();

private:
    bool readSome(QByteArray& into, int waitMs);
    int fd_;
};

class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    int port() const { return port_; }
    // Accepts the next connection (which the client has already started).
    LoopbackPeer accept(int timeoutMs = 5000);

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace corvane::test
