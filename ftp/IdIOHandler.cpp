#include "IdIOHandler.h"

#include "IdException.h"
#include "SocketErrorCodes.h"

#include <QIODevice>
#include <algorithm>
#include <chrono>
#include <vector>

namespace corvane::ftp {

QString IdTrim(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

TIdIOHandler::TIdIOHandler() {
    m_inputBuffer.SetRemoveHook([this](std::int64_t count) { DoWork(wmRead, count); });
}

void TIdIOHandler::Open() {
    m_opened = false;
    m_closedGracefully = false;
    m_inputBuffer.Clear();
    m_opened = true;
}

void TIdIOHandler::Close() {
    m_opened = false;
}

bool TIdIOHandler::Connected() {
    return (SourceIsAvailable() && m_opened && !(m_closedGracefully && InputBufferIsEmpty())) ||
           !InputBufferIsEmpty();
}

int TIdIOHandler::EffectiveTimeout(int timeoutMs) const {
    if (timeoutMs != IdTimeoutDefault)
        return timeoutMs;
    return ReadTimeout <= 0 ? IdTimeoutInfinite : ReadTimeout;
}

void TIdIOHandler::CheckForDisconnect(bool raiseExceptionIfDisconnected, bool ignoreBuffer) {
    const bool available = SourceIsAvailable();
    if (!m_closedGracefully && available)
        return;
    if (available) {
        Close();
        DoStatus(hsDisconnected, QStringLiteral("Not connected."));
    }
    if ((InputBufferIsEmpty() || ignoreBuffer) && raiseExceptionIfDisconnected)
        throw EIdConnClosedGracefully();
}

std::int64_t TIdIOHandler::ReadFromSource(bool raiseExceptionIfDisconnected, int timeoutMs,
                                          bool raiseExceptionOnTimeout) {
    char* room = m_inputBuffer.Reserve(RecvBufferSize);
    const std::int64_t received = ReceiveInto(room, RecvBufferSize, raiseExceptionIfDisconnected,
                                              timeoutMs, raiseExceptionOnTimeout);
    if (received > 0)
        m_inputBuffer.Commit(received);
    return received;
}

std::int64_t TIdIOHandler::ReceiveInto(char* room, std::int64_t size,
                                       bool raiseExceptionIfDisconnected, int timeoutMs,
                                       bool raiseExceptionOnTimeout) {
    timeoutMs = EffectiveTimeout(timeoutMs);
    CheckForDisconnect(raiseExceptionIfDisconnected, false);
    if (!SourceIsAvailable()) {
        if (raiseExceptionIfDisconnected)
            throw EIdException(QStringLiteral("Not Connected"));
        return 0;
    }
    if (!Readable(timeoutMs)) {
        if (raiseExceptionOnTimeout)
            throw EIdReadTimeout();
        return -1;
    }
    if (!m_opened) {
        if (raiseExceptionIfDisconnected)
            throw EIdNotConnected();
        return 0;
    }
    int errorCode = 0;
    const std::int64_t received = ReadDataFromSource(room, size, errorCode);
    if (received == 0) {
        m_closedGracefully = true;
    } else if (received < 0 && (errorCode == wsa::ConnAborted || errorCode == wsa::Shutdown)) {
        m_closedGracefully = true;
        Close();
        if (InputBufferIsEmpty())
            throw EIdSocketError(errorCode);
    } else if (received < 0) {
        throw EIdSocketError(errorCode);
    }
    CheckForDisconnect(raiseExceptionIfDisconnected, false);
    return std::max<std::int64_t>(received, 0);
}

std::int64_t TIdIOHandler::TransferChunk(int pieceSize) {
    return std::int64_t{8} * std::max(1, pieceSize);
}

void TIdIOHandler::DoWorkInPieces(TWorkMode mode, std::int64_t count, int pieceSize) {
    while (count > 0) {
        const std::int64_t step = std::min<std::int64_t>(count, std::max(1, pieceSize));
        DoWork(mode, step);
        count -= step;
    }
}

QString TIdIOHandler::ReadLine(std::optional<TIdTextEncoding> encoding) {
    return ReadLine(QStringLiteral("\n"), IdTimeoutDefault, -1, encoding);
}

QString TIdIOHandler::ReadLine(const QString& terminator, int timeoutMs, int maxLineLength,
                               std::optional<TIdTextEncoding> encoding) {
    using Clock = std::chrono::steady_clock;
    const TIdTextEncoding textEncoding = encoding.value_or(DefaultEncoding);
    const QByteArray term =
        IdEncode(textEncoding, terminator.isEmpty() ? QStringLiteral("\n") : terminator);
    if (maxLineLength < 0)
        maxLineLength = MaxLineLength;
    const bool ownLimit = timeoutMs > 0;
    const auto start = Clock::now();
    m_readLnTimedOut = false;
    m_lastLineSize = 0;
    std::int64_t searchFrom = 0;
    for (;;) {
        const std::int64_t found = m_inputBuffer.IndexOf(term, searchFrom);
        const bool tooLong =
            found > maxLineLength || (found < 0 && m_inputBuffer.Size() > maxLineLength);
        if (tooLong) {
            if (MaxLineAction == maException)
                throw EIdReadLnMaxLineLengthExceeded();
            m_lastLineSize = maxLineLength;
            return IdDecode(textEncoding, m_inputBuffer.ExtractToBytes(maxLineLength));
        }
        if (found >= 0) {
            QByteArray line = m_inputBuffer.ExtractToBytes(found);
            m_inputBuffer.Remove(term.size());
            m_lastLineSize = found + term.size();
            if (term == "\n" && line.endsWith('\r'))
                line.chop(1);
            return IdDecode(textEncoding, line);
        }
        // Bytes searched once are not searched again.
        searchFrom = std::max<std::int64_t>(0, m_inputBuffer.Size() - term.size() + 1);
        // A closed connection cannot complete the line; the partial line stays buffered.
        if (m_closedGracefully || !SourceIsAvailable())
            throw EIdConnClosedGracefully();
        int wait = EffectiveTimeout(timeoutMs);
        if (ownLimit) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            wait = static_cast<int>(std::max<std::int64_t>(0, timeoutMs - spent.count()));
        }
        const std::int64_t received = ReadFromSource(true, wait, false);
        const bool elapsed =
            ownLimit && Clock::now() - start >= std::chrono::milliseconds(timeoutMs);
        if (received < 0 || (received == 0 && elapsed)) {
            m_readLnTimedOut = true;
            return QString();
        }
    }
}

QString TIdIOHandler::ReadLineSkipEmpty(int attempts, std::optional<TIdTextEncoding> encoding) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString line = IdTrim(ReadLine(encoding));
        if (!line.isEmpty())
            return line;
        if (m_readLnTimedOut)
            throw EIdReadTimeout();
    }
    throw EIdReadLnWaitMaxAttemptsExceeded();
}

