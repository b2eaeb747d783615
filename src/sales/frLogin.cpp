/*
 * Builds the sign-in card and, above it, a settings layer for the server connection. Show decides
 * what the operator meets first: a configuration that loads leaves the card free, anything else
 * opens the settings layer. A login copies both edits into a background task, and the closure
 * which that task returns enters the program with the result. The connection itself is held by
 * Globals::ConfigApp: the settings layer shows what was loaded from it and writes back to it on
 * saving, and a login is not tried while it is null.
 */
#include "sales/frLogin.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "sales/LoginFlow.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/HelperEditText.h"
#include "shell/IconCache.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/StylePalette.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace
{

const QColor CaptionColor = QColor::fromRgba(StylePalette::Rgba("FieldCaption"));
// The literal is too large for an int, so it is unsigned and picks the QRgb constructor. That one
// ignores the top byte and gives an opaque colour, whereas fromRgba above keeps the palette's
// alpha.
const QColor MessageColor(0xFF0B1527);

constexpr int LoginCardWidth = 400;
constexpr int SettingCardWidth = 460;
constexpr int EditHeight = 56;
constexpr int ServerButtonSize = 48;
constexpr int ServerButtonMargin = 20;

// The height set here is the one of the sign-in card; addField in the constructor overrides it for
// the settings form.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& prompt)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(prompt);
    edit->setFixedHeight(EditHeight);
    return edit;
}

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TFLogin::TFLogin(QWidget* parent) : TFrame(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    setAttribute(Qt::WA_StyledBackground, true);
    const qreal ratio = devicePixelRatioF();

    // The sign-in card, centred on the screen.
    background = new QFrame(this);
    background->setObjectName(QStringLiteral("background"));
    auto* centre = new QGridLayout(background);
    centre->setContentsMargins(24, 24, 24, 24);

    reLogin = new QFrame(background);
    reLogin->setObjectName(QStringLiteral("reLogin"));
    reLogin->setFixedWidth(LoginCardWidth);
    TOverlayCard::GiveCardShadow(reLogin);
    centre->addWidget(reLogin, 0, 0, Qt::AlignCenter);

    auto* card = new QVBoxLayout(reLogin);
    card->setContentsMargins(36, 36, 36, 36);
    card->setSpacing(14);

    imgLogo = new QLabel(reLogin);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(IconCache::Pixmap(QStringLiteral(":/icons/login-logo.svg"), 72, ratio));
    imgLogo->setAlignment(Qt::AlignCenter);
    card->addWidget(imgLogo);

    lblSignIn = new QLabel(tr("Sign in"), reLogin);
    lblSignIn->setObjectName(QStringLiteral("lblSignIn"));
    lblSignIn->setAlignment(Qt::AlignCenter);
    card->addWidget(lblSignIn);
    card->addSpacing(10);

    edUsername = MakeEdit(reLogin, "edUsername", tr("Username"));
    card->addWidget(edUsername);
    edPassword = MakeEdit(reLogin, "edPassword", tr("Password"));
    edPassword->setEchoMode(QLineEdit::Password);
    card->addWidget(edPassword);
    card->addSpacing(12);

    btnLogin = new QPushButton(tr("Login"), reLogin);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setCursor(Qt::PointingHandCursor);
    // Both edits are empty at this point and have sent no textChanged yet. From the first change
    // on, UpdateLoginEnabled decides.
    btnLogin->setEnabled(false);
    StyleBook::SetStyleLookup(btnLogin, QStringLiteral("btnMain"));
    card->addWidget(btnLogin);

    // A child of the screen and in no layout, unlike the card's controls: LayoutPanels puts it in
    // the corner.
    btnServer = new QPushButton(this);
    btnServer->setObjectName(QStringLiteral("btnServer"));
    btnServer->setIcon(QIcon(IconCache::Pixmap(QStringLiteral(":/icons/login-server.svg"), 28, ratio)));
    btnServer->setIconSize(QSize(28, 28));
    btnServer->setCursor(Qt::PointingHandCursor);
    // Without focus, a click here leaves the cursor in the edit being filled, and Tab passes the
    // button by.
    btnServer->setFocusPolicy(Qt::NoFocus);
    StyleBook::SetStyleLookup(btnServer, QStringLiteral("btnImg"));

    // The server settings panel: a dark veil over the whole screen and a card in its middle.
    auto* settingsLayer = new TOverlayCard(this, QStringLiteral("reConfig"));
    loConfig = settingsLayer;
    loConfig->setObjectName(QStringLiteral("loConfig"));
    reConfig = settingsLayer->Veil();
    // A tap beside the card goes through reConfigClick, so it closes the layer only when a
    // configuration can be loaded.
    settingsLayer->OnVeilTap([this] { reConfigClick(); });

    reSetting = new QFrame(loConfig);
    reSetting->setObjectName(QStringLiteral("reSetting"));
    reSetting->setFixedWidth(SettingCardWidth);
    auto* form = new QVBoxLayout(reSetting);
    form->setContentsMargins(32, 28, 32, 28);
    form->setSpacing(6);

    imgSetting = new QLabel(reSetting);
    imgSetting->setObjectName(QStringLiteral("imgSetting"));
    imgSetting->setPixmap(IconCache::Pixmap(QStringLiteral(":/icons/login-server.svg"), 40, ratio));
    imgSetting->setAlignment(Qt::AlignCenter);
    form->addWidget(imgSetting);
    form->addSpacing(8);

    // Makes one caption and edit and appends them to the form. The two pointers are taken by
    // reference because the call sets the members themselves; the order of the calls is the order
    // of the rows.
    const auto addField = [&](QLabel*& caption, const char* captionName, const QString& captionText,
                              QLineEdit*& edit, const char* editName, const QString& prompt) {
        caption = MakeCaption(reSetting, captionName, captionText);
        edit = MakeEdit(reSetting, editName, prompt);
        edit->setFixedHeight(44);
        form->addWidget(caption);
        form->addWidget(edit);
        form->addSpacing(8);
    };
    addField(lblRestoSerial, "lblRestoSerial", tr("Resto Serial"), edRestoSerial, "edRestoSerial",
             QStringLiteral("xxxx-xxxx-xxxx-xxxx-xxx"));
    addField(lblHost, "lblHost", tr("Host"), edHost, "edHost", QStringLiteral("http://127.0.0.1:8080/"));
    lblHostWarning = MakeCaption(reSetting, "lblHostWarning",
                                 tr("Not encrypted: the key and every password cross the network readable. "
                                    "Use https:// for a server on another machine."));
    lblHostWarning->setWordWrap(true);
    lblHostWarning->hide();
    // addField has already put a gap behind edHost, so appending would place the warning below
    // that gap. Inserting at the edit's index plus one keeps it directly under the edit; while
    // hidden it takes no room.
    form->insertWidget(form->indexOf(edHost) + 1, lblHostWarning);
    // textChanged also fires for setText, so a host filled in by btnServerClick is judged just
    // like a typed one.
    connect(edHost, &QLineEdit::textChanged, this,
            [this](const QString& host) { lblHostWarning->setVisible(TLoginFlow::SendsInClear(host)); });
    addField(lblHeaderKeyname, "lblHeaderKeyname", tr("Header Keyname"), edHeaderKeyname, "edHeaderKeyname",
             QStringLiteral("x-api-key"));
    addField(lblHeaderValue, "lblHeaderValue", tr("Header Keyname Value"), edHeaderValue, "edHeaderValue",
             QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90"));
    // The key opens the restaurant's data: never on screen in the clear.
    edHeaderValue->setEchoMode(QLineEdit::Password);

    btnSaveSetting = new QPushButton(tr("Save Setting"), reSetting);
    btnSaveSetting->setObjectName(QStringLiteral("btnSaveSetting"));
    btnSaveSetting->setCursor(Qt::PointingHandCursor);
    StyleBook::SetStyleLookup(btnSaveSetting, QStringLiteral("btnMain"));
    form->addSpacing(6);
    form->addWidget(btnSaveSetting);
    settingsLayer->SetCard(reSetting);

    loConfig->hide();

    connect(btnLogin, &QPushButton::clicked, this, &TFLogin::btnLoginClick);
    connect(btnServer, &QPushButton::clicked, this, &TFLogin::btnServerClick);
    connect(btnSaveSetting, &QPushButton::clicked, this, &TFLogin::btnSaveSettingClick);
    // Both edits share one slot, which finds out through sender() which of them changed.
    connect(edUsername, &QLineEdit::textChanged, this, &TFLogin::edUsernameTyping);
    connect(edPassword, &QLineEdit::textChanged, this, &TFLogin::edUsernameTyping);

    FLoginTask = new TBackgroundTask(this);

    resize(1080, 720);
    // A widget that is not shown yet gets its resize event only when it is about to appear, so the
    // panels are placed once by hand.
    LayoutPanels();
}

TFLogin::~TFLogin() = default;

void TFLogin::Show()
{
    loConfig->hide();
    // The splash screen has already said when the settings file is missing.
    if (LoadServerConfig(false)) {
        HelperFunction::ShowPopUpMessage(
            tr("Ini adalah aplikasi demo. Ukuran disarankan untuk PC Desktop (Windows) adalah 1080 x 720 "
               "(Landscape) & Untuk Android tablet gunakan ukuran minimal dpi 720"),
            TTypeMessage::Information);
        return;
    }
    // No usable configuration: without one no request can be made, so the settings come up before
    // the sign-in.
    loConfig->show();
    loConfig->raise();
}

// Goes back one level at a time: an open settings layer is closed first, and the next call leaves
// the screen. Unlike a tap on the veil, this closes the layer without asking for a loadable
// configuration.
void TFLogin::Back()
{
    if (loConfig->isVisible()) {
        loConfig->hide();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

// False covers three cases: no ConfigApp yet, a LoadConfig that says no, and an EConfigError.
// Callers may use Globals::ConfigApp without a check of their own only after true.
bool TFLogin::LoadServerConfig(bool reportMissing)
{
    if (!Globals::ConfigApp)
        return false;
    try {
        return Globals::ConfigApp->Server().LoadConfig(reportMissing);
    } catch (const EConfigError& e) {
        // A damaged file is no worse than a missing one: the operator enters the settings again.
        const QString reason = e.Message().isEmpty() ? tr("Config not readable!") : e.Message();
        HelperFunction::ShowToastMessage(reason, TTypeMessage::Error);
        return false;
    }
}

void TFLogin::btnServerClick()
{
    // The edits are overwritten only after a successful load; otherwise they keep what was typed
    // before. The layer opens in both cases.
    if (LoadServerConfig()) {
        const TConfigServer& server = Globals::ConfigApp->Server();
        edRestoSerial->setText(server.RestoID);
        edHost->setText(server.Host);
        edHeaderKeyname->setText(server.KeyName);
        edHeaderValue->setText(server.KeyValue);
        HelperFunction::ShowToastMessage(tr("Config server loaded"), TTypeMessage::Success);
    }
    loConfig->show();
    loConfig->raise();
}

void TFLogin::btnSaveSettingClick()
{
    // TrustedCert has no edit in the form. It is carried over from the present configuration,
    // since a save writes the whole list and would otherwise drop it.
    const TNameValueList settings = TLoginFlow::SettingsList(
        edRestoSerial->text(), edHost->text(), edHeaderKeyname->text(), edHeaderValue->text(),
        Globals::ConfigApp ? Globals::ConfigApp->Server().TrustedCert : QString());
    if (Globals::ConfigApp) {
        try {
            Globals::ConfigApp->Server().SetConfig(
                HelperJSONRequest::FormatJSON(HelperJSONRequest::toJSON(settings)));
        } catch (const std::exception& e) {
            HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
        }
    }
    loConfig->hide();
}

void TFLogin::reConfigClick()
{
    // The layer stays open until a configuration loads, so the operator cannot tap past missing
    // settings by accident.
    if (LoadServerConfig())
        loConfig->hide();
}

void TFLogin::edUsernameTyping()
{
    // Null when the slot is called directly and not by a signal; then only the button is brought
    // up to date.
    if (auto* edit = qobject_cast<QLineEdit*>(sender())) {
        HelperEditText::SetEdit(edit, CaptionColor);
        HelperEditText::SetMessage(edit, QString(), MessageColor, false);
    }
    UpdateLoginEnabled();
}

void TFLogin::UpdateLoginEnabled()
{
    btnLogin->setEnabled(TLoginFlow::CanLogin(edUsername->text(), edPassword->text()));
}

bool TFLogin::IsLogin() const
{
    return FLoginTask->IsBusy();
}

void TFLogin::btnLoginClick()
{
    if (!Globals::ConfigApp)
        return;
    // Read here because the task body must not touch widgets. It gets copies of the texts and of
    // the api, so edits made while it runs do not affect the login under way.
    const QString username = edUsername->text();
    const QString password = edPassword->text();
    const ServerApi api = ServerApi::Configured();
    FLoginTask->Run({tr("Login user")}, [api, username, password](TTaskContext& context) {
        const TLoginResult result = TLoginFlow::SignIn(
            api, username, password, [&context](const QString& text) { context.SetStatus(text); });
        // The result is carried by value into the closure, so it outlives the task body; entering
        // the program opens screens and therefore waits for this step.
        return [result] { TLoginFlow::Enter(result); };
    });
}

void TFLogin::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    LayoutPanels();
}

// Places by hand what no layout holds. At a width of 1080 the server button starts at 1080 - 48 -
// 20 = 1012, 20 below the top edge. The order of the raise calls matters: the button goes above
// the background, then the settings layer above the button, so the veil covers it too.
void TFLogin::LayoutPanels()
{
    background->setGeometry(rect());
    btnServer->setGeometry(width() - ServerButtonSize - ServerButtonMargin, ServerButtonMargin,
                           ServerButtonSize, ServerButtonSize);
    btnServer->raise();
    loConfig->setGeometry(rect());
    loConfig->raise();
}
