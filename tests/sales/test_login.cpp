// The sign-in screen against the seeded back-office: the settings panel and when it may close, the
// saved server settings, the Login button's rule, and the login itself with its failure rows.

#include "ScreenHarness.h"
#include "ScriptedBackoffice.h"
#include "TestSupport.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "sales/OrdersFlow.h"
#include "sales/frLogin.h"
#include "server/OrvControlRest.h"
#include "shell/HelperEditText.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/StylePalette.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/frPlaceholder.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace
{

const QString DemoText = QStringLiteral(
    "Ini adalah aplikasi demo. Ukuran disarankan untuk PC Desktop (Windows) adalah 1080 x 720 (Landscape) & "
    "Untuk Android tablet gunakan ukuran minimal dpi 720");

// A file that can't be opened gives the same empty result as an empty file, so where the
// difference matters the tests check for existence separately.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder first, because opening a file doesn't make missing folders. Truncating
// matters when shorter text replaces longer text, such as "local copy" over a picture.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The sign-in screen inside the real navigation and sidebar, with a dashboard stand-in.
class LoginTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Register<TFLogin>(QStringLiteral("LOGIN"));
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        Login = Screen<TFLogin>(QStringLiteral("LOGIN"));
        ASSERT_NE(Login, nullptr);
    }

    // Opens the sign-in screen the way the splash screen does.
    void OpenLogin() { Go(QStringLiteral("LOGIN")); }

    // Call this before OpenLogin: the screen looks for the saved configuration when it is shown,
    // and without one it opens the settings panel instead of the demo notice.
    void StartServer()
    {
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Server->WriteServerConfig();
    }

    // Changes only the settings in memory and writes no file, which is enough for the request that
    // the Login button starts.
    void UseHost(const QString& host)
    {
        Config->Server().Host = host;
        Config->Server().KeyName = QStringLiteral("x-api-key");
        Config->Server().KeyValue = QStringLiteral("k");
    }

    // Types both fields, presses Login and waits for the background task to end.
    void SignIn(const QString& username, const QString& password)
    {
        // Setting both texts is what enables the button, since it stays disabled while either
        // field is empty.
        Login->edUsername->setText(username);
        Login->edPassword->setText(password);
        ASSERT_TRUE(Login->btnLogin->isEnabled());
        QTest::mouseClick(Login->btnLogin, Qt::LeftButton);
        ASSERT_TRUE(Login->IsLogin());
        // The wait keeps the event loop running, so the background task can hand its result back.
        // It ends on success and on refusal alike, so each test has to check the outcome itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Login->IsLogin(); }, 60000));
    }

    // Walks the shared user record, one row per granted screen, and puts the cursor back on the
    // first row afterwards; otherwise it would be left at the end for whoever reads the record
    // next.
    QStringList UserColumn(const QString& field)
    {
        QStringList values;
        TRecordSet& user = Config->User();
        for (user.First(); !user.Eof(); user.Next())
            values << user.FieldByName(field).AsString();
        user.First();
        return values;
    }

    // Stays null in tests that use a scripted server or no server at all.
    std::unique_ptr<BackofficeServer> Server;
    TFLogin* Login = nullptr;
};