QByteArray TIdIOHandler::ReadBytes(std::int64_t count) {
    while (m_inputBuffer.Size() < count) {
        if (m_closedGracefully || !SourceIsAvailable())
            throw EIdConnClosedGracefully();
        ReadFromSource(false, IdTimeoutDefault, true);
    }
    return m_inputBuffer.ExtractToBytes(count);
}

namespace {
// A file that runs out of room first takes part of a piece without an error; only the write of
// the rest fails, and that failure carries the system's reason ("No space left on device").
void writeToTarget(QIODevice* target, const char* data, std::int64_t size) {
    while (size > 0) {
        const std::int64_t written = target->write(data, size);
        if (written <= 0)
            throw EFileStreamError(
                QStringLiteral("Cannot write to the local file. %1").arg(target->errorString()));
        data += written;
        size -= written;
    }
}
} // namespace

void TIdIOHandler::ReadStream(QIODevice* target, std::int64_t count, bool readUntilDisconnect) {
    if (count < 0)
        readUntilDisconnect = true;
    // Writes the front of the input buffer straight to the target, then removes it.
    const auto moveToTarget = [&](std::int64_t size) {
        writeToTarget(target, m_inputBuffer.View().data(), size);
        m_inputBuffer.Remove(size);
    };
    if (readUntilDisconnect) {
        BeginWork(wmRead, 0);
        try {
            moveToTarget(m_inputBuffer.Size());
            // Received straight into one array of several pieces and written from there in one
            // go: fewer calls than piece by piece, and no second copy through the input buffer.
            // Progress still counts whole pieces, as when they are taken one at a time.
            const std::int64_t chunk = TransferChunk(RecvBufferSize);
            std::vector<char> room(static_cast<size_t>(chunk));
            bool closed = false;
            while (!closed) {
                std::int64_t filled = 0;
                while (filled < chunk) {
                    if (m_closedGracefully || !SourceIsAvailable()) {
                        closed = true;
                        break;
                    }
                    filled += ReceiveInto(room.data() + filled, chunk - filled, false,
                                          IdTimeoutDefault, true);
                }
                writeToTarget(target, room.data(), filled);
                DoWorkInPieces(wmRead, filled, RecvBufferSize);
            }
        } catch (...) {
            EndWork(wmRead);
            throw;
        }
        EndWork(wmRead);
        return;
    }
    if (count > IdMaxInt32 && !LargeStream)
        throw EIdIOHandlerRequiresLargeStream();
    BeginWork(wmRead, count);
    try {
        std::int64_t left = count;
        while (left > 0) {
            const std::int64_t piece = std::min<std::int64_t>(RecvBufferSize, left);
            while (m_inputBuffer.Size() < piece) {
                if (m_closedGracefully || !SourceIsAvailable())
                    throw EIdConnClosedGracefully();
                ReadFromSource(false, IdTimeoutDefault, true);
            }
            moveToTarget(piece);
            left -= piece;
        }
    } catch (...) {
        EndWork(wmRead);
        throw;
    }
    EndWork(wmRead);
}

