/*
 * Signing in is split in two. SignIn gathers the user's rows, money unit, station flag and menu
 * into one result without touching the program's globals, and reports a refusal or an unusable
 * menu as ETaskError. Enter then publishes that result to the sidebar, configuration and frame
 * before opening the dashboard. The questions about money and stations fall back to defaults when
 * the answer is unusable, so such an answer does not stop a sign-in.
 */
#include "sales/LoginFlow.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "server/OrvControlRest.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QCoreApplication>
#include <QUrl>

#include <cmath>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("TFLogin", text);
}

// Reads the first row only. An empty result tells the caller to use its own wording.
QString MessagesOf(TRecordSet& data)
{
    if (!data.Active() || data.IsEmpty() || !data.HasField(QStringLiteral("messages")))
        return {};
    data.First();
    return data.FieldByName(QStringLiteral("messages")).AsString();
}

QString NoScreens()
{
    return Tr("This user has no screens to open. Ask a manager to grant some.");
}

} // namespace

bool TLoginFlow::CanLogin(const QString& username, const QString& password)
{
    return !username.isEmpty() && !password.isEmpty();
}

QString TLoginFlow::HostWithSlash(const QString& host)
{
    return host.endsWith(QLatin1Char('/')) ? host : host + QLatin1Char('/');
}

bool TLoginFlow::SendsInClear(const QString& host)
{
    const QUrl url(host.trimmed());
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    // QUrl gives an IPv6 host without its brackets, which is why the comparison below is with a
    // bare "::1".
    const QString name = url.host().toLower();
    const bool thisMachine = name == QLatin1String("localhost") || name.startsWith(QLatin1String("127.")) ||
                             name == QLatin1String("::1");
    return !thisMachine;
}

TNameValueList TLoginFlow::SettingsList(const QString& restoId, const QString& host, const QString& keyName,
                                        const QString& keyValue, const QString& trustedCert)
{
    TNameValueList settings{QStringLiteral("resto_id=") + restoId,
                            QStringLiteral("host=") + HostWithSlash(host),
                            QStringLiteral("keyname=") + keyName, QStringLiteral("keyvalue=") + keyValue};
    // Without a certificate the entry is left out altogether rather than written blank.
    if (!trustedCert.isEmpty())
        settings << QStringLiteral("trusted_cert=") + trustedCert;
    return settings;
}

TLoginResult TLoginFlow::SignIn(const ServerApi& api, const QString& username, const QString& password,
                                const std::function<void(const QString&)>& status)
{
    TLoginResult result;
    result.User = std::make_shared<TRecordSet>();
    TRecordSet& user = *result.User;
    // On a refusal the same record set may carry the server's explanation instead of user rows, so
    // it is read before throwing.
    if (!api.UserLogin(user, username, password)) {
        const QString message = MessagesOf(user);
        throw ETaskError(message.isEmpty() ? Tr("The server refused the sign-in.") : message);
    }

    if (!user.Active() || user.IsEmpty())
        throw ETaskError(NoScreens());

    result.Money = RestaurantMoney(api);
    result.KitchenStations = RestaurantHasStations(api);

    if (status)
        status(Tr("check file assets"));
    // Each row can name two icons. An exception from any download ends the loop and the whole
    // sign-in, unlike an icon the server merely lacks.
    static const char* const iconFields[] = {"image_default", "image_selected"};
    try {
        // An icon the server does not have only leaves the entry without it.
        for (user.First(); !user.Eof(); user.Next())
            for (const char* field : iconFields)
                if (user.HasField(QString::fromLatin1(field)))
                    api.DownloadIcon(user.FieldByName(QString::fromLatin1(field)).AsString());
    } catch (const std::exception& e) {
        throw ETaskError(Tr("The menu icons could not be downloaded: %1").arg(QString::fromUtf8(e.what())));
    }
    // The icon loop leaves the cursor past the last row, so it is rewound before the menu is
    // built.
    user.First();

    try {
        result.Menu = TListMenuModel::FromRows(user);
    } catch (const EListMenuError& e) {
        throw ETaskError(
            Tr("The server sent a menu for this user that cannot be shown (%1).").arg(e.Message()));
    }
    // Rows may exist and still yield no menu entries, so this is checked again after building.
    if (result.Menu.IsEmpty())
        throw ETaskError(NoScreens());
    return result;
}

TMoneyUnit TLoginFlow::RestaurantMoney(const ServerApi& api)
{
    TMoneyUnit money;
    TRecordSet data;
    const QString decimalsField = QStringLiteral("currency_decimals");
    const QString roundingField = QStringLiteral("cash_rounding");
    if (!api.RestaurantGetData(data) || !data.Active() || data.IsEmpty() || !data.HasField(decimalsField))
        return money;
    data.First();
    // Only a whole number from 0 to MaxDecimals is accepted. "2" passes, while "2.5" fails because
    // int(2.5) is 2, and the defaults are returned without looking at the rounding.
    double decimals = -1;
    if (ProcessFormat::TextToFloat(data.FieldByName(decimalsField).AsString(), decimals) && decimals >= 0 &&
        decimals <= TPaymentRules::MaxDecimals && decimals == int(decimals))
        money.Decimals = int(decimals);
    else
        return {};
    // Judged separately from the decimals: a negative, infinite or unreadable step leaves the
    // default rounding but keeps the decimals already accepted.
    double rounding = 0;
    if (data.HasField(roundingField) &&
        ProcessFormat::TextToFloat(data.FieldByName(roundingField).AsString(), rounding) && rounding >= 0 &&
        std::isfinite(rounding))
        money.CashRounding = rounding;
    return money;
}

// A failed request or inactive data counts as having stations. Without an "active" column any row
// is enough. With it, one row other than "0" decides, so "0", "0" gives false, while "0" and a
// blank gives true.
bool TLoginFlow::RestaurantHasStations(const ServerApi& api)
{
    TRecordSet data;
    const QString active = QStringLiteral("active");
    if (!api.PostBody(data, QStringLiteral("Station/GetData"),
                      {QStringLiteral("resto_id=") + api.Connection().RestoID}) ||
        !data.Active())
        return true;
    if (!data.HasField(active))
        return !data.IsEmpty();
    for (data.First(); !data.Eof(); data.Next())
        if (data.FieldByName(active).AsString() != QLatin1String("0"))
            return true;
    return false;
}

void TLoginFlow::Enter(const TLoginResult& result)
{
    // The sidebar takes the menu first because that step can throw, and nothing after it has been
    // applied yet.
    TFListMenu* sidebar = Globals::Sidebar;
    if (sidebar)
        sidebar->LoadListMenu(result.Menu);
    if (Globals::ConfigApp) {
        // The user's rows are shared, not copied: the configuration gets its own cursor over them.
        Globals::ConfigApp->User().CloneCursor(*result.User);
        Globals::ConfigApp->User().First();
        Globals::ConfigApp->CurrencyDecimals = result.Money.Decimals;
        Globals::ConfigApp->CashRounding = result.Money.CashRounding;
        Globals::ConfigApp->KitchenStations = result.KitchenStations;
    }
    if (Globals::Frame)
        Globals::Frame->SetSignedIn(true);
    // Comes after the configuration is filled, so the dashboard opens with the new user and money
    // unit already in place.
    HelperFunction::MoveToFrame(QStringLiteral("DASHBOARD"));
    if (sidebar) {
        sidebar->SetPined(true);
        if (TMultiView* panel = sidebar->MultiView())
            panel->setEnabled(true);
    }
}
