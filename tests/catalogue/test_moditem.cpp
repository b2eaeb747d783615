// The modifier item and list screens: the transaction rows drawn from "fieldname", rows without it,
// and a search and "Load" that send nothing.

#include "CatalogueScreenTest.h"
#include "catalogue/frModItem.h"
#include "catalogue/frModList.h"
#include "foundation/HelperFormat.h"
#include "foundation/RecordSet.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{
// Registers both screens under their aliases, so a test opens either one by name and runs the same
// checks on it through the shared base TFCatalogue.
class ModItemTest : public CatalogueScreenTest
{
protected:
    void RegisterScreens() override
    {
        Register<TFModItem>(QStringLiteral("MODIFIERITEM"));
        Register<TFModList>(QStringLiteral("MODIFIERLIST"));
    }
};
} // namespace

TEST_F(ModItemTest, RowsShowTheirFieldnameAsAmountTextAndDate)
{
    for (const QString alias : {QStringLiteral("MODIFIERITEM"), QStringLiteral("MODIFIERLIST")}) {
        auto* screen = Open<TFCatalogue>(alias);
        ASSERT_GT(screen->lbData->count(), 0) << alias.toStdString();
        // Record numbers start at 1 while rows start at 0, so record 1 is the one drawn in row 0.
        screen->QData().SetRecNo(1);
        const QString value = screen->QData().FieldByName("fieldname").AsString();
        // The seeded rows carry the same number in both fields, which is why one value can be
        // shown as an amount and as the invoice text.
        EXPECT_EQ(value, screen->QData().FieldByName("grand_amount").AsString());
        EXPECT_EQ(Cell(screen, 0, "lblTempAmount"), HelperFormat::Currency(value.toDouble(), true));
        EXPECT_EQ(Cell(screen, 0, "lblTempInvoice"), value);
        // Only a difference is asked for: the cell must not show the raw number.
        EXPECT_NE(Cell(screen, 0, "lblTempCreated"), value) << "read as a date";
        EXPECT_EQ(Cell(screen, 0, "lblTempPaymentMethod"), "QRIS");
        EXPECT_EQ(Cell(screen, 0, "lblTempTransactionType"), "Dine in");
        EXPECT_EQ(screen->findChild<QPushButton*>("btnAdd"), nullptr);
    }
    EXPECT_EQ(Screen<TFModList>("MODIFIERLIST")->lblTitle->text(), "Modifier List");
    EXPECT_EQ(Screen<TFModItem>("MODIFIERITEM")->lblTitle->text(), "Modifier Item");
}

TEST_F(ModItemTest, RowsWithoutFieldnameLeaveTheListEmptyAndSilent)
{
    // The canned reply has to be in place before the screen opens, because opening it loads the
    // rows.
    Wire->SetMode(StubHttpServer::Mode::Answer);
    Wire->SetReply(200, R"({"status":200,"messages":"ok","data":[{"invoice":"INV-1","grand_amount":5000}]})");
    auto* screen = Open<TFModItem>(QStringLiteral("MODIFIERITEM"));
    EXPECT_EQ(screen->QData().RecordCount(), 1);
    // The record is held, yet no row is drawn for it, and the missing field raises no toast.
    EXPECT_EQ(screen->lbData->count(), 0);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast), 0);
}

TEST_F(ModItemTest, SearchAndLoadSendNothing)
{
    auto* screen = Open<TFModItem>(QStringLiteral("MODIFIERITEM"));
    // Drops the requests made by opening, so whatever is recorded from here on comes from the
    // search or the buttons.
    Wire->ClearRequests();
    QTest::keyClicks(screen->edSearch, "INV");
    QTest::keyClick(screen->edSearch, Qt::Key_Return);
    QTest::mouseClick(screen->searchData, Qt::LeftButton);
    QTest::mouseClick(screen->btnReloadData, Qt::LeftButton);
    // Gives a request that starts late 50 ms to show up before the log is read.
    QTest::qWait(50);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Wire->Requests().empty());
}
