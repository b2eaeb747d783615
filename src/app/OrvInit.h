#pragma once

// Start-up and shut-down of the objects that live for the whole run. They are created in a fixed
// order (configuration, keyboard handler, message presenter, navigation with every screen,
// sidebar, log, receipt printer) and released in a fixed order when the main window goes.

class TFMain;

class TInitControls
{
public:
    static void InitFunction(TFMain* form);
    static void InitKeyboard(TFMain* form);
    static void InitToastMessage(TFMain* form);
    static void InitFrame(TFMain* form);
    static void InitSidebar(TFMain* form);
    static void InitPrinter();
    // Not part of start-up: push notifications are not created in this configuration.
    static void InitPushNotification(TFMain* form);
    static void ReleaseVariable();
};
