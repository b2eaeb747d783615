#pragma once

// Runtime permissions asked before using the camera, storage or Bluetooth. On the desktop every
// permission is granted at once; a platform with runtime permissions plugs in its service.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The platform's permission service. It may ask for an explanation first (`rationale`, which the
// service continues from when `proceed` is called) and answers with one grant flag per permission.
class IPermissionService
{
public:
    using Rationale = std::function<void(const QStringList& permissions, std::function<void()> proceed)>;
    using Result = std::function<void(const QStringList& permissions, const QList<bool>& granted)>;
    virtual ~IPermissionService() = default;
    virtual void RequestPermissions(const QStringList& permissions, Rationale rationale, Result result) = 0;
};

class HelperPermission
{
public:
    // Asks for `permissions`; once all are granted runs the pending action. A given `proc` becomes
    // the pending action (replacing an earlier one); without one the earlier action stays pending.
    static void setPermission(const QStringList& permissions, std::function<void()> proc = {});

    // The platform's explanation request: lists the permissions in a message box, then lets the
    // platform go on.
    static void DisplayRationale(const QStringList& permissions, const std::function<void()>& proceed);
    // The platform's answer: all granted runs the pending action, anything refused says so.
    static void PermissionRequestResult(const QStringList& permissions, const QList<bool>& granted);

    // nullptr (the default) is the desktop: everything granted at once. Not owned.
    static void SetService(IPermissionService* service);
    // Drops the pending action.
    static void ClearPendingAction();
};
