#pragma once

// The manager's stations screen: the restaurant's kitchen and bar stations (name, printer, the
// categories each cooks, fallback, who prints, tickets not printed yet, active) and a form that
// adds or changes one. The rules of the form are TStationForm's; this screen shows them, reads
// the controls into a station and saves it through the back-office, which may refuse it with a
// text that is shown as it comes. A refused save keeps what was typed.

#include "kitchen/StationForm.h"
#include "shell/TFrame.h"

#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TBackgroundTask;
class TPrintService;
class TToggleSwitch;

class TFStations : public TFrame
{
    Q_OBJECT
public:
    // `printers`: this till's print service, which knows its Bluetooth printer; `tillId`: this
    // till's id (known once signed in), the print owner of a printer only this till reaches.
    explicit TFStations(QWidget* parent = nullptr, TPrintService* printers = nullptr,
                        std::function<QString()> tillId = {});
    ~TFStations() override;

    void Show() override;
    void Back() override;

    TBackgroundTask* Task() const { return FTask; }
    const QList<TStation>& Stations() const { return FStations; }
    const QList<TCategoryName>& Categories() const { return FCategories; }
    bool FormShown() const;
    // The station the form holds now, as it would be checked and sent.
    TStation FormStation() const;
    // This till's Bluetooth printer address as the print service knows it; empty when none.
    QString TillBluetoothAddress() const;

    QStackedWidget* tcStations;
    // the list
    QWidget* tiList;
    QLabel* lblTitle;
    QLabel* lblSubtitle;
    QPushButton* btnAddStation;
    QListWidget* lbStations;
    QLabel* lblEmpty;
    // the form
    QWidget* tiForm;
    QLabel* lblFormTitle;
    QScrollArea* vsForm;
    QLineEdit* edName;
    QRadioButton* rbNoPrinter;
    QRadioButton* rbNetwork;
    QRadioButton* rbSerial;
    QRadioButton* rbBluetooth;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edDevice;
    QLabel* lblBluetooth;
    QWidget* loCategories;
    QList<QCheckBox*> cbCategories; // property "categoryId"
    QLabel* lblCategoriesHint;
    QComboBox* cbFallback;
    QRadioButton* rbOwnerBackoffice;
    QRadioButton* rbOwnerTill;
    QLabel* lblOwnerHint;
    QComboBox* cbBuzzer;
    TToggleSwitch* swCheckStatus;
    QLineEdit* edDivert;
    TToggleSwitch* swActive;
    QLabel* lblFormError;
    QPushButton* btnCancel;
    QPushButton* btnSave;

public slots:
    void btnAddStationClick();
    void btnEditClick(const QString& stationId);
    void btnCancelClick();
    void btnSaveClick();

signals:
    // The restaurant's stations were read: whether any takes tickets (this till then asks a reason
    // before taking back a dish it sent).
    void StationsRead(bool anyActive);

private:
    bool AnyActive() const;
    void BuildList();
    void BuildForm();
    // A captioned part of the form, added to `column`.
    QWidget* Section(QWidget* parent, QVBoxLayout* column, const QString& name, const QString& caption);
    void LoadData();
    void ShowStations();
    QWidget* MakeRow(const TStation& station);
    void OpenForm(const TStation& station);
    void FillCategories(const QStringList& checked);
    void FillFallbacks(const TStation& station);
    void PrinterKindChanged();
    void ShowFormError(const QString& message);
    QString TillID() const;

    TPrintService* FPrinters;
    std::function<QString()> FTillID;
    TBackgroundTask* FTask;
    QList<TStation> FStations;
    QList<TCategoryName> FCategories;
    TStation FEditing; // the station the form opened with (StationID empty for a new one)
    QGridLayout* FCategoryGrid = nullptr;
};
