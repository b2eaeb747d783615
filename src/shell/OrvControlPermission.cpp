/*
 * Runs an action once its permissions are granted, holding it in one shared slot while the answer
 * is awaited. A request goes to the plugged-in service, which gets the rationale and result
 * functions as callbacks; with no service, a full list of grants is sent through the same result
 * path. Neither a grant nor a refusal empties the slot, so a later request without an action can
 * run the stored one again.
 */
#include "OrvControlPermission.h"

#include "foundation/HelperFunction.h"

#include <QCoreApplication>

namespace
{

// All of it runs on the UI thread, so plain statics are enough.
std::function<void()> PendingAction;
IPermissionService* Service = nullptr;

} // namespace

void HelperPermission::setPermission(const QStringList& permissions, std::function<void()> proc)
{
    if (proc)
        PendingAction = std::move(proc);
    if (!Service) {
        PermissionRequestResult(permissions, QList<bool>(permissions.size(), true));
        return;
    }
    Service->RequestPermissions(permissions, &HelperPermission::DisplayRationale,
                                &HelperPermission::PermissionRequestResult);
}

void HelperPermission::DisplayRationale(const QStringList& permissions, const std::function<void()>& proceed)
{
    QString text;
    for (const QString& permission : permissions)
        text += QCoreApplication::translate("HelperPermission", "Application asking permission ") +
                permission + QLatin1Char('\r');
    HelperFunction::ShowMessage(text);
    if (proceed)
        proceed();
}

void HelperPermission::PermissionRequestResult(const QStringList& permissions, const QList<bool>& granted)
{
    // A flag list of a different length counts as a refusal. Two empty lists count as granted,
    // because the loop then has nothing to reject.
    bool allGranted = granted.size() == permissions.size();
    for (bool flag : granted)
        allGranted = allGranted && flag;
    if (allGranted) {
        // A copy: the action may well ask for permissions again and replace the pending one.
        const std::function<void()> action = PendingAction;
        if (action)
            action();
    } else {
        HelperFunction::ShowMessage(
            QCoreApplication::translate("HelperPermission", "Gagal mendapatkan akses storage"));
    }
}

void HelperPermission::SetService(IPermissionService* service)
{
    Service = service;
}

void HelperPermission::ClearPendingAction()
{
    PendingAction = nullptr;
}
