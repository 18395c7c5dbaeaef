#pragma once
// A TCP connection with a buffered I/O handler and a reply record: TIdTCPConnection, the
// client side (TIdTCPClientCustom, TIdTCPClient) and the one-connection listener
// (TIdSimpleServer) that active data connections use.

#include "IdComponent.h"
#include "IdIOHandler.h"
#include "IdReplyFTP.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

namespace corvane::ftp {

class TIdTCPConnection : public TIdComponent {
public:
    explicit TIdTCPConnection(std::unique_ptr<TIdReply> reply = nullptr);
    ~TIdTCPConnection() override;

    TIdIOHandler* IOHandler() const { return m_ioHandler; }
    // With owned the connection frees the handler with itself; progress counting of the
    // handler is forwarded to this connection.
    void SetIOHandler(TIdIOHandler* handler, bool owned);
    TIdIOHandlerSocket* Socket() const;

    virtual bool Connected();
    void Disconnect() { Disconnect(true); }
    virtual void Disconnect(bool notifyPeer);

    // Writes one command line and reads its reply; raises EIdReplyRFCError when allowed is
    // non-empty and lacks the reply's code. Text goes out as UTF-8 (fixed commands are ASCII).
    int SendCommand(const QByteArray& line, const QList<int>& allowed = {});
    int SendCommand(const QString& text, const QList<int>& allowed = {});
    // Writes one command line without reading a reply. The line is checked as the bytes that
    // go on the wire: one holding a CR, LF or NUL byte would end early and smuggle in another
    // command, so it raises EIdCommandHasLineBreak and nothing is sent. Whatever the server
    // sent unasked before it is dropped, so that its reply is the next one read.
    void WriteCommand(const QByteArray& line);
    // Reads one reply (7-bit ASCII); a reply of more than MaxReplySize bytes is refused.
    int ReadReply(const QList<int>& allowed = {});
    // Reads replies until one that is not preliminary (1xx), then checks it.
    int ReadFinalReply(const QList<int>& allowed = {});
    void CheckReply(int code, const QList<int>& allowed);

    TIdReply& LastReply() { return *m_lastReply; }

    // Real replies (FEAT, HELP) run to a few kilobytes; a server that keeps one going past
    // this is broken, and collecting it would eat memory and freeze the caller.
    static constexpr std::int64_t MaxReplySize = 1024 * 1024;

    TNotifyEvent OnConnected;
    TNotifyEvent OnDisconnected;

protected:
    // What the peer is told before the socket closes (QUIT for FTP); nothing by default.
    virtual void DisconnectNotifyPeer() {}
    void RequireIOHandler() const;
    // Raises EIdCommandHasLineBreak (naming the file) for a line holding a CR, LF or NUL byte.
    static void CheckCommandLine(QByteArrayView line);
    // Drops what the server sent that no command asked for (a second reply, a late completion):
    // read as the answer to the next command, it would leave every later reply one behind.
    void DiscardUnaskedInput();
    void ReleaseOwnedIOHandler();
    bool OwnsIOHandler() const { return m_ownsIOHandler; }

    std::unique_ptr<TIdReply> m_lastReply;

private:
    TIdIOHandler* m_ioHandler = nullptr;
    bool m_ownsIOHandler = false;
};

class TIdTCPClientCustom : public TIdTCPConnection {
public:
    using TIdTCPConnection::TIdTCPConnection;

    // Opens the connection (raising EIdAlreadyConnected, EIdHostRequired, EIdPortRequired or
    // the socket's errors) and fires OnConnected.
    virtual void Connect();

    QString Host;
    int Port = 0;
    int ReadTimeout = IdTimeoutDefault;
    int ConnectTimeout = 0;
    TIdIPVersion IPVersion = Id_IPv4;
    QString BoundIP;
    int BoundPort = 0;
};

class TIdTCPClient : public TIdTCPClientCustom {
public:
    using TIdTCPClientCustom::TIdTCPClientCustom;
};

// Listens on one port and accepts exactly one connection, which becomes its I/O handler's.
class TIdSimpleServer : public TIdTCPConnection {
public:
    using TIdTCPConnection::TIdTCPConnection;

    // Binds to BoundIP (empty: any) and BoundPort (0: chosen by the system) and listens.
    void BeginListen();
    // Waits up to timeoutMs (-1: without limit) for the connection, polling in steps of
    // 1000 ms; raises EIdAcceptTimeout when none came.
    void Listen(int timeoutMs);

    const TIdSocketHandle& Binding() const { return m_listener; }

    QString BoundIP;
    int BoundPort = 0;

private:
    TIdSocketHandle m_listener;
};

} // namespace corvane::ftp