TEST_F(LoginTest, GoodLoginOpensTheDashboardWithTheUsersMenuPinned)
{
    StartServer();
    OpenLogin();
    // The configuration was written beforehand, so opening the screen shows the demo notice
    // exactly once and leaves the settings panel closed.
    ASSERT_EQ(Capture->Count(CapturedMessage::Popup, DemoText), 1);
    ASSERT_FALSE(Login->loConfig->isVisible());

    SignIn(QStringLiteral("cashier"), Server->DemoPassword());

    EXPECT_TRUE(Capture->Errors().isEmpty());
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));
    EXPECT_EQ(Frame->History(), (QStringList{QStringLiteral("LOGIN"), QStringLiteral("DASHBOARD")}));

    // The user's record holds the granted rows; the sidebar shows exactly those entries.
    const QStringList names = UserColumn(QStringLiteral("frame_name"));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(UserColumn(QStringLiteral("username")).first(), QStringLiteral("cashier"));
    QStringList shown;
    for (const TListMenuSideBar* entry : Sidebar->ListMenu())
        shown << entry->LabelText->text();
    // Comparing sets ignores the order but also swallows duplicates; the size check after it
    // catches an entry that is listed twice.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(names.begin(), names.end()));
    EXPECT_EQ(shown.size(), names.size());
    EXPECT_TRUE(Sidebar->Pined());
    EXPECT_TRUE(Panel->isEnabled());
    EXPECT_TRUE(Panel->Docked());

    // The overlay says what is happening and goes only after the hand-over.
    QStringList steps;
    for (const auto& m : Capture->Messages())
        if (m.What == CapturedMessage::LoadingOn || m.What == CapturedMessage::LoadingOff ||
            m.What == CapturedMessage::Move)
            steps << (m.What == CapturedMessage::LoadingOff ? QStringLiteral("off") : m.Text);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Login user"), QStringLiteral("check file assets"),
                                  QStringLiteral("DASHBOARD"), QStringLiteral("off")}));
}

// After the sign-in the till counts in the restaurant's unit (rupiah: no decimals) and names itself
// on its payments.
TEST_F(LoginTest, TheSignedInTillCountsInTheRestaurantsUnit)
{
    StartServer();
    // No one has signed in yet, so the connection is put together from the test server's own
    // values.
    const TServerConnection connection{Server->RestoID(), Server->Host(), Server->KeyName(),
                                       Server->KeyValue()};
    TRecordSet updated;
    // The restaurant's unit is changed on the server before the sign-in, so the values checked
    // later can only have arrived through the login.
    ASSERT_TRUE(HelperRest::RequestAPI(
        updated, connection, Server->Host() + QStringLiteral("Restaurant/UpdateData"),
        QStringLiteral(R"({"resto_id":"%1","currency_decimals":"0","cash_rounding":"100"})")
            .arg(Server->RestoID())));
    EXPECT_EQ(TOrdersFlow::ConfiguredIdentity().Money.Decimals, 2); // before: the defaults
    OpenLogin();

    SignIn(QStringLiteral("cashier"), Server->DemoPassword());

    EXPECT_TRUE(Capture->Errors().isEmpty());
    const TTillIdentity identity = TOrdersFlow::ConfiguredIdentity();
    EXPECT_EQ(identity.Money.Decimals, 0);
    EXPECT_DOUBLE_EQ(identity.Money.CashRounding, 100);
    EXPECT_EQ(identity.TillID.size(), 32);
    // Asking a second time must give the same till id; one made up on each call would pass the
    // length check but fail here.
    EXPECT_EQ(TOrdersFlow::ConfiguredIdentity().TillID, identity.TillID);
}

TEST_F(LoginTest, RefusedOrUnreachableLoginToastsTheReasonAndStays)
{
    StartServer();
    OpenLogin();

    SignIn(QStringLiteral("cashier"), QStringLiteral("not-the-password"));
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Capture->Errors().first().Text, QStringLiteral("Invalid username or password"));
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("LOGIN"));
    // A refusal leaves both fields filled, so the user can correct a typing error without starting
    // again.
    EXPECT_EQ(Login->edUsername->text(), QStringLiteral("cashier"));
    EXPECT_EQ(Login->edPassword->text(), QStringLiteral("not-the-password"));
    EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOff), 1);
    EXPECT_EQ(Capture->Count(CapturedMessage::Move), 0);

    // The counts add up over all captured messages; without clearing, the overlay of the first
    // attempt would make the second check find 2.
    Capture->Clear();
    Server->Stop();
    // The password is right this time, so the failure can only come from the stopped server, and
    // the message must be about the request and not about the user.
    SignIn(QStringLiteral("cashier"), Server->DemoPassword());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_TRUE(Capture->Errors().first().Text.startsWith(QStringLiteral("REST request failed")))
        << Capture->Errors().first().Text.toStdString();
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("LOGIN"));
    EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOff), 1);
    EXPECT_EQ(Capture->Count(CapturedMessage::Move), 0);
}

