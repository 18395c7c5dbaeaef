#pragma once
// A scripted FTP server for protocol tests: a thread with a listening socket on 127.0.0.1 that
// accepts one control connection, plays a script of expected commands and canned replies, and
// records every command line it receives. Data connections are opened on request (passive).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::test {

class ScriptedFtpServer {
public:
    using Step = std::function<void(ScriptedFtpServer&)>;

    ScriptedFtpServer();
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    int port() const { return m_port; }
    // Starts the thread: accept the control connection, play the steps, then record whatever
    // the client still sends until it closes.
    void run(std::vector<Step> script);
    void join();

    // Valid after join().
    QStringList transcript() const;
    QStringList failures() const;
    QByteArray receivedData() const;

    // Steps.
    static Step reply(const QByteArray& line); // the line plus CR LF
    static Step send(const QByteArray& raw);
    static Step expect(const QString& command); // the next command line, exactly
    static Step pause(int ms);
    static Step closeControl();
    static Step resetControl();
    static Step acceptAgain(); // after the client reconnects
    static Step passive(const QByteArray& format = "227 Entering Passive Mode (%1)");
    static Step passiveToClosedPort(); // a port where nobody listens
    static Step acceptData();
    static Step expectPortAndConnect(); // reads PORT, answers 200, connects to it
    static Step sendData(const QByteArray& bytes);
    static Step receiveData(); // until the client closes it
    static Step closeData();
    static Step resetData();

    // The greeting and the login of a server without features: greeting, USER, PASS, FEAT,
    // TYPE (A or I), SYST, TYPE.
    static std::vector<Step> login(char type = 'A');

    // Building blocks for steps.
    void writeControl(const QByteArray& bytes);
    QString readCommand(); // one line without CR LF; empty with a failure on timeout or close
    void fail(const QString& message);
    int openDataListener(); // returns its port
    void closeDataListener();
    void acceptDataConnection();
    void connectData(const QString& portArguments);
    void writeData(const QByteArray& bytes);
    void readDataUntilClosed();
    void closeDataConnection(bool reset);
    void closeControlConnection(bool reset);
    void acceptControlConnection();

private:
    void main(std::vector<Step> script);

    int m_listener = -1;
    int m_port = 0;
    int m_control = -1;
    int m_dataListener = -1;
    int m_data = -1;
    QByteArray m_pending;
    std::thread m_thread;
    mutable std::mutex m_lock;
    QStringList m_transcript;
    QStringList m_failures;
    QByteArray m_received;
};

} // namespace corvane::test
