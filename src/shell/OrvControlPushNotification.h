#pragma once

// Local and push notifications. The desktop has no push service and no notification list of its
// own, so the device texts stay empty; what is kept is the interface the screens rely on and the
// one behaviour that makes sense everywhere: notifications are cleared when the user comes back.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What the application-event service reports.
enum class TApplicationEvent {
    FinishedLaunching,
    BecameActive,
    WillBecomeInactive,
    EnteredBackground,
    WillBecomeForeground,
    WillTerminate
};

// An application-event handler: the event and its context; true when handled.
using TApplicationEventHandler = std::function<bool(TApplicationEvent event, QObject* context)>;

// The notifications the program has posted, by name. The desktop shows none, so this only keeps
// the bookkeeping a platform centre would do.
class TNotificationCenter
{
public:
    void PresentNotification(const QString& name);
    void CancelNotification(const QString& name);
    void CancelAll();
    QStringList Notifications() const { return FNames; }

private:
    QStringList FNames;
};

class TPushNotif : public QObject
{
    Q_OBJECT
public:
    // `appEvent` receives the application's events; without one this object's AppEventProc does.
    explicit TPushNotif(TApplicationEventHandler appEvent = {}, QObject* parent = nullptr);
    ~TPushNotif() override;

    QString DeviceID() const { return FDeviceId; }
    QString DeviceToken() const { return FDeviceToken; }
    QString JSONFirebase() const { return FJSONFirebase; }
    TNotificationCenter* NotificationCenter() const { return FNotificationCenter; }

    // Clears every notification when the application becomes active again.
    bool AppEventProc(TApplicationEvent event, QObject* context);
    void ServiceConnectionStatus(bool active); // no push service on the desktop
    void OpenPermissionSetting();              // no notification settings page on the desktop

private:
    void ClearNotification(const QString& name = QString());

    TApplicationEventHandler FAppEvent;
    TNotificationCenter* FNotificationCenter = nullptr;
    QString FDeviceId;
    QString FDeviceToken;
    QString FJSONFirebase;
};
