// The thread-safe facade: calls from background threads run on the UI thread, block their caller
// and pass exceptions back.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/TypeMessage.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <future>
#include <stdexcept>

namespace
{

// Waits for a background task while the UI thread keeps handling the calls it hands over.
template <typename T> T Await(std::future<T> future)
{
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

template <typename F> auto InBackground(F work)
{
    return std::async(std::launch::async, work);
}

} // namespace

TEST(HelperFunction, BackgroundCallsRunOnTheUiThreadAndBlock)
{
    MessageCapture capture;
    QThread* const ui = QThread::currentThread();
    auto future = InBackground([ui] {
        HelperFunction::ShowToastMessage("Saved", TTypeMessage::Success);
        HelperFunction::StartLoading("Loading...");
        bool onUi = false;
        HelperFunction::RunOnUiThread([&] { onUi = QThread::currentThread() == ui; });
        HelperFunction::StopLoading();
        HelperFunction::MoveToFrame("DASHBOARD");
        return onUi;
    });
    EXPECT_TRUE(Await(std::move(future)));
    const auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 4u); // all done by the time the task returned
    EXPECT_EQ(messages[0].What, CapturedMessage::Toast);
    EXPECT_EQ(messages[0].Type, TTypeMessage::Success);
    EXPECT_EQ(messages[1].What, CapturedMessage::LoadingOn);
    EXPECT_EQ(messages[2].What, CapturedMessage::LoadingOff);
    EXPECT_EQ(messages[3].Text, "DASHBOARD");
}

TEST(HelperFunction, ExceptionsReachTheCaller)
{
    auto future = InBackground([] {
        try {
            HelperFunction::RunOnUiThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    });
    EXPECT_EQ(Await(std::move(future)), "boom");
    // On the UI thread it runs inline.
    EXPECT_THROW(HelperFunction::RunOnUiThread([] { throw std::logic_error("inline"); }), std::logic_error);
}

TEST(HelperFunction, WithoutAPresenterCallsDoNothing)
{
    ASSERT_EQ(HelperFunction::UserInterface(), nullptr);
    HelperFunction::ShowToastMessage("nobody listens", TTypeMessage::Error);
    HelperFunction::ShowMessage("nobody listens");
}

TEST(HelperFunction, CreateDatasetMessageBoxFromABackgroundConversion)
{
    MessageCapture capture;
    // The second element has more members than the first: a message box, then the error layout.
    auto future = InBackground([] {
        TRecordSet ds;
        const bool ok = LoadFromJSON(ds, R"([{"a":1},{"a":2,"b":3}])", false);
        return ok ? QString() : ds.FieldByName("messages").AsString();
    });
    EXPECT_TRUE(Await(std::move(future)).startsWith("Error parse JSON : "));
    const auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].What, CapturedMessage::MessageBox);
    EXPECT_TRUE(messages[0].Text.contains("\n"));
}

TEST(TypeMessage, TitlesAndColours)
{
    EXPECT_EQ(TypeMessageTitle(TTypeMessage::Error), "Error...");
    EXPECT_EQ(TypeMessageTitle(TTypeMessage::Success), "Success!");
    EXPECT_EQ(TypeMessageTitle(TTypeMessage::Information), "Information");
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Error).rgba(), 0xFFFF6969u);
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Success).rgba(), 0xFF4BC961u);
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Information).rgba(), 0xFF36414Au);
}
