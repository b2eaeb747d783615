// Device services: media types by extension, opening files and addresses with the system's
// handler, runtime permissions and their pending action, and the desktop notification layer.

#include "shell/OrvControlPermission.h"
#include "shell/OrvControlPushNotification.h"
#include "shell/OrvOpenUrl.h"

#include "TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>

namespace
{

// Receives what QDesktopServices would have handed to the system.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they arrived, so tests can match them to their calls by index.
    QList<QUrl> Opened;
public slots:
    // QDesktopServices calls this by its name through the meta-object system. It therefore has to
    // stay a slot of a Q_OBJECT class, and the name must match the "Open" given to setUrlHandler.
    void Open(const QUrl& url) { Opened.append(url); }
};

// A platform permission service that answers as told.
class FakePermissionService : public IPermissionService
{
public:
    // Grants handed back as they stand, one for each permission in the order asked. The list is
    // not fitted to the request, so a test sets its length itself.
    QList<bool> Answer;
    // When true, the request goes through the rationale callback first, and the answer comes only
    // once that callback runs the continuation it is given.
    bool AskRationale = false;
    QStringList Asked;
    void RequestPermissions(const QStringList& permissions, Rationale rationale, Result result) override
    {
        Asked = permissions;
        // The lambda holds its own copies of the permissions and the result callback, so it can
        // run after this call has returned. Answer is read through this pointer when the lambda
        // runs, so the service must still exist then.
        auto answer = [=] { result(permissions, Answer); };
        if (AskRationale)
            rationale(permissions, answer);
        else
            answer();
    }
};

// Three entries, so that a refusal of just the middle one can be tested with three answers.
const QStringList kStorage = {QStringLiteral("android.permission.READ_EXTERNAL_STORAGE"),
                              QStringLiteral("android.permission.WRITE_EXTERNAL_STORAGE"),
                              QStringLiteral("android.permission.CAMERA")};

class PermissionTest : public ::testing::Test
{
protected:
    // The pending action is static state of HelperPermission and would otherwise carry over from a
    // test that ran earlier in the same process.
    void SetUp() override { HelperPermission::ClearPendingAction(); }
    void TearDown() override
    {
        // By now the locals of the test body are gone, among them the fake service and the
        // counters the actions capture by reference. Both static references to them are dropped
        // here, so that nothing can call into them later.
        HelperPermission::SetService(nullptr);
        HelperPermission::ClearPendingAction();
    }
    // Toasts and other captured kinds are left out. The texts keep their captured order, so
    // comparing the whole list also checks how many boxes appeared.
    QStringList MessageBoxes() const
    {
        QStringList texts;
        for (const CapturedMessage& m : Capture.Messages()) {
            if (m.What == CapturedMessage::MessageBox)
                texts.append(m.Text);
        }
        return texts;
    }
    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // capture.
    MessageCapture Capture;
};

} // namespace

