// Printer transports against real parts: a network printer listening on 127.0.0.1, a serial
// printer played by a pseudo-terminal, printer devices that are plain files; the Qt Bluetooth
// platform as far as a machine without an adapter allows; and the module they come from.

#include "LoopbackPrinter.h"
#include "ModuleSupport.h"
#include "PtyPrinter.h"

#include "printing/BluetoothPlatform.h"
#include "printing/PrinterTransport.h"
#include "printing/TransportModule.h"
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
#include "printing/transports/BluezDevices.h"
#endif

#include "TestSupport.h"

#include <QBluetoothLocalDevice>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

// Every byte value, in a pattern that does not repeat within a chunk, so that a lost, doubled or
// reordered piece shows.
QByteArray Pattern(qint64 size, int seed = 0)
{
    // The bytes can start uninitialised because the loop below writes each of them.
    QByteArray bytes(size, Qt::Uninitialized);
    // Different seeds give the tests different streams, so the two jobs written to one file can be
    // told apart.
    quint32 state = 2166136261u + quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        // This is a linear congruential step, relying on unsigned arithmetic wrapping at 32 bits.
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: its lowest
        // byte starts over after at most 256 steps, which would hide a lost piece of that length.
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// Cuts `bytes` into writes of varied sizes, as a receipt's bands and text lines are.
QList<QByteArray> Chunks(const QByteArray& bytes)
{
    static const int sizes[] = {1, 17, 1728, 4096, 65536, 300};
    QList<QByteArray> chunks;
    qint64 at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        // The sizes are used in turn and the last piece is cut to what is left: 5000 bytes become
        // 1, 17, 1728 and 3254. Empty input gives no pieces. The sizes are all above zero, so the
        // loop moves on each time.
        const qint64 size = std::min<qint64>(sizes[i % std::size(sizes)], bytes.size() - at);
        chunks.append(bytes.mid(at, size));
        at += size;
    }
    return chunks;
}

struct TSendResult {
    bool Ok = true;
    QString Error;
};

// Open, every write, Flush, Close: what the printer port does for one job.
TSendResult SendJob(IPrinterTransport& transport, const QList<QByteArray>& chunks)
{
    TSendResult result;
    result.Ok = transport.Open(result.Error);
    // After the first failure the remaining writes and the flush are skipped, so Error keeps the
    // reason of the call that failed first.
    for (const QByteArray& chunk : chunks)
        if (result.Ok)
            result.Ok = transport.Write(chunk, result.Error);
    if (result.Ok)
        result.Ok = transport.Flush(result.Error);
    // Close runs after a failure too, so the transport can be opened for another job.
    transport.Close();
    return result;
}

// Runs `work` on a thread of Qt's own (transports wait with events running), joined at the end.
class TWorkThread
{
public:
    explicit TWorkThread(std::function<void()> work) : FThread(QThread::create(std::move(work)))
    {
        // The work starts inside the constructor, so whatever it refers to must already exist when
        // this object is created.
        FThread->start();
    }
    // Joining here keeps the work from outliving the local variables it refers to, also when a
    // failed ASSERT leaves the test early. This holds as long as the object is declared after
    // those variables. Joining twice does no harm, as waiting for a finished thread returns at
    // once.
    ~TWorkThread() { Join(); }
    bool Finished() const { return FThread->isFinished(); }
    void Join() { FThread->wait(); }

private:
    std::unique_ptr<QThread> FThread;
};

// ---------------------------------------------------------------------------------------------
// TCP

TEST(TcpTransport, DeliversEveryByteIntactAndInOrder)
{
    TLoopbackPrinter printer;
    ASSERT_TRUE(printer.Listening());
    // One round of the piece sizes in Chunks is 71678 bytes, so 300 KiB goes through each size at
    // least four times.
    const QByteArray receipt = Pattern(300 * 1024);
    auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port());
    EXPECT_EQ(transport->Describe(), QStringLiteral("127.0.0.1:%1").arg(printer.Port()));

    EXPECT_TRUE(transport->CanRead());

    const TSendResult result = SendJob(*transport, Chunks(receipt));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_FALSE(transport->IsOpen());
    // The last bytes may still be on their way to the listener when the transport has closed, so
    // the test waits for the full count before comparing.
    ASSERT_TRUE(printer.WaitForBytes(receipt.size(), 10000));
    EXPECT_EQ(printer.Received(), receipt);
}

