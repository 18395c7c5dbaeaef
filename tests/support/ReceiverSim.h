#pragma once

#include <QString>
#include <memory>

namespace corvane::test {

struct ReceiverSimOptions {
    QString ftpVariant = QStringLiteral("pyftpdlib"); // or "vsftpd"
    QString kernel = QStringLiteral("3.1.1");         // which module folder exists; "" for none
};

// One simulated receiver (tools/receiver-sim) on a loopback address and a temporary folder of
// its own, running for the lifetime of the object. Test programs run in parallel, so every
// instance picks an address that nothing else listens on.
class ReceiverSim {
public:
    // Starts the simulator; throws std::runtime_error with the simulator's output on failure.
    explicit ReceiverSim(ReceiverSimOptions options = {});
    // Stops every service; nothing is left running.
    ~ReceiverSim();

    ReceiverSim(const ReceiverSim&) = delete;
    ReceiverSim& operator=(const ReceiverSim&) = delete;

    QString address() const;
    int ftpPort() const;
    int telnetPort() const;
    int httpPort() const;
    QString username() const;
    QString password() const;

    // Host path of the simulated receiver's "/".
    QString rootFolder() const;
    // Host path of the log to which the disk and package stand-ins append their calls.
    QString commandLog() const;
    // Host path of the sample package beside the root (for the package workflow).
    QString samplePackage() const;

    // Stops only the FTP server, to test failures in the middle of a run.
    void stopFtp();
    // Starts the stopped FTP server again on the same address and port (a receiver back after
    // a restart).
    void resumeFtp();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace corvane::test
