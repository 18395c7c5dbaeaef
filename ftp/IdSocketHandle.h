#pragma once
// One blocking TCP socket over POSIX: allocation, binding, connect (with an optional time
// limit), readable-waits with poll(), receive, send, listen and accept. Errors are raised as
// EIdSocketError with the Windows Sockets numbers.

#include "IdGlobal.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

namespace corvane::ftp {

class TIdSocketHandle {
public:
    TIdSocketHandle() = default;
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    // Every wait of this socket (connect, accept, readable, writable) waits in slices of
    // IdWaitSliceMs and calls this between them with the time waited so far; it may raise to
    // end the wait.
    std::function<void(int waitedMs)> OnWaitSlice;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;
    ~TIdSocketHandle();

    void AllocateSocket(TIdIPVersion version = Id_IPv4);
    // Takes over an open socket (an accepted connection, or one end of a socket pair).
    void AdoptSocket(int fd);
    bool HandleAllocated() const;
    int Handle() const { return m_handle; }

    // Binds to ip (empty: any address) and port (0: any port).
    void Bind(const QString& ip, int port);
    void SetNoDelay(bool on);
    void SetReuseAddress(bool on);
    // A time limit of 0 waits until the system gives up; a positive one raises
    // EIdConnectTimeout when used up (the socket is closed then).
    void Connect(const QString& ip, int port, int timeoutMs);
    void Listen(int backlog = 1);
    // Waits up to timeoutMs (negative: without limit) for a connection; -1 when none came.
    int Accept(int timeoutMs);

    // Waits until data, an error or the peer's close can be read; negative waits without limit.
    bool Select(int timeoutMs);
    // Waits until a send can take bytes; false when the time is up (-1: no limit).
    bool SelectWritable(int timeoutMs);
    // Results as the system gives them: a count, 0 at end of stream, -1 with LastErrorCode().
    std::int64_t Receive(char* data, std::int64_t size);
    // Sends what fits without waiting: a count, -1 with LastErrorCode(), or SendWouldBlock when
    // nothing fits (wait with SelectWritable).
    static constexpr std::int64_t SendWouldBlock = -2;
    std::int64_t Send(const char* data, std::int64_t size);
    int LastErrorCode() const { return m_lastError; }

    // Shuts down both directions without releasing the handle: a read waiting in another
    // thread returns at once.
    void ShutdownBoth();
    // Shuts down the sending side and releases the handle.
    void CloseSocket();

    void UpdateBindingLocal();
    void UpdateBindingPeer();
    const QString& IP() const { return m_ip; }
    int Port() const { return m_port; }
    const QString& PeerIP() const { return m_peerIp; }
    int PeerPort() const { return m_peerPort; }

    // An IPv4 literal as it stands, any other name through the resolver.
    static QString ResolveHost(const QString& host);

private:
    [[noreturn]] void RaiseLastError();

    mutable std::mutex m_lock;
    int m_handle = -1;
    int m_lastError = 0;
    QString m_ip;
    int m_port = 0;
    QString m_peerIp;
    int m_peerPort = 0;
};

} // namespace corvane::ftp