TEST_F(LoginTest, IconsAreDownloadedOnlyWhenMissing)
{
    StartServer();
    OpenLogin();
    SignIn(QStringLiteral("cashier"), Server->DemoPassword());
    ASSERT_EQ(Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));

    const QStringList defaults = UserColumn(QStringLiteral("image_default"));
    const QStringList selected = UserColumn(QStringLiteral("image_selected"));
    // Two different rows are needed below, one icon to be fetched again and one that is gone from
    // the server too.
    ASSERT_GE(defaults.size(), 2);
    QStringList icons = defaults + selected;
    for (const QString& icon : icons) {
        ASSERT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(icon))) << icon.toStdString();
        // After the first sign-in each local icon must equal the server's file byte for byte,
        // which also shows that the comparison further down has real content to work with.
        EXPECT_EQ(ReadAll(GlobalFunction::LoadFile(icon)), ReadAll(Server->AssetsPath() + "/icons/" + icon));
    }

    // Local copies marked so that a second download would show; one selected icon removed here,
    // another removed here and on the server (a 404: the login goes on without it).
    for (const QString& icon : icons)
        WriteAll(GlobalFunction::LoadFile(icon), "local copy");
    // Only these two are missing when the second sign-in starts. The others hold the marker text,
    // which a needless download would overwrite.
    const QString refetched = selected.at(0);
    const QString gone = selected.at(1);
    QFile::remove(GlobalFunction::LoadFile(refetched));
    QFile::remove(GlobalFunction::LoadFile(gone));
    // With the file removed from the server as well, this one icon can't be had; the login must
    // still reach the dashboard, show no error and leave no file behind.
    ASSERT_TRUE(QFile::remove(Server->AssetsPath() + "/icons/" + gone));

    Capture->Clear();
    OpenLogin();
    SignIn(QStringLiteral("cashier"), Server->DemoPassword());
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));
    EXPECT_TRUE(Capture->Errors().isEmpty());
    for (const QString& icon : icons) {
        if (icon == refetched || icon == gone)
            continue;
        EXPECT_EQ(ReadAll(GlobalFunction::LoadFile(icon)), QByteArray("local copy")) << icon.toStdString();
    }
    EXPECT_EQ(ReadAll(GlobalFunction::LoadFile(refetched)),
              ReadAll(Server->AssetsPath() + "/icons/" + refetched));
    EXPECT_FALSE(QFileInfo::exists(GlobalFunction::LoadFile(gone)));
}

// Failures after the server said yes still say what went wrong, and leave the sign-in screen as
// it was: an icon download that cannot reach the server, a reply that makes no menu.
TEST_F(LoginTest, AFailureAfterTheServerAcceptedIsReportedAndTheUserStays)
{
    // Each case gives the reply, the start of the expected message and the number of icon
    // requests. The first row names two icons but expects one download, because the loop ends at
    // its first failure; the other two replies fail before any icon is asked for.
    const struct {
        const char* Name;
        QByteArray Reply;
        QString MessageStart;
        int Downloads;
    } cases[] = {
        {"icon download fails",
         R"({"status":200,"messages":"ok","data":[{"user_id":"u1","username":"cashier",
            "position_name":"Cashier","frame_id":"M01","frame_name":"Dashboard","frame_alias":"DASHBOARD",
            "frame_level":0,"sub_from":"","frame_index":1,"image_default":"fake_icon.png",
            "image_selected":"fake_icon_selected.png"}]})",
         QStringLiteral("The menu icons could not be downloaded: "), 1},
        {"granted nothing", R"({"status":200,"messages":"ok","data":[]})",
         QStringLiteral("This user has no screens to open."), 0},
        {"rows without menu members", R"({"status":200,"messages":"ok","data":[{"user_id":"u1"}]})",
         QStringLiteral("The server sent a menu for this user that cannot be shown"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedBackoffice fake(c.Reply);
        // The address is known only once the scripted server exists, so the settings are changed
        // anew in each pass.
        UseHost(fake.Host());
        OpenLogin();
        // Cleared after opening, so that messages shown by the screen itself don't count as errors
        // of the sign-in.
        Capture->Clear();

        SignIn(QStringLiteral("cashier"), QStringLiteral("secret"));

        EXPECT_EQ(fake.Downloads(), c.Downloads); // the first failure stops the icon loop
        ASSERT_EQ(Capture->Errors().size(), 1) << Capture->Toasts().join('|').toStdString();
        EXPECT_TRUE(Capture->Errors().first().Text.startsWith(c.MessageStart))
            << Capture->Errors().first().Text.toStdString();
        EXPECT_EQ(Capture->Count(CapturedMessage::Move), 0);
        EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOff), 1);
        EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("LOGIN"));
        EXPECT_FALSE(Sidebar->Pined());
        EXPECT_TRUE(Sidebar->ListMenu().isEmpty());
        // The server did accept the user, but a sign-in that fails later must not leave a usable
        // user record: it has to be inactive or empty.
        EXPECT_FALSE(Config->User().Active() && Config->User().RecordCount() > 0);
    }
}