void TIdIOHandler::Write(QByteArrayView bytes) {
    CheckForDisconnect(true, true);
    const char* data = bytes.data();
    std::int64_t left = bytes.size();
    while (left > 0) {
        int errorCode = 0;
        const std::int64_t sent = WriteDataToTarget(data, left, errorCode);
        if (sent < 0) {
            if (errorCode == wsa::ConnAborted || errorCode == wsa::ConnReset ||
                errorCode == wsa::Shutdown)
                m_closedGracefully = true;
            CloseSource();
            Close();
            throw EIdSocketError(errorCode);
        }
        if (sent == 0) {
            m_closedGracefully = true;
            CheckForDisconnect(true, true);
            return;
        }
        DoWorkInPieces(wmWrite, sent, SendBufferSize);
        data += sent;
        left -= sent;
    }
}

void TIdIOHandler::Write(const QString& text, std::optional<TIdTextEncoding> encoding) {
    const QByteArray bytes = IdEncode(encoding.value_or(DefaultEncoding), text);
    Write(QByteArrayView(bytes));
}

void TIdIOHandler::WriteLn(const QString& text, std::optional<TIdTextEncoding> encoding) {
    Write(text + QStringLiteral("\r\n"), encoding);
}

void TIdIOHandler::WriteStream(QIODevice* source, std::int64_t size) {
    if (size == 0) {
        source->seek(0);
        size = source->size();
    } else if (size < 0) {
        size = source->size() - source->pos();
    }
    if (size > IdMaxInt32 && !LargeStream)
        throw EIdIOHandlerRequiresLargeStream();
    BeginWork(wmWrite, size);
    try {
        // Several pieces are read and sent at a time, for fewer calls; progress still counts
        // whole pieces (Write).
        std::vector<char> piece(static_cast<size_t>(TransferChunk(SendBufferSize)));
        while (size > 0) {
            const std::int64_t wanted =
                std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), size);
            const std::int64_t got = source->read(piece.data(), wanted);
            if (got < 0)
                throw EFileStreamError(
                    QStringLiteral("Cannot read the local file. %1").arg(source->errorString()));
            if (got == 0)
                throw EIdNoDataToRead();
            Write(QByteArrayView(piece.data(), got));
            size -= got;
        }
    } catch (...) {
        EndWork(wmWrite);
        throw;
    }
    EndWork(wmWrite);
}

