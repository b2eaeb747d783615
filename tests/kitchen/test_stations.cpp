// The stations screen against the seeded back-office on the offscreen platform: a station added
// with two categories and a fallback and then changed, a refusal of the back-office shown in its
// own words with everything typed kept, the form's own refusals, a station on this till's
// Bluetooth printer printed by this till, and the way out.

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "QtTestPrint.h"
#include "ScreenHarness.h"
#include "SeededScreenTest.h"
#include "foundation/RecordSet.h"
#include "kitchen/StationForm.h"
#include "kitchen/frStations.h"
#include "printing/PrintService.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/TMultiView.h"
#include "shell/ToggleSwitch.h"
#include "shell/frListMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace
{

// Drives the stations screen with simulated clicks and typing, then checks the outcome on both
// sides: what the widgets show and what the back-office has stored. The fixture builds the screen
// on a print service backed by a fake Bluetooth platform, and hands it the constant below as this
// till's identity. Edits go through the form's widgets and are sent by Save, which waits for
// background work so that the checks after it see the reply. Stored stations are read back through
// a separate ServerApi call, so a wrong screen cannot vouch for itself.
const QString Till = QStringLiteral("00112233445566778899AABBCCDDEEFF");

// Fixture shared by the station tests. The print service must outlive the screen, which gets it as
// a raw pointer; SetUp and TearDown keep that order.
class StationsTest : public SeededScreenTest
{
protected:
    void SetUp() override
    {
        SeededScreenTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so its failure has
        // to be checked here before building on it.
        if (HasFatalFailure())
            return;
        auto fake = std::make_unique<TFakeBluetoothPlatform>();
        // The device is added before the platform is moved into the print service, because `fake`
        // is empty after the move.
        fake->AddDevice(QStringLiteral("Kitchen BT"), QStringLiteral("66:55:44:33:22:11"), true);
        Printers = std::make_unique<TPrintService>(std::move(fake));
        RegisterScreen(QStringLiteral("STATIONS"), [this](QWidget* parent) -> TFrame* {
            return new TFStations(parent, Printers.get(), [] { return Till; });
        });
        // Asking for the screen by name relies on the factory registered just above, so the
        // registration has to come first.
        Stations = Screen<TFStations>(QStringLiteral("STATIONS"));
        ASSERT_NE(Stations, nullptr);
        Go(QStringLiteral("STATIONS"));
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    void TearDown() override
    {
        // The base teardown runs while the print service still exists, and the service goes last,
        // because the screen was given a bare pointer to it. Resetting Printers earlier could
        // leave that pointer dangling.
        Stations = nullptr;
        SeededScreenTest::TearDown();
        Printers.reset();
    }

    // Clicks the middle of a button as a user would. A simulated click on a disabled button has no
    // effect, so the state is asserted first and the button's object name is reported. These
    // assertions leave only this helper; the calling test carries on after a failure.
    static void Click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Replaces the whole text: the field is cleared, then the keys are sent one at a time, so
    // input goes through the field's normal key handling. Without the clear, typing 9101 over 9100
    // would add to the old port.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Presses the form's save button and waits for the background tasks, whether the station is
    // accepted or refused. The caller tells the two apart by checking whether the form is still
    // shown.
    void Save()
    {
        Click(Stations->btnSave);
        ASSERT_TRUE(WaitForTasks());
    }
    // Finds a category's check box by its plain name. Qt reads a single & in a label as a shortcut
    // mark, so a literal one is written doubled; a label "Fish && Chips" is turned back into "Fish
    // & Chips" before comparing. Returns null when no box matches, which Click reports as a
    // failure.
    QCheckBox* CategoryBox(const QString& name) const
    {
        for (QCheckBox* box : Stations->cbCategories)
            if (QString(box->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == name)
                return box;
        return nullptr;
    }
    // The station as the back-office keeps it now.
    static TStation Kept(const QString& name)
    {
        // Asks the back-office afresh instead of reading the screen's list. When no station has
        // the name, the test is marked failed and an empty station is returned, so the caller's
        // later comparisons fail too instead of crashing.
        TRecordSet rows;
        EXPECT_TRUE(ServerApi::Configured().StationGetData(rows));
        for (const TStation& station : TStationForm::FromRows(rows))
            if (station.Name == name)
                return station;
        ADD_FAILURE() << "no station " << name.toStdString();
        return {};
    }
    // Finds a list row by the station id held as a property on its widget, so the lookup depends
    // on neither the row's position nor its displayed name. Returns null when no row carries the
    // id.
    QWidget* RowOf(const QString& stationId) const
    {
        for (int i = 0; i < Stations->lbStations->count(); ++i)
            if (QWidget* row = Stations->lbStations->itemWidget(Stations->lbStations->item(i));
                row && row->property("stationId").toString() == stationId)
                return row;
        return nullptr;
    }
    // Reads a named label inside a row. A null row or a missing label gives an empty text, so the
    // result of RowOf can be passed in unchecked and the comparison fails with a readable message.
    static QString Label(QWidget* row, const char* name)
    {
        const auto* label = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<TPrintService> Printers;
    // Not owned here: set by SetUp from the registered screen and cleared before the base
    // teardown.
    TFStations* Stations = nullptr;
};

TEST_F(StationsTest, StationWithTwoCategoriesAndFallbackIsAddedThenChanged)
{
    EXPECT_TRUE(Stations->lblEmpty->isVisible()) << "the demo has no stations yet";
    ASSERT_GE(Stations->Categories().size(), 3);
    ExpectFingerSized(Stations, 1);

    // The bar first, so that the kitchen can fall back to it.
    Click(Stations->btnAddStation);
    ASSERT_TRUE(Stations->FormShown());
    ExpectFingerSized(Stations->tiForm, 12);
    Type(Stations->edName, QStringLiteral("Bar"));
    Click(Stations->rbNetwork);
    EXPECT_TRUE(Stations->edHost->isEnabled());
    EXPECT_FALSE(Stations->edDevice->isEnabled());
    EXPECT_EQ(Stations->edPort->text(), "9100") << "the usual port is there already";
    Type(Stations->edHost, QStringLiteral("127.0.0.1"));
    // Type clears the prefilled 9100 first, so only this port number is left in the field.
    Type(Stations->edPort, QString::number(TLoopbackPrinter::UnusedPort()));
    Save();
    ASSERT_FALSE(Stations->FormShown()) << Stations->lblFormError->text().toStdString();
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, QStringLiteral("Station Bar saved")), 1);
    const TStation bar = Kept(QStringLiteral("Bar"));
    EXPECT_EQ(bar.PrintOwner, "backoffice");
    // Bar was given no categories; the list later describes such a station with the EveryOtherDish
    // text.
    EXPECT_TRUE(bar.CategoryIDs.isEmpty());

    Click(Stations->btnAddStation);
    EXPECT_TRUE(Stations->edName->text().isEmpty()) << "a new station starts empty";
    Type(Stations->edName, QStringLiteral("Kitchen"));
    Click(Stations->rbNetwork);
    Type(Stations->edHost, QStringLiteral("192.168.1.50"));
    const TCategoryName first = Stations->Categories()[0], second = Stations->Categories()[1];
    Click(CategoryBox(first.second));
    Click(CategoryBox(second.second));
    const int fallback = Stations->cbFallback->findText(QStringLiteral("Bar"));
    // findText gives -1 when Bar is not offered, and entry 0 is not accepted as Bar either, so the
    // index must be above zero.
    ASSERT_GT(fallback, 0);
    Stations->cbFallback->setCurrentIndex(fallback);
    Stations->cbBuzzer->setCurrentIndex(Stations->cbBuzzer->findData(QStringLiteral("escb")));
    Type(Stations->edDivert, QStringLiteral("90"));
    Save();
    ASSERT_FALSE(Stations->FormShown()) << Stations->lblFormError->text().toStdString();
    TStation kitchen = Kept(QStringLiteral("Kitchen"));
    // The ids are compared as an ordered list, so they must come back in the order of the screen's
    // categories.
    EXPECT_EQ(kitchen.CategoryIDs, QStringList({first.first, second.first}));
    EXPECT_EQ(kitchen.FallbackID, bar.StationID);
    // No port was typed for Kitchen, so the 9100 here proves that the prefilled value is what gets
    // stored.
    EXPECT_EQ(TStationForm::PrinterText(kitchen), "tcp://192.168.1.50:9100");
    EXPECT_EQ(kitchen.Buzzer, "escb");
    EXPECT_EQ(kitchen.DivertSeconds, "90");
    // Neither the status check nor the active switch was touched, so these two show the defaults
    // of a new station.
    EXPECT_TRUE(kitchen.CheckStatus);
    EXPECT_TRUE(kitchen.Active);

    // The list says what each station cooks and where it falls back.
    ASSERT_EQ(Stations->lbStations->count(), 2);
    QWidget* row = RowOf(kitchen.StationID);
    EXPECT_EQ(Label(row, "lblStationCategories"),
              first.second + QStringLiteral(", ") + second.second + QStringLiteral(" · Falls back to Bar"));
    EXPECT_TRUE(
        Label(RowOf(bar.StationID), "lblStationCategories").startsWith(TStationForm::EveryOtherDish()));
    EXPECT_EQ(Label(row, "lblStationUnprinted"), "All printed");

    // Edit: the form opens with what is kept; one category less, another port, taken out of routing.
    Click(row->findChild<QPushButton*>(QStringLiteral("btnEditStation")));
    ASSERT_TRUE(Stations->FormShown());
    EXPECT_EQ(Stations->edName->text(), "Kitchen");
    EXPECT_TRUE(Stations->rbNetwork->isChecked());
    EXPECT_TRUE(Stations->rbOwnerBackoffice->isChecked());
    EXPECT_TRUE(CategoryBox(first.second)->isChecked());
    EXPECT_TRUE(CategoryBox(second.second)->isChecked());
    EXPECT_EQ(Stations->cbFallback->currentText(), "Bar");
    EXPECT_EQ(Stations->edDivert->text(), "90");
    // The box is already checked, so this click unchecks it and leaves the second category alone.
    Click(CategoryBox(first.second));
    Type(Stations->edPort, QStringLiteral("9101"));
    Click(Stations->swActive);
    Save();
    ASSERT_FALSE(Stations->FormShown()) << Stations->lblFormError->text().toStdString();
    kitchen = Kept(QStringLiteral("Kitchen"));
    EXPECT_EQ(kitchen.CategoryIDs, QStringList({second.first}));
    EXPECT_EQ(kitchen.Port, "9101");
    EXPECT_FALSE(kitchen.Active);
    EXPECT_EQ(kitchen.FallbackID, bar.StationID);
    // The row is looked up again by id instead of reusing `row`, which was fetched before the
    // save.
    EXPECT_EQ(Label(RowOf(kitchen.StationID), "lblStationName"), "Kitchen (inactive)");
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(StationsTest, BackOfficeRefusalIsShownAndTheTypedValuesKept)
{
    // Another till names a station Grill after this screen listed the stations.
    TRecordSet reply;
    // Inserted straight through the server interface, so the screen has no knowledge of the name
    // and the clash is found only by the back-office.
    ASSERT_TRUE(ServerApi::Configured().StationInsertData(reply, {QStringLiteral("station_name=Grill")}));

    Click(Stations->btnAddStation);
    Type(Stations->edName, QStringLiteral("Grill"));
    Click(Stations->rbNetwork);
    Type(Stations->edHost, QStringLiteral("10.0.0.7"));
    Type(Stations->edPort, QStringLiteral("9200"));
    Click(CategoryBox(Stations->Categories()[2].second));
    Save();
    ASSERT_TRUE(Stations->FormShown());
    const QString refusal = QStringLiteral("Station Grill already exists");
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, refusal), 1);
    EXPECT_TRUE(Stations->lblFormError->isVisible());
    EXPECT_EQ(Stations->lblFormError->text(), refusal);
    EXPECT_EQ(Stations->edName->text(), "Grill");
    EXPECT_EQ(Stations->edHost->text(), "10.0.0.7");
    EXPECT_EQ(Stations->edPort->text(), "9200");
    EXPECT_TRUE(Stations->rbNetwork->isChecked());
    EXPECT_TRUE(CategoryBox(Stations->Categories()[2].second)->isChecked());

    // Another name goes; nothing was lost on the way.
    Type(Stations->edName, QStringLiteral("Grill 2"));
    // Only the name was retyped. The host, port and category checked below can therefore only come
    // from values the form kept through the refusal.
    Save();
    ASSERT_FALSE(Stations->FormShown());
    const TStation grill = Kept(QStringLiteral("Grill 2"));
    EXPECT_EQ(TStationForm::PrinterText(grill), "tcp://10.0.0.7:9200");
    EXPECT_EQ(grill.CategoryIDs, QStringList({Stations->Categories()[2].first}));
}

TEST_F(StationsTest, FormRefusesBeforeSendingAndCancelLeavesEverythingAsItWas)
{
    Click(Stations->btnAddStation);
    // Serial is chosen while the name is still empty, so two things are wrong at once. The first
    // save reports the name, and only once that is typed does the second report the missing
    // device.
    Click(Stations->rbSerial);
    Save();
    EXPECT_TRUE(Stations->FormShown());
    EXPECT_EQ(Stations->lblFormError->text(), "Give the station a name, such as Kitchen or Bar.");
    Type(Stations->edName, QStringLiteral("Pass"));
    Save();
    EXPECT_EQ(Stations->lblFormError->text(),
              "Type the printer's serial device (such as /dev/ttyUSB0 or COM3).");
    // A serial printer is this till's to print: the back-office cannot be chosen.
    EXPECT_TRUE(Stations->rbOwnerTill->isChecked());
    EXPECT_FALSE(Stations->rbOwnerBackoffice->isEnabled());
    // The form's own refusals appear in its error label and raise no captured error message.
    EXPECT_TRUE(Capture->Errors().isEmpty());

    // Cancel: back to the list, nothing stored.
    Click(Stations->btnCancel);
    EXPECT_FALSE(Stations->FormShown());
    TRecordSet rows;
    ASSERT_TRUE(ServerApi::Configured().StationGetData(rows));
    // Zero rows covers both refused saves as well as the cancel, since the back-office starts
    // without stations.
    EXPECT_EQ(rows.RecordCount(), 0);
    // Back on the form goes to the list too.
    Click(Stations->btnAddStation);
    Stations->Back();
    EXPECT_FALSE(Stations->FormShown());
}

TEST_F(StationsTest, StationOnThisTillsBluetoothPrinterIsPrintedByThisTill)
{
    Click(Stations->btnAddStation);
    Type(Stations->edName, QStringLiteral("Bar"));
    Click(Stations->rbBluetooth);
    EXPECT_TRUE(Stations->lblBluetooth->text().contains("no Bluetooth printer"));
    Save();
    EXPECT_EQ(Stations->lblFormError->text(),
              "This till has no Bluetooth printer yet: choose one on the Printer screen first.");

    // The receipt printer of this till is a paired Bluetooth printer.
    Printers->ScanDevices(TPrintService::ReceiptPrinter());
    // The fake platform has a single device, so entry 0 after the scan is Kitchen BT, whose
    // address is expected below.
    ASSERT_TRUE(Printers->TrySelectDevice(TPrintService::ReceiptPrinter(), true, 0).Ok);
    // Clicking a radio button that is already checked toggles nothing, so the choice moves to
    // network and back to select Bluetooth anew now that a printer exists.
    Click(Stations->rbNetwork);
    Click(Stations->rbBluetooth);
    EXPECT_TRUE(Stations->lblBluetooth->text().contains("66:55:44:33:22:11"));
    Save();
    ASSERT_FALSE(Stations->FormShown()) << Stations->lblFormError->text().toStdString();
    const TStation bar = Kept(QStringLiteral("Bar"));
    EXPECT_EQ(TStationForm::PrinterText(bar), "bluetooth:66:55:44:33:22:11");
    // The owner is the identity that SetUp's callback gave the screen, in place of the
    // "backoffice" stored for a network printer.
    EXPECT_EQ(bar.PrintOwner, Till);
    EXPECT_TRUE(Label(RowOf(bar.StationID), "lblStationPrinter").endsWith("Printed by this till"));
}

} // namespace
