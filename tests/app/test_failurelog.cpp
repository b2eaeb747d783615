// What support finds in the day's error log after real failures: a sign-in the back-office
// refuses, a back-office that cannot be reached (shown once, then reloads that fail quietly), and a
// network printer that refuses the receipt. Each line has the time, the screen and the reason, and
// never the password or the server key.

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "SeededScreenTest.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvLog.h"
#include "printing/OrvHelperPrint.h"
#include "sales/frDashboard.h"
#include "sales/frLogin.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/ShellUserInterface.h"
#include "shell/frPlaceholder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Adds a real error log to the seeded screen fixture, so the tests read back what the program
// wrote to the file.
class FailureLogTest : public SeededScreenTest
{
protected:
    void SetUp() override
    {
        SeededScreenTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        Log = std::make_unique<TLogClient>();
        Globals::Log = Log.get();
    }
    void TearDown() override
    {
        // The base is taken down while the log still exists, so anything logged on the way has
        // somewhere to go. The global pointer is then cleared before the object is freed, so it
        // never dangles.
        SeededScreenTest::TearDown();
        Globals::Log = nullptr;
        Log.reset();
    }

    // The error log as the file holds it, one entry a line.
    QStringList ErrorLines() const
    {
        QFile file(Log->FileNameLogError());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Only CR LF ends an entry. A bare line feed inside a message would stay within its entry
        // here, and the comparisons with the whole text would then fail.
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
        // The line end after the last entry leaves an empty string behind, which would otherwise
        // count as a line.
        lines.removeAll(QString());
        return lines;
    }
    // The lines that say `text`, each checked for its time stamp and free of secrets.
    QStringList LinesWith(const QString& text) const
    {
        static const QRegularExpression stamped(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: "));
        QStringList found;
        // Stamp and server key are checked on every line, not just on those that match, so one
        // call examines the whole log. EXPECT is used because ASSERT cannot return from a function
        // that gives back a value.
        for (const QString& line : ErrorLines()) {
            EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
            EXPECT_FALSE(line.contains(Server->KeyValue())) << "the server key in " << line.toStdString();
            if (line.contains(text))
                found << line;
        }
        return found;
    }

    std::unique_ptr<TLogClient> Log;
};

TEST_F(FailureLogTest, ARefusedSignInIsLoggedWithItsScreenAndReasonButNotThePassword)
{
    Server->WriteServerConfig();
    Register<TFLogin>(QStringLiteral("LOGIN"));
    Register<TFMenu>(QStringLiteral("DASHBOARD"));
    Go(QStringLiteral("LOGIN"));
    auto* login = Screen<TFLogin>(QStringLiteral("LOGIN"));
    // An unusual string, so finding it in the log can only mean that the password was written
    // there.
    const QString password = QStringLiteral("not-the-Pa55word");
    login->edUsername->setText(QStringLiteral("cashier"));
    login->edPassword->setText(password);
    QTest::mouseClick(login->btnLogin, Qt::LeftButton);
    // The sign-in is answered in the background, so the error and its log line are there only
    // after the tasks are done.
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);

    const QStringList refused = LinesWith(QStringLiteral("Invalid username or password"));
    ASSERT_EQ(refused.size(), 1) << ErrorLines().join('\n').toStdString();
    // The leading colon and space are the end of the time stamp, so the screen name must follow it
    // directly, and nothing may come after the reason.
    EXPECT_TRUE(
        refused[0].endsWith(QStringLiteral(": LOGIN: Login user failed: Invalid username or password")))
        << refused[0].toStdString();
    // All lines are searched, since the password could just as well slip into an entry other than
    // the refusal.
    for (const QString& line : ErrorLines())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

TEST_F(FailureLogTest, AServerThatCannotBeReachedIsLoggedOnceForItsToastAndNotAtEveryReload)
{
    Register<TFDashboard>(QStringLiteral("DASHBOARD"));
    // Cut off before the screen opens, so that its very first load already fails.
    Unreachable();
    Go(QStringLiteral("DASHBOARD"));
    ASSERT_TRUE(WaitForTasks());
    auto* dashboard = Screen<TFDashboard>(QStringLiteral("DASHBOARD"));
    // With the timer stopped, reloads come only from the loop below, and each one is finished
    // before the next starts.
    dashboard->tiLoad->stop();
    for (int i = 0; i < 3; ++i) {
        dashboard->tiLoadTimer();
        ASSERT_TRUE(WaitForTasks());
    }
    // At least four loads have failed by now, the one on opening and three by hand, yet one error
    // was shown.
    ASSERT_EQ(Capture->Errors().size(), 1) << "the dashboard says it once";
    // The reason is taken from the toast instead of being spelled out, so the test checks that
    // screen and log agree whatever the network layer calls the failure.
    const QString reason = Capture->Errors().front().Text;
    // An empty reason would match every line in LinesWith and make the checks below meaningless.
    ASSERT_FALSE(reason.isEmpty());

    const QStringList lines = LinesWith(reason);
    ASSERT_FALSE(lines.isEmpty()) << ErrorLines().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(": DASHBOARD: Load Data failed: ")))
        << lines[0].toStdString();
    // The first load, then the quiet reloads: the same failure again is not written every 3 s.
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    dashboard->tiLoad->stop();
}

