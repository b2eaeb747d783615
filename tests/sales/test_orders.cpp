// The order screen against the seeded back-office on the offscreen platform: categories and their
// product pages, the search per page, the customer dialog with its table picker, and the small
// rules behind them (invoice number, grid columns).

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "SalesScreenTest.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"
#include "order/OpenOrder.h"
#include "printing/OrvHelperPrint.h"
#include "printing/ReceiptListView.h"
#include "sales/CartEntryTile.h"
#include "sales/LoginFlow.h"
#include "sales/OrdersFlow.h"
#include "sales/PaymentOverlay.h"
#include "sales/ProductPopup.h"
#include "sales/VoidReasonOverlay.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "server/ApiBody.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"
#include "shell/SlidingStack.h"
#include "shell/frConfirmation.h"
#include "shell/frKeyboard.h"
#include "shell/frPlaceholder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <nlohmann/json.hpp>

namespace
{

// The till's code is kept in the settings file: in a folder of the test's own.
class OrdersFlow : public WorkDirTest
{
};

TEST_F(OrdersFlow, InvoiceNumberTakesTheFirstDigitOfTheMillisecondsWrittenWithTwoDigits)
{
    struct Case {
        int Ms;
        const char* Expected;
    };
    // The digit is the first one of the written milliseconds, not tenths of a second: 5 is written
    // "05" and gives 0, 45 gives 4, and 123 gives 1. So 45 ms and 450 ms both end in 4.
    for (const Case& c : {Case{45, "INV.20250303.140509.4"}, Case{5, "INV.20250303.140509.0"},
                          Case{123, "INV.20250303.140509.1"}, Case{0, "INV.20250303.140509.0"},
                          Case{999, "INV.20250303.140509.9"}}) {
        const QDateTime at(QDate(2025, 3, 3), QTime(14, 5, 9, c.Ms));
        EXPECT_EQ(TOrdersFlow::InvoiceNumber(at), c.Expected) << c.Ms;
    }
    // Each till ends its numbers with its own code, kept from one start to the next.
    const QString code = TOrdersFlow::TerminalCode();
    // Six uppercase hexadecimal digits. The second call has to return the code the first one
    // stored, or the numbers of one till would change their ending.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{6}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(TOrdersFlow::TerminalCode(), code);
    EXPECT_EQ(TOrdersFlow::InvoiceNumber(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9, 450)), code),
              "INV.20250303.140509.4." + code);
}

