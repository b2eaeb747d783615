// The order screen against the seeded back-office on the offscreen platform: categories and their
// product pages, the search per page, the customer dialog with its table picker, and the small
// rules behind them (invoice number, grid columns).

#include "ScreenHarness.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "sales/CartModel.h"
#include "sales/OrdersFlow.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"
#include "shell/SlidingStack.h"
#include "shell/frPlaceholder.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <nlohmann/json.hpp>

namespace
{

TEST(OrdersFlow, InvoiceNumberTakesTheFirstDigitOfTheMillisecondsWrittenWithTwoDigits)
{
    struct Case {
        int Ms;
        const char* Expected;
    };
    for (const Case& c : {Case{45, "INV.20250303.140509.4"}, Case{5, "INV.20250303.140509.0"},
                          Case{123, "INV.20250303.140509.1"}, Case{0, "INV.20250303.140509.0"},
                          Case{999, "INV.20250303.140509.9"}}) {
        const QDateTime at(QDate(2025, 3, 3), QTime(14, 5, 9, c.Ms));
        EXPECT_EQ(TOrdersFlow::InvoiceNumber(at), c.Expected) << c.Ms;
    }
}

TEST(OrdersFlow, GridColumnsCountWholeTilesWithTheirGap)
{
    EXPECT_EQ(TOrdersFlow::ColumnCount(615, 145), 4);
    EXPECT_EQ(TOrdersFlow::ColumnCount(612, 145), 4);
    EXPECT_EQ(TOrdersFlow::ColumnCount(611, 145), 3);
    EXPECT_EQ(TOrdersFlow::ColumnCount(100, 145), 1); // never no column at all
    EXPECT_EQ(TOrdersFlow::CategoryPageName(" 1a-2b-3c "), "tab_1a2b3c");
}

// The order screen inside the real navigation, with a dashboard to go back to.
class OrdersTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GlobalFunction::CreateBaseDirectory();
        TSlidingStack::DurationMs = 0;
        TFPayment::SendPauseMs = 20;
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Server->ApplyToConfig();
        SignedIn();
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        Register<TFOrders>(QStringLiteral("ORDERS"));
        Orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
        ASSERT_NE(Orders, nullptr);
    }
    void TearDown() override
    {
        WaitForTasks();
        Server.reset();
        TFPayment::SendPauseMs = 1000;
        TSlidingStack::DurationMs = 220;
        ScreenTest::TearDown();
    }

    void Open()
    {
        Go(QStringLiteral("ORDERS"));
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    static void Tap(QListWidget* list, QListWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // The category tile whose name is `name`.
    QListWidgetItem* Category(const QString& name) const
    {
        const auto found = Orders->lbCategory->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    void OpenCategory(const QString& name)
    {
        Tap(Orders->lbCategory, Category(name));
        ASSERT_TRUE(WaitForTasks());
    }
    static QStringList Visible(QListWidget* grid)
    {
        QStringList names;
        for (int i = 0; i < grid->count(); ++i)
            if (!grid->item(i)->isHidden())
                names << grid->item(i)->text();
        return names;
    }
    QListWidgetItem* Table(const QString& status) const
    {
        for (int i = 0; i < Orders->lbData->count(); ++i)
            if (Orders->lbData->item(i)->text().endsWith(" " + status))
                return Orders->lbData->item(i);
        return nullptr;
    }
    void BeginOrder(const QString& name, bool dineIn)
    {
        QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
        ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
        Orders->edName->setText(name);
        Orders->swDineIn->setChecked(dineIn);
        if (dineIn) {
            QTest::mouseClick(Orders->btnChooseTable, Qt::LeftButton);
            ASSERT_TRUE(WaitForTasks());
            Tap(Orders->lbData, Table("Available"));
            QTest::mouseClick(Orders->btnAddTable, Qt::LeftButton);
        }
        QTest::mouseClick(Orders->btnNewOrder, Qt::LeftButton);
        ASSERT_FALSE(Orders->loNewOrder->isVisible());
    }

    std::unique_ptr<BackofficeServer> Server;
    TFOrders* Orders = nullptr;
};

TEST_F(OrdersTest, CategoriesAreLoadedOnceWithTheirItemCounts)
{
    Open();
    TRecordSet expected;
    ASSERT_TRUE(ServerApi::Configured().CategoryGetDataForOrder(expected));
    ASSERT_GT(expected.RecordCount(), 1);
    ASSERT_EQ(Orders->lbCategory->count(), expected.RecordCount());
    expected.First();
    QListWidgetItem* first = Orders->lbCategory->item(0);
    const QWidget* tile = Orders->lbCategory->itemWidget(first);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->findChild<QLabel*>("lblTCName")->text(),
              expected.FieldByName("category_name").AsString());
    EXPECT_EQ(tile->findChild<QLabel*>("lblTCTotal")->text(),
              expected.FieldByName("total_item").AsString() + " Items");
    EXPECT_TRUE(Orders->loNewOrder->isVisible());

    // Shown again without a server: nothing is asked, so nothing fails.
    Server->Stop();
    Go(QStringLiteral("DASHBOARD"));
    Open();
    EXPECT_TRUE(Capture->Errors().isEmpty());
    EXPECT_EQ(Orders->lbCategory->count(), expected.RecordCount());
}

TEST_F(OrdersTest, EachCategoryPageLoadsOnceAndKeepsItsSearchText)
{
    Open();
    OpenCategory("Rice & Noodles");
    ASSERT_EQ(Orders->CategoryPages().size(), 1);
    QListWidget* rice = Orders->ActiveListBox();
    TRecordSet& data = *Orders->CategoryPages().front().Data;
    ASSERT_GT(rice->count(), 3);
    EXPECT_EQ(rice->count(), data.RecordCount());
    EXPECT_EQ(Orders->tcItem->currentWidget()->objectName(), Orders->CategoryPages().front().Name);

    QTest::keyClicks(Orders->edSearch, "GORENG");
    // The tiles come in the server's order (by name).
    EXPECT_EQ(Visible(rice), QStringList({"Kwetiau Goreng", "Mie Goreng", "Nasi Goreng"}));

    OpenCategory("Drinks");
    ASSERT_EQ(Orders->CategoryPages().size(), 2);
    EXPECT_TRUE(Orders->edSearch->text().isEmpty());
    QTest::keyClicks(Orders->edSearch, "es");
    EXPECT_EQ(Visible(Orders->ActiveListBox()), QStringList({"Es Jeruk", "Es Teh Manis"}));

    // Back on the first page: its own text and tiles, and no second load (the server is gone).
    Server->Stop();
    OpenCategory("Rice & Noodles");
    EXPECT_EQ(Orders->CategoryPages().size(), 2);
    EXPECT_EQ(Orders->ActiveListBox(), rice);
    EXPECT_EQ(Orders->edSearch->text(), "GORENG");
    EXPECT_EQ(Visible(rice).size(), 3);
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(OrdersTest, ProductTilesGetTheirPicturesAndFitTheGrid)
{
    Open();
    OpenCategory("Drinks");
    QListWidget* grid = Orders->ActiveListBox();
    ASSERT_GT(grid->count(), 0);
    const QString picture = grid->item(0)->data(Qt::UserRole + 2).toString();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(picture)));
    const auto* image = grid->itemWidget(grid->item(0))->findChild<QLabel*>("reTIImage");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(Orders->ColumnListBox(), TOrdersFlow::ColumnCount(Orders->tcItem->width(), 145));
    EXPECT_GE(Orders->ColumnListBox(), 3);
}