// ---- TIdIOHandlerStack

TIdIOHandlerStack::~TIdIOHandlerStack() {
    m_binding.CloseSocket();
}

void TIdIOHandlerStack::Open() {
    TIdIOHandler::Open();
    m_binding.CloseSocket();
    if (!Host.isEmpty() && Port > 0) {
        try {
            ConnectClient();
        } catch (...) {
            m_binding.CloseSocket();
            m_opened = false;
            throw;
        }
    }
}

void TIdIOHandlerStack::ConnectClient() {
    m_binding.AllocateSocket(IPVersion);
    if (ReuseSocket == rsTrue)
        m_binding.SetReuseAddress(true);
    if (BoundPortMin > 0 && BoundPortMax >= BoundPortMin) {
        // A port range is tried from the highest port down.
        bool bound = false;
        for (int port = BoundPortMax; port >= BoundPortMin && !bound; --port) {
            try {
                m_binding.Bind(BoundIP, port);
                bound = true;
            } catch (const EIdException&) {
            }
        }
        if (!bound)
            IdRaiseCanNotBindPortInRange(BoundPortMin, BoundPortMax);
    } else {
        m_binding.Bind(BoundIP, BoundPort);
    }
    m_binding.SetNoDelay(!UseNagle);
    DoStatus(hsResolving, QStringLiteral("Resolving hostname %1.").arg(Host));
    const QString ip = TIdSocketHandle::ResolveHost(Host);
    DoStatus(hsConnecting, QStringLiteral("Connecting to %1.").arg(ip));
    m_binding.Connect(ip, Port, ConnectTimeout);
}

void TIdIOHandlerStack::OpenOnSocket(int fd) {
    TIdIOHandler::Open();
    m_binding.AdoptSocket(fd);
    m_binding.UpdateBindingLocal();
    m_binding.UpdateBindingPeer();
}

void TIdIOHandlerStack::Close() {
    m_binding.CloseSocket();
    TIdIOHandler::Close();
}

bool TIdIOHandlerStack::Connected() {
    if (m_binding.HandleAllocated() && m_opened && !m_closedGracefully) {
        try {
            ReadFromSource(false, 0, false);
        } catch (const EIdSocketError&) {
            // A broken connection is simply not connected; the socket is released.
            m_closedGracefully = true;
            Close();
        }
    }
    return TIdIOHandler::Connected();
}

bool TIdIOHandlerStack::Readable(int timeoutMs) {
    if (!m_binding.HandleAllocated())
        throw EIdConnClosedGracefully();
    return m_binding.Select(timeoutMs < 0 ? -1 : timeoutMs);
}

std::int64_t TIdIOHandlerStack::ReadDataFromSource(char* data, std::int64_t size, int& errorCode) {
    const std::int64_t n = m_binding.Receive(data, size);
    if (n < 0)
        errorCode = m_binding.LastErrorCode();
    return n;
}

std::int64_t TIdIOHandlerStack::WriteDataToTarget(const char* data, std::int64_t size,
                                                  int& errorCode) {
    // A peer that stops taking data would otherwise hold a blocking send for ever; the read
    // timeout bounds that wait as it bounds every wait for the peer.
    std::int64_t n = TIdSocketHandle::SendWouldBlock;
    while (n == TIdSocketHandle::SendWouldBlock) {
        if (!m_binding.SelectWritable(EffectiveTimeout(IdTimeoutDefault)))
            throw EIdSocketError(wsa::TimedOut);
        n = m_binding.Send(data, size);
    }
    if (n < 0)
        errorCode = m_binding.LastErrorCode();
    return n;
}

} // namespace corvane::ftp
