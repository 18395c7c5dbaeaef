#pragma once
// A remote path as the bytes its command carries. Typed or local text goes out as UTF-8, what
// receivers store; a name taken from a listing goes back exactly as the server listed it
// (TIdFTPListItem::NameBytes), so that a name which is not UTF-8 still reaches its own file.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace corvane::ftp {

class TIdFTPPath {
public:
    TIdFTPPath() = default;
    // Implicit: every call that took a text path keeps taking one.
    TIdFTPPath(const QString& text) : m_bytes(text.toUtf8()) {}
    TIdFTPPath(QLatin1StringView text) : TIdFTPPath(QString(text)) {}
    TIdFTPPath(const char* utf8) : m_bytes(utf8) {}

    static TIdFTPPath FromBytes(QByteArray bytes) {
        TIdFTPPath path;
        path.m_bytes = std::move(bytes);
        return path;
    }

    const QByteArray& Bytes() const { return m_bytes; }
    bool IsEmpty() const { return m_bytes.isEmpty(); }

    friend TIdFTPPath operator+(const TIdFTPPath& folder, const TIdFTPPath& name) {
        return FromBytes(folder.m_bytes + name.m_bytes);
    }

private:
    QByteArray m_bytes;
};

} // namespace corvane::ftp