TEST(TcpTransport, ReportsNothingDoneWhileThePrinterHasNotTakenTheBytes)
{
    // A printer with a small buffer that stops reading: the receipt sits in the kernels, and a
    // transport that trusted its own write calls would call the receipt printed.
    TLoopbackPrinter printer({.ReceiveBuffer = 4096});
    // Reading is stopped before the job starts, so whatever is accepted meanwhile sits in buffers
    // and has not been taken by the printer.
    printer.Hold();
    const QByteArray receipt = Pattern(48 * 1024, 1);
    // Atomic because this thread reads it while the job is running. `result` needs no such care:
    // it is read after Join.
    std::atomic_bool done{false};
    TSendResult result;
    TWorkThread sender([&] {
        auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port());
        result = SendJob(*transport, Chunks(receipt));
        done = true;
    });
    // This gives a job that ends too early half a second to show itself. Flush is what has to hold
    // it back, since the writes may well have been accepted already.
    QThread::msleep(500);
    EXPECT_FALSE(done.load()) << "the job ended while the printer had read nothing";
    printer.Release();
    sender.Join();
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    ASSERT_TRUE(printer.WaitForBytes(receipt.size(), 10000));
    EXPECT_EQ(printer.Received(), receipt);
}

TEST(TcpTransport, PrinterThatClosesHalfWayFailsTheJobWithAReason)
{
    TLoopbackPrinter printer({.ReceiveBuffer = 4096, .CloseAfter = 1000});
    auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port());
    const TSendResult result = SendJob(*transport, Chunks(Pattern(64 * 1024, 2)));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.contains(transport->Describe())) << result.Error.toStdString();
    // Exactly the bytes taken before the hang-up are there, so the failure happened part-way
    // through the job and not while connecting.
    EXPECT_EQ(printer.Received().size(), 1000);
}

TEST(TcpTransport, RefusedConnectionFailsAtOnceNamingThePrinter)
{
    const quint16 port = TLoopbackPrinter::UnusedPort();
    ASSERT_NE(port, 0);
    // A long connect time: a refusal must be reported as such, not waited out.
    auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), port, {.ConnectMs = 60000});
    QString error;
    EXPECT_FALSE(transport->Open(error));
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(error, QStringLiteral("Printer 127.0.0.1:%1 refused the connection. Check that it is switched "
                                    "on and that the port is right.")
                         .arg(port));
}

TEST(TcpTransport, PrinterThatDoesNotAnswerTimesOut)
{
    // A listener that accepts nothing, its queue of waiting connections full with one: the
    // kernel drops the next handshake, as an address where nobody answers does.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // The port was left at 0, so the system picked a free one. Reading the address back puts the
    // real number into `address`, which the filler's connect and the port below both use.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // This connection takes the one waiting place and is never accepted, so the transport's own
    // attempt gets neither an answer nor a refusal.
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), size), 0);

    // The socket address holds the port in network byte order; the transport and the message need
    // it in the machine's own.
    const quint16 port = ntohs(address.sin_port);
    auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), port, {.ConnectMs = 300});
    QString error;
    EXPECT_FALSE(transport->Open(error));
    EXPECT_EQ(error, QStringLiteral("Printer 127.0.0.1:%1 did not answer.").arg(port));
    ::close(filler);
    ::close(listener);
}

TEST(TcpTransport, WritesNeedAnOpenConnection)
{
    TLoopbackPrinter printer;
    auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port());
    QString error;
    // The printer is listening, so the write fails for one reason alone: Open was not called. A
    // write must not connect by itself.
    EXPECT_FALSE(transport->Write("x", error));
    EXPECT_FALSE(error.isEmpty());
}