// A server that never answers: after a moment the overlay offers "Cancel", which ends the request
// at once and leaves the screen as it was, without an error.
TEST_F(LoginTest, CancelEndsAWaitForASilentServer)
{
    Timeouts = std::make_unique<ScopedTimeouts>(600000, 200);
    // The scripted server is given an empty reply here and plays the server that stays silent, so
    // only the button can end this request within the test.
    ScriptedBackoffice silent{QByteArray()};
    UseHost(silent.Host());
    OpenLogin();
    Capture->Clear();
    Login->edUsername->setText(QStringLiteral("cashier"));
    Login->edPassword->setText(QStringLiteral("karvel"));
    QTest::mouseClick(Login->btnLogin, Qt::LeftButton);
    ASSERT_TRUE(Login->IsLogin());

    QPushButton* cancel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The button may not exist until the overlay offers it, so it is looked up again on
            // each poll, and being visible is part of the condition.
            cancel = Host->findChild<QPushButton*>(QStringLiteral("btnCancelLoading"));
            return cancel && cancel->isVisible();
        },
        10000));
    EXPECT_GE(cancel->width(), 44);
    EXPECT_GE(cancel->height(), 44);
    QTest::mouseClick(cancel, Qt::LeftButton);

    // Checked right after the click, with no wait between: the overlay must go at once, while the
    // sign-in itself may take a little longer to wind up, which the next line allows for.
    EXPECT_EQ(Presenter->LoadingLayer(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Login->IsLogin(); }, 10000));
    // A cancelled request ends like a failed one but is the user's own choice, so no error may be
    // shown; the name stays in its field and the button can be pressed again.
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Toasts().join('|').toStdString();
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("LOGIN"));
    EXPECT_EQ(Login->edUsername->text(), QStringLiteral("cashier"));
    EXPECT_TRUE(Login->btnLogin->isEnabled());
}

TEST_F(LoginTest, ASecondPressWhileSigningInStartsNothing)
{
    StartServer();
    OpenLogin();
    Login->edUsername->setText(QStringLiteral("cashier"));
    Login->edPassword->setText(Server->DemoPassword());
    // The handler is called directly, so neither a disabled button nor the overlay can absorb the
    // second press. The handler itself must notice that a sign-in is running, or there would be
    // two overlays and two moves.
    Login->btnLoginClick();
    Login->btnLoginClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Login->IsLogin(); }, 60000));
    EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOn, QStringLiteral("Login user")), 1);
    EXPECT_EQ(Capture->Count(CapturedMessage::Move), 1);
}

