// Feeds arbitrary received bytes to a telnet connection that is connected to a loopback peer,
// so that every negotiation answer really goes out. The first byte picks the size of the
// pieces the rest is cut into, as the network would cut it.

#include "Loopback.h"
#include "TnCnx.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Harness {
    Harness() {
        corvane::test::ensureCoreApplication();
        cnx.OnSessionConnected = [this](corvane::TTnCnx&, int error) {
            connected = error == 0;
        };
        cnx.OnDataAvailable = [this](corvane::TTnCnx&, const std::uint8_t* buffer, int len) {
            if (len <= 0 || len > corvane::TTnCnx::ReceiveSize + 1 || buffer[len] != 0)
                std::abort();
            delivered += len;
        };
        cnx.Host = QStringLiteral("127.0.0.1");
        cnx.Port = QString::number(listener.port());
        cnx.Connect();
        if (!corvane::test::runEventsUntil([this] { return connected; }))
            std::abort();
        peer = listener.accept();
        if (!peer.valid())
            std::abort();
    }

    // Brings the parser back to plain data from any state (SE ends a subnegotiation, is an
    // option number after a verb and is dropped after IAC; IAC NOP then does nothing), and
    // drops the answers so that the connection's queue never piles up.
    void reset() {
        static const std::uint8_t toData[] = {240, 255, 241};
        cnx.ProcessReceived(toData, sizeof toData);
        QCoreApplication::processEvents();
        peer.drain();
    }

    corvane::test::LoopbackListener listener;
    corvane::TTnCnx cnx;
    corvane::test::LoopbackPeer peer;
    bool connected = false;
    long long delivered = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    harness.delivered = 0;
    for (std::size_t offset = 1; offset < size; offset += piece) {
        const std::size_t len = std::min(piece, size - offset);
        harness.cnx.ProcessReceived(data + offset, int(len));
    }
    if (harness.delivered > static_cast<long long>(size))
        std::abort(); // the command layer only ever removes bytes
    harness.reset();
    return 0;
}
