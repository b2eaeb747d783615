/*
 * Keeps the names of posted notifications and passes the application's state changes to a single
 * handler. The built-in handler reacts only to the application becoming active, by emptying the
 * list.
 */
#include "OrvControlPushNotification.h"

#include <QGuiApplication>

void TNotificationCenter::PresentNotification(const QString& name)
{
    // A name is listed once; posting it again keeps its first position.
    if (!FNames.contains(name))
        FNames.append(name);
}

void TNotificationCenter::CancelNotification(const QString& name)
{
    FNames.removeAll(name);
}

void TNotificationCenter::CancelAll()
{
    FNames.clear();
}

TPushNotif::TPushNotif(TApplicationEventHandler appEvent, QObject* parent)
    : QObject(parent), FNotificationCenter(new TNotificationCenter)
{
    // A supplied handler replaces AppEventProc entirely, so returning to the application then
    // clears nothing unless that handler does it. The handler is settled before the connection
    // below, whose lambda calls it unchecked.
    if (appEvent)
        FAppEvent = std::move(appEvent);
    else
        FAppEvent = [this](TApplicationEvent event, QObject* context) {
            return AppEventProc(event, context);
        };

    // The application's state changes are the desktop's application events.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            switch (state) {
            case Qt::ApplicationActive:
                FAppEvent(TApplicationEvent::BecameActive, this);
                break;
            case Qt::ApplicationInactive:
                FAppEvent(TApplicationEvent::WillBecomeInactive, this);
                break;
            // Hidden and suspended are reported alike, so passing from one to the other delivers
            // EnteredBackground twice.
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended:
                FAppEvent(TApplicationEvent::EnteredBackground, this);
                break;
            }
        });
    }
}

TPushNotif::~TPushNotif()
{
    // The centre is not a QObject and has no parent to delete it, so pointers obtained from
    // NotificationCenter end with this object.
    delete FNotificationCenter;
}

bool TPushNotif::AppEventProc(TApplicationEvent event, QObject* context)
{
    Q_UNUSED(context);
    if (event != TApplicationEvent::BecameActive)
        return false;
    // No name is given, and ClearNotification takes an empty name to mean the whole list.
    ClearNotification();
    return true;
}

void TPushNotif::ServiceConnectionStatus(bool active)
{
    Q_UNUSED(active);
}

void TPushNotif::OpenPermissionSetting() {}

void TPushNotif::ClearNotification(const QString& name)
{
    if (name.isEmpty())
        FNotificationCenter->CancelAll();
    else
        FNotificationCenter->CancelNotification(name);
}
