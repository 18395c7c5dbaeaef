#pragma once
// Shared pieces of the FTP client tests: a client pointed at a scripted server, and a check
// that runs a call and reports which exception it raised.

#include "IdException.h"
#include "IdFTP.h"
#include "ScriptedFtpServer.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace corvane::test {

// Joins two parts of a server script.
inline std::vector<ScriptedFtpServer::Step>
operator+(std::vector<ScriptedFtpServer::Step> a, const std::vector<ScriptedFtpServer::Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline void pointAt(ftp::TIdFTP& client, const ScriptedFtpServer& server) {
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server.port();
    client.Username = QStringLiteral("user");
    client.Password = QStringLiteral("secret");
    // A test must not hang on a client that waits for a reply the script never sends.
    client.ReadTimeout = 5000;
    client.TransferTimeout = 5000;
}

// "" when the call returned, else the exception's class and, for reply errors, its code.
inline std::string outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return "";
    } catch (const ftp::EIdReplyRFCError& e) {
        return "EIdReplyRFCError " + std::to_string(e.ErrorCode());
    } catch (const ftp::EIdSocketError& e) {
        return "EIdSocketError " + std::to_string(e.LastError());
    } catch (const ftp::EIdConnClosedGracefully&) {
        return "EIdConnClosedGracefully";
    } catch (const ftp::EIdReadTimeout&) {
        return "EIdReadTimeout";
    } catch (const ftp::EIdCommandHasLineBreak&) {
        return "EIdCommandHasLineBreak";
    } catch (const ftp::EIdFTPFileAlreadyExists&) {
        return "EIdFTPFileAlreadyExists";
    } catch (const ftp::EConvertError& e) {
        return std::string("EConvertError ") + e.what();
    } catch (const ftp::Exception& e) {
        return std::string("Exception ") + e.what();
    }
}

} // namespace corvane::test