TEST_F(LoginTest, ThePanelWarnsOfAPlainHttpServerOnAnotherMachine)
{
    OpenLogin();
    Login->btnServerClick();
    // Each new text is judged as it is entered, without saving: plain http to another address
    // warns, https to that address doesn't, and http to this machine's own loopback address
    // doesn't either.
    Login->edHost->setText(QStringLiteral("http://192.168.1.20:8080/"));
    EXPECT_TRUE(Login->lblHostWarning->isVisible());
    EXPECT_FALSE(Login->lblHostWarning->text().isEmpty());
    Login->edHost->setText(QStringLiteral("https://192.168.1.20:8443/"));
    EXPECT_FALSE(Login->lblHostWarning->isVisible());
    Login->edHost->setText(QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_FALSE(Login->lblHostWarning->isVisible());
}

TEST_F(LoginTest, SavedHostAlwaysEndsWithOneSlash)
{
    // A missing slash is added, an existing one isn't doubled, and an empty host becomes a lone
    // "/".
    const struct {
        QString Typed;
        QString Saved;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080/")},
        {QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("http://127.0.0.1:8080/")},
        {QString(), QStringLiteral("/")},
    };
    OpenLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        Capture->Clear();
        // Saving closes the panel, so each pass has to open it again.
        Login->btnServerClick();
        ASSERT_TRUE(Login->loConfig->isVisible());
        // The blanks around the serial are deliberate input: the file must hold the text exactly
        // as typed, untrimmed.
        Login->edRestoSerial->setText(QStringLiteral(" resto-1 "));
        Login->edHost->setText(c.Typed);
        Login->edHeaderKeyname->setText(QStringLiteral("x-api-key"));
        Login->edHeaderValue->setText(QStringLiteral("key value"));
        QTest::mouseClick(Login->btnSaveSetting, Qt::LeftButton);

        EXPECT_FALSE(Login->loConfig->isVisible());
        // Opening the panel can show a toast of its own once a file exists, so only the last one
        // is compared.
        EXPECT_EQ(Capture->Toasts().last(), QStringLiteral("Config server saved"));
        // The raw text is kept beside the parsed object because QJsonObject sorts its keys; the
        // order and the indentation of the members can be checked only in the text.
        const QByteArray text = ReadAll(GlobalFunction::LoadFile(QStringLiteral("server.config")));
        const QJsonObject saved = QJsonDocument::fromJson(text).object();
        EXPECT_EQ(saved.value(QStringLiteral("host")).toString(), c.Saved);
        EXPECT_EQ(saved.value(QStringLiteral("resto_id")).toString(), QStringLiteral(" resto-1 "));
        EXPECT_EQ(saved.value(QStringLiteral("keyvalue")).toString(), QStringLiteral("key value"));
        EXPECT_EQ(saved.keys().size(), 4);
        // Members in their fixed order, indented.
        EXPECT_LT(text.indexOf("\"resto_id\""), text.indexOf("\"host\""));
        EXPECT_LT(text.indexOf("\"host\""), text.indexOf("\"keyname\""));
        EXPECT_LT(text.indexOf("\"keyname\""), text.indexOf("\"keyvalue\""));
        EXPECT_TRUE(text.contains("\n    \"host\""));
        // The running program must use the corrected host too, not just the file, or requests
        // before the next start would go out with the typed one.
        EXPECT_EQ(Config->Server().Host, c.Saved);
    }
}

TEST_F(LoginTest, LoginIsEnabledOnlyWhenBothFieldsHoldText)
{
    // Any character counts as text, so a single blank in both fields enables the button; nothing
    // is trimmed for this rule.
    const struct {
        QString User;
        QString Password;
        bool Enabled;
    } cases[] = {
        {QString(), QString(), false},
        {QStringLiteral("a"), QString(), false},
        {QString(), QStringLiteral("b"), false},
        {QStringLiteral(" "), QStringLiteral(" "), true},
        {QStringLiteral("cashier"), QStringLiteral("karvel"), true},
    };
    OpenLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.User + "|" + c.Password).toStdString());
        // Both fields are emptied first, as text left from the previous case would keep the button
        // enabled. Typing an empty string sends no keys, so those fields stay empty.
        Login->edUsername->clear();
        Login->edPassword->clear();
        QTest::keyClicks(Login->edUsername, c.User);
        QTest::keyClicks(Login->edPassword, c.Password);
        EXPECT_EQ(Login->btnLogin->isEnabled(), c.Enabled);
    }

    // Typing shows the floating caption in its colour; emptying the field hides it again.
    Login->edUsername->clear();
    QTest::keyClicks(Login->edUsername, QStringLiteral("x"));
    QLabel* caption = HelperEditText::FieldLabel(Login->edUsername);
    // The caption belongs to the field and is found through it; it must exist before its
    // visibility, text and colour are read.
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("Username"));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText).rgba(), StylePalette::Rgba("FieldCaption"));
    // One Backspace removes the only character, so the field is empty again and the caption and
    // the button must follow at once.
    QTest::keyClick(Login->edUsername, Qt::Key_Backspace);
    EXPECT_FALSE(caption->isVisible());
    EXPECT_FALSE(Login->btnLogin->isEnabled());
}