TEST_F(FailureLogTest, APrinterThatRefusesTheReceiptIsLogged)
{
    Register<TFMenu>(QStringLiteral("DASHBOARD"));
    Go(QStringLiteral("DASHBOARD"));
    auto* receipt = new QListWidget(Host.get());
    receipt->setObjectName(QStringLiteral("lbReceipt"));
    receipt->setGeometry(0, 0, 420, 300);
    receipt->show();
    // The fake platform keeps real Bluetooth out of the test; the receipt goes to the network
    // target set below.
    TOrvBluetoothPrint printer(std::make_unique<TFakeBluetoothPlatform>());
    printer.SetListBox(receipt);
    // Kept in a variable because the expected log line names the same port.
    const quint16 refusing = TLoopbackPrinter::UnusedPort();
    TPrinterTarget target;
    target.Kind = TPrinterTarget::TKind::Network;
    target.Host = QStringLiteral("127.0.0.1");
    target.Port = refusing;
    ASSERT_TRUE(printer.TrySelectTarget(target, false).Ok);
    printer.SetIsBluetoothPrint(true);
    printer.ComposeTestReceipt();
    // Set up before printing starts. wait() counts only signals that arrive while it runs, so the
    // result has to come through the event loop.
    QSignalSpy finished(&printer, &TOrvBluetoothPrint::PrintFinished);
    printer.PrintReceipt(false);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_FALSE(finished.front().at(0).toBool());

    const QStringList lines = LinesWith(QStringLiteral("127.0.0.1:%1 refused the connection").arg(refusing));
    ASSERT_EQ(lines.size(), 1) << ErrorLines().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral(": DASHBOARD: Printing receipt failed: The receipt did not print: ")))
        << lines[0].toStdString();
}

TEST_F(FailureLogTest, AModalMessageAndAnErrorToastAreLoggedOnlyTheirTextOnOneLine)
{
    Register<TFMenu>(QStringLiteral("PRINTER"));
    Go(QStringLiteral("PRINTER"));
    // The message box the printing classes raise, closed as a person would.
    QTimer::singleShot(0, [] {
        // ShowMessage does not return until its box is closed. The timer is therefore armed first
        // and fires inside the box's own event loop, where accept() lets the call go on.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                box->accept();
    });
    TShellUserInterface().ShowMessage(QStringLiteral("Print not connected"));
    // Two things must change on the way to the log: the line feed becomes " / ", so the entry
    // stays on one line, and the server key becomes "***".
    HelperFunction::ShowToastMessage(
        QStringLiteral("Cannot reach the server\nwith key %1").arg(Server->KeyValue()), TTypeMessage::Error);
    HelperFunction::ShowToastMessage(QStringLiteral("Saved"), TTypeMessage::Success);

    EXPECT_EQ(LinesWith(QStringLiteral(": PRINTER: Message box: Print not connected")).size(), 1)
        << ErrorLines().join('\n').toStdString();
    const QStringList toast = LinesWith(QStringLiteral("Cannot reach the server"));
    ASSERT_EQ(toast.size(), 1);
    EXPECT_TRUE(
        toast[0].endsWith(QStringLiteral(": PRINTER: Error toast: Cannot reach the server / with key ***")))
        << toast[0].toStdString();
    // A success toast is no failure and must leave no line.
    EXPECT_TRUE(LinesWith(QStringLiteral("Saved")).isEmpty());
}

} // namespace