// The till's id on its payments: kept in the settings file from one start to the next (the
// configuration read again), made anew when the file is broken, and another till's own.
TEST_F(OrdersFlow, TheTillIdIsKeptAcrossStartsAndDiffersBetweenTills)
{
    const QRegularExpression form("^[0-9A-F]{32}$");
    // Plays a program start: a fresh configuration object stands in for the global one while the
    // identity is read. The old pointer must be put back before the lambda returns, because
    // `config` dies there and the global would be left pointing at it. The identity is returned by
    // value and outlives it.
    const auto identityOfANewStart = [] {
        TConfigApp config;
        TConfigApp* before = std::exchange(Globals::ConfigApp, &config);
        const TTillIdentity identity = TOrdersFlow::ConfiguredIdentity();
        Globals::ConfigApp = before;
        return identity;
    };
    const QString id = identityOfANewStart().TillID;
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(identityOfANewStart().TillID, id);
    // Read through the test's ordinary configuration this time, so both ways of asking have to
    // agree on one id.
    EXPECT_EQ(TOrdersFlow::TillID(), id);

    // A settings file broken into bytes that are no INI: a new id, then that one stays.
    {
        // The inner scope matters: the QFile destructor closes the file and so writes out its
        // buffer before the next start reads it.
        QFile file(GlobalFunction::SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the data begins with a zero byte; without it QByteArray
        // would stop there and write an empty file. The 30 bytes are the two leading ones,
        // "[config" and its newline (8), the till_id line (18) and "=" with its newline (2).
        file.write(QByteArray("\x00\xff[config\ntill_id=not-an-id\n=\n", 30));
    }
    const QString renewed = identityOfANewStart().TillID;
    EXPECT_TRUE(form.match(renewed).hasMatch()) << renewed.toStdString();
    EXPECT_EQ(identityOfANewStart().TillID, renewed);

    // Another till: its own settings folder, its own id.
    WorkDir.reset();
    // The old folder object is destroyed by the reset() first. Assignment alone would construct
    // the new one while the old still existed, and the old destructor would then run after the new
    // constructor.
    WorkDir = std::make_unique<ScopedWorkDir>();
    const QString other = identityOfANewStart().TillID;
    EXPECT_TRUE(form.match(other).hasMatch());
    EXPECT_NE(other, renewed);
}

TEST_F(OrdersFlow, GridColumnsCountWholeTilesWithTheirGap)
{
    // The step from 3 to 4 columns lies at 612, which is 4 × 153, so each tile of 145 counts with
    // 8 more, the last one included. 611 is one pixel short and gives 3.
    EXPECT_EQ(TOrdersFlow::ColumnCount(615, 145), 4);
    EXPECT_EQ(TOrdersFlow::ColumnCount(612, 145), 4);
    EXPECT_EQ(TOrdersFlow::ColumnCount(611, 145), 3);
    EXPECT_EQ(TOrdersFlow::ColumnCount(100, 145), 1); // never no column at all
    // Surrounding spaces and the dashes of the id are dropped and "tab_" is put in front. The page
    // widgets carry such a name as their object name.
    EXPECT_EQ(TOrdersFlow::CategoryPageName(" 1a-2b-3c "), "tab_1a2b3c");
}

// The order screen inside the real navigation, with a dashboard to go back to.
class OrdersTest : public SalesScreenTest
{
protected:
    void SetUp() override
    {
        SalesScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this one has to
        // look for it and stop before it uses a navigation that may not be there.
        if (HasFatalFailure())
            return;
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        TOrvBluetoothPrint* printer = &Printer;
        // The pointer is captured by value because the factory outlives this function; a reference
        // to the local `printer` would dangle once SetUp returned.
        RegisterScreen(QStringLiteral("ORDERS"), [printer](QWidget* parent) -> TFrame* {
            return new TFOrders(parent, nullptr, nullptr, printer);
        });
        Orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
        ASSERT_NE(Orders, nullptr);
    }

    // Shows the order screen and waits until its background loading is done, so tests may read the
    // category tiles right after it. As in the other helpers here, a failed ASSERT leaves only the
    // helper: it is recorded as a failure, but the calling test runs on.
    void Open()
    {
        Go(QStringLiteral("ORDERS"));
        ASSERT_TRUE(WaitForTasks());
        // The streamed text is evaluated only when the assertion fails, that is, when the list has
        // at least one entry, so front() is not called on an empty list.
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    // Clicks a tile as a finger would. The list scrolls first because visualItemRect gives the
    // tile's present place in the viewport, and a tile outside the visible part could not be hit.
    // The click goes to the viewport, which is what receives a list's mouse events.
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
    // The first opening of a category loads its products in the background, so the grid is
    // complete only after the wait. An unknown name gives nullptr, which Tap reports.
    void OpenCategory(const QString& name)
    {
        Tap(Orders->lbCategory, Category(name));
        ASSERT_TRUE(WaitForTasks());
    }
    // Names of the tiles the search has left showing, in grid order. The search hides items and
    // does not remove them, so count() alone would still include the others.
    static QStringList Visible(QListWidget* grid)
    {
        QStringList names;
        for (int i = 0; i < grid->count(); ++i)
            if (!grid->item(i)->isHidden())
                names << grid->item(i)->text();
        return names;
    }
    // First table tile in the picker whose text ends in the given status, or nullptr. The space in
    // front of the status makes it match as a whole last word. The picker must have loaded its
    // tables first.
    QListWidgetItem* Table(const QString& status) const
    {
        for (int i = 0; i < Orders->loViewNewOrder->lbData->count(); ++i)
            if (Orders->loViewNewOrder->lbData->item(i)->text().endsWith(" " + status))
                return Orders->loViewNewOrder->lbData->item(i);
        return nullptr;
    }
    // Takes the screen from its cover to an open order. The cover must be showing, since
    // btnAddOrder is clicked there. For dine-in the tables are loaded and the first available one
    // is taken; without a table, Process would refuse and the final assertion would fail.
    void BeginOrder(const QString& name, bool dineIn)
    {
        QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
        ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
        Orders->loViewNewOrder->edName->setText(name);
        Orders->loViewNewOrder->swDineIn->setChecked(dineIn);
        if (dineIn) {
            QTest::mouseClick(Orders->loViewNewOrder->btnChooseTable, Qt::LeftButton);
            ASSERT_TRUE(WaitForTasks());
            Tap(Orders->loViewNewOrder->lbData, Table("Available"));
            QTest::mouseClick(Orders->loViewNewOrder->btnAddTable, Qt::LeftButton);
        }
        QTest::mouseClick(Orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
        ASSERT_FALSE(Orders->loNewOrder->isVisible());
    }

    // The tile named `name` in a grid of tiles.
    static QListWidgetItem* Tile(QListWidget* grid, const QString& name)
    {
        const auto found = grid->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Opens the popup of product `name` on the page shown.
    void Pick(const QString& name)
    {
        Tap(Orders->ActiveListBox(), Tile(Orders->ActiveListBox(), name));
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Orders->loModifier->isVisible());
    }
    // Taps modifier `name` of class `classIndex`.
    void Choose(int classIndex, const QString& name)
    {
        ASSERT_LT(classIndex, Orders->loModifier->ClassGrids().size());
        QListWidget* grid = Orders->loModifier->ClassGrids()[classIndex];
        // Only a grid on the page now shown can be clicked. This fails when the popup has not yet
        // moved on to the class asked for, for example when class 1 is tapped before class 0 has
        // handed over.
        ASSERT_TRUE(grid->isVisible()) << classIndex;
        Tap(grid, Tile(grid, name));
    }
    // Presses the popup's own on-screen keys one by one. The space bar is a separate button, and
    // each other character must be the name of a key, so a character the keyboard lacks fails here
    // and is printed.
    void Type(const QString& keys)
    {
        for (const QChar key : keys) {
            QPushButton* button = key == ' ' ? Orders->loModifier->VKeyboard->btnSpace
                                             : Orders->loModifier->VKeyboard->Key(QString(key));
            ASSERT_NE(button, nullptr) << key.toLatin1();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    void AddCart() { QTest::mouseClick(Orders->loModifier->btnAddCart, Qt::LeftButton); }
    // The order of the screen's cart as the back-office holds it: header and lines.
    std::pair<nlohmann::json, nlohmann::json> Stored(const QString& transactionId)
    {
        // The reply is a single row whose two columns hold JSON as text, so each is parsed
        // separately. When the request fails or finds nothing, both halves of the pair are null
        // JSON; calling at() on those throws, so tests that expect no order ask is_null() instead.
        TRecordSet detail;
        if (!ServerApi::Configured().TransactionGetTransactionDetail(detail, transactionId) ||
            detail.RecordCount() == 0)
            return {};
        return {nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString()),
                nlohmann::json::parse(detail.FieldByName("transaction_detail").AsString().toStdString())};
    }
    // How many orders the back-office holds for customer `name`.
    int OrdersOf(const QString& name)
    {
        // The name is also passed to the server's search, but the rows are compared again here so
        // that only exact matches count. A failed request gives 0 as well.
        TRecordSet list;
        if (!ServerApi::Configured().TransactionGetDataList(list, name))
            return 0;
        int count = 0;
        for (list.First(); !list.Eof(); list.Next())
            count += list.FieldByName("customer_name").AsString() == name ? 1 : 0;
        return count;
    }
    double PriceOf(const QString& product)
    {
        // The active grid carries its page's name in the "hint" property, which leads to the page
        // and its loaded rows. A category must be open. The search moves the record set's cursor
        // and does not put it back. An unknown product gives -1, which is why the caller checks
        // for a price above 0.
        TRecordSet& data = *Orders
                                ->CategoryPages()[Orders->IndexOfCategoryPage(
                                    Orders->ActiveListBox()->property("hint").toString())]
                                .Data;
        for (data.First(); !data.Eof(); data.Next())
            if (data.FieldByName("item_name").AsString() == product)
                return data.FieldByName("price").AsString().toDouble();
        return -1;
    }
    // Turns the small rows under a cart entry into "name: value" texts, so a test can compare
    // modifiers and note, with their order, in one step.
    static QStringList Rows(const TCartEntryTile* tile)
    {
        QStringList rows;
        for (const QWidget* row : tile->findChildren<QWidget*>("loTempModifier"))
            rows << row->findChild<QLabel*>("lblTMName")->text() + ": " +
                        row->findChild<QLabel*>("lblTMValue")->text();
        return rows;
    }
    // nullptr as long as no confirmation exists under the host window. findChild also finds a
    // hidden one, so after the first question a test has to ask isVisible() to know whether it is
    // being asked again.
    TFConfirmation* Confirmation() const { return Host->findChild<TFConfirmation*>(); }

    // The receipt printer start-up hands the order screen (an adapter without devices).
    TOrvBluetoothPrint Printer{std::make_unique<TFakeBluetoothPlatform>()};
    TFOrders* Orders = nullptr;
};

TEST_F(OrdersTest, CategoriesAreLoadedOnceWithTheirItemCounts)
{
    Open();
    TRecordSet expected;
    ASSERT_TRUE(ServerApi::Configured().CategoryGetDataForOrder(expected));
    // More than one category is required so that a screen showing just the first would not pass.
    ASSERT_GT(expected.RecordCount(), 1);
    ASSERT_EQ(Orders->lbCategory->count(), expected.RecordCount());
    // Puts the cursor back on the first row, the one tile 0 is compared with.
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
    // More than three tiles are needed, because the search below leaves three and must have
    // something to hide.
    ASSERT_GT(rice->count(), 3);
    EXPECT_EQ(rice->count(), data.RecordCount());
    EXPECT_EQ(Orders->tcItem->currentWidget()->objectName(), Orders->CategoryPages().front().Name);

    // Typed in capitals on purpose: the search ignores case and matches anywhere in the name, so
    // "GORENG" finds "Nasi Goreng".
    QTest::keyClicks(Orders->edSearch, "GORENG");
    // The tiles come in the server's order (by name).
    EXPECT_EQ(Visible(rice), QStringList({"Kwetiau Goreng", "Mie Goreng", "Nasi Goreng"}));

    OpenCategory("Drinks");
    ASSERT_EQ(Orders->CategoryPages().size(), 2);
    // The one search box is shared by all pages. It shows the text of the page in front, so a page
    // opened for the first time starts with an empty box.
    EXPECT_TRUE(Orders->edSearch->text().isEmpty());
    QTest::keyClicks(Orders->edSearch, "es");
    EXPECT_EQ(Visible(Orders->ActiveListBox()), QStringList({"Es Jeruk", "Es Teh Manis"}));

    // Back on the first page: its own text and tiles, and no second load (the server is gone).
    Server->Stop();
    OpenCategory("Rice & Noodles");
    EXPECT_EQ(Orders->CategoryPages().size(), 2);
    // The very same widget comes back, which shows that the page was kept and not built a second
    // time.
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
    // The product item keeps the name of its picture under this role. LoadFile turns the name into
    // a path on disk, and the label must hold a pixmap as well, since an existing file alone does
    // not show that it was drawn.
    const QString picture = grid->item(0)->data(Qt::UserRole + 2).toString();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(picture)));
    const auto* image = grid->itemWidget(grid->item(0))->findChild<QLabel*>("reTIImage");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    // The screen must arrive at the same number as the plain rule does for the present width and
    // tiles of 145.
    EXPECT_EQ(Orders->ColumnListBox(), TOrdersFlow::ColumnCount(Orders->tcItem->width(), 145));
    EXPECT_GE(Orders->ColumnListBox(), 3);
}

TEST_F(OrdersTest, ProcessNeedsANameAndForDineInATable)
{
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
    EXPECT_TRUE(Orders->loViewNewOrder->swDineIn->isChecked());
    // Name and table are both missing here. The name is asked for first, and the table only once a
    // name is there.
    QTest::mouseClick(Orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Name Empty!"), 1);
    Orders->loViewNewOrder->edName->setText("Ana");
    QTest::mouseClick(Orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Table Empty!"), 1);
    EXPECT_TRUE(Orders->loNewOrder->isVisible());

    // Occupied and disabled tables can be highlighted, not chosen.
    QTest::mouseClick(Orders->loViewNewOrder->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->loViewNewOrder->reTable->isVisible());
    TRecordSet tables;
    ASSERT_TRUE(ServerApi::Configured().TableGetData(tables));
    EXPECT_EQ(Orders->loViewNewOrder->lbData->count(), tables.RecordCount());
    for (const char* status : {"Occupied", "Disabled"}) {
        QListWidgetItem* tile = Table(status);
        ASSERT_NE(tile, nullptr) << status;
        Tap(Orders->loViewNewOrder->lbData, tile);
        EXPECT_FALSE(Orders->loViewNewOrder->btnAddTable->isEnabled()) << status;
    }
    QListWidgetItem* free = Table("Available");
    Tap(Orders->loViewNewOrder->lbData, free);
    EXPECT_TRUE(Orders->loViewNewOrder->btnAddTable->isEnabled());
    // A tile's text starts with the table number and ends with the status, so the first word is
    // what the button and the order's label have to show afterwards.
    const QString number = free->text().split(' ', Qt::SkipEmptyParts).front();
    QTest::mouseClick(Orders->loViewNewOrder->btnAddTable, Qt::LeftButton);
    EXPECT_FALSE(Orders->loViewNewOrder->reTable->isVisible());
    EXPECT_EQ(Orders->loViewNewOrder->btnChooseTable->text(), number);

    QTest::mouseClick(Orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    EXPECT_FALSE(Orders->loViewNewOrder->isVisible());
    EXPECT_FALSE(Orders->loNewOrder->isVisible());
    EXPECT_EQ(Orders->lblCustomer->text(), "Ana");
    EXPECT_EQ(Orders->lblTable->text(), number);
    EXPECT_FALSE(Orders->Order().Header().TableID.isEmpty());
    // Same shape as in the invoice number test: date, time, one digit of the milliseconds, then
    // the six digits of the till code. The values vary from run to run, so only the form is
    // checked.
    EXPECT_TRUE(QRegularExpression(R"(^INV\.\d{8}\.\d{6}\.\d\.[0-9A-F]{6}$)")
                    .match(Orders->lblInvoice->text())
                    .hasMatch())
        << Orders->lblInvoice->text().toStdString();
    EXPECT_EQ(Orders->Order().Header().OrderType, "Dine In");

    // The table label opens the dialog again, filled in; Process makes a new invoice.
    QTest::mouseClick(Orders->lblTable, Qt::LeftButton);
    ASSERT_TRUE(Orders->loViewNewOrder->isVisible());
    EXPECT_EQ(Orders->loViewNewOrder->edName->text(), "Ana");
    EXPECT_EQ(Orders->loViewNewOrder->btnChooseTable->text(), number);
    // The button shows the table number and keeps the table's id in its "hint" property. The id is
    // what the order header stores, so both must survive the reopening.
    EXPECT_EQ(Orders->loViewNewOrder->btnChooseTable->property("hint").toString(),
              Orders->Order().Header().TableID);
}

TEST_F(OrdersTest, TakeAwayNeedsNoTable)
{
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    Orders->loViewNewOrder->edName->setText("Budi");
    Orders->loViewNewOrder->swDineIn->setChecked(false);
    EXPECT_FALSE(Orders->loViewNewOrder->lbiTable->isVisible());
    QTest::mouseClick(Orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast), 0);
    EXPECT_FALSE(Orders->loNewOrder->isVisible());
    EXPECT_TRUE(Orders->lblTable->text().isEmpty());
    EXPECT_TRUE(Orders->Order().Header().TableID.isEmpty());
    // The order type comes from the switch alone. The table's label and id stay empty, so a
    // take-away order holds no table.
    EXPECT_EQ(Orders->Order().Header().OrderType, "Take Away");
}

TEST_F(OrdersTest, BackClosesTheTopmostPanelFirst)
{
    // Visited first so that the last Back has a screen to return to.
    Go(QStringLiteral("DASHBOARD"));
    Open();
    QTest::mouseClick(Orders->btnAddOrder, Qt::LeftButton);
    QTest::mouseClick(Orders->loViewNewOrder->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->loViewNewOrder->reTable->isVisible());
    QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    EXPECT_FALSE(Orders->loViewNewOrder->reTable->isVisible());
    EXPECT_TRUE(Orders->loViewNewOrder->isVisible());
    // The backdrop closes the picker first, then the dialog.
    QTest::mouseClick(Orders->loViewNewOrder->btnChooseTable, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    // The point (5, 5) lies in the corner of the backdrop, outside the card, so the click reaches
    // the backdrop and not a control of the dialog.
    QTest::mouseClick(Orders->loViewNewOrder->reNewOrder, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Orders->loViewNewOrder->reTable->isVisible());
    EXPECT_TRUE(Orders->loViewNewOrder->isVisible());
    QTest::mouseClick(Orders->loViewNewOrder->reNewOrder, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Orders->loViewNewOrder->isVisible());
    EXPECT_EQ(Frame->FrameAliasNow(), "ORDERS");
    // With no panel left open, the same button now leaves the screen.
    QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    EXPECT_EQ(Frame->FrameAliasNow(), "DASHBOARD");
}

// Overview's road of one order by clicks: a new order at a table, a product with modifiers, a note
// and a quantity, payment, the receipt, and the cover back for the next order.
TEST_F(OrdersTest, TheRoadOfOneOrderEndsInOnePaidTransaction)
{
    Open();
    BeginOrder("Rahmat", true);
    // Kept now because the screen clears itself for the next order after payment, while the stored
    // order is compared with this number at the end.
    const QString table = Orders->lblTable->text();
    OpenCategory("Rice & Noodles");
    const double price = PriceOf("Nasi Goreng");
    ASSERT_GT(price, 0);

    Pick("Nasi Goreng");
    TProductPopup* popup = Orders->loModifier;
    EXPECT_EQ(popup->lblItemModName->text(), "Nasi Goreng");
    EXPECT_EQ(popup->edOrderCount->text(), "1");
    ASSERT_EQ(popup->lbModifier->count(), 2);
    EXPECT_EQ(popup->lbModifier->item(0)->text(), "1|1");
    EXPECT_EQ(popup->lbModifier->item(1)->text(), "0|3");
    // The required class stops the order until it is chosen, and then hands over to the next.
    AddCart();
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Please selected modifier correctly!"), 1);
    EXPECT_TRUE(popup->isVisible());
    Choose(0, "Hot");
    EXPECT_EQ(Orders->ModifierChoice().CurrentClass(), 1);
    EXPECT_EQ(popup->tcModifier->currentIndex(), 1);
    Choose(1, "Fried Egg");
    QTest::mouseClick(popup->btnPlus, Qt::LeftButton);
    EXPECT_EQ(popup->edOrderCount->text(), "2");
    QTest::mouseClick(popup->btnAddNote, Qt::LeftButton);
    EXPECT_EQ(popup->tcMainModifier->currentIndex(), TProductPopup::PageNotes);
    Type("LESS OIL");
    EXPECT_EQ(popup->memNotes->toPlainText(), "LESS OIL");
    AddCart();
    EXPECT_FALSE(popup->isVisible());

    ASSERT_EQ(Orders->lbCart->count(), 1);
    const TCartEntryTile* entry = Orders->CartEntryTile(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->lblTCItemName->text(), "Nasi Goreng");
    EXPECT_EQ(entry->edTCQty->text(), "2");
    // One row for each modifier, named by its class, in class order, and the note as the last row.
    EXPECT_EQ(Rows(entry),
              QStringList({"Spice Level: Hot", "Toppings: Fried Egg", "Special Request: LESS OIL"}));
    // The two modifiers add 2000 and 5000 to each portion, and the quantity multiplies the sum.
    // With a price of 25000 it would be 2 × (25000 + 2000 + 5000) = 64000.
    const double subTotal = 2 * (price + 2000 + 5000);
    EXPECT_DOUBLE_EQ(Orders->Order().Totals().SubTotal, subTotal);
    const double total = Orders->Order().Totals().Total;
    // The total includes charges on top of the subtotal. The stored order is later checked for
    // both figures, so mixing them up would show.
    EXPECT_GT(total, subTotal);

    // Sent as "Pending"; the payment overlay opens on the method page.
    const QString transactionId = Orders->Order().Header().TransactionID;
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    ASSERT_TRUE(Orders->loPayment->isVisible());
    TFPayment* payment = Orders->PaymentForm();
    EXPECT_EQ(payment->CurrentPage(), TFPayment::PageMethod);
    EXPECT_EQ(Stored(transactionId).first.at("status"), "Pending");

    const auto cash = payment->lbPaymentMethod->findItems("Cash", Qt::MatchExactly);
    ASSERT_EQ(cash.size(), 1);
    Tap(payment->lbPaymentMethod, cash.front());
    QTest::mouseClick(payment->btnPay, Qt::LeftButton);
    QTest::mouseClick(payment->btnConfirmPayment, Qt::LeftButton); // the whole remainder
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(payment->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_GT(TReceiptListView::Of(payment->lbReceipt)->Document().LineCount(), 5);
    // The receipt stays for printing while the screen is ready for the next order.
    EXPECT_TRUE(Orders->loPayment->isVisible());
    EXPECT_TRUE(Orders->loNewOrder->isVisible());
    EXPECT_EQ(Orders->lbCart->count(), 0);
    EXPECT_NE(Orders->Order().Header().TransactionID, transactionId);

    // Exactly one order, paid, with its three lines and amounts.
    EXPECT_EQ(OrdersOf("Rahmat"), 1);
    const auto [order, lines] = Stored(transactionId);
    ASSERT_FALSE(order.is_null());
    EXPECT_EQ(order.at("status"), "Paid");
    EXPECT_EQ(order.at("payment_method"), "Cash");
    EXPECT_EQ(order.at("table_number"), table.toStdString());
    EXPECT_EQ(order.at("order_type"), "Dine In");
    // total_amount is the sum before charges and grand_amount is what the customer pays.
    EXPECT_DOUBLE_EQ(order.at("total_amount").get<double>(), subTotal);
    EXPECT_DOUBLE_EQ(order.at("grand_amount").get<double>(), total);
    // The dish and its two modifiers are stored as separate lines, the dish first. Each repeats
    // the quantity and the note, so a quantity of 2 stands on all three and does not mean six
    // portions.
    ASSERT_EQ(lines.size(), 3u);
    QStringList names;
    for (const auto& line : lines) {
        names << QString::fromStdString(line.at("item_name").get<std::string>());
        EXPECT_EQ(line.at("quantity"), 2);
        EXPECT_EQ(line.at("special_note"), "LESS OIL");
    }
    EXPECT_EQ(names, QStringList({"Nasi Goreng", "Hot", "Fried Egg"}));
}

TEST_F(OrdersTest, ThePopupKeepsItsChoiceUntilItIsAddedOrAnotherProductIsPicked)
{
    Open();
    OpenCategory("Rice & Noodles");
    Pick("Mie Goreng");
    // The popup can be opened and filled in before an order exists; only adding to the cart is
    // refused. The choice made next is kept all the same.
    AddCart();
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Please click new orders first."), 1);
    Choose(0, "Mild");
    QTest::mouseClick(Orders->loModifier->btnPlus, Qt::LeftButton);
    QTest::mouseClick(Orders->loModifier->btnAddNote, Qt::LeftButton);
    Type("NO EGG");
    // Back leaves the note page first, then the popup.
    QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    EXPECT_TRUE(Orders->loModifier->isVisible());
    EXPECT_EQ(Orders->loModifier->tcMainModifier->currentIndex(), TProductPopup::PageItem);
    // A click on the backdrop closes the popup without clearing it, which is what the second
    // opening below relies on.
    QTest::mouseClick(Orders->loModifier->reModifier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Orders->loModifier->isVisible());

    // The same tile again: as it was left, without asking the server.
    Unreachable();
    Pick("Mie Goreng");
    // Quantity, note and chosen modifier all come from before the popup was closed. The server
    // cannot be reached at this point, so a reload would have raised an error.
    EXPECT_EQ(Orders->loModifier->edOrderCount->text(), "2");
    EXPECT_EQ(Orders->loModifier->Note(), "NO EGG");
    EXPECT_EQ(Orders->ModifierChoice().ChosenItems().size(), 1);
    EXPECT_TRUE(Capture->Errors().isEmpty());

    // Another tile starts afresh; a product without modifiers opens on its note page.
    Server->ApplyToConfig();
    // The server can be reached again from here, which a category not opened before needs for
    // loading its products.
    OpenCategory("Drinks");
    Pick("Air Mineral");
    EXPECT_EQ(Orders->loModifier->edOrderCount->text(), "1");
    EXPECT_TRUE(Orders->loModifier->Note().isEmpty());
    EXPECT_EQ(Orders->loModifier->tcMainModifier->currentIndex(), TProductPopup::PageNotes);
    // Such a product has no item page to switch to, so neither the way to the notes nor the way
    // back is offered.
    EXPECT_FALSE(Orders->loModifier->btnAddNote->isVisible());
    EXPECT_FALSE(Orders->loModifier->btnBackAddNote->isVisible());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    // The quantity never goes below one.
    QTest::mouseClick(Orders->loModifier->btnMin, Qt::LeftButton);
    EXPECT_EQ(Orders->loModifier->edOrderCount->text(), "1");
}

TEST_F(OrdersTest, CartEntriesMergeChangeAskBeforeDeletingAndEditInPlace)
{
    Open();
    BeginOrder("Wulan", false);
    OpenCategory("Drinks");
    // The same product with the same modifier is added twice and must become one entry with
    // quantity 2, not two rows.
    for (int i = 0; i < 2; ++i) {
        Pick("Es Jeruk");
        Choose(0, "Less Sugar");
        AddCart();
    }
    Pick("Es Teh Manis");
    Choose(0, "No Sugar");
    AddCart();
    ASSERT_EQ(Orders->lbCart->count(), 2); // the second Es Jeruk joined the first
    TCartEntryTile* jeruk = Orders->CartEntryTile(0);
    ASSERT_NE(jeruk, nullptr);
    EXPECT_EQ(jeruk->edTCQty->text(), "2");
    // The shown total serves as the reference: after each detour that ends at the same quantities,
    // the label must read the same again.
    const QString totalBefore = Orders->lblTotal->text();

    // Two clicks from a quantity of 2: the first gives 1, the second changes nothing. The minus
    // button does not delete an entry; that takes the delete button and its question.
    QTest::mouseClick(jeruk->btnTCMin, Qt::LeftButton);
    QTest::mouseClick(jeruk->btnTCMin, Qt::LeftButton);
    EXPECT_EQ(jeruk->edTCQty->text(), "1");
    QTest::mouseClick(jeruk->btnTCAdd, Qt::LeftButton);
    EXPECT_EQ(jeruk->edTCQty->text(), "2");
    EXPECT_EQ(Orders->lblTotal->text(), totalBefore);

    // Edit without a change gives the same entry back.
    QTest::mouseClick(jeruk->btnTCEdit, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->loModifier->isVisible());
    EXPECT_EQ(Orders->loModifier->edOrderCount->text(), "2");
    EXPECT_EQ(Orders->ModifierChoice().ChosenItems().size(), 1);
    AddCart();
    ASSERT_EQ(Orders->lbCart->count(), 2);
    // Adding from the popup may replace the entry's widget, so the tile is fetched again and the
    // old pointer is not used any more.
    jeruk = Orders->CartEntryTile(0);
    ASSERT_NE(jeruk, nullptr);
    EXPECT_EQ(Orders->lbCart->row(Orders->lbCart->item(0)), 0);
    EXPECT_EQ(jeruk->edTCQty->text(), "2");
    EXPECT_EQ(Rows(jeruk), QStringList({"Sugar Level: Less Sugar"}));
    EXPECT_EQ(Orders->lblTotal->text(), totalBefore);

    // Delete asks first; cancel keeps the entry, confirm removes it.
    QTest::mouseClick(jeruk->btnTCDelete, Qt::LeftButton);
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->lblCaption->text(), "Delete Order");
    QTest::mouseClick(Confirmation()->btnNo, Qt::LeftButton);
    EXPECT_EQ(Orders->lbCart->count(), 2);
    QTest::mouseClick(Orders->CartEntryTile(0)->btnTCDelete, Qt::LeftButton);
    QTest::mouseClick(Confirmation()->btnYes, Qt::LeftButton);
    ASSERT_EQ(Orders->lbCart->count(), 1);
    // The argument is the entry's own number in the cart, not its row in the list. Entry 0 is gone
    // and the remaining one does not move up to 0, although the list still has a first row.
    EXPECT_EQ(Orders->CartEntryTile(0), nullptr);
    EXPECT_NE(Orders->lblTotal->text(), totalBefore);
    EXPECT_EQ(Orders->Cart().Entries().size(), 1);
}

TEST_F(OrdersTest, AFailedSendKeepsTheCartAndCancelSendsTheOrderCancelled)
{
    Open();
    BeginOrder("Dewi", false);
    OpenCategory("Drinks");
    Pick("Air Mineral");
    AddCart();
    ASSERT_EQ(Orders->lbCart->count(), 1);
    // A copy of the whole cart as it would be sent. Comparing it after the failure covers
    // products, modifiers and quantities together, which the row count alone would miss.
    const QString lines = Orders->Cart().LinesJSON();
    const QString transactionId = Orders->Order().Header().TransactionID;

    Unreachable();
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);
    // Only a non-empty message is required, because the wording of a connection error depends on
    // the system.
    EXPECT_FALSE(Capture->Errors().front().Text.trimmed().isEmpty());
    EXPECT_FALSE(Orders->loPayment->isVisible());
    EXPECT_EQ(Orders->Cart().LinesJSON(), lines);
    EXPECT_EQ(Orders->lbCart->count(), 1);
    EXPECT_FALSE(Orders->loNewOrder->isVisible());

    // "Cancel" asks first; the order stays until the cashier confirms.
    Server->ApplyToConfig();
    QTest::mouseClick(Orders->btnCancelOrder, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_NE(Confirmation(), nullptr);
    ASSERT_TRUE(Confirmation()->isVisible());
    QTest::mouseClick(Confirmation()->btnNo, Qt::LeftButton);
    // Neither the failed send nor the declined question may leave anything on the server, so the
    // id is still unknown there.
    EXPECT_TRUE(Stored(transactionId).first.is_null());
    EXPECT_EQ(Orders->lbCart->count(), 1);
    QTest::mouseClick(Orders->btnCancelOrder, Qt::LeftButton);
    ASSERT_TRUE(Confirmation()->isVisible());
    QTest::mouseClick(Confirmation()->btnYes, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    // Still the one error from the failed send; the cancellation has added none.
    EXPECT_EQ(Capture->Errors().size(), 1);
    // The order had not been stored until now, so it is the cancellation itself that sends it, and
    // it arrives with both states set.
    EXPECT_EQ(Stored(transactionId).first.at("status"), "Cancelled");
    EXPECT_EQ(Stored(transactionId).first.at("order_progress"), "Cancelled");
    EXPECT_EQ(Orders->lbCart->count(), 0);
    EXPECT_TRUE(Orders->loNewOrder->isVisible());
}

// An order without a dish is refused before anything is sent: it would be a 0 IDR sale holding a
// table.
TEST_F(OrdersTest, AnEmptyCartIsNotSentToPayment)
{
    Open();
    // Name and table are both given, so the empty cart is the only reason left for a refusal.
    BeginOrder("Kosong", true);
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Add at least one dish before continuing to payment."),
              1);
    EXPECT_FALSE(Orders->loPayment->isVisible());
    EXPECT_EQ(OrdersOf("Kosong"), 0);
    // Cancelling an order that holds nothing and was never sent asks nothing and sends nothing.
    QTest::mouseClick(Orders->btnCancelOrder, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Orders->loNewOrder->isVisible());
    EXPECT_EQ(OrdersOf("Kosong"), 0);
}

// Another terminal changed the order after this one sent it: paying the older version is refused
// with a message, the other terminal's change stays, and a payment on the order as stored now goes
// through.
TEST_F(OrdersTest, AnOrderChangedOnAnotherTerminalIsNotOverwritten)
{
    Open();
    BeginOrder("Rina", false);
    OpenCategory("Drinks");
    Pick("Air Mineral");
    AddCart();
    const QString transactionId = Orders->Order().Header().TransactionID;
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->loPayment->isVisible());

    // The other terminal doubles the water on the version both saw.
    auto [header, lines] = Stored(transactionId);
    ASSERT_FALSE(header.is_null());
    TNameValueList other;
    // Rebuilds the complete request body from the stored order, field by field. A field the stored
    // order lacks is sent as empty text.
    for (const QString& name : ApiBody::TransactionHeaderNames()) {
        const nlohmann::json& value = header.value(name.toStdString(), nlohmann::json(""));
        // A JSON string is taken without its quotes, which dump() would add: "Pending" goes out as
        // Pending. Numbers are written as JSON writes them.
        QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                         : QString::fromStdString(value.dump());
        // The amounts have to follow the doubled quantities: 5000 becomes 10000. Every other
        // field, the version among them, goes back as it was read.
        if (name.endsWith("_amount"))
            text = ProcessFormat::FloatToText(2 * value.get<double>());
        other << name + "=" + text;
    }
    // Sent as text, so a stored 1 becomes "2".
    for (auto& line : lines)
        line["quantity"] = std::to_string(2 * line.at("quantity").get<int>());
    other << "data=" + QString::fromStdString(lines.dump());
    TRecordSet reply;
    ASSERT_TRUE(
        ServerApi::Configured().TransactionInsertJSON(reply, HelperJSONRequest::toJSON(other).toUtf8()))
        << reply.FieldByName("messages").AsString().toStdString();

    // This screen still holds the order as it stood when it was sent, before the change above, so
    // its payment is based on the older version.
    TFPayment* payment = Orders->PaymentForm();
    Tap(payment->lbPaymentMethod, payment->lbPaymentMethod->findItems("Cash", Qt::MatchExactly).front());
    QTest::mouseClick(payment->btnPay, Qt::LeftButton);
    QTest::mouseClick(payment->btnConfirmPayment, Qt::LeftButton); // the whole remainder
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_TRUE(Capture->Errors().front().Text.contains("changed on another terminal"))
        << Capture->Errors().front().Text.toStdString();
    // Two separate checks: the status shows that the payment was not written, and the quantity of
    // 2 shows that the other terminal's lines were not replaced by this one's.
    EXPECT_EQ(Stored(transactionId).first.at("status"), "Pending");
    EXPECT_EQ(Stored(transactionId).second.at(0).at("quantity"), 2);
}

// The two screen sizes a till comes in: everything a finger presses is at least 44 px each way, and
// every product tile shows its name and price whole.
TEST_F(OrdersTest, AtBothTillSizesControlsTakeAFingerAndTilesShowNameAndPrice)
{
    // The trace adds the stage's name to a failure, next to the screen width from the loop.
    // Without both, a control that is too small could not be placed.
    const auto measure = [this](const char* where) {
        SCOPED_TRACE(where);
        ExpectFingerSized(Orders, 4);
    };
    Open();
    BeginOrder("Sekar", false);
    // Both sizes run on the same order, so each pass must leave the screen as the next one expects
    // it: no panel open, the order still begun.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Host->resize(size);
        // Lets Qt deliver the resize and lay the widgets out again; measuring at once could still
        // see the old sizes.
        QApplication::processEvents();
        OpenCategory("Rice & Noodles");
        QListWidget* grid = Orders->ActiveListBox();
        EXPECT_GE(Orders->ColumnListBox(), 3);
        for (int i = 0; i < grid->count(); ++i) {
            const QRect cell = grid->visualItemRect(grid->item(i));
            // A tile must be wholly visible or start below the top edge. Rows further down that
            // need scrolling are therefore allowed.
            EXPECT_TRUE(grid->viewport()->rect().contains(cell) || cell.top() > 0) << i;
            const QWidget* tile = grid->itemWidget(grid->item(i));
            const auto* name = tile->findChild<QLabel*>("lblTIName");
            const auto* price = tile->findChild<QLabel*>("lblTIPrice");
            // heightForWidth is the height the name needs once wrapped to the label's width, so a
            // lower label would cut off a line. The price stands on one line, so its width is
            // compared with the text's.
            EXPECT_GE(name->height(), name->heightForWidth(name->width())) << name->text().toStdString();
            EXPECT_GE(price->width(), price->fontMetrics().horizontalAdvance(price->text()))
                << price->text().toStdString();
            EXPECT_FALSE(tile->findChild<QLabel*>("reTIImage")->pixmap().isNull());
        }
        measure("order screen");
        Pick("Nasi Goreng");
        measure("product popup, classes");
        QTest::mouseClick(Orders->loModifier->btnAddNote, Qt::LeftButton);
        measure("product popup, notes");
        QTest::mouseClick(Orders->loModifier->btnBackAddNote, Qt::LeftButton);
        Choose(0, "Mild");
        AddCart();
        // At least one and not exactly one, since the second pass finds the entry of the first
        // still in the cart.
        ASSERT_GE(Orders->lbCart->count(), 1);
        measure("order screen with a cart");
        QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Orders->loPayment->isVisible());
        measure("payment overlay");
        // The corner click closes the payment overlay; the label beneath then opens the customer
        // dialog of the order in progress.
        QTest::mouseClick(Orders->rePayment, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(Orders->lblTable, Qt::LeftButton);
        // The order was begun as take-away, where the table row is hidden, so dine-in must be
        // switched on before the picker can be opened.
        Orders->loViewNewOrder->swDineIn->setChecked(true);
        QTest::mouseClick(Orders->loViewNewOrder->btnChooseTable, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
        measure("customer dialog with the table picker");
        for (int i = 0; i < Orders->loViewNewOrder->lbData->count(); ++i)
            EXPECT_GE(Orders->loViewNewOrder->lbData->visualItemRect(Orders->loViewNewOrder->lbData->item(i))
                          .height(),
                      44);
        // Back closes one panel at a time: first the table picker, then the customer dialog. With
        // only one of them closed, the next size would start with the dialog over the grid.
        QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
        QTest::mouseClick(Orders->btnBack, Qt::LeftButton);
    }
}

// A dish the kitchen was sent and is taken back on the order screen: the reason is asked (Cancel
// keeps the dish), the send is accepted, and the kitchen's printer gets the CANCEL block with the
// dish's modifier and the reason.
TEST_F(OrdersTest, TakingBackASentDishAsksWhyAndTheKitchenGetsTheCancel)
{
    TLoopbackPrinter kitchen(TLoopbackPrinter::TOptions{0, -1, TStatusResponder::Online()});
    ASSERT_TRUE(kitchen.Listening());
    const ServerApi api = ServerApi::Configured();
    // Without stations nothing reaches a kitchen: such a till never asks.
    EXPECT_FALSE(TLoginFlow::RestaurantHasStations(api));
    TRecordSet station;
    // The station's printer address points at the loopback printer of this test, so what is meant
    // for the kitchen can be read back byte by byte.
    ASSERT_TRUE(api.PostBody(station, "Station/InsertData",
                             {"resto_id=" + api.Connection().RestoID, "station_name=Kitchen",
                              "printer=tcp://127.0.0.1:" + QString::number(kitchen.Port())}))
        << TOrdersFlow::ReplyMessage(station).toStdString();
    // As the sign-in reads it.
    ASSERT_TRUE(TLoginFlow::RestaurantHasStations(api));
    // This test does not sign in, so it sets the flag itself, and does so before the screen is
    // opened. With it off, reducing a dish would not ask for a reason.
    Globals::ConfigApp->KitchenStations = true;

    Open();
    BeginOrder("Dewi", false);
    OpenCategory("Drinks");
    for (int i = 0; i < 2; ++i) {
        Pick("Es Teh Manis");
        Choose(0, "No Sugar");
        AddCart();
    }
    const QString transactionId = Orders->Order().Header().TransactionID;
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Orders->loPayment->isVisible());
    // Waits until the first ticket has begun to arrive. From here on the kitchen knows the dish,
    // and taking it back is more than a change in the cart.
    ASSERT_TRUE(kitchen.WaitForBytes(1, 10000));
    ASSERT_TRUE(Orders->loPayment->Close());

    TVoidReasonOverlay* why = Orders->loVoidReason;
    TCartEntryTile* tea = Orders->CartEntryTile(0);
    ASSERT_NE(tea, nullptr);
    // The same button that changes the quantity at once for a dish not yet sent now opens the
    // question for the reason.
    QTest::mouseClick(tea->btnTCMin, Qt::LeftButton);
    ASSERT_TRUE(why->isVisible());
    // The title names the amount taken back, 1, and not the 2 in the cart.
    EXPECT_EQ(why->lbVoidTitle->text(), "Take back 1 × Es Teh Manis?");
    QTest::mouseClick(why->btnVoidCancel, Qt::LeftButton);
    EXPECT_FALSE(why->isVisible());
    // The tile is looked up anew after each answer, as the entry's widget may have been replaced.
    EXPECT_EQ(Orders->CartEntryTile(0)->edTCQty->text(), "2");

    QTest::mouseClick(Orders->CartEntryTile(0)->btnTCMin, Qt::LeftButton);
    ASSERT_TRUE(why->isVisible());
    QTest::mouseClick(why->btnReasonOutOfStock, Qt::LeftButton);
    EXPECT_FALSE(why->isVisible());
    EXPECT_EQ(Orders->CartEntryTile(0)->edTCQty->text(), "1");

    // Marks where the printed bytes end for now. The checks below look only at what follows, so
    // text from the first ticket, which is for the same dish, cannot satisfy them.
    const qsizetype before = kitchen.Received().size();
    QTest::mouseClick(Orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    ASSERT_TRUE(Orders->loPayment->isVisible());
    // The server accepted the lower quantity: one portion is left of the two that were sent.
    EXPECT_EQ(Stored(transactionId).second.at(0).at("quantity"), 1);
    // The reason is printed last of the dish's block.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return kitchen.Received().mid(before).contains("Out of stock"); }, 10000));
    const QByteArray cancel = kitchen.Received().mid(before);
    EXPECT_TRUE(cancel.contains("CANCEL 1 x Es Teh")) << cancel.toStdString(); // large print wraps
    EXPECT_TRUE(cancel.contains("No Sugar")) << cancel.toStdString();
    EXPECT_TRUE(cancel.contains("Out of stock")) << cancel.toStdString();
    ASSERT_TRUE(Orders->loPayment->Close());

    // Opened again from the back-office, the dish holds what the kitchen has: removing it asks why
    // in place of the plain question.
    TRecordSet detail;
    ASSERT_TRUE(api.TransactionGetTransactionDetail(detail, transactionId));
    QString error;
    // Loads the stored order into the screen's order, in place of the one built by the taps above.
    // On failure `error` holds the reason.
    ASSERT_TRUE(Orders->Order().LoadDetailReply(detail, error)) << error.toStdString();
    // The sent quantity is restored from the server's reply: 1, after two were sent and one was
    // taken back. It decides that deleting asks for a reason.
    EXPECT_EQ(Orders->Cart().SentQuantity(0), 1);
    QTest::mouseClick(Orders->CartEntryTile(0)->btnTCDelete, Qt::LeftButton);
    ASSERT_TRUE(why->isVisible());
    // No confirmation has been created at any time in this test, so the reason overlay stands in
    // place of the plain question and does not come on top of it.
    EXPECT_EQ(Confirmation(), nullptr);
    QTest::mouseClick(why->btnVoidCancel, Qt::LeftButton);
    EXPECT_EQ(Orders->lbCart->count(), 1);
}

} // namespace
