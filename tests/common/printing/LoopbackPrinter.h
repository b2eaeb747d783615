#pragma once

// A network printer on 127.0.0.1 for tests: a listening socket and a thread of its own that
// serves the connections one after another, each to its end as a printer does, and records every
// byte over all of them. It can keep its kernel buffer small (as a printer's is), stop reading,
// close a connection after some bytes with the rest unread, or answer status requests.

#include "StatusResponder.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

class TLoopbackPrinter
{
public:
    struct TOptions {
        int ReceiveBuffer = 0;  // SO_RCVBUF of the connections; 0 leaves the system's
        qint64 CloseAfter = -1; // reads this many bytes of a connection, then closes it; -1: never
        QByteArray Status;      // the answers to DLE EOT 1..4 (StatusResponder.h); empty: none
        quint16 Port = 0;       // listens here (a printer back at its address); 0: any free port
    };

    explicit TLoopbackPrinter(TOptions options);
    TLoopbackPrinter() : TLoopbackPrinter(TOptions{}) {}
    ~TLoopbackPrinter();
    TLoopbackPrinter(const TLoopbackPrinter&) = delete;
    TLoopbackPrinter& operator=(const TLoopbackPrinter&) = delete;

    bool Listening() const { return FListen >= 0; }
    quint16 Port() const { return FPort; }
    QByteArray Received() const;
    int Connections() const { return FConnections.load(); }
    // True once `bytes` bytes have arrived; false when `ms` pass first.
    bool WaitForBytes(qint64 bytes, int ms) const;
    // While held, nothing is read: the sender's bytes pile up in the kernel, then it stalls.
    void Hold() { FHeld.store(true); }
    void Release() { FHeld.store(false); }
    // Answers status requests from now on with `answers` (StatusResponder.h); empty: no more.
    void SetStatus(const QByteArray& answers) { FStatus.SetStatus(answers); }

    // A loopback port that nobody listens on (bound, then closed again).
    static quint16 UnusedPort();

private:
    void Serve();

    TOptions FOptions;
    int FListen = -1;
    int FWake[2] = {-1, -1}; // a pipe that ends the serving thread
    quint16 FPort = 0;
    mutable std::mutex FMutex;
    QByteArray FReceived;
    std::atomic_int FConnections{0};
    std::atomic_bool FHeld{false};
    TStatusResponder FStatus;
    std::thread FThread;
};