TEST(TURLOpen, ContentTypesByExtension)
{
    // Only the last extension counts, so archive.tar.gz is looked up as gz. A dot in a folder name
    // is not an extension, with either slash: folder.v2/README falls back to application/json like
    // other names without a known type.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"receipt.png", "image/png"},
        {"menu.pdf", "application/pdf"},
        {"report.csv", "text/csv"},
        {"backup.zip", "application/zip"},
        {"clip.avi", "video/x-msvideo"},
        {"track.cda", "application/x-cdf"},
        {"favicon.ico", "image/vnd.microsoft.icon"},
        {"data.json", "application/json"},
        {"app.js", "text/javascript"},
        {"module.mjs", "text/javascript"},
        {"tune.mid", "audio/x-midi"},
        {"tune.midi", "audio/midi"},
        {"stream.ts", "video/mp2t"},
        {"scan.tif", "image/tiff"},
        {"scan.tiff", "image/tiff"},
        {"plan.vsd", "application/vnd.visio"},
        {"pack.rar", "application/vnd.rar"},
        {"pack.7z", "application/x-7z-compressed"},
        {"letter.doc", "application/msword"},
        {"letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"photo.jpg", "image/jpeg"},
        {"photo.jpeg", "image/jpeg"},
        {"page.htm", "text/html"},
        {"page.html", "text/html"},
        {"font.woff2", "font/woff2"},
        {"movie.3gp", "video/3gpp"},
        {"movie.3g2", "video/3gpp2"},
        {"notes.txt", "text/plain"},
        {"icon.svg", "image/svg+xml"},
        {"archive.tar.gz", "application/gzip"},
        {"C:\\orders\\today.csv", "text/csv"},
        // Letter case counts: a capital extension is not in the table.
        {"PHOTO.JPG", "application/json"},
        {"photo.Png", "application/json"},
        // No extension, or an unknown one.
        {"README", "application/json"},
        {"", "application/json"},
        {"file.", "application/json"},
        {"setup.exe", "application/json"},
        {"folder.v2/README", "application/json"},
        {"folder.v2\\README", "application/json"},
    };
    // The name is streamed into the failure text because all rows share this one expectation.
    for (const auto& [name, type] : cases)
        EXPECT_EQ(TURLOpen::GetContentType(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;
}

TEST(TURLOpen, OpensPathsAsLocalFilesAndAddressesAsThemselves)
{
    UrlSink sink;
    // While these handlers are set, the three schemes go to the sink and no browser or viewer is
    // started.
    for (const char* scheme : {"file", "https", "http"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "Open");

    ScopedWorkDir dir;
    EXPECT_TRUE(TURLOpen::OpenUrl(dir.File(QStringLiteral("receipt_INV.1.png"))));
    // A relative path with a space in it: it is resolved against the current directory, and the
    // space must survive the conversion to a URL and back.
    EXPECT_TRUE(TURLOpen::OpenUrl(QStringLiteral("assets/image/receipt 2.png")));
    EXPECT_TRUE(TURLOpen::OpenUrl(QStringLiteral("https://example.com/menu?a=1&b=2")));
    EXPECT_TRUE(TURLOpen::OpenUrl(QStringLiteral("file:///tmp/x.pdf")));
    // Blank text is refused before anything reaches the handler, which is why five calls leave
    // four entries in the sink.
    EXPECT_FALSE(TURLOpen::OpenUrl(QStringLiteral("  ")));

    // The handlers are removed before the assertion below, because a failed ASSERT leaves the test
    // at once and would skip this.
    for (const char* scheme : {"file", "https", "http"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // The checks that follow index entries 0 to 3, so a wrong count has to end the test here.
    ASSERT_EQ(sink.Opened.size(), 4);
    EXPECT_EQ(sink.Opened[0], QUrl::fromLocalFile(dir.File(QStringLiteral("receipt_INV.1.png"))));
    EXPECT_EQ(sink.Opened[1].toLocalFile(),
              QDir::current().absoluteFilePath(QStringLiteral("assets/image/receipt 2.png")));
    EXPECT_EQ(sink.Opened[2], QUrl(QStringLiteral("https://example.com/menu?a=1&b=2")));
    EXPECT_EQ(sink.Opened[3].toLocalFile(), QStringLiteral("/tmp/x.pdf"));
    // A Windows path keeps its drive instead of reading as a scheme.
    EXPECT_TRUE(TURLOpen::ToUrl(QStringLiteral("C:\\Orv\\receipt.png")).isLocalFile());
    // For these calls the desktop only has to return without an exception; no other effect is
    // checked.
    EXPECT_NO_THROW(TURLOpen::OpenPDF(QStringLiteral("x.pdf")));
    EXPECT_NO_THROW(TURLOpen::SaveFileToStorage(QStringLiteral("x.pdf")));
    EXPECT_NO_THROW(TURLOpen::InitSubsribeMessage());
}

TEST_F(PermissionTest, DesktopGrantsAtOnceAndRunsTheActionOnce)
{
    int runs = 0;
    // No fake service is set, so the desktop's default one answers. It does so before
    // setPermission returns, which lets the counter be read on the next line.
    HelperPermission::setPermission(kStorage, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(MessageBoxes().isEmpty());
}

TEST_F(PermissionTest, ARequestWithoutAnActionRunsThePendingOne)
{
    int first = 0;
    int second = 0;
    // The grant comes through, but with no action given and none pending there is nothing to run.
    HelperPermission::setPermission(kStorage);
    EXPECT_EQ(first + second, 0) << "nothing pending yet";
    // Running an action does not use it up. This call takes first to 1, and the next one, which
    // brings no action, runs the same one again and takes it to 2.
    HelperPermission::setPermission(kStorage, [&] { ++first; });
    HelperPermission::setPermission(kStorage);
    EXPECT_EQ(first, 2);
    // The new action runs once here and once more in the call after it, so second ends at 2 while
    // first stays where it was.
    HelperPermission::setPermission(kStorage, [&] { ++second; });
    HelperPermission::setPermission(kStorage);
    EXPECT_EQ(first, 2) << "a new action replaces the pending one";
    EXPECT_EQ(second, 2);
}

TEST_F(PermissionTest, ARefusalSaysSoAndRunsNothing)
{
    FakePermissionService service;
    HelperPermission::SetService(&service);
    // One refusal among the three is enough to refuse the whole request.
    service.Answer = {true, false, true};
    int runs = 0;
    HelperPermission::setPermission(kStorage, [&] { ++runs; });
    EXPECT_EQ(service.Asked, kStorage);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(MessageBoxes(), QStringList{QStringLiteral("Gagal mendapatkan akses storage")});

    // The same message whatever was asked for; a later grant runs the action kept pending.
    Capture.Clear();
    const QStringList bluetooth = {QStringLiteral("android.permission.BLUETOOTH")};
    // The service still answers with the three earlier values, one of them false, so this is
    // refused too. No action is passed, which leaves the one from the storage request pending.
    HelperPermission::setPermission(bluetooth);
    EXPECT_EQ(MessageBoxes(), QStringList{QStringLiteral("Gagal mendapatkan akses storage")});
    // With a grant, the pending action from the refused storage request runs for this different
    // permission, and runs goes from 0 to 1.
    service.Answer = {true};
    HelperPermission::setPermission(bluetooth);
    EXPECT_EQ(runs, 1);
}

TEST_F(PermissionTest, RationaleListsThePermissionsThenTheRequestGoesOn)
{
    FakePermissionService service;
    // The service now calls the rationale first. HelperPermission shows its text and then runs the
    // continuation, which reports the two grants and so leads to the action.
    service.AskRationale = true;
    service.Answer = {true, true};
    HelperPermission::SetService(&service);
    int runs = 0;
    const QStringList asked = {QStringLiteral("android.permission.CAMERA"),
                               QStringLiteral("android.permission.BLUETOOTH")};
    HelperPermission::setPermission(asked, [&] { ++runs; });
    // The expected list has a single element: both permissions share one box, each on a part that
    // ends in a carriage return, the last one included.
    EXPECT_EQ(MessageBoxes(),
              QStringList{QStringLiteral("Application asking permission android.permission.CAMERA\r"
                                         "Application asking permission android.permission.BLUETOOTH\r")});
    EXPECT_EQ(runs, 1);
}

TEST(TPushNotif, DesktopLayerHasNoDeviceAndClearsNotificationsWhenActive)
{
    TPushNotif own;
    EXPECT_TRUE(own.DeviceID().isEmpty());
    EXPECT_TRUE(own.DeviceToken().isEmpty());
    EXPECT_TRUE(own.JSONFirebase().isEmpty());
    own.NotificationCenter()->PresentNotification(QStringLiteral("order"));
    own.NotificationCenter()->PresentNotification(QStringLiteral("table"));
    // The return value tells whether the event was handled. Going to the background is not, and
    // both notifications stay; becoming active clears them and returns true.
    EXPECT_FALSE(own.AppEventProc(TApplicationEvent::EnteredBackground, nullptr));
    EXPECT_EQ(own.NotificationCenter()->Notifications().size(), 2);
    EXPECT_TRUE(own.AppEventProc(TApplicationEvent::BecameActive, nullptr));
    EXPECT_TRUE(own.NotificationCenter()->Notifications().isEmpty());
    EXPECT_NO_THROW(own.ServiceConnectionStatus(true));
    EXPECT_NO_THROW(own.OpenPermissionSetting());

    // A handler given at creation receives the application's events instead.
    QList<TApplicationEvent> events;
    // The lambda refers to events, which is declared first and therefore outlives the object
    // holding the handler.
    TPushNotif withHandler([&](TApplicationEvent event, QObject*) {
        events.append(event);
        return true;
    });
    // The signal is emitted by hand, so the test needs no real change of window state. The layer
    // turns Qt::ApplicationActive into BecameActive and has called the handler by the time emit
    // returns.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], TApplicationEvent::BecameActive);
}

#include "test_device.moc"
