#pragma once

// The printer settings: choose and connect the receipt printer (Bluetooth devices found by a
// scan, a network printer by address and port, a serial or USB printer by device path), edit the
// receipt layout and print a test receipt. A navigation screen of its own ("PRINTER"), and the
// printer page of the payment frame, which rebinds the back button.

#include "shell/TFrame.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;
class TBackgroundTask;
class TOrvBluetoothPrint;
struct TPrinterTarget;
struct TSelectResult;

class TFSettingPrinter : public TFrame
{
    Q_OBJECT
public:
    // `printer`: the receipt printer object (the global one when none is given).
    // Works on `printer` (the app's); a printer object of its own when none is given.
    explicit TFSettingPrinter(QWidget* parent = nullptr, TOrvBluetoothPrint* printer = nullptr);
    ~TFSettingPrinter() override;

    void Show() override;
    void Back() override;
    // Asks the Bluetooth permissions, scans and fills the device list.
    void LoadDevices();

    QWidget* loMain;
    QWidget* loHeader;
    QPushButton* btnSideBar;
    QLabel* lblTitle;
    QTabWidget* TabControl1;
    QWidget* tiDevice;
    QWidget* tiConfig;
    QPushButton* btnSetup;
    QListWidget* lbDevices;
    QPushButton* btnConnect;
    // The printer's paper and what it does around a receipt, saved as they change.
    QRadioButton* rbPaper58;
    QRadioButton* rbPaper80;
    QCheckBox* cbCutter;
    QCheckBox* cbCashDrawer;
    QLineEdit* edPrinterHost;
    QLineEdit* edPrinterPort;
    QComboBox* cbPrinterDevice;
    QComboBox* cbBaudRate;
    QPushButton* btnCreate;
    QPushButton* btnLoad;
    QPushButton* btnSave;
    QScrollArea* vsReceipt;
    QListWidget* lbReceipt;
    QPushButton* btnTestPrint;

    // Row details: "paired", "discovered", and the two groups without Bluetooth.
    static inline const QString DetailNetwork = QStringLiteral("network");
    static inline const QString DetailSerial = QStringLiteral("serial");

    // Settings of the printer chosen without Bluetooth (section "config").
    static inline const QString KeyKind = QStringLiteral("printer_kind");
    static inline const QString KeyHost = QStringLiteral("printer_host");
    static inline const QString KeyPort = QStringLiteral("printer_port");
    static inline const QString KeyDevice = QStringLiteral("printer_device");
    static inline const QString KeyBaud = QStringLiteral("printer_baud");

    // The stored network or serial printer; None when the choice is Bluetooth or nothing.
    static TPrinterTarget StoredTarget();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPrinterOptions();
    void PrinterOptionsChanged();
    std::unique_ptr<TOrvBluetoothPrint> FOwnPrinter; // when none is handed in
    TOrvBluetoothPrint* FPrinter;
    TBackgroundTask* FConnectTask;
    QLineEdit* FDeviceEdit = nullptr; // the typing part of cbPrinterDevice
    QListWidgetItem* FNetworkRow = nullptr;
    QListWidgetItem* FSerialRow = nullptr;
    bool FDevicesListed = false; // the system's devices are in the list (first Show or a scan)

    TOrvBluetoothPrint& Printer() const;
    void BuildDevicePage();
    void BuildConfigPage();
    void FillDeviceList();
    void FillPortList();
    QListWidgetItem* AddGroupHeader(QListWidget* owner, const QString& text);
    QListWidgetItem* AddDeviceItem(QListWidget* owner, const QString& text, int tag, const QString& detail);
    QListWidgetItem* AddTargetRow(QListWidget* owner, const QString& detail, QWidget* editor);
    TPrinterTarget TypedTarget(const QString& detail) const;
    void LoadStoredTarget();

    void btnSideBarClick();
    void btnSetupClick();
    void btnConnectClick();
    void btnCreateClick();
    void btnLoadClick();
    void btnSaveClick();
    void btnTestPrintClick();
    void loMainResized();

    // Connects the stored printer when none is connected, then runs `then` on the UI thread.
    void CheckConnection(std::function<void(bool)> then);
    void AskBluetoothPermissions(std::function<void()> then);
};
