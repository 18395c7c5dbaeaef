#include "IdTCPConnection.h"

#include "IdException.h"

#include <algorithm>

namespace corvane::ftp {

TIdTCPConnection::TIdTCPConnection(std::unique_ptr<TIdReply> reply)
    : m_lastReply(reply ? std::move(reply) : std::make_unique<TIdReplyRFC>()) {}

TIdTCPConnection::~TIdTCPConnection() {
    ReleaseOwnedIOHandler();
}

void TIdTCPConnection::SetIOHandler(TIdIOHandler* handler, bool owned) {
    if (handler == m_ioHandler) {
        m_ownsIOHandler = owned;
        return;
    }
    ReleaseOwnedIOHandler();
    m_ioHandler = handler;
    m_ownsIOHandler = owned && handler != nullptr;
    if (m_ioHandler)
        m_ioHandler->SetWorkTarget(this);
}

void TIdTCPConnection::ReleaseOwnedIOHandler() {
    if (m_ownsIOHandler)
        delete m_ioHandler;
    m_ioHandler = nullptr;
    m_ownsIOHandler = false;
}

TIdIOHandlerSocket* TIdTCPConnection::Socket() const {
    return dynamic_cast<TIdIOHandlerSocket*>(m_ioHandler);
}

bool TIdTCPConnection::Connected() {
    return m_ioHandler != nullptr && m_ioHandler->Connected();
}

void TIdTCPConnection::Disconnect(bool notifyPeer) {
    const auto closeHandler = [this] {
        if (!m_ioHandler)
            return;
        // What a failed read left buffered must not keep the session "connected" for ever.
        m_ioHandler->InputBuffer().Clear();
        if (m_ioHandler->Opened()) {
            m_ioHandler->Close();
            if (OnDisconnected)
                OnDisconnected(this);
        }
    };
    try {
        if (notifyPeer && Connected())
            DisconnectNotifyPeer();
    } catch (...) {
        closeHandler();
        throw;
    }
    closeHandler();
}

void TIdTCPConnection::CheckCommandText(const QString& text) {
    if (text.contains(u'\r') || text.contains(u'\n'))
        throw EIdCommandHasLineBreak();
}

void TIdTCPConnection::RequireIOHandler() const {
    if (!m_ioHandler)
        throw EIdNotConnected();
}

int TIdTCPConnection::SendCommand(const QString& text, const QList<int>& allowed,
                                  TIdTextEncoding encoding) {
    RequireIOHandler();
    CheckCommandText(text);
    m_ioHandler->WriteLn(text, encoding);
    return ReadReply(allowed, encoding);
}

int TIdTCPConnection::ReadReply(const QList<int>& allowed, TIdTextEncoding encoding) {
    RequireIOHandler();
    // Real replies (FEAT, HELP) run to a few dozen lines; a server that keeps a reply going
    // beyond these bounds is broken, and waiting for its end would freeze the caller.
    constexpr int kMaxReplyLines = 10000;
    constexpr int kMaxEmptyLinesInARow = 1000;
    QStringList lines;
    for (;;) {
        if (lines.size() >= kMaxReplyLines)
            throw EIdException(QStringLiteral("The server's reply does not end."));
        lines.append(m_ioHandler->ReadLineSkipEmpty(kMaxEmptyLinesInARow, encoding));
        if (m_lastReply->IsEndMarker(lines.last()))
            break;
    }
    m_lastReply->SetFormattedReply(lines);
    const int code = m_lastReply->NumericCode();
    CheckReply(code, allowed);
    return code;
}

int TIdTCPConnection::ReadFinalReply(const QList<int>& allowed, TIdTextEncoding encoding) {
    int code = 0;
    do
        code = ReadReply({}, encoding);
    while (code >= 100 && code < 200);
    CheckReply(code, allowed);
    return code;
}

void TIdTCPConnection::CheckReply(int code, const QList<int>& allowed) {
    if (allowed.isEmpty() || allowed.contains(code))
        return;
    QString message;
    for (const QString& line : m_lastReply->Text())
        message += line + QStringLiteral("\r\n");
    throw EIdReplyRFCError(code, message);
}

void TIdTCPClientCustom::Connect() {
    if (IOHandler() && IOHandler()->Opened() && Connected())
        throw EIdAlreadyConnected();
    if (Host.isEmpty())
        throw EIdHostRequired();
    if (Port == 0)
        throw EIdPortRequired();
    if (!IOHandler())
        SetIOHandler(new TIdIOHandlerStack, true);
    TIdIOHandler* handler = IOHandler();
    handler->Host = Host;
    handler->Port = Port;
    handler->ReadTimeout = ReadTimeout;
    handler->ConnectTimeout = ConnectTimeout;
    if (auto* socketHandler = Socket()) {
        socketHandler->IPVersion = IPVersion;
        socketHandler->BoundIP = BoundIP;
        socketHandler->BoundPort = BoundPort;
    }
    try {
        handler->Open();
        DoStatus(hsConnected, QStringLiteral("Connected."));
        if (OnConnected)
            OnConnected(this);
    } catch (...) {
        handler->Close();
        if (OwnsIOHandler())
            ReleaseOwnedIOHandler();
        throw;
    }
}

void TIdSimpleServer::BeginListen() {
    m_listener.AllocateSocket(Id_IPv4);
    m_listener.Bind(BoundIP, BoundPort);
    m_listener.Listen(1);
}

void TIdSimpleServer::Listen(int timeoutMs) {
    int fd = -1;
    if (timeoutMs < 0) {
        fd = m_listener.Accept(-1);
    } else {
        // Waited for in steps of a second, as the wait may be long.
        int left = timeoutMs;
        do {
            const int step = std::min(left, 1000);
            fd = m_listener.Accept(step);
            left -= step;
        } while (fd < 0 && left > 0);
    }
    if (fd < 0) {
        m_listener.CloseSocket();
        throw EIdAcceptTimeout();
    }
    m_listener.CloseSocket();
    if (!IOHandler())
        SetIOHandler(new TIdIOHandlerStack, true);
    auto* handler = dynamic_cast<TIdIOHandlerStack*>(IOHandler());
    if (!handler)
        throw EIdNotConnected();
    handler->OpenOnSocket(fd);
}

} // namespace corvane::ftp