TEST_F(OrdersTest, ProcessNeedsANameAndForDineInATable)
{
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
    EXPECT_TRUE(Orders->swDineIn->isChecked());
    QTest::mouseClick(Orders->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Name Empty!"), 1);
    Orders->edName->setText("Ana");
    QTest::mouseClick(Orders->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Table Empty!"), 1);
    EXPECT_TRUE(Orders->loNewOrder->isVisible());

    // Occupied and disabled tables can be highlighted, not chosen.
    QTest::mouseClick(Orders->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->reTable->isVisible());
    TRecordSet tables;
    ASSERT_TRUE(ServerApi::Configured().TableGetData(tables));
    EXPECT_EQ(Orders->lbData->count(), tables.RecordCount());
    for (const char* status : {"Occupied", "Disabled"}) {
        QListWidgetItem* tile = Table(status);
        ASSERT_NE(tile, nullptr) << status;
        Tap(Orders->lbData, tile);
        EXPECT_FALSE(Orders->btnAddTable->isEnabled()) << status;
    }
    QListWidgetItem* free = Table("Available");
    Tap(Orders->lbData, free);
    EXPECT_TRUE(Orders->btnAddTable->isEnabled());
    const QString number = free->text().split(' ', Qt::SkipEmptyParts).front();
    QTest::mouseClick(Orders->btnAddTable, Qt::LeftButton);
    EXPECT_FALSE(Orders->reTable->isVisible());
    EXPECT_EQ(Orders->btnChooseTable->text(), number);

    QTest::mouseClick(Orders->btnNewOrder, Qt::LeftButton);
    EXPECT_FALSE(Orders->loViewNewOrder->isVisible());
    EXPECT_FALSE(Orders->loNewOrder->isVisible());
    EXPECT_EQ(Orders->lblCustomer->text(), "Ana");
    EXPECT_EQ(Orders->lblTable->text(), number);
    EXPECT_FALSE(Orders->lblTable->property("hint").toString().isEmpty());
    EXPECT_TRUE(QRegularExpression(R"(^INV\.\d{8}\.\d{6}\.\d$)").match(Orders->lblInvoice->text()).hasMatch())
        << Orders->lblInvoice->text().toStdString();
    EXPECT_EQ(Orders->Cart().OrderType(), "Dine In");

    // The table label opens the dialog again, filled in; Process makes a new invoice.
    QTest::mouseClick(Orders->lblTable, Qt::LeftButton);
    ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
    EXPECT_EQ(Orders->edName->text(), "Ana");
    EXPECT_EQ(Orders->btnChooseTable->text(), number);
    EXPECT_EQ(Orders->btnChooseTable->property("hint"), Orders->lblTable->property("hint"));
}

TEST_F(OrdersTest, TakeAwayNeedsNoTable)
{
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    Orders->edName->setText("Budi");
    Orders->swDineIn->setChecked(false);
    EXPECT_FALSE(Orders->lbiTable->isVisible());
    QTest::mouseClick(Orders->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast), 0);
    EXPECT_FALSE(Orders->loNewOrder->isVisible());
    EXPECT_TRUE(Orders->lblTable->text().isEmpty());
    EXPECT_TRUE(Orders->lblTable->property("hint").toString().isEmpty());
    EXPECT_EQ(Orders->Cart().OrderType(), "Take Away");
}

TEST_F(OrdersTest, BackClosesTheTopmostPanelFirst)
{
    Go(QStringLiteral("DASHBOARD"));
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    QTest::mouseClick(Orders->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->reTable->isVisible());
    QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    EXPECT_FALSE(Orders->reTable->isVisible());
    EXPECT_TRUE(Orders->loViewNewOrder->isVisible());
    // The backdrop closes the picker first, then the dialog.
    QTest::mouseClick(Orders->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    QTest::mouseClick(Orders->reNewOrder, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Orders->reTable->isVisible());
    EXPECT_TRUE(Orders->loViewNewOrder->isVisible());
    QTest::mouseClick(Orders->reNewOrder, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Orders->loViewNewOrder->isVisible());
    EXPECT_EQ(Frame->FrameAliasNow(), "ORDERS");
    QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    EXPECT_EQ(Frame->FrameAliasNow(), "DASHBOARD");
}

} // namespace