TEST_F(LoginTest, SettingsPanelStaysUntilAConfigurationIsComplete)
{
    // The splash screen has reported the missing file already: showing the panel says the rest.
    OpenLogin();
    // No server was started in this test, so there is no settings file and the panel opens by
    // itself, with no toast and no demo notice.
    EXPECT_TRUE(Login->loConfig->isVisible());
    EXPECT_TRUE(Capture->Toasts().isEmpty()) << Capture->Toasts().join('|').toStdString();
    EXPECT_EQ(Capture->Count(CapturedMessage::Popup), 0);

    // A tap beside the panel says why it stays.
    QTest::mouseClick(Login->reConfig, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(Login->loConfig->isVisible());
    EXPECT_EQ(Capture->Toasts(), QStringList{QStringLiteral("Config not found!")});

    // Back closes only the panel; the next one goes to the navigation.
    Frame->GoFrame(QStringLiteral("DASHBOARD"));
    // The file is still missing, so the panel opens again on its own. The dashboard was visited
    // just before, which gives the second Back a screen to return to.
    OpenLogin();
    ASSERT_TRUE(Login->loConfig->isVisible());
    Login->Back();
    EXPECT_FALSE(Login->loConfig->isVisible());
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("LOGIN"));
    Login->Back();
    EXPECT_EQ(Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));

    // With a complete file the panel shows the stored values (the key masked) and a tap closes it.
    WriteAll(GlobalFunction::LoadFile(QStringLiteral("server.config")),
             R"({"resto_id":"R1","host":"http://127.0.0.1:9/","keyname":"x-api-key","keyvalue":"s3cret"})");
    // The screen reads the file each time it is opened, so one written while the program runs is
    // picked up and the panel stays closed.
    OpenLogin();
    EXPECT_FALSE(Login->loConfig->isVisible());
    Capture->Clear();
    QTest::mouseClick(Login->btnServer, Qt::LeftButton);
    EXPECT_TRUE(Login->loConfig->isVisible());
    EXPECT_EQ(Capture->Toasts(), QStringList{QStringLiteral("Config server loaded")});
    // The panel is filled from the stored file, and the last field holds the real key: masking
    // changes only what is drawn, so saving again would not lose the key.
    EXPECT_EQ(Login->edRestoSerial->text(), QStringLiteral("R1"));
    EXPECT_EQ(Login->edHost->text(), QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(Login->edHeaderKeyname->text(), QStringLiteral("x-api-key"));
    EXPECT_EQ(Login->edHeaderValue->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(Login->edHeaderValue->echoMode(), QLineEdit::Password);
    QTest::mouseClick(Login->reConfig, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(Login->loConfig->isVisible());
}

TEST_F(LoginTest, AnUnreadableConfigurationOpensTheSettingsPanel)
{
    WriteAll(GlobalFunction::LoadFile(QStringLiteral("server.config")), "{ this is not json");
    OpenLogin();
    EXPECT_TRUE(Login->loConfig->isVisible());
    // Unlike a missing file, which opens the panel silently, a damaged one is reported once. Only
    // the presence of a message is required, not its wording.
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_FALSE(Capture->Errors().first().Text.isEmpty());
    EXPECT_EQ(Capture->Count(CapturedMessage::Popup), 0);
}

} // namespace