// A printer that stops reading: the write either runs into its time-out or is interrupted from
// another thread; both end the job with their own reason.
TEST(TcpTransport, StalledPrinterEndsByTimeOutOrInterrupt)
{
    // Both rounds stall in the same way and differ in what ends them. With a write limit of 300 ms
    // the time-out does; with one of ten minutes the interrupt has to.
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "timed out");
        TLoopbackPrinter printer({.ReceiveBuffer = 4096});
        printer.Hold();
        // Interrupted: a time-out that the test would not outlive.
        auto transport = CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port(),
                                            {.ConnectMs = 5000, .WriteMs = interrupt ? 600000 : 300});
        TSendResult result;
        // 16 MiB is meant to be far more than the buffers on both sides take, so the write blocks
        // before the data runs out.
        TWorkThread sender([&] { result = SendJob(*transport, Chunks(Pattern(16 * 1024 * 1024, 3))); });
        if (interrupt) {
            // An interrupt before the connection exists would test something else. The loop waits
            // until the printer has seen the connection, and the pause after it lets the writes
            // run into the stall.
            while (printer.Connections() == 0)
                QThread::msleep(5);
            QThread::msleep(100);
            transport->Interrupt();
        }
        sender.Join();
        EXPECT_FALSE(result.Ok);
        const QString expected = interrupt ? QStringLiteral("Printing to %1 was stopped.")
                                           : QStringLiteral("Printer %1 stopped taking data.");
        // The two reasons must stay distinct, so that a print stopped by the user is not reported
        // as a printer fault.
        EXPECT_EQ(result.Error, expected.arg(transport->Describe()));
    }
}

// ---------------------------------------------------------------------------------------------
// Serial

// Every byte value first, the control codes a terminal would act on among them.
QByteArray SerialReceipt()
{
    QByteArray bytes;
    // The 256 values include the codes for flow control, interrupt and end of file, which a
    // terminal left in its usual mode would swallow or act on instead of passing them through.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // The length is given because the literal contains a zero byte, where a plain C string would
    // end. The 13 bytes are the twelve written out and the literal's closing zero.
    bytes.append("\n\r\x1b@\x1d\x56\x00\x11\x13\x03\x04\x7f", 13);
    return bytes + Pattern(20 * 1024, 4);
}

TEST(SerialTransport, SerialPortReceivesExactlyTheBytesWritten)
{
    TPtyPrinter printer;
    ASSERT_TRUE(printer.Ready());
    printer.StartReading();
    const QByteArray receipt = SerialReceipt();
    auto transport = CreateSerialTransport(printer.Path(), 115200);
    EXPECT_EQ(transport->Describe(), printer.Path());
    QString error;
    // This first opening just asks whether the port can be read. SendJob then opens the same
    // transport again, so the test also covers using one after Close.
    ASSERT_TRUE(transport->Open(error)) << error.toStdString();
    EXPECT_TRUE(transport->CanRead()); // a terminal carries the printer's answers back
    transport->Close();

    const TSendResult result = SendJob(*transport, Chunks(receipt));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    ASSERT_TRUE(printer.WaitForBytes(receipt.size(), 10000));
    EXPECT_EQ(printer.Received(), receipt);
}

