#pragma once

// Start-up and shut-down of the objects that live for the whole run. They are created in a fixed
// order (configuration, keyboard handler, message presenter, navigation with every screen,
// sidebar, log, receipt printer) and released in a fixed order when the main window goes.

#include <QString>

#include <functional>
#include <memory>

class IBluetoothPlatform;
class TFMain;
class TOrvBluetoothPrint;

class TInitControls
{
public:
    // Before the main window: chooses where the program keeps its files for the run (the current
    // directory, else the per-user data folder) and puts the shipped default files there. Returns
    // the text to show when no folder can be written, empty otherwise.
    static QString InitFiles();
    static void InitFunction(TFMain* form);
    static void InitKeyboard(TFMain* form);
    static void InitToastMessage(TFMain* form);
    static void InitFrame(TFMain* form);
    static void InitSidebar(TFMain* form);
    static void InitPrinter();
    // Not part of start-up: push notifications are not created in this configuration.
    static void InitPushNotification(TFMain* form);
    static void ReleaseVariable();

    // The Bluetooth adapter the printers use: Qt Bluetooth unless a tool sets another before
    // start-up (the screenshots, on machines without an adapter).
    static inline std::function<std::unique_ptr<IBluetoothPlatform>()> MakeBluetoothPlatform;
    // The receipt printer object of the run (null before start-up and after release): for tools
    // that drive the program, not for screens, which are handed it.
    static TOrvBluetoothPrint* ReceiptPrinter();
};
