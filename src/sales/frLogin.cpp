#include "sales/frLogin.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "server/ServerApi.h"
#include "shell/HelperEditText.h"
#include "shell/IconCache.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/StylePalette.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace
{

const QColor CaptionColor = QColor::fromRgba(StylePalette::Rgba("FieldCaption"));
const QColor MessageColor(0xFF0B1527);

constexpr int LoginCardWidth = 400;
constexpr int SettingCardWidth = 460;
constexpr int EditHeight = 56;
constexpr int ServerButtonSize = 48;
constexpr int ServerButtonMargin = 20;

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
    btnLogin->setEnabled(false);
    StyleBook::SetStyleLookup(btnLogin, QStringLiteral("btnMain"));
    card->addWidget(btnLogin);

    btnServer = new QPushButton(this);
    btnServer->setObjectName(QStringLiteral("btnServer"));
    btnServer->setIcon(QIcon(IconCache::Pixmap(QStringLiteral(":/icons/login-server.svg"), 28, ratio)));
    btnServer->setIconSize(QSize(28, 28));
    btnServer->setCursor(Qt::PointingHandCursor);
    btnServer->setFocusPolicy(Qt::NoFocus);
    StyleBook::SetStyleLookup(btnServer, QStringLiteral("btnImg"));

    // The server settings panel: a dark veil over the whole screen and a card in its middle.
    auto* settingsLayer = new TOverlayCard(this, QStringLiteral("reConfig"));
    loConfig = settingsLayer;
    loConfig->setObjectName(QStringLiteral("loConfig"));
    reConfig = settingsLayer->Veil();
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
    connect(edUsername, &QLineEdit::textChanged, this, &TFLogin::edUsernameTyping);
    connect(edPassword, &QLineEdit::textChanged, this, &TFLogin::edUsernameTyping);

    // Shut-down releases the navigation before the configuration the login writes into: a login
    // still running must be over by then.
    if (Globals::Frame)
        connect(Globals::Frame, &QObject::destroyed, this, &TFLogin::WaitForLogin);

    resize(1080, 720);
    LayoutPanels();
}

TFLogin::~TFLogin()
{
    WaitForLogin();
}

void TFLogin::WaitForLogin()
{
    // A login still running hands its last steps to this thread: let them through, and skip the
    // hand-over to the dashboard.
    FClosing = true;
    while (FLoginTask.isRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void TFLogin::Show()
{
    loConfig->hide();
    if (LoadServerConfig()) {
        HelperFunction::ShowPopUpMessage(
            tr("Ini adalah aplikasi demo. Ukuran disarankan untuk PC Desktop (Windows) adalah 1080 x 720 "
               "(Landscape) & Untuk Android tablet gunakan ukuran minimal dpi 720"),
            TTypeMessage::Information);
        return;
    }
    loConfig->show();
    loConfig->raise();
}

void TFLogin::Back()
{
    if (loConfig->isVisible()) {
        loConfig->hide();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

bool TFLogin::LoadServerConfig()
{
    if (!Globals::ConfigApp)
        return false;
    try {
        return Globals::ConfigApp->Server().LoadConfig();
    } catch (const EConfigError& e) {
        // A damaged file is no worse than a missing one: the operator enters the settings again.
        const QString reason = e.Message().isEmpty() ? tr("Config not readable!") : e.Message();
        HelperFunction::ShowToastMessage(reason, TTypeMessage::Error);
        return false;
    }
}

void TFLogin::btnServerClick()
{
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
    QString host = edHost->text();
    if (!host.endsWith(QLatin1Char('/')))
        host += QLatin1Char('/');

    const TNameValueList settings{QStringLiteral("resto_id=") + edRestoSerial->text(),
                                  QStringLiteral("host=") + host,
                                  QStringLiteral("keyname=") + edHeaderKeyname->text(),
                                  QStringLiteral("keyvalue=") + edHeaderValue->text()};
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
    if (LoadServerConfig())
        loConfig->hide();
}

void TFLogin::edUsernameTyping()
{
    if (auto* edit = qobject_cast<QLineEdit*>(sender())) {
        HelperEditText::SetEdit(edit, CaptionColor);
        HelperEditText::SetMessage(edit, QString(), MessageColor, false);
    }
    UpdateLoginEnabled();
}

void TFLogin::UpdateLoginEnabled()
{
    btnLogin->setEnabled(!edUsername->text().isEmpty() && !edPassword->text().isEmpty());
}

void TFLogin::btnLoginClick()
{
    // The flag is only touched on this thread: set here, cleared by the task's last UI step.
    if (FIsLogin || !Globals::ConfigApp)
        return;
    FIsLogin = true;
    const QString username = edUsername->text();
    const QString password = edPassword->text();
    FLoginTask = QtConcurrent::run([this, username, password] { Login(username, password); });
}

void TFLogin::Login(const QString& username, const QString& password)
{
    TRecordSet& user = Globals::ConfigApp->User();
    try {
        HelperFunction::StartLoading(tr("Login user"));
        if (ServerApi::UserLogin(user, username, password)) {
            HelperFunction::StartLoading(tr("check file assets"));
            bool iconsChecked = true;
            try {
                // One after the other; an icon the server does not have is left out of the menu.
                static const char* const iconFields[] = {"image_default", "image_selected"};
                for (user.First(); !user.Eof(); user.Next())
                    for (const char* field : iconFields)
                        if (user.HasField(QString::fromLatin1(field)))
                            ServerApi::DownloadIcon(user.FieldByName(QString::fromLatin1(field)).AsString());
            } catch (const std::exception&) {
                // A download that cannot reach the server ends the login quietly.
                iconsChecked = false;
            }
            if (iconsChecked) {
                user.First();
                HelperFunction::RunOnUiThread([this] { OpenUserMenu(); });
            }
        } else {
            QString message;
            if (user.HasField(QStringLiteral("messages")) && !user.IsEmpty())
                message = user.FieldByName(QStringLiteral("messages")).AsString();
            HelperFunction::ShowToastMessage(message, TTypeMessage::Error);
        }
    } catch (const std::exception& e) {
        HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
    }
    HelperFunction::StopLoading();
    HelperFunction::RunOnUiThread([this] { FIsLogin = false; });
}

void TFLogin::OpenUserMenu()
{
    if (FClosing)
        return;
    TFListMenu* sidebar = Globals::Sidebar;
    if (sidebar) {
        try {
            sidebar->SetJSONListMenu(HelperJSONRequest::toJSON(Globals::ConfigApp->User()));
            sidebar->LoadListMenu();
        } catch (const std::exception&) {
            // The user's rows make no menu: stay on the sign-in screen.
            return;
        }
    }
    HelperFunction::MoveToFrame(QStringLiteral("DASHBOARD"));
    if (sidebar) {
        sidebar->SetPined(true);
        if (TMultiView* panel = sidebar->MultiView())
            panel->setEnabled(true);
    }
}

void TFLogin::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    LayoutPanels();
}

void TFLogin::LayoutPanels()
{
    background->setGeometry(rect());
    btnServer->setGeometry(width() - ServerButtonSize - ServerButtonMargin, ServerButtonMargin,
                           ServerButtonSize, ServerButtonSize);
    btnServer->raise();
    loConfig->setGeometry(rect());
    loConfig->raise();
}
