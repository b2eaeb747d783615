#pragma once

// The sign-in's rules, without widgets: when Login may be pressed, how typed server settings are
// stored, and the sign-in itself (the request, the icons the menu needs, the menu it builds). The
// sign-in screen shows what this decides; tests drive it directly.

#include "foundation/OrvHelperMemoryTable.h"
#include "order/PaymentRules.h"
#include "server/ServerApi.h"
#include "shell/ListMenuModel.h"

#include <QString>

#include <memory>

class TRecordSet;

// What a successful sign-in brings back.
struct TLoginResult {
    std::shared_ptr<TRecordSet> User; // the user's rows, one per menu entry
    TListMenuModel Menu;              // the sidebar built from them
    TMoneyUnit Money;                 // how the restaurant counts money
    bool KitchenStations = true;      // the restaurant has active kitchen or bar stations
};

class TLoginFlow
{
public:
    // Login is offered once both fields hold something (typed as is, a space counts).
    static bool CanLogin(const QString& username, const QString& password);
    // The host as stored: always ending in "/", so endpoint paths can be appended.
    static QString HostWithSlash(const QString& host);
    // True for a plain http:// server on another machine: the key and the sign-in would cross the
    // network readable by anyone on it.
    static bool SendsInClear(const QString& host);
    // The server settings as the name=value list that becomes server.config, in file order. The
    // trusted certificate (set in the file by whoever set up https) is kept when there is one.
    static TNameValueList SettingsList(const QString& restoId, const QString& host, const QString& keyName,
                                       const QString& keyValue, const QString& trustedCert = {});

    // Runs in a background task. Signs in, fetches the menu icons that are not here yet (one after
    // the other) and builds the menu. Raises ETaskError with a text for the user when any of it
    // fails; `status` receives the text to show while the icons are checked.
    static TLoginResult SignIn(const ServerApi& api, const QString& username, const QString& password,
                               const std::function<void(const QString&)>& status = {});

    // Runs in a background task. The restaurant's money unit from its back-office; the defaults
    // (2 decimals, no cash step) when it does not say (an older back-office) or says nonsense.
    static TMoneyUnit RestaurantMoney(const ServerApi& api);
    // Whether the restaurant has an active station; true when the back-office does not say (asking
    // for a void's reason that was not needed costs a tap, a send refused for lack of one an order).
    static bool RestaurantHasStations(const ServerApi& api);

    // UI thread: the signed-in user becomes the program's user, the menu the sidebar's, the money
    // unit the configuration's; then the
    // dashboard opens with the menu pinned beside it. Raises EListMenuError when the sidebar
    // cannot take the menu (nothing has changed then).
    static void Enter(const TLoginResult& result);
};
