// The table screen against the seeded back-office on the offscreen platform: tiles and their
// choice, the search, status changes (leaving "Occupied" asks first), adding and editing a table,
// "Place Order", and Back one panel at a time.

#include "SalesScreenTest.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "sales/NewOrderDialog.h"
#include "sales/frOrders.h"
#include "sales/frTable.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/InputPanel.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"
#include "shell/frConfirmation.h"
#include "shell/frPlaceholder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace
{

// The screen is fetched once and kept as a raw pointer, and the tests go on using it after
// visiting "ORDERS" and coming back, so they count on the frame keeping one instance per alias.
// The tests name seeded tables: A4 starts out available, A3 and B1 occupied.
class TableTest : public SalesScreenTest
{
protected:
    void SetUp() override
    {
        SalesScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        Register<TFTable>(QStringLiteral("TABLE"));
        Register<TFOrders>(QStringLiteral("ORDERS"));
        Tables = Screen<TFTable>(QStringLiteral("TABLE"));
        Go(QStringLiteral("DASHBOARD"));
        Go(QStringLiteral("TABLE"));
        // The tiles are filled by a background task. Until it has ended the list may be empty and
        // the checks below would say nothing about the load.
        ASSERT_TRUE(WaitForTasks());
        // The message is streamed only when the check fails, so front() is not reached on an empty
        // list.
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }

    // An item's text begins with a blank, the number and another blank, so the pattern " A1 "
    // finds A1 but not A10. Tiles hidden by the search are found too; an unknown number gives
    // null.
    QListWidgetItem* Tile(const QString& number) const
    {
        for (int i = 0; i < Tables->lbData->count(); ++i)
            if (Tables->lbData->item(i)->text().startsWith(" " + number + " "))
                return Tables->lbData->item(i);
        return nullptr;
    }
    // The click is sent to the viewport at the tile's centre, so the tile is scrolled into view
    // first; a point outside the viewport would hit nothing. The ASSERT ends only this helper, and
    // the calling test runs on after the failure is recorded.
    void Choose(const QString& number)
    {
        QListWidgetItem* item = Tile(number);
        ASSERT_NE(item, nullptr) << number.toStdString();
        Tables->lbData->scrollToItem(item);
        QTest::mouseClick(Tables->lbData->viewport(), Qt::LeftButton, {},
                          Tables->lbData->visualItemRect(item).center());
    }
    // Asks the back-office afresh instead of reading the tiles, so a change that was only drawn
    // and never sent does not pass. A table that is not found gives an empty string.
    QString StatusOnServer(const QString& number)
    {
        TRecordSet tables;
        ServerApi::Configured().TableGetData(tables);
        for (tables.First(); !tables.Eof(); tables.Next())
            if (tables.FieldByName("table_number").AsString() == number)
                return tables.FieldByName("status").AsString();
        return {};
    }
    // Reads the "chosen" property off the frame inside the tile's own widget. A tile without a
    // widget or without that frame counts as not chosen.
    bool Chosen(const QString& number) const
    {
        const QWidget* host = Tables->lbData->itemWidget(Tile(number));
        const auto* tile = host ? host->findChild<QFrame*>("loTemp") : nullptr;
        return tile && tile->property("chosen").toBool();
    }
    // Looked up again at each call, since the dialog comes and goes during a test. Null means that
    // no question is there.
    TFConfirmation* Confirmation() const { return Host->findChild<TFConfirmation*>(); }

    TFTable* Tables = nullptr;
};

TEST_F(TableTest, TilesAreChosenOneAtATimeAndSearched)
{
    TRecordSet expected;
    ASSERT_TRUE(ServerApi::Configured().TableGetData(expected));
    EXPECT_EQ(Tables->lbData->count(), expected.RecordCount());
    EXPECT_FALSE(Tables->loButton->isVisible());

    Choose("A4"); // available
    EXPECT_TRUE(Tables->loButton->isVisible());
    EXPECT_TRUE(Tables->btnPlaceOrder->isEnabled());
    Choose("A3"); // occupied by a seeded order
    EXPECT_FALSE(Tables->btnPlaceOrder->isEnabled());
    EXPECT_FALSE(Tables->lblInvoice->text().isEmpty());
    // Without the table pictures the fill shows the choice; with them, the orange picture does.
    EXPECT_TRUE(Chosen("A3"));
    EXPECT_FALSE(Chosen("A4"));

    ExpectFingerSized(Tables, 5);
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    ExpectFingerSized(Tables->loChangeStatus, 4);
    Tables->Back();

    // Typed in lower case and matching no table number, so this covers two things: the search
    // ignores case and it also looks at the status.
    QTest::keyClicks(Tables->edSearch, "occ");
    int shown = 0;
    for (int i = 0; i < Tables->lbData->count(); ++i)
        if (!Tables->lbData->item(i)->isHidden()) {
            ++shown;
            EXPECT_TRUE(Tables->lbData->item(i)->text().endsWith(" Occupied"));
        }
    // Guards the loop above, which would pass just as well if the search had hidden every tile.
    EXPECT_GT(shown, 0);
    // Blanks alone count as no search, so all tiles have to come back.
    Tables->edSearch->setText("   ");
    for (int i = 0; i < Tables->lbData->count(); ++i)
        EXPECT_FALSE(Tables->lbData->item(i)->isHidden());
}

TEST_F(TableTest, LeavingOccupiedAsksFirstAndAnUnchangedChoiceSendsNothing)
{
    Choose("A3");
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    ASSERT_TRUE(Tables->loChangeStatus->isVisible());
    EXPECT_EQ(Tables->btnChangeStatus->text(), "Save Change");
    EXPECT_TRUE(Tables->rbOccupied->isChecked());
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton); // unchanged
    EXPECT_FALSE(Tables->loChangeStatus->isVisible());
    EXPECT_EQ(Confirmation(), nullptr);

    // Closing the panel unchanged leaves A3 chosen, so the button opens the panel again without
    // another Choose.
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    QTest::mouseClick(Tables->rbAvailable, Qt::LeftButton);
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    // An ASSERT and not an EXPECT, because the next lines dereference the dialog.
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->lblCaption->text(), "Finish Transaction");
    QTest::mouseClick(Confirmation()->btnNo, Qt::LeftButton);
    // Waits although "No" should send nothing: a change sent by mistake would have reached the
    // server before the status is read.
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(StatusOnServer("A3"), "Occupied");

    Choose("A3");
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    QTest::mouseClick(Tables->rbAvailable, Qt::LeftButton);
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    QTest::mouseClick(Confirmation()->btnYes, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(StatusOnServer("A3"), "Available");
    // The tile is searched for again here and no item kept from before is used, because the reload
    // may have rebuilt the list.
    EXPECT_TRUE(Tile("A3")->text().endsWith(" Available"));
    EXPECT_FALSE(Tables->loButton->isVisible()); // the reload chooses nothing

    // From any other status no question is asked.
    Choose("A4");
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    QTest::mouseClick(Tables->rbDisabled, Qt::LeftButton);
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(StatusOnServer("A4"), "Disabled");
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(TableTest, TablesAreAddedAndEditedInTheInputPanel)
{
    const int before = Tables->lbData->count();
    QTest::mouseClick(Tables->btnAdd, Qt::LeftButton);
    ASSERT_TRUE(Tables->loInput->isVisible());
    EXPECT_TRUE(Tables->edTableNumber->isEnabled());
    // Three blanks are treated as an empty number: one toast, and no background task is started.
    QTest::keyClicks(Tables->edTableNumber, "   ");
    QTest::mouseClick(Tables->btnProcess, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Table Number Empty"), 1);
    EXPECT_FALSE(Tables->Task()->IsBusy());
    Tables->edTableNumber->setText("C1");
    QTest::mouseClick(Tables->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_FALSE(Tables->loInput->isVisible());
    EXPECT_EQ(Tables->lbData->count(), before + 1);
    // Only the number was typed, so this also fixes the status a new table begins with.
    EXPECT_EQ(StatusOnServer("C1"), "Available");

    // Editing keeps the number and sends the status without asking, also from "Occupied".
    Choose("B1");
    QTest::mouseClick(Tables->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(Tables->edTableNumber->text(), "B1");
    EXPECT_FALSE(Tables->edTableNumber->isEnabled());
    EXPECT_EQ(Tables->cbStatus->currentText(), "Occupied");
    Tables->cbStatus->setCurrentText("Available");
    QTest::mouseClick(Tables->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(StatusOnServer("B1"), "Available");
    EXPECT_TRUE(Capture->Errors().isEmpty());

    // A number that is there already is refused with the server's reason; the panel keeps it.
    QTest::mouseClick(Tables->btnAdd, Qt::LeftButton);
    Tables->edTableNumber->setText("C1");
    QTest::mouseClick(Tables->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    // The check before this step found no errors, so the single one counted here belongs to the
    // duplicate C1.
    EXPECT_EQ(Capture->Errors().size(), 1);
    EXPECT_TRUE(Tables->loInput->isVisible());
    EXPECT_EQ(Tables->edTableNumber->text(), "C1");
}

TEST_F(TableTest, BackClosesOnePanelAtATimeAndPlaceOrderBeginsAnOrderAtTheTable)
{
    Choose("A4");
    QTest::mouseClick(Tables->btnChangeStatus, Qt::LeftButton);
    Tables->Back();
    EXPECT_FALSE(Tables->loChangeStatus->isVisible());
    // Back has to undo the button's text as well. While the panel is open the same button reads
    // "Save Change".
    EXPECT_EQ(Tables->btnChangeStatus->text(), "Change Status");
    QTest::mouseClick(Tables->btnAdd, Qt::LeftButton);
    Tables->Back();
    EXPECT_FALSE(Tables->loInput->isVisible());
    // Both calls of Back were used up by a panel, so the screen itself has not changed.
    EXPECT_EQ(Frame->FrameAliasNow(), "TABLE");

    Choose("A4");
    QTest::mouseClick(Tables->btnPlaceOrder, Qt::LeftButton);
    ASSERT_EQ(Frame->FrameAliasNow(), "ORDERS");
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    ASSERT_TRUE(orders->loViewNewOrder->isVisible());
    EXPECT_EQ(orders->loViewNewOrder->btnChooseTable->text(), "A4");
    EXPECT_FALSE(orders->loViewNewOrder->btnChooseTable->property("hint").toString().isEmpty());

    Go(QStringLiteral("TABLE"));
    ASSERT_TRUE(WaitForTasks());
    // With no panel open, Back leaves the screen for the one visited before it, which is "ORDERS"
    // here.
    Tables->Back();
    EXPECT_EQ(Frame->FrameAliasNow(), "ORDERS");
}

// "Place Order" while the order screen holds dishes never sent asks before they go.
TEST_F(TableTest, PlaceOrderAsksBeforeDishesNotSentAreDiscarded)
{
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    // The order is begun on the order screen directly, so that its cart holds an unsent dish
    // before the table screen is used.
    orders->BeginNewOrder({"Joko", false, {}, {}});
    TCartProduct dish;
    dish.ItemID = dish.ItemName = "Kopi";
    dish.Price = 9000;
    ASSERT_TRUE(orders->Cart().Commit(dish, {}, "1", "").Ok);
    // Looks for the question by its object name and hides one that exists but is not visible, so
    // an answered dialog that has not been deleted yet does not count as asking.
    const auto asking = [this] {
        auto* confirmation = Host->findChild<TFConfirmation*>("FConfirmationUnsentOrder");
        return confirmation && confirmation->isVisible() ? confirmation : nullptr;
    };

    Choose("A4");
    QTest::mouseClick(Tables->btnPlaceOrder, Qt::LeftButton);
    ASSERT_EQ(Frame->FrameAliasNow(), "ORDERS");
    ASSERT_NE(asking(), nullptr);
    // The panel for the new order has to wait for the answer; opening it now would already replace
    // Joko's order.
    EXPECT_FALSE(orders->loViewNewOrder->isVisible());
    QTest::mouseClick(asking()->btnNo, Qt::LeftButton);
    // "No" keeps both the dish and the customer of the order begun before.
    EXPECT_EQ(orders->lbCart->count(), 1);
    EXPECT_EQ(orders->lblCustomer->text(), "Joko");

    Go(QStringLiteral("TABLE"));
    ASSERT_TRUE(WaitForTasks());
    Choose("A4");
    QTest::mouseClick(Tables->btnPlaceOrder, Qt::LeftButton);
    ASSERT_NE(asking(), nullptr);
    QTest::mouseClick(asking()->btnYes, Qt::LeftButton);
    // After "Yes" the path is the same as for an empty order screen: the panel opens with the
    // table already filled in.
    ASSERT_TRUE(orders->loViewNewOrder->isVisible());
    EXPECT_EQ(orders->loViewNewOrder->btnChooseTable->text(), "A4");
}

} // namespace
