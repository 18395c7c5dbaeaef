#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

namespace corvane::test {

// Output and exit code of an outside program (curl, for example) run to its end.
struct ProgramResult {
    int exitCode = -1;
    QByteArray output; // stdout only
    QByteArray errors; // stderr
};
ProgramResult runProgram(const QStringList& command);

// The whole content of a file, or an empty array when it cannot be read.
QByteArray fileBytes(const QString& path);

// Sleeps a moment (20 ms) between polls.
void waitBriefly();

// Waits (polling briefly) until the predicate holds; returns its last value.
template <typename Predicate>
bool eventually(Predicate predicate,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// TCP ports on which something listens at the address (from /proc/net/tcp).
QList<int> listeningPorts(const QString& address);

// Live processes that the simulator in the folder started (they carry its marker).
QList<int> simulatorProcesses(const QString& folder);

// An ftp:// URL with the user name and password, the path's blanks escaped.
QString ftpUrl(const QString& user, const QString& password, const QString& address, int port,
               const QString& path);

// A minimal scripted telnet client: refuses every option the server offers, collects what the
// server writes, and sends lines ended by a single carriage return.
class ScriptedTelnet {
public:
    ScriptedTelnet(const QString& address, int port);
    ~ScriptedTelnet();
    ScriptedTelnet(const ScriptedTelnet&) = delete;
    ScriptedTelnet& operator=(const ScriptedTelnet&) = delete;

    // Reads until the text has arrived (after the position of the last expect) or time runs
    // out; returns whether it arrived. The text seen so far is in screen().
    bool expect(const QByteArray& text,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    void send(const QByteArray& bytes);
    void sendLine(const QByteArray& line) { send(line + '\r'); }
    // Everything received so far, with the telnet commands taken out.
    const QByteArray& screen() const { return received; }

private:
    void readAvailable(int waitMs);

    int fd = -1;
    QByteArray received;
    qsizetype expectFrom = 0;
    QByteArray pendingCommand;
};

template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return predicate();
        waitBriefly();
    }
    return true;
}

} // namespace corvane::test