TEST(SerialTransport, DeviceThatIsNoSerialPortIsWrittenDirectly)
{
    ScopedWorkDir dir;
    const QString file = dir.File(QStringLiteral("lp0"));
    {
        QFile create(file);
        // The file has to exist beforehand: a path that is missing is reported as no such device.
        // The block closes the file before a transport opens it.
        ASSERT_TRUE(create.open(QIODevice::WriteOnly));
    }
    // A file standing in for a printer collects every print, one after the other.
    const QByteArray first = SerialReceipt();
    const QByteArray second = Pattern(5000, 5);
    for (const QByteArray& receipt : {first, second}) {
        auto transport = CreateSerialTransport(file, 9600);
        const TSendResult result = SendJob(*transport, Chunks(receipt));
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The second job must follow the first. A transport that opened the file from the start again
    // would have overwritten it.
    EXPECT_EQ(written.readAll(), first + second);

    // A character device that is no terminal, as /dev/usb/lp0 is: bytes go one way only.
    auto device = CreateSerialTransport(QStringLiteral("/dev/null"), 9600);
    QString error;
    ASSERT_TRUE(device->Open(error)) << error.toStdString();
    EXPECT_FALSE(device->CanRead());
    QByteArray nothing;
    // Reading from a one-way device is not an error: it succeeds and brings nothing, so a caller
    // has to ask CanRead to know whether an answer can come.
    EXPECT_TRUE(device->Read(nothing, 1, 1000, error));
    EXPECT_TRUE(nothing.isEmpty());
    const TSendResult result = SendJob(*device, Chunks(first));
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
}

TEST(SerialTransport, PathThatIsNoPrinterFailsNamingIt)
{
    ScopedWorkDir dir;
    struct TCase {
        QString Path;
        QString Error; // empty: any message that names the path
    };
    // The folder "usb" is not there either, as when no USB printer has been plugged in.
    const QString missing = dir.File(QStringLiteral("usb/lp0"));
    const TCase cases[] = {
        {missing, QStringLiteral("No such device: %1. Check that the printer is connected and switched on.")
                      .arg(missing)},
        {dir.Path(), {}}, // a folder
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        auto transport = CreateSerialTransport(c.Path, 9600);
        QString error;
        EXPECT_FALSE(transport->Open(error));
        EXPECT_FALSE(transport->IsOpen());
        if (c.Error.isEmpty())
            EXPECT_TRUE(error.contains(c.Path)) << error.toStdString();
        else
            EXPECT_EQ(error, c.Error);
    }
}

TEST(SerialTransport, StalledLineEndsByTimeOutOrInterrupt)
{
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "timed out");
        // StartReading is not called here, unlike in the delivery test, and that is what makes the
        // line stall.
        TPtyPrinter printer; // never read: the terminal's buffer fills, then the line stalls
        ASSERT_TRUE(printer.Ready());
        auto transport = CreateSerialTransport(printer.Path(), 9600, {.WriteMs = interrupt ? 600000 : 300});
        std::atomic_bool opened{false};
        TSendResult result;
        // The steps are written out instead of using SendJob because the test has to know when the
        // port is open before it interrupts.
        TWorkThread sender([&] {
            result.Ok = transport->Open(result.Error);
            // Set whether or not Open succeeded, so the loop waiting for it below ends and a
            // failed opening shows up in the checks instead of hanging the test.
            opened = true;
            if (result.Ok)
                result.Ok = transport->Write(Pattern(4 * 1024 * 1024, 6), result.Error);
            transport->Close();
        });
        if (interrupt) {
            while (!opened.load())
                QThread::msleep(5);
            // A short pause lets the write fill the terminal's buffer, so the interrupt arrives
            // while the write is blocked.
            QThread::msleep(100);
            transport->Interrupt();
        }
        sender.Join();
        EXPECT_FALSE(result.Ok);
        const QString expected = interrupt ? QStringLiteral("Printing to %1 was stopped.")
                                           : QStringLiteral("Printer %1 stopped taking data.");
        EXPECT_EQ(result.Error, expected.arg(printer.Path()));
    }
}

// ---------------------------------------------------------------------------------------------
// Bluetooth on Qt

