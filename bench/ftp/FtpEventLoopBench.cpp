// How long an event loop goes unserved while TIdFTP works on its thread, as a window that pumps
// its events from the client's events would see it: a timer ticks every 5 ms and the longest
// gap between handled ticks is reported, during a download (events pumped from OnWork and
// OnWaiting, at most about 60 times a second) and during a stall (a server that accepts and
// says nothing; only OnWaiting pumps).
//
//   ftp_event_loop_bench HOST PORT USER PASSWORD REMOTE LOCAL [STALL_SECONDS]
//
// Run it beside bench/ftp/compare-with-curl.sh, which starts a simulator; STALL_SECONDS
// defaults to 30.

#include "IdException.h"
#include "IdFTP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace corvane::ftp;

namespace {

// Ticks every 5 ms and keeps the longest time between two handled ticks.
class GapMeter {
public:
    GapMeter() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_sinceTick.isValid())
                m_longest = std::max(m_longest, m_sinceTick.elapsed());
            m_sinceTick.restart();
            ++m_ticks;
        });
    }
    void start() {
        m_longest = 0;
        m_ticks = 0;
        m_sinceTick.invalidate();
        m_timer.start(5);
    }
    void stop() { m_timer.stop(); }
    qint64 longest() const { return m_longest; }
    qint64 ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    qint64 m_ticks = 0;
};

// Pumps the event loop at most once per 16 ms, as the window does from progress events.
class Pump {
public:
    void operator()() {
        if (m_last.isValid() && m_last.elapsed() < 16)
            return;
        QCoreApplication::processEvents();
        m_last.restart();
    }

private:
    QElapsedTimer m_last;
};

// A listener on loopback that accepts and never answers.
int silentListener(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD REMOTE LOCAL [STALL_SECONDS]\n",
                     argv[0]);
        return 2;
    }
    const int stallSeconds = argc > 7 ? QString::fromLocal8Bit(argv[7]).toInt() : 30;
    GapMeter meter;
    Pump pump;
    try {
        TIdFTP ftp;
        ftp.Host = QString::fromLocal8Bit(argv[1]);
        ftp.Port = QString::fromLocal8Bit(argv[2]).toInt();
        ftp.Username = QString::fromLocal8Bit(argv[3]);
        ftp.Password = QString::fromLocal8Bit(argv[4]);
        ftp.Passive = true;
        ftp.ReadTimeout = -1;
        ftp.TransferTimeout = -1;
        ftp.OnWork = [&](TIdComponent*, TWorkMode, std::int64_t) {
            pump();
        };
        ftp.OnWaiting = [&](TIdComponent*, int) {
            pump();
        };
        ftp.SetTransferType(ftBinary);
        ftp.Connect();
        meter.start();
        QElapsedTimer clock;
        clock.start();
        ftp.Get(QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]), true);
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        meter.stop();
        ftp.Disconnect();
        std::printf("download: %lld bytes in %.3f s = %.1f MiB/s; longest gap between timer "
                    "ticks %lld ms (%lld ticks)\n",
                    static_cast<long long>(ftp.WorkCount(wmRead)), seconds,
                    static_cast<double>(ftp.WorkCount(wmRead)) / (1024.0 * 1024.0) / seconds,
                    static_cast<long long>(meter.longest()), static_cast<long long>(meter.ticks()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download failed: %s\n", e.what());
        return 1;
    }

    int port = 0;
    const int listener = silentListener(port);
    if (listener < 0) {
        std::fprintf(stderr, "no loopback listener\n");
        return 1;
    }
    TIdFTP stalled;
    stalled.Host = QStringLiteral("127.0.0.1");
    stalled.Port = port;
    stalled.ReadTimeout = stallSeconds * 1000; // the stall ends with the read timeout
    stalled.OnWaiting = [&](TIdComponent*, int) {
        pump();
    };
    meter.start();
    QElapsedTimer clock;
    clock.start();
    try {
        stalled.Connect();
    } catch (const EIdReadTimeout&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stall ended unexpectedly: %s\n", e.what());
    }
    meter.stop();
    ::close(listener);
    std::printf("stall: %.1f s without a greeting; longest gap between timer ticks %lld ms "
                "(%lld ticks)\n",
                static_cast<double>(clock.elapsed()) / 1000.0,
                static_cast<long long>(meter.longest()), static_cast<long long>(meter.ticks()));
    return 0;
}