TEST(QtBluetoothPlatform, WithoutAnAdapterListsNothingAndConnectsNowhere)
{
    auto platform = CreateQtBluetoothPlatform();
    ASSERT_TRUE(platform);
    // Nothing starts a discovery.
    EXPECT_TRUE(platform->DiscoveredDevices().isEmpty());
    // The test has to pass on machines with and without an adapter, so the expectations that
    // depend on one are chosen by this flag.
    const bool adapter = QBluetoothLocalDevice().isValid();
    if (!adapter)
        EXPECT_TRUE(platform->PairedDevices().isEmpty());

    struct TCase {
        TBluetoothDevice Device;
        QString Error; // empty: any message
    };
    // The first address is malformed and must be rejected by name with or without an adapter. The
    // second is well formed, so without an adapter the message is fixed, while with one the reason
    // depends on the radio and any text will do.
    const TCase cases[] = {
        {{QStringLiteral("Kitchen"), QStringLiteral("not-an-address"), true},
         QStringLiteral("\"not-an-address\" is not a Bluetooth address.")},
        {{QStringLiteral("Kitchen"), QStringLiteral("00:11:22:33:44:55"), true},
         adapter ? QString() : QStringLiteral("There is no Bluetooth adapter, or it is switched off.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Device.Address.toStdString());
        auto socket = platform->CreateSocket(c.Device, QString::fromLatin1(SerialPortProfileUuid), true);
        ASSERT_TRUE(socket);
        // The printer is described by its name, not its address, so that a message to the user
        // names the device as the list shows it.
        EXPECT_EQ(socket->Describe(), QStringLiteral("Kitchen"));
        QString error;
        EXPECT_FALSE(socket->Open(error));
        EXPECT_FALSE(socket->IsOpen());
        if (c.Error.isEmpty())
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(error, c.Error);
        EXPECT_FALSE(socket->Write("x", error));
    }
}

#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
TEST(QtBluetoothPlatform, PairedDevicesAreThoseOfTheLocalAdapterThatArePaired)
{
    const auto path = [](const char* p) { return QDBusObjectPath(QString::fromLatin1(p)); };
    // A null alias or name leaves that property out altogether, which is different from an empty
    // text and is how a device without one is represented here.
    const auto device = [&](const char* adapter, const char* address, bool paired, const char* alias,
                            const char* name) {
        QVariantMap properties{{QStringLiteral("Adapter"), QVariant::fromValue(path(adapter))},
                               {QStringLiteral("Address"), QString::fromLatin1(address)},
                               {QStringLiteral("Paired"), paired}};
        if (alias)
            properties.insert(QStringLiteral("Alias"), QString::fromLatin1(alias));
        if (name)
            properties.insert(QStringLiteral("Name"), QString::fromLatin1(name));
        return QMap<QString, QVariantMap>{{QStringLiteral("org.bluez.Device1"), properties}};
    };
    const auto adapter = [](const char* address) {
        return QMap<QString, QVariantMap>{{QStringLiteral("org.bluez.Adapter1"),
                                           {{QStringLiteral("Address"), QString::fromLatin1(address)}}}};
    };
    TBluezObjects objects;
    // An object that is neither an adapter nor a device has to be passed over without disturbing
    // the result.
    objects.insert(path("/org/bluez"), {{QStringLiteral("org.bluez.AgentManager1"), {}}});
    objects.insert(path("/org/bluez/hci0"), adapter("AA:AA:AA:AA:AA:01"));
    objects.insert(path("/org/bluez/hci1"), adapter("AA:AA:AA:AA:AA:02"));
    // The devices cover one case each: 03 has an alias and a name, and the alias wins; 01 has a
    // name alone; 02 is not paired; 04 belongs to the other adapter; 05 has neither alias nor name
    // and is shown by its address.
    objects.insert(path("/org/bluez/hci0/dev_00_00_00_00_00_03"),
                   device("/org/bluez/hci0", "00:00:00:00:00:03", true, "Bar", "RPP02N"));
    objects.insert(path("/org/bluez/hci0/dev_00_00_00_00_00_01"),
                   device("/org/bluez/hci0", "00:00:00:00:00:01", true, nullptr, "Kitchen"));
    objects.insert(path("/org/bluez/hci0/dev_00_00_00_00_00_02"),
                   device("/org/bluez/hci0", "00:00:00:00:00:02", false, "Phone", "Phone"));
    objects.insert(path("/org/bluez/hci1/dev_00_00_00_00_00_04"),
                   device("/org/bluez/hci1", "00:00:00:00:00:04", true, "Other adapter", nullptr));
    objects.insert(path("/org/bluez/hci0/dev_00_00_00_00_00_05"),
                   device("/org/bluez/hci0", "00:00:00:00:00:05", true, nullptr, nullptr));

    // The adapter's address as Qt spells it may differ in case from BlueZ's.
    const QList<TBluetoothDevice> paired = BluezPairedDevices(objects, QStringLiteral("aa:aa:aa:aa:aa:01"));
    ASSERT_EQ(paired.size(), 3);
    // Kitchen (01) comes before Bar (03) although Bar was inserted first: the result follows the
    // object paths, not the order of insertion. A stable order matters where a device is
    // remembered by its index.
    const QStringList expected[] = {
        {QStringLiteral("Kitchen"), QStringLiteral("00:00:00:00:00:01")},
        {QStringLiteral("Bar"), QStringLiteral("00:00:00:00:00:03")},
        {QStringLiteral("00:00:00:00:00:05"), QStringLiteral("00:00:00:00:00:05")}};
    for (int i = 0; i < paired.size(); ++i) {
        EXPECT_EQ(paired[i].Name, expected[i][0]);
        EXPECT_EQ(paired[i].Address, expected[i][1]);
        EXPECT_TRUE(paired[i].Paired);
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// The transport module

// A module that is missing, or a library that is not this build's module: nothing is loaded, and
// every transport and Bluetooth socket fails to open with a sentence that names the file.
TEST(TransportModule, ALoadThatFailsSaysWhyAndWhere)
{
    QTemporaryDir root;
    for (const TFailedModuleLoad& c : FailedModuleLoads(root, TTransportModule::Kind())) {
        SCOPED_TRACE(c.Name);
        const TTransportModule module = TTransportModule::Load(c.Files);
        EXPECT_EQ(module.Library(), nullptr);
        EXPECT_EQ(module.Error(), c.Error);
        const QString says = QStringLiteral("Printers cannot be reached: ") + c.Error;

        // An IPv6 address is used so that Describe has to put it in brackets; otherwise the port
        // could not be told from the address.
        const auto tcp = module.CreateTcp(QStringLiteral("fe80::1"), 9100, {});
        const auto serial = module.CreateSerial(QStringLiteral("/dev/ttyUSB0"), 9600, {});
        const auto bluetooth = module.CreateBluetooth();
        // The objects are created even though no module is loaded. Callers need no null check and
        // learn the reason from Open, like any other failure to connect.
        ASSERT_TRUE(tcp && serial && bluetooth);
        EXPECT_TRUE(bluetooth->PairedDevices().isEmpty());
        const auto socket =
            bluetooth->CreateSocket({QStringLiteral("Kitchen"), QStringLiteral("00:11:22:33:44:55"), true},
                                    QString::fromLatin1(SerialPortProfileUuid), true);
        ASSERT_TRUE(socket);
        EXPECT_EQ(tcp->Describe(), QStringLiteral("[fe80::1]:9100"));
        EXPECT_EQ(serial->Describe(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_EQ(socket->Describe(), QStringLiteral("Kitchen"));
        // The network, serial and Bluetooth objects are used through the one interface, so the
        // same sentence is required of all three.
        for (IPrinterTransport* transport : {tcp.get(), serial.get(), socket.get()}) {
            QString error;
            EXPECT_FALSE(transport->Open(error));
            EXPECT_EQ(error, says);
            EXPECT_FALSE(transport->Write("x", error));
        }
        EXPECT_TRUE(module.SerialPorts().isEmpty());
    }

    // Load gets two candidates. The first, under the temporary folder, is not used and the built
    // module is taken instead; File then names the second path, and Error stays empty because a
    // later candidate worked.
    const TTransportModule built =
        TTransportModule::Load({root.filePath(QStringLiteral("a/") + TTransportModule::FileName()),
                                QStringLiteral(KARVEL_TRANSPORT_MODULE_PATH)});
    EXPECT_NE(built.Library(), nullptr);
    EXPECT_TRUE(built.Error().isEmpty());
    EXPECT_EQ(built.File(), QStringLiteral(KARVEL_TRANSPORT_MODULE_PATH));
}

} // namespace
