/*
 * Brings the running program into each state worth a picture, by driving the real screens with
 * their own handlers, simulated clicks and server calls. A scene is a name, a function that
 * prepares the window and two flags, for start-up and for being signed in. The stage does the
 * shared work: waiting while events run, changing screens, signing in and clearing leftovers. All
 * scenes share one window and one back-office, so a scene that leaves something behind saves its
 * picture itself and then undoes it. The order of the list matters where a scene adds orders or
 * stations.
 */
#include "ScreenshotScenes.h"

#include "FakeBluetooth.h"
#include "KitchenOrders.h"
#include "LoopbackPrinter.h"
#include "TestSupport.h"
#include "app/OrvInit.h"
#include "app/frMain.h"
#include "catalogue/frProduct.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "kitchen/StationForm.h"
#include "kitchen/frKitchen.h"
#include "kitchen/frStations.h"
#include "order/CartModel.h"
#include "order/DetailOrder.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "order/PaymentFlow.h"
#include "printing/OrvHelperPrint.h"
#include "printing/frSettingPrinter.h"
#include "sales/CartEntryTile.h"
#include "sales/NewOrderDialog.h"
#include "sales/PaymentOverlay.h"
#include "sales/ProductPopup.h"
#include "sales/UnprintedBand.h"
#include "sales/VoidReasonOverlay.h"
#include "sales/frDashboard.h"
#include "sales/frLogin.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "sales/frSplitBill.h"
#include "sales/frTable.h"
#include "sales/frTransactionHistory.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/InputPanel.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frCalender.h"
#include "shell/frConfirmation.h"
#include "shell/frKeyboard.h"
#include "shell/frListMenu.h"
#include "shell/frLoading.h"

#include <QAbstractAnimation>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

// Runs a nested event loop for the whole time, so timers, animations and replies go on meanwhile.
// It is meant for things with no condition to ask for, such as a fade or a layout; where there is
// one, WaitFor ends sooner.
void TScreenshotStage::Wait(int ms) const
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls the condition while events are processed. It is tested before the deadline, so one that
// already holds returns at once, and one that becomes true in the last round still counts. False
// means that time ran out; most scenes ignore that and are drawn as they stand.
bool TScreenshotStage::WaitFor(const std::function<bool()>& done, int ms) const
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // processEvents returns at once when nothing is pending, so the short sleep keeps the loop
        // from using a whole processor while it waits for a reply.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Changes the frame and marks its menu entry as well, so the sidebar in the picture agrees with
// the screen beside it.
void TScreenshotStage::Go(const QString& alias) const
{
    Globals::Frame->GoFrame(alias);
    Globals::Sidebar->SetSelectedMenu(alias);
}

// Setting Saved tells main not to draw the window again. That second picture would show the state
// after the scene's clean-up and overwrite this one.
bool TScreenshotStage::Save() const
{
    Saved = true;
    return Form->grab().save(File);
}

// Signs in through the login form itself, with the password the demo server reports. Success is
// judged by where the program ends up: only arriving at the dashboard counts, so a refused sign-in
// and one that never finishes both give false.
bool TScreenshotStage::SignIn(const QString& username) const
{
    Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
    Globals::MainHelper->ClosePopup(); // the welcome note
    auto* login = qobject_cast<TFLogin*>(Globals::Frame->LastControl());
    login->edUsername->setText(username);
    login->edPassword->setText(Server->DemoPassword());
    login->btnLoginClick();
    // The background sign-in clears IsLogin when it ends, whether it worked or not. The short wait
    // after it gives the change of screen time to happen before the alias is read.
    WaitFor([login] { return !login->IsLogin(); }, 30000);
    Wait(300);
    return Globals::Frame->FrameAliasNow() == QLatin1String("DASHBOARD");
}

// The program moves on from its splash by itself; arriving at "LOGIN" is the sign that start-up is
// over. False after 15 seconds.
bool TScreenshotStage::WaitForStartUp() const
{
    return WaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000);
}

// Removes whatever may lie over the window from the scene before: popup, loading veil, toasts,
// questions, keyboards and calendars. Scenes that only add such a widget therefore need no
// clean-up of their own. The screens below keep their state, so a cart or an open tile has to be
// dealt with by the scene.
void TScreenshotStage::Reset() const
{
    Globals::MainHelper->ClosePopup();
    Globals::MainHelper->Loading(false);
    if (QWidget* toasts = Globals::MainHelper->ToastContainer())
        delete toasts;
    // Deleted at once and not with deleteLater, so none of them can still show in the next
    // picture. findChildren returns a list of its own, which deleting the widgets does not
    // disturb.
    qDeleteAll(Form->findChildren<TFConfirmation*>());
    // Only the keyboards scenes put on the window; the order popup's own stays.
    qDeleteAll(Form->findChildren<TFKeyboard*>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(Form->findChildren<TFCalender*>());
    // A pinned menu is docked and belongs in the picture; only the drawer of an unpinned one is
    // slid away.
    if (!Globals::Sidebar->Pined())
        Globals::Sidebar->MultiView()->HideMaster();
    // Lets the removal be processed and the window laid out again before the next scene starts.
    Wait(50);
}

namespace
{

// Every placeholder screen, docked beside the sidebar with its own entry marked.
void AddPlaceholders(QList<TScreenshotScene>& scenes)
{
    const QStringList aliases = {"MENU", "ACCOUNTING", "SETTINGS", "ACCOUNT", "FORMATVALUE", "VAT"};
    // The alias is captured by value, because the scene runs long after this loop has ended.
    // "FORMATVALUE" becomes "placeholder-formatvalue.png". The two values that close each entry
    // are DuringStartUp and SignedIn, so false and true mean: after the sign-in.
    for (const QString& alias : aliases)
        scenes.append({QStringLiteral("placeholder-") + alias.toLower(),
                       [alias](TScreenshotStage& stage) {
                           stage.Go(alias);
                           stage.Wait(300);
                       },
                       false, true});
}

// The printer settings with printers to show (the stand-in adapter's, see DemoBluetoothPlatform),
// a network printer typed in.
TFSettingPrinter* OpenPrinterSettings(TScreenshotStage& stage)
{
    // Shared start of the printer scenes. Each of them chooses its tab afterwards, since the
    // screen keeps the tab the last one left open.
    stage.Go(QStringLiteral("PRINTER"));
    auto* screen = qobject_cast<TFSettingPrinter*>(Globals::Frame->LastControl());
    screen->edPrinterHost->setText(QStringLiteral("192.168.1.50"));
    return screen;
}

void AddPrinterSettings(QList<TScreenshotScene>& scenes)
{
    scenes.append({QStringLiteral("printer-devices"),
                   [](TScreenshotStage& stage) {
                       TFSettingPrinter* screen = OpenPrinterSettings(stage);
                       screen->TabControl1->setCurrentWidget(screen->tiDevice);
                       // Loads the list by a direct call, so the rows are there when one is chosen
                       // in the next line. Rows count from 0: row 1 is the second device.
                       screen->LoadDevices();
                       screen->lbDevices->setCurrentRow(1);
                       stage.Wait(300);
                   },
                   false, true});
    scenes.append({QStringLiteral("printer-layout"),
                   [](TScreenshotStage& stage) {
                       TFSettingPrinter* screen = OpenPrinterSettings(stage);
                       screen->TabControl1->setCurrentWidget(screen->tiConfig);
                       screen->btnCreate->click();
                       stage.Wait(300);
                   },
                   false, true});
    scenes.append(
        {QStringLiteral("printer-layout-editor"),
         [](TScreenshotStage& stage) {
             TFSettingPrinter* screen = OpenPrinterSettings(stage);
             screen->TabControl1->setCurrentWidget(screen->tiConfig);
             screen->btnCreate->click();
             // The list has to be filled and laid out first, because the click below goes to a
             // position taken from the row's rectangle.
             stage.Wait(100);
             // Tap the shop's name to edit it.
             QListWidget* list = screen->lbReceipt;
             // The row is found by the key stored in its data and not by its text or position, so
             // a changed shop name or an added line does not break the scene. If no row has the
             // key, nothing is tapped and the plain layout is pictured.
             for (int i = 0; i < list->count(); ++i)
                 if (list->item(i)->data(Qt::UserRole + 1).toString() == QLatin1String("header-name")) {
                     const QPoint centre = list->visualItemRect(list->item(i)).center();
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
                     break;
                 }
             stage.Wait(300);
             // The picture is taken while the editor is open; cancelling afterwards leaves the
             // layout unedited for the scenes that follow.
             stage.Save();
             if (auto* cancel = stage.Form->findChild<QPushButton*>(QStringLiteral("btnCancelEdit")))
                 cancel->click();
             stage.Wait(50);
         },
         false, true});
    scenes.append({QStringLiteral("printer-test-receipt"),
                   [](TScreenshotStage& stage) {
                       TFSettingPrinter* screen = OpenPrinterSettings(stage);
                       screen->TabControl1->setCurrentWidget(screen->tiConfig);
                       // The receipt printer is one shared object that writes into whichever list
                       // it was given, so it is pointed at this screen's list before the test
                       // receipt is composed.
                       TInitControls::ReceiptPrinter()->SetListBox(screen->lbReceipt);
                       TInitControls::ReceiptPrinter()->ComposeTestReceipt();
                       stage.Wait(300);
                   },
                   false, true});
}

// A bill of 151,200 paid by card (60,000), then in cash (91,200 from 100,000).
const QString PaidInTwo =
    QStringLiteral(R"([{"payment_id":"shot-pay-1","payment_method":"MasterCard","amount":"60000",)"
                   R"("tendered_amount":"0","change_amount":"0"},)"
                   R"({"payment_id":"shot-pay-2","payment_method":"Cash","amount":"91200",)"
                   R"("tendered_amount":"100000","change_amount":"8800"}])");

// The payment frame on its own veil, over an order of three entries: the order screen will host
// it the same way. `paymentsJSON`: the payments already taken on it; `status` its status.
TFPayment* OpenPayment(TScreenshotStage& stage, const QString& paymentsJSON = QString(),
                       const QString& status = QString())
{
    // Static, because the returned frame keeps working with the addresses of both after this
    // function has returned. Each call loads the order anew, so no scene sees the payments of
    // another.
    static TOpenOrder order;
    static TOrderSender sender;
    TRecordSet header, lines, payments;
    // The amounts agree with the lines below: (32,000 + 6,000) x 2 + 8,000 x 3 + 35,000 = 135,000,
    // and with 16,200 tax that makes 151,200. The %1 takes an extra status member with its leading
    // comma, or nothing when no status is given, so the text is valid JSON both ways.
    LoadFromJSON(
        header,
        QStringLiteral(
            R"([{"transaction_id":"shot-1","invoice":"INV.20261216.191503.4","order_type":"Take Away",)"
            R"("total_amount":135000,"tax_amount":16200,"grand_amount":151200%1}])")
            .arg(status.isEmpty() ? QString() : QStringLiteral(R"(,"status":"%1")").arg(status)),
        false);
    // The modifier has the index_order of its dish, 0, and so belongs to that entry: four records
    // make three entries.
    LoadFromJSON(
        lines,
        QStringLiteral(
            R"([{"item_type":"MAIN","index_order":"0","item_name":"Nasi Goreng Kampung","price":"32000","quantity":"2","special_note":"Not too spicy"},)"
            R"({"item_type":"MODIFIER","index_order":"0","item_name":"Fried Egg","price":"6000","quantity":"2","special_note":"Not too spicy"},)"
            R"({"item_type":"MAIN","index_order":"1","item_name":"Es Teh Manis","price":"8000","quantity":"3","special_note":""},)"
            R"({"item_type":"MAIN","index_order":"2","item_name":"Sate Ayam","price":"35000","quantity":"1","special_note":""}])"),
        false);
    header.First();
    if (!paymentsJSON.isEmpty())
        LoadFromJSON(payments, paymentsJSON, false);
    QString error;
    // A null pointer says that the order has no payments loaded, which is different from handing
    // over an empty set.
    order.LoadStored(header, lines, error, paymentsJSON.isEmpty() ? nullptr : &payments);
    // A scene deletes its own overlay, but this also covers one that was left standing, so that
    // two never lie on top of each other. They are found by the object name given below.
    qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
    auto* layer = new TOverlayCard(stage.Form, QStringLiteral("rePayment"));
    layer->setObjectName(QStringLiteral("loPaymentShot"));
    auto* frame = new TFPayment(layer, &order, &sender, TInitControls::ReceiptPrinter());
    frame->setFixedSize(380, 640);
    layer->SetCard(frame);
    layer->FillHost(stage.Form);
    frame->ShowOrder(true, QStringLiteral("1"));
    layer->show();
    // Raised last, so the overlay lies above the screen and the sidebar, which are children of the
    // same window.
    layer->raise();
    return frame;
}

void AddPayment(QList<TScreenshotScene>& scenes)
{
    // Picks the fourth method by its row, counting from 0; the scenes that depend on its being
    // cash look it up by name. The click goes through the list's viewport, as a finger's would.
    scenes.append(
        {QStringLiteral("payment-method"),
         [](TScreenshotStage& stage) {
             TFPayment* frame = OpenPayment(stage);
             frame->lbPaymentMethod->setCurrentRow(3);
             const QRect cash = frame->lbPaymentMethod->visualItemRect(frame->lbPaymentMethod->item(3));
             QTest::mouseClick(frame->lbPaymentMethod->viewport(), Qt::LeftButton, {}, cash.center());
             stage.Wait(300);
             // Saved before the overlay is deleted in the next line. The picture main takes comes
             // only after Prepare, when the overlay would be gone. The other payment scenes follow
             // the same pattern.
             stage.Save();
             qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
         },
         false, true});
    // The two payments come to 110,000, so 41,200 of the bill is still open. The amounts are the
    // parts that go to the bill; the note of 100,000 and its 40,000 of change are kept apart from
    // them.
    scenes.append(
        {QStringLiteral("payment-payments"),
         [](TScreenshotStage& stage) {
             // A bill of 151,200 paid in part: 50,000 by card, 60,000 in cash from a 100,000 note.
             TFPayment* frame = OpenPayment(
                 stage,
                 QStringLiteral(
                     R"([{"payment_id":"p1","payment_method":"Credit","amount":50000,"tendered_amount":0,"change_amount":0},)"
                     R"({"payment_id":"p2","payment_method":"Cash","amount":60000,"tendered_amount":100000,"change_amount":40000}])"));
             stage.Wait(300);
             stage.Save();
             qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
         },
         false, true});
    scenes.append(
        {QStringLiteral("payment-cash"),
         [](TScreenshotStage& stage) {
             // Cash for a bill of 151,200: the quick buttons, 200,000 chosen, the change.
             TFPayment* frame = OpenPayment(stage);
             // Looked up by its exact name, so the scene does not depend on the order of the
             // methods. If there is no such row, the method already chosen stays.
             const auto cash = frame->lbPaymentMethod->findItems(QStringLiteral("Cash"), Qt::MatchExactly);
             if (!cash.isEmpty()) {
                 const QRect row = frame->lbPaymentMethod->visualItemRect(cash.front());
                 QTest::mouseClick(frame->lbPaymentMethod->viewport(), Qt::LeftButton, {}, row.center());
             }
             frame->btnPay->click();
             // The amount page and its quick buttons have to be there before a button is searched
             // for by name.
             stage.Wait(100);
             // A missing button is passed over, and the page is then pictured without a note
             // chosen. With 200,000 given for 151,200 the change due is 48,800.
             if (auto* note = frame->loQuickTenders->findChild<QPushButton*>(QStringLiteral("btnTender1")))
                 note->click();
             stage.Wait(300);
             stage.Save();
             qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
         },
         false, true});
    scenes.append({QStringLiteral("payment-split"),
                   [](TScreenshotStage& stage) {
                       // One of the two nasi goreng and the sate go to a new bill.
                       TFPayment* frame = OpenPayment(stage);
                       frame->btnSplitBill->click();
                       // The number in a button's name is the position of the entry: 0 is the nasi
                       // goreng, of which one is moved, and 2 is the sate, which goes over whole.
                       for (const char* name : {"btnSplitMore0", "btnSplitMove2"})
                           if (auto* button = frame->findChild<QPushButton*>(QLatin1String(name)))
                               button->click();
                       stage.Wait(300);
                       stage.Save();
                       qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
                   },
                   false, true});
    scenes.append({QStringLiteral("payment-split-shares"),
                   [](TScreenshotStage& stage) {
                       // The bill shared by three guests, the first share typed.
                       TFPayment* frame = OpenPayment(stage);
                       frame->btnSplitBill->click();
                       frame->FSplitBill->btnByShares->click();
                       frame->FSplitBill->btnShareMore->click();
                       if (auto* first = frame->findChild<QLineEdit*>(QStringLiteral("edShareAmount1"))) {
                           // Selected first, so that the typed digits replace the amount already
                           // in the field and are not added to it. Key clicks are used because
                           // QLineEdit reports textEdited for typing but not for setText. The
                           // 60,000 leave 91,200 for the other guests.
                           first->selectAll();
                           QTest::keyClicks(first, QStringLiteral("60000"));
                       }
                       stage.Wait(300);
                       stage.Save();
                       qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
                   },
                   false, true});
    scenes.append({QStringLiteral("payment-receipt"),
                   [](TScreenshotStage& stage) {
                       // Loaded as paid, with payments of 60,000 and 91,200 that cover the 151,200
                       // exactly, so the receipt can be shown without taking a payment first.
                       TFPayment* frame = OpenPayment(stage, PaidInTwo, QStringLiteral("Paid"));
                       frame->GenerateInvoice();
                       frame->ShowPage(TFPayment::PageReceipt);
                       stage.Wait(300);
                       // Down to the payments: the card's part, the cash and its change.
                       QScrollBar* scroll = frame->vsReceipt->verticalScrollBar();
                       scroll->setValue(scroll->maximum());
                       stage.Wait(100);
                       stage.Save();
                       qDeleteAll(stage.Form->findChildren<TOverlayCard*>(QStringLiteral("loPaymentShot")));
                   },
                   false, true});
}

// The order screen with an order begun at a table; `products` go to the cart as a waiter taps them
// (each with its modifier taps, by class and name, and a note).
struct TOrderPick {
    QString Category, Product;
    // The number is the position of the modifier class in the popup, the text the exact name on
    // the tile. Two picks may have the same class.
    QList<QPair<int, QString>> Modifiers;
    int Quantity = 1;
    QString Note;
};

// Waits for the categories as well as for the idle task, because a task that has not started yet
// is idle too while the list is still empty.
TFOrders* OpenOrders(TScreenshotStage& stage)
{
    stage.Go(QStringLiteral("ORDERS"));
    auto* orders = qobject_cast<TFOrders*>(Globals::Frame->LastControl());
    stage.WaitFor([orders] { return !orders->Task()->IsBusy() && orders->lbCategory->count() > 0; });
    return orders;
}

// Dishes, pictures and the new-order panel each load in a task of their own, and a tap can start
// more than one. All three have to be idle, or the picture may show half-filled tiles. After 15
// seconds the scene goes on regardless.
void WaitForOrders(TScreenshotStage& stage, TFOrders* orders)
{
    stage.WaitFor(
        [orders] {
            return !orders->Task()->IsBusy() && !orders->PictureTask()->IsBusy() &&
                   !orders->loViewNewOrder->Task()->IsBusy();
        },
        15000);
    stage.Wait(100);
}

// Finds a tile by its whole text. With several of the same name the first is taken; null if there
// is none.
QListWidgetItem* FindTile(QListWidget* grid, const QString& name)
{
    const auto found = grid->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// The name has to be one of the demo's categories, since the tile found is handed to the handler
// without a check.
void OpenCategory(TScreenshotStage& stage, TFOrders* orders, const QString& name)
{
    orders->lbCategoryItemClick(FindTile(orders->lbCategory, name));
    WaitForOrders(stage, orders);
}

// Follows the order of a waiter's taps: category, dish, modifiers, then quantity and note. Each
// load is waited for, because the dish's tile exists only once its category is loaded, and the
// modifier grids only once the dish is. The category and the dish must exist in the demo menu.
void PickProduct(TScreenshotStage& stage, TFOrders* orders, const TOrderPick& pick, bool addToCart)
{
    OpenCategory(stage, orders, pick.Category);
    orders->lbItemClick(FindTile(orders->ActiveListBox(), pick.Product));
    WaitForOrders(stage, orders);
    for (const auto& [classIndex, name] : pick.Modifiers) {
        // value() gives null for a class the dish does not have, so an unknown class or modifier
        // is left out without stopping the scene.
        QListWidget* grid = orders->loModifier->ClassGrids().value(classIndex);
        if (QListWidgetItem* tile = grid ? FindTile(grid, name) : nullptr)
            orders->lbModifierItemItemClick(classIndex, grid->row(tile));
    }
    orders->loModifier->SetQuantityText(QString::number(pick.Quantity));
    orders->loModifier->SetNote(pick.Note);
    // With addToCart false the popup stays open, which is what the popup scenes picture; they have
    // to close it themselves.
    if (addToCart)
        orders->btnAddCartClick();
}

// Builds the same cart for every scene that needs one: Rahmat at a table, with three entries. It
// goes through the panel's own handlers in the order a user meets them, so the panel's checks
// apply here too.
TFOrders* OrderWithCart(TScreenshotStage& stage)
{
    TFOrders* orders = OpenOrders(stage);
    // The order screen lives on between scenes, so a cart left by an earlier one would otherwise
    // be added to.
    orders->ClearOrder();
    orders->btnAddOrderClick();
    orders->loViewNewOrder->edName->setText(QStringLiteral("Rahmat"));
    orders->loViewNewOrder->btnChooseTableClick();
    // Choosing a table loads the list in the background; without the wait, item(2) below may not
    // exist yet.
    WaitForOrders(stage, orders);
    orders->loViewNewOrder->lbDataItemClick(orders->loViewNewOrder->lbData->item(2));
    orders->loViewNewOrder->btnAddTableClick();
    orders->loViewNewOrder->btnNewOrderClick();
    PickProduct(stage, orders,
                {"Rice & Noodles", "Nasi Goreng", {{0, "Hot"}, {1, "Fried Egg"}}, 2, "Less oil"}, true);
    PickProduct(stage, orders, {"Drinks", "Es Teh Manis", {{0, "Less Sugar"}, {1, "Less Ice"}}, 2, {}}, true);
    // Both modifiers come from class 0, so this entry shows two choices out of one class.
    PickProduct(stage, orders, {"Grill", "Sate Ayam", {{0, "Steamed Rice"}, {0, "Tofu"}}, 1, {}}, true);
    // Adding the last dish left the "Grill" category open; going back gives the scenes the same
    // grid behind their cart or popup.
    OpenCategory(stage, orders, QStringLiteral("Rice & Noodles"));
    return orders;
}

void AddOrders(QList<TScreenshotScene>& scenes)
{
    // Nothing has to be undone here, as the next use of the screen clears the cart, so the scene
    // leaves the picture to main.
    scenes.append({QStringLiteral("orders-cart"),
                   [](TScreenshotStage& stage) {
                       OrderWithCart(stage);
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("orders-popup-classes"),
                   [](TScreenshotStage& stage) {
                       TFOrders* orders = OrderWithCart(stage);
                       PickProduct(
                           stage, orders,
                           {"Rice & Noodles", "Mie Goreng", {{0, "Medium"}, {1, "Prawn Crackers"}}, 1, {}},
                           false);
                       stage.Wait(400);
                       stage.Save();
                       // Closes the popup only after the picture. Left open, it would still cover
                       // the order screen in the next scene.
                       orders->reModifierClick();
                   },
                   false, true});
    scenes.append({QStringLiteral("orders-popup-notes"),
                   [](TScreenshotStage& stage) {
                       TFOrders* orders = OrderWithCart(stage);
                       // The note is set by PickProduct, so the note page opened next already has
                       // its text.
                       PickProduct(stage, orders,
                                   {"Rice & Noodles", "Mie Goreng", {{0, "Mild"}}, 1, "No egg, extra sauce"},
                                   false);
                       orders->btnAddNoteClick();
                       stage.Wait(400);
                       stage.Save();
                       orders->reModifierClick();
                   },
                   false, true});
    scenes.append({QStringLiteral("orders-customer-table"),
                   [](TScreenshotStage& stage) {
                       TFOrders* orders = OpenOrders(stage);
                       orders->ClearOrder();
                       orders->btnAddOrderClick();
                       orders->loViewNewOrder->edName->setText(QStringLiteral("Wulan"));
                       orders->loViewNewOrder->btnChooseTableClick();
                       // The table list is filled by the panel's own task, which WaitForOrders
                       // includes; the tile in the next line needs it.
                       WaitForOrders(stage, orders);
                       orders->loViewNewOrder->lbDataItemClick(orders->loViewNewOrder->lbData->item(1));
                       stage.Wait(300);
                       stage.Save();
                       // Called twice because the scene opened two layers: the new-order panel and
                       // the table list within it.
                       orders->loViewNewOrder->reNewOrderClick();
                       orders->loViewNewOrder->reNewOrderClick();
                   },
                   false, true});
    scenes.append({QStringLiteral("orders-payment"),
                   [](TScreenshotStage& stage) {
                       TFOrders* orders = OrderWithCart(stage);
                       orders->btnPayClick();
                       // Going on to payment starts background work, so the payment frame is
                       // pictured only once that has ended.
                       WaitForOrders(stage, orders);
                       stage.Wait(300);
                       stage.Save();
                       orders->rePaymentClick();
                       // The order is cancelled again after the picture, and the wait lets that
                       // finish before another scene uses the screen.
                       orders->btnCancelOrderClick();
                       WaitForOrders(stage, orders);
                   },
                   false, true});
    // A dish the kitchen has, taken back: why, before the kitchen gets its CANCEL ticket.
    scenes.append({QStringLiteral("orders-void-reason"),
                   [](TScreenshotStage& stage) {
                       TFOrders* orders = OrderWithCart(stage);
                       // Marks 2 pieces of entry 0, the nasi goreng, as already sent to the
                       // kitchen. Taking one away in the next line leaves 1, less than the kitchen
                       // has, and that is what brings up the question for a reason. No order has
                       // to be sent for it.
                       orders->Cart().SetSentQuantities({{0, 2}});
                       orders->btnTCAddClick(0, -1);
                       stage.Wait(300);
                       stage.Save();
                       // Backs out without a reason.
                       orders->loVoidReason->Back();
                   },
                   false, true});
    // The order screen on the two screen sizes a till comes in.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)})
        scenes.append({QStringLiteral("orders-%1x%2").arg(size.width()).arg(size.height()),
                       [size](TScreenshotStage& stage) {
                           // All scenes share the one window, so its size is put back after the
                           // picture; otherwise each later scene would be drawn in the size of
                           // this one.
                           const QSize before = stage.Form->size();
                           stage.Form->resize(size);
                           // Lets the screen lay itself out in the new size before dishes are
                           // tapped.
                           stage.Wait(200);
                           OrderWithCart(stage);
                           stage.Wait(300);
                           stage.Save();
                           stage.Form->resize(before);
                           stage.Wait(100);
                       },
                       false, true});
}

TFDashboard* OpenDashboard(TScreenshotStage& stage)
{
    stage.Go(QStringLiteral("DASHBOARD"));
    auto* dashboard = qobject_cast<TFDashboard*>(Globals::Frame->LastControl());
    // Needs at least one order tile, which the demo's seeded orders provide. The count matters
    // because the task may be idle simply for not having started yet.
    stage.WaitFor(
        [dashboard] { return !dashboard->Task()->IsBusy() && dashboard->lbOrderList->count() > 0; });
    stage.Wait(600); // the dishes' pictures
    return dashboard;
}

// The order tile of `customer` opened, with its action bar.
void OpenOrderTile(TFDashboard* dashboard, const QString& customer)
{
    QListWidget* list = dashboard->lbOrderList;
    // Compares the customer's label inside each tile's widget and stops at the first match. If
    // nobody of that name has a tile, nothing is opened.
    for (int i = 0; i < list->count(); ++i)
        if (auto* name = list->itemWidget(list->item(i))->findChild<QLabel*>(QStringLiteral("lblTOCustomer"));
            name && name->text() == customer) {
            // The handler toggles: a click on the open tile closes it. A tile that is open already
            // is therefore left alone.
            if (dashboard->OpenTile() != list->item(i))
                dashboard->lbOrderListItemClick(list->item(i));
            return;
        }
}

// A take-away order as the payment frame makes it; `total` may be made not to add up.
TOrderBody KeptOrderBody(const QString& invoice, int quantity, double total)
{
    // Builds one dish at 20,000 a piece with 2,000 tax each. Three pieces with a total of 60,000
    // add up and give 66,000 with tax. The total is taken from the caller and not computed, so
    // that a body can also be made that contradicts its lines.
    const QString resto = Globals::ConfigApp->Server().RestoID;
    TRecordSet records;
    LoadFromJSON(
        records,
        QStringLiteral(R"([{"item_id":"dish-1","resto_id":"%1","item_name":"Nasi Goreng","price":"20000",)"
                       R"("item_type":"MAIN","parent_item_id":"dish-1","quantity":"%2","index_order":"0"}])")
            .arg(resto)
            .arg(quantity),
        false);
    TDetailOrder header;
    header.RestoID = resto;
    // A new id for each call, so that two orders made here are never taken for the same one.
    header.TransactionID = GlobalFunction::GenerateGUID();
    header.Invoice = invoice;
    header.TransactionType = QStringLiteral("Order");
    header.Status = QStringLiteral("Paid");
    header.PaymentMethod = QStringLiteral("Cash");
    header.OrderType = QStringLiteral("Take Away");
    header.OrderProgress = QStringLiteral("Queue");
    header.TotalAmount = total;
    header.TaxAmount = 2000.0 * quantity;
    header.GrandAmount = total + 2000.0 * quantity;
    QList<TCartLine> lines;
    QString error;
    // The lines go through the cart's own reader, which gives them the same shape as those of a
    // real order.
    TCartModel::ReadLines(records, lines, error);
    return TOrderBody{header, lines};
}

// Pays part of the first order still to be paid in cash, through its tile's "Payment".
void PayPartOfFirstOpenOrder(TScreenshotStage& stage, TFDashboard* dashboard)
{
    QListWidget* list = dashboard->lbPayment;
    for (int i = 0; i < list->count(); ++i) {
        // Tiles may be hidden while still in the list; the first visible one is taken, as a user
        // would.
        if (list->item(i)->isHidden())
            continue;
        // The tile's widget holds the order's key in its "tag" property, and the payment handler
        // expects that key.
        dashboard->btnTPPaymentClick(list->itemWidget(list->item(i))->property("tag").toString());
        break;
    }
    TFPayment* frame = dashboard->PaymentForm();
    // The panel shows before its order has been loaded, so the frame's own waiting flag has to be
    // clear as well.
    stage.WaitFor([dashboard, frame] { return dashboard->loPayment->isVisible() && !frame->IsWait; });
    const auto cash = frame->lbPaymentMethod->findItems(QStringLiteral("Cash"), Qt::MatchExactly);
    if (cash.isEmpty())
        return;
    QTest::mouseClick(frame->lbPaymentMethod->viewport(), Qt::LeftButton, {},
                      frame->lbPaymentMethod->visualItemRect(cash.front()).center());
    QTest::mouseClick(frame->btnPay, Qt::LeftButton);
    // The amount page offers all that remains; a little over half of it is paid.
    const double remaining = QString(frame->edAmount->text()).remove(QLatin1Char(',')).toDouble();
    // Rounded to whole thousands. Of 151,200 still due, 0.6 gives 90,720, which becomes 91,000 and
    // leaves a rest for the tiles to show.
    frame->edAmount->setText(QString::number(qRound(remaining * 0.6 / 1000) * 1000));
    QTest::mouseClick(frame->btnConfirmPayment, Qt::LeftButton);
    // The frame goes back to its method page when a part is paid and something remains; that is
    // the sign that the server has taken the payment.
    stage.WaitFor([frame] { return !frame->IsWait && frame->CurrentPage() == TFPayment::PageMethod; });
    stage.Wait(300);
    dashboard->loPayment->Close();
}

void AddDashboard(QList<TScreenshotScene>& scenes)
{
    scenes.append({QStringLiteral("dashboard"),
                   [](TScreenshotStage& stage) {
                       TFDashboard* dashboard = OpenDashboard(stage);
                       // Clicking the open tile closes it, so this picture shows the plain list
                       // even if an earlier scene left one open.
                       if (dashboard->OpenTile())
                           dashboard->lbOrderListItemClick(dashboard->OpenTile());
                   },
                   false, true});
    scenes.append({QStringLiteral("dashboard-order-open"),
                   [](TScreenshotStage& stage) {
                       TFDashboard* dashboard = OpenDashboard(stage);
                       // Relies on the demo having an order for a customer of this name.
                       OpenOrderTile(dashboard, QStringLiteral("Maya"));
                       stage.Wait(200);
                       stage.Save();
                       // Closes the tile again with the same toggling click, so later dashboard
                       // pictures start from a closed list.
                       dashboard->lbOrderListItemClick(dashboard->OpenTile());
                   },
                   false, true});
    scenes.append({QStringLiteral("dashboard-status"),
                   [](TScreenshotStage& stage) {
                       TFDashboard* dashboard = OpenDashboard(stage);
                       OpenOrderTile(dashboard, QStringLiteral("Maya"));
                       dashboard->btnChangeStatusClick();
                       // The choices are only set for the picture. The panel is closed afterwards
                       // without being confirmed, so the order keeps its status.
                       dashboard->rbComplete->setChecked(true);
                       dashboard->cbAvailable->setChecked(true);
                       stage.Wait(200);
                       stage.Save();
                       dashboard->Rectangle9Click();
                       dashboard->lbOrderListItemClick(dashboard->OpenTile());
                   },
                   false, true});
    // An order of which a part was paid: both of its tiles say what remains.
    scenes.append({QStringLiteral("dashboard-partly-paid"),
                   [](TScreenshotStage& stage) {
                       TFDashboard* dashboard = OpenDashboard(stage);
                       PayPartOfFirstOpenOrder(stage, dashboard);
                       stage.Reset(); // the payment's toast
                       // Calls the reload timer's handler directly, so that the tiles show the
                       // payment now and not at the timer's next turn.
                       dashboard->tiLoadTimer();
                       stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
                       stage.Wait(300);
                   },
                   false, true});
    // Two orders kept while the server was away: one it later refused, one still waiting.
    scenes.append({QStringLiteral("dashboard-waiting"),
                   [](TScreenshotStage& stage) {
                       TFDashboard* dashboard = OpenDashboard(stage);
                       TOrderJournal* journal = dashboard->Sender().Journal();
                       // Taken before the configured host is changed below: it serves for the
                       // second sending and later gives the host back.
                       const ServerApi live = ServerApi::Configured();
                       TServerConnection gone = live.Connection();
                       // Nothing is expected to listen on port 1 of this machine, so the
                       // connection fails at once, as when the server is away, and the journal
                       // keeps the order.
                       gone.Host = QStringLiteral("http://127.0.0.1:1/");
                       QString message;
                       // Two pieces at 20,000 make 40,000, but the total says 1. The failed
                       // sending keeps the order, and when SendWaiting then offers it to the live
                       // server, the server refuses it for its sums.
                       journal->Send(ServerApi(gone),
                                     KeptOrderBody(QStringLiteral("INV.20261216.1402.T1"), 2, 1), message);
                       journal->SendWaiting(live);
                       // This one adds up (3 x 20,000 = 60,000) and is made after SendWaiting, so
                       // it has met only the dead address and stays waiting.
                       journal->Send(ServerApi(gone),
                                     KeptOrderBody(QStringLiteral("INV.20261216.1417.T1"), 3, 60000),
                                     message);
                       // The dashboard's own reload has to find the server away too. With the live
                       // address it could deliver the waiting order before the picture is taken.
                       Globals::ConfigApp->Server().Host = gone.Host;
                       dashboard->tiLoadTimer();
                       stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
                       stage.Wait(300);
                       stage.Save();
                       // Put back before anything else is done, as every later scene reads this
                       // setting. The two entries are then removed, so that they are not sent
                       // after all.
                       Globals::ConfigApp->Server().Host = live.Connection().Host;
                       for (const TJournalEntry& entry : journal->Entries())
                           journal->Remove(entry.Id);
                       // The card goes with the next reload, before any later scene draws.
                       dashboard->tiLoadTimer();
                       stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
                   },
                   false, true});
}

void AddTables(QList<TScreenshotScene>& scenes)
{
    // Shared start of the table scenes: waits until the tiles are there, since the scenes reach
    // for them by position.
    const auto open = [](TScreenshotStage& stage) {
        stage.Go(QStringLiteral("TABLE"));
        auto* tables = qobject_cast<TFTable*>(Globals::Frame->LastControl());
        stage.WaitFor([tables] { return !tables->Task()->IsBusy() && tables->lbData->count() > 0; });
        return tables;
    };
    scenes.append({QStringLiteral("tables"),
                   [open](TScreenshotStage& stage) {
                       TFTable* tables = open(stage);
                       tables->lbDataItemClick(tables->lbData->item(1));
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("tables-status"),
                   [open](TScreenshotStage& stage) {
                       TFTable* tables = open(stage);
                       tables->lbDataItemClick(tables->lbData->item(2));
                       // Works on the tile chosen just before; the panel opens with that table's
                       // status.
                       tables->btnChangeStatusClick();
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("history"),
                   [](TScreenshotStage& stage) {
                       stage.Go(QStringLiteral("TRANSACTIONHISTORY"));
                       auto* history = qobject_cast<TFTransactionHistory*>(Globals::Frame->LastControl());
                       // Waits only for the task and not for rows, so that an empty history would
                       // be pictured too and not waited for in vain.
                       stage.WaitFor([history] { return !history->Task()->IsBusy(); });
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("tables-input"),
                   [open](TScreenshotStage& stage) {
                       TFTable* tables = open(stage);
                       tables->btnAddClick();
                       // The number is typed but never saved. The panel is closed after the
                       // picture, so no table C1 is added to the demo.
                       tables->edTableNumber->setText(QStringLiteral("C1"));
                       stage.Wait(200);
                       stage.Save();
                       tables->reInputClick();
                   },
                   false, true});
}

// The menu screens with the demo's rows, and each input panel as an edit of the first row shows it.
void AddCatalogue(QList<TScreenshotScene>& scenes)
{
    const QList<QPair<QString, QString>> screens = {{"category", "CATEGORY"},
                                                    {"product", "PRODUCT"},
                                                    {"modifierclass", "MODIFIERCLASS"},
                                                    {"modifieritem", "MODIFIERITEM"},
                                                    {"modifierlist", "MODIFIERLIST"}};
    // The first text names the picture, the second is the frame's alias. One loop serves all five
    // screens, as they share the TFCatalogue base that the handlers below belong to.
    for (const auto& [name, alias] : screens) {
        const auto open = [alias](TScreenshotStage& stage) {
            stage.Go(alias);
            auto* screen = qobject_cast<TFCatalogue*>(Globals::Frame->LastControl());
            stage.WaitFor([screen] { return !screen->IsLoadData() && screen->lbData->count() > 0; });
            // Only the product screen loads pictures, in a second task of its own, so it needs
            // this extra wait.
            if (auto* product = qobject_cast<TFProduct*>(screen))
                stage.WaitFor([product] { return !product->PictureTask()->IsBusy(); });
            stage.Wait(200);
            return screen;
        };
        scenes.append({name, [open](TScreenshotStage& stage) { open(stage); }, false, true});
        // These two get a picture of their list only.
        if (alias == QLatin1String("MODIFIERITEM") || alias == QLatin1String("MODIFIERLIST"))
            continue;
        scenes.append({name + QStringLiteral("-input"),
                       [open](TScreenshotStage& stage) {
                           TFCatalogue* screen = open(stage);
                           screen->btnTCEditClick(1);
                           // Opening a row for editing may load data first; the panel is pictured
                           // when that is done, and closed afterwards without saving.
                           stage.WaitFor([screen] { return !screen->IsLoadData(); });
                           stage.Wait(200);
                           stage.Save();
                           screen->reInputClick();
                       },
                       false, true});
    }
}

// Declared ahead because the kitchen scene uses both, while they are defined further down beside
// the stations scenes.
QString EnsureStation(const QString& name, const TNameValueList& members);
QString CategoryId(const QString& name);

// Makes an order's kitchen tickets `minutes` old, in the back-office's own file (its clock cannot be
// turned back from outside).
bool AgeTickets(const QString& databasePath, const QString& transactionId, int minutes)
{
    // Writes to the database behind the running server's back, so it changes nothing but the two
    // time columns. True means that the statement ran, not that a ticket matched: an UPDATE that
    // finds no row also ends with SQLITE_DONE.
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same; closing a null one does nothing.
        sqlite3_close(db);
        return false;
    }
    // The server has the same file open. If it holds the lock just now, SQLite retries for up to 5
    // seconds before giving up.
    sqlite3_busy_timeout(db, 5000);
    // One moment for both columns, so the readable time and the milliseconds cannot disagree. With
    // 14 minutes it lies 840 seconds back.
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60 * minutes);
    sqlite3_stmt* st = nullptr;
    bool ok =
        sqlite3_prepare_v2(db, "UPDATE kitchen_tickets SET cdt = ?, created_ms = ? WHERE transaction_id = ?",
                           -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray cdt = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        const QByteArray id = transactionId.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
        // the byte array lives.
        sqlite3_bind_text(st, 1, cdt.constData(), int(cdt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, at.toMSecsSinceEpoch());
        sqlite3_bind_text(st, 3, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // The statement has to be finalized before the connection can close. If preparing failed it is
    // null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// The kitchen screen of a station with five open tickets of different ages: tables' orders with
// modifiers and notes, a dish taken back (CANCEL, with its reason), a take-away, a line done. Last
// of the scenes: its orders would show on the dashboard's.
void AddKitchen(QList<TScreenshotScene>& scenes)
{
    const auto open = [](TScreenshotStage& stage) {
        stage.Go(QStringLiteral("KITCHEN"));
        return qobject_cast<TFKitchen*>(Globals::Frame->LastControl());
    };
    // Before any station is made: what to do about it.
    scenes.append({QStringLiteral("kitchen-no-station"),
                   [open](TScreenshotStage& stage) {
                       TFKitchen* kitchen = open(stage);
                       // The hint arrives with the station list, so its text is the sign that the
                       // screen knows there is no station in service. The stations scenes before
                       // this one have to retire theirs for that.
                       stage.WaitFor([kitchen] { return !kitchen->lblStationHint->text().isEmpty(); });
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append(
        {QStringLiteral("kitchen"),
         [](TScreenshotStage& stage) {
             using KitchenOrders::TDish;
             const ServerApi api = ServerApi::Configured();
             QString error;
             // The stations scenes may have left a retired "Kitchen": it is taken back into service.
             const QString station = EnsureStation(
                 QStringLiteral("Kitchen"),
                 {QStringLiteral("printer="), QStringLiteral("fallback_station_id="),
                  QStringLiteral("category_ids=") + CategoryId(QStringLiteral("Rice & Noodles")) +
                      QLatin1Char(',') + CategoryId(QStringLiteral("Soups")) + QLatin1Char(',') +
                      CategoryId(QStringLiteral("Grill"))});
             // A table of -1 makes a take-away, and a void reason has a dish taken back after
             // sending. The minutes are the age given to the tickets afterwards. They fall from 14
             // to 0 down the list, so the sending order and the ages agree.
             const struct {
                 const char* Customer;
                 int Table;
                 QList<TDish> Dishes;
                 const char* VoidReason;
                 int Minutes;
             } orders[] = {
                 {"Rudi", 3, {{"Soto Ayam", 2}, {"Sate Kambing", 1, {}, "Well done"}}, "", 14},
                 {"Maya", 1, {{"Nasi Goreng", 2, {"Hot", "Fried Egg"}, "Less oil"}, {"Sate Ayam", 1}}, "", 7},
                 {"Sinta", -1, {{"Mie Goreng", 1, {"Mild"}}, {"Bakso", 1}}, "", 4},
                 {"Dewi", 5, {{"Ayam Bakar", 2}, {"Nasi Uduk", 1}}, "Guest changed order", 2},
                 {"", 6, {{"Kwetiau Goreng", 1}}, "", 0},
             };
             for (const auto& o : orders) {
                 const QString id =
                     KitchenOrders::SendOrder(api, QString::fromUtf8(o.Customer), o.Table, o.Dishes, error,
                                              QString::fromUtf8(o.VoidReason));
                 // A failed order is reported and left out, and the scene goes on with the others.
                 // Orders of 0 minutes keep the time the server gave them.
                 if (id.isEmpty())
                     qWarning("kitchen scene: %s", qPrintable(error));
                 else if (o.Minutes > 0)
                     AgeTickets(stage.Server->DatabasePath(), id, o.Minutes);
             }
             // The screen is opened only now, when all tickets have been sent and aged, so its
             // first load already has the final times.
             stage.Go(QStringLiteral("KITCHEN"));
             auto* kitchen = qobject_cast<TFKitchen*>(Globals::Frame->LastControl());
             kitchen->ChooseStation(station, QStringLiteral("Kitchen"));
             stage.WaitFor([kitchen] { return kitchen->Board().Tickets().size() >= 5; });
             // A line done on the oldest ticket.
             const TKitchenTicket oldest = kitchen->Board().Tickets().first();
             // The line's widget may be missing, and then nothing is tapped. The point lies a
             // little inside its corner.
             if (QFrame* line = kitchen->CardLine(oldest.TicketID, oldest.Lines.first().LineNo))
                 QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(20, 20));
             // The tap is first sent by one task and then shown through the other, so both have to
             // be idle.
             stage.WaitFor(
                 [kitchen] { return !kitchen->BumpTask()->IsBusy() && !kitchen->Task()->IsBusy(); });
             stage.Wait(400);
         },
         false, true});
    // "Station": the restaurant's stations to choose from, the one shown marked.
    scenes.append({QStringLiteral("kitchen-stations"),
                   [open](TScreenshotStage& stage) {
                       TFKitchen* kitchen = open(stage);
                       kitchen->btnStationClick();
                       // The station buttons are made when the list has come from the server, so
                       // the scene waits until at least one of them exists.
                       stage.WaitFor([kitchen] {
                           return !kitchen->tiStations
                                       ->findChildren<QPushButton*>(QStringLiteral("btnChooseStation"))
                                       .isEmpty();
                       });
                       stage.Wait(200);
                       stage.Save();
                       kitchen->Back();
                   },
                   false, true});
}

// The station of that name made or changed to `members`; its id.
QString EnsureStation(const QString& name, const TNameValueList& members)
{
    // Safe to repeat: a station of this name is changed in place, so running several scenes never
    // gives two of the same name. "active=1" is added to every change, which brings back one that
    // RetireStations took out. A new station gets only the given members. The id is empty if the
    // server did not return one.
    const ServerApi api = ServerApi::Configured();
    TRecordSet rows, reply;
    api.StationGetData(rows);
    for (const TStation& station : TStationForm::FromRows(rows))
        if (station.Name == name) {
            api.StationUpdateData(reply, TNameValueList{QStringLiteral("station_id=") + station.StationID} +
                                             members + TNameValueList{QStringLiteral("active=1")});
            return station.StationID;
        }
    api.StationInsertData(reply, TNameValueList{QStringLiteral("station_name=") + name} + members);
    return reply.Active() && reply.HasField(QStringLiteral("station_id"))
               ? reply.FieldByName(QStringLiteral("station_id")).AsString()
               : QString();
}

// Takes every station out of the routing, so that the orders of later scenes make no tickets.
void RetireStations()
{
    // Only sets each station inactive and deletes none, so EnsureStation finds them again by name
    // and their ids stay the same.
    const ServerApi api = ServerApi::Configured();
    TRecordSet rows, reply;
    api.StationGetData(rows);
    for (const TStation& station : TStationForm::FromRows(rows))
        api.StationUpdateData(
            reply, {QStringLiteral("station_id=") + station.StationID, QStringLiteral("active=0")});
}

QString CategoryId(const QString& name)
{
    // Asks the server at each call and compares the exact name. An unknown name gives an empty
    // string, which would then stand as an empty entry in a list of ids.
    TRecordSet rows;
    ServerApi::Configured().CategoryGetDataForOrder(rows);
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("category_name")).AsString() == name)
            return rows.FieldByName(QStringLiteral("category_id")).AsString();
    return {};
}

void AddStations(QList<TScreenshotScene>& scenes)
{
    const auto open = [](TScreenshotStage& stage) {
        // The bar comes first because its id is needed as the kitchen's fallback below.
        const QString bar = EnsureStation(
            QStringLiteral("Bar"), {QStringLiteral("printer=tcp://192.168.1.51:9100"),
                                    QStringLiteral("category_ids=") + CategoryId(QStringLiteral("Drinks")),
                                    QStringLiteral("buzzer=escb")});
        EnsureStation(QStringLiteral("Kitchen"),
                      {QStringLiteral("printer=tcp://192.168.1.50:9100"),
                       QStringLiteral("category_ids=") + CategoryId(QStringLiteral("Rice & Noodles")) +
                           QLatin1Char(',') + CategoryId(QStringLiteral("Grill")),
                       QStringLiteral("fallback_station_id=") + bar, QStringLiteral("divert_seconds=90")});
        // An empty printer makes a station that does not print, so the list shows that kind as
        // well.
        EnsureStation(QStringLiteral("Pass"), {QStringLiteral("printer=")});
        stage.Go(QStringLiteral("STATIONS"));
        auto* stations = qobject_cast<TFStations*>(Globals::Frame->LastControl());
        // Three is the number of stations made above. Fewer means that the list shown is older
        // than they are.
        stage.WaitFor([stations] { return !stations->Task()->IsBusy() && stations->Stations().size() >= 3; });
        stage.Wait(200);
        return stations;
    };
    scenes.append({QStringLiteral("stations"),
                   [open](TScreenshotStage& stage) {
                       open(stage);
                       stage.Save();
                       // Done after the picture, or the stations would be shown as retired.
                       RetireStations();
                   },
                   false, true});
    scenes.append({QStringLiteral("stations-form"),
                   [open](TScreenshotStage& stage) {
                       TFStations* stations = open(stage);
                       // The edit handler wants the station's id, so the kitchen is looked up by
                       // name in what the screen has loaded.
                       for (const TStation& station : stations->Stations())
                           if (station.Name == QLatin1String("Kitchen"))
                               stations->btnEditClick(station.StationID);
                       stage.Wait(200);
                       stage.Save();
                       stations->btnCancelClick();
                       RetireStations();
                   },
                   false, true});
    // Two orders whose kitchen printer is switched off, one ticket reprinted: three red rows.
    scenes.append(
        {QStringLiteral("dashboard-unprinted"),
         [](TScreenshotStage& stage) {
             // Listens for the whole scene, although it is used only in the clean-up; the tickets
             // diverted below need it to be there until the last one has printed.
             TLoopbackPrinter sink;
             // Nobody listens on an unused port, so each attempt fails quickly with an error. The
             // empty fallback removes the bar that the stations scenes had set; with it the
             // tickets could move to another printer and leave the list.
             EnsureStation(QStringLiteral("Kitchen"),
                           {QStringLiteral("printer=tcp://127.0.0.1:%1").arg(TLoopbackPrinter::UnusedPort()),
                            QStringLiteral("category_ids="), QStringLiteral("fallback_station_id=")});
             const ServerApi api = ServerApi::Configured();
             // Two pieces at 20,000 and a total of 40,000 add up, so the server takes both orders
             // and makes tickets for them.
             for (const char* invoice : {"INV.20261218.1203.T2", "INV.20261218.1211.T2"})
                 TOrderSender().Send(api, KeptOrderBody(QString::fromLatin1(invoice), 2, 40000));
             TFDashboard* dashboard = OpenDashboard(stage);
             TUnprintedBand* band = dashboard->loUnprinted;
             stage.WaitFor(
                 [dashboard, band] {
                     // Starts a reload whenever the last one has ended, because the jobs get their
                     // error only after the server has tried the printer. Both must have one, or a
                     // row would still read as not tried yet.
                     if (!dashboard->Task()->IsBusy())
                         dashboard->tiLoadTimer();
                     const auto& jobs = band->Tickets().Jobs();
                     return jobs.size() >= 2 && !jobs[0].LastError.isEmpty() && !jobs[1].LastError.isEmpty();
                 },
                 15000);
             // Reprints the second job, which adds a copy as a third row.
             band->Reprint(band->Tickets().Jobs()[1].JobID);
             stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
             stage.Wait(1500); // the copy tried once
             dashboard->tiLoadTimer();
             stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
             stage.Reset(); // the reprint's toast
             stage.Wait(300);
             stage.Save();
             // The tickets print on a printer of the scene's own, so that no later
             // picture shows them.
             const QString spare = EnsureStation(
                 QStringLiteral("Spare"), {QStringLiteral("printer=tcp://127.0.0.1:%1").arg(sink.Port()),
                                           QStringLiteral("check_status=0")});
             TRecordSet jobs, reply;
             api.TicketGetUnprinted(jobs);
             for (jobs.First(); !jobs.Eof(); jobs.Next())
                 api.TicketDivert(reply, jobs.FieldByName(QStringLiteral("job_id")).AsString(), spare);
             // Asks the server itself and not the dashboard, whose list is only as fresh as its
             // last reload. A failed request does not count as an empty list.
             stage.WaitFor([api] {
                 TRecordSet left;
                 return api.TicketGetUnprinted(left) && left.RecordCount() == 0;
             });
             // Only after the last job has printed; the spare station has to stay in service until
             // then. The reload that follows clears the band from the dashboard.
             RetireStations();
             dashboard->tiLoadTimer();
             stage.WaitFor([dashboard] { return !dashboard->Task()->IsBusy(); });
         },
         false, true});
}

} // namespace

// Lists the scenes in the order they run in within their rank, since main sorts stably. The
// dashboard comes before the scenes that send orders of their own, and the kitchen closes the
// list.
QList<TScreenshotScene> ScreenshotScenes()
{
    QList<TScreenshotScene> scenes;

    AddOrders(scenes);
    AddDashboard(scenes);
    AddTables(scenes);
    AddCatalogue(scenes);
    scenes.append({QStringLiteral("splash"),
                   [](TScreenshotStage& stage) {
                       // During a normal start the splash is already showing. Otherwise it is
                       // called up again, so the scene does not depend on how fast the program got
                       // past it.
                       if (Globals::Frame->FrameAliasNow() != QLatin1String("LOADING"))
                           Globals::Frame->GoFrame(QStringLiteral("LOADING"));
                       auto* splash = qobject_cast<TFLoading*>(Globals::Frame->LastControl());
                       // Pictured once the logo has faded in, before it moves on.
                       stage.WaitFor([splash] {
                           // Stopped is also the state of an animation that has not begun, so the
                           // logo's visibility is asked for as well.
                           return splash->loMain->isVisible() &&
                                  splash->faOpa->state() == QAbstractAnimation::Stopped;
                       });
                   },
                   true});

    AddPlaceholders(scenes);
    AddPrinterSettings(scenes);
    AddPayment(scenes);
    AddStations(scenes);

    // The sign-in screen against the demo back-office: empty, with the server settings open, with
    // the welcome note, after a refused sign-in, and while a sign-in waits for a silent server.
    const auto openLogin = [](TScreenshotStage& stage) {
        Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
        auto* login = qobject_cast<TFLogin*>(Globals::Frame->LastControl());
        login->loConfig->hide();
        login->edUsername->clear();
        login->edPassword->clear();
        stage.Wait(100);
        return login;
    };
    scenes.append({QStringLiteral("login"), [openLogin](TScreenshotStage& stage) {
                       openLogin(stage);
                       Globals::MainHelper->ClosePopup(); // the welcome note
                   }});
    // The same start as "login", but with the welcome note left open, as it is the subject here.
    scenes.append({QStringLiteral("popup"), [openLogin](TScreenshotStage& stage) { openLogin(stage); }});
    scenes.append({QStringLiteral("login-settings"), [openLogin](TScreenshotStage& stage) {
                       TFLogin* login = openLogin(stage);
                       Globals::MainHelper->ClosePopup();
                       login->btnServerClick();
                       stage.Reset(); // the "Config server loaded" toast
                   }});
    // Returns when the refusal has arrived and its message is still showing, so callers must not
    // reset the stage before their picture.
    const auto refusedSignIn = [openLogin](TScreenshotStage& stage) {
        TFLogin* login = openLogin(stage);
        Globals::MainHelper->ClosePopup();
        login->edUsername->setText(QStringLiteral("cashier"));
        login->edPassword->setText(QStringLiteral("wrong-password"));
        login->btnLoginClick();
        stage.WaitFor([login] { return !login->IsLogin(); }, 20000);
        return login;
    };
    scenes.append({QStringLiteral("login-failed"), [refusedSignIn](TScreenshotStage& stage) {
                       refusedSignIn(stage);
                       stage.Wait(200);
                   }});
    // What the sign-in screen says: the settings saved, a screen asked for before signing in, a
    // refused sign-in.
    scenes.append({QStringLiteral("toasts"), [openLogin, refusedSignIn](TScreenshotStage& stage) {
                       TFLogin* login = openLogin(stage);
                       Globals::MainHelper->ClosePopup();
                       login->btnServerClick();
                       // Takes away the message about the loaded settings, so that only the three
                       // wanted ones are collected from here on.
                       stage.Reset();
                       login->btnSaveSettingClick();
                       // Asked for without being signed in, which the program answers with a
                       // message. The refused sign-in that follows returns to the sign-in screen
                       // first.
                       Globals::Frame->GoFrame(QStringLiteral("DASHBOARD"));
                       refusedSignIn(stage);
                       stage.Wait(200);
                   }});
    scenes.append({QStringLiteral("login-waiting"), [openLogin](TScreenshotStage& stage) {
                       // A host that takes the connection and never answers.
                       QTcpServer silent;
                       // Port 0 lets the system choose a free one. The system completes the
                       // connection for a listening socket by itself, so the client connects and
                       // then waits for a reply that nobody sends.
                       silent.listen(QHostAddress::LocalHost, 0);
                       TConfigServer& server = Globals::ConfigApp->Server();
                       const QString host = server.Host;
                       server.Host = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
                       TFLogin* login = openLogin(stage);
                       Globals::MainHelper->ClosePopup();
                       login->edUsername->setText(QStringLiteral("cashier"));
                       login->edPassword->setText(QStringLiteral("karvel"));
                       login->btnLoginClick();
                       // Put back as soon as the sign-in has been started with the silent address,
                       // so that nothing after it uses that address. This counts on the sign-in
                       // having taken the host by the time its click handler returns.
                       server.Host = host;
                       // Main sets the limit to 600 ms, so the picture is taken after 900 ms, when
                       // the cancel has been offered.
                       stage.Wait(TBackgroundTask::CancelOfferMs.load() + 300);
                       stage.Save();
                       // The silent server is a local of this scene, so the sign-in is ended and
                       // waited for before it goes.
                       login->LoginTask()->Cancel();
                       stage.WaitFor([login] { return !login->IsLogin(); }, 10000);
                   }});

    // Signed in as the manager: the menu the server grants, docked beside the dashboard.
    scenes.append({QStringLiteral("signed-in"),
                   [](TScreenshotStage& stage) { stage.Go(QStringLiteral("DASHBOARD")); }, false, true});
    scenes.append({QStringLiteral("sidebar-group-open"),
                   [](TScreenshotStage& stage) {
                       stage.Go(QStringLiteral("PRODUCT"));
                       // Opens the first group that is still closed and stops there. Clicking an
                       // entry that is already open would close it.
                       for (TListMenuSideBar* entry : Globals::Sidebar->ListMenu())
                           if (entry->IsHaveSubMenu && !entry->IsExpand) {
                               Globals::Sidebar->lbMenuItemClick(entry->ListBoxItem);
                               break;
                           }
                       stage.Wait(300);
                   },
                   false, true});
    // Unpinned, the menu is a drawer that the side button slides over the screen.
    scenes.append({QStringLiteral("sidebar-drawer"),
                   [](TScreenshotStage& stage) {
                       stage.Go(QStringLiteral("ACCOUNT"));
                       Globals::Sidebar->SetPined(false);
                       Globals::Sidebar->MultiView()->ShowMaster();
                       // Gives the drawer time to slide in fully before the picture.
                       stage.Wait(500);
                       stage.Save();
                       // Hidden and pinned again, because the later scenes expect the menu docked
                       // beside the screen.
                       Globals::Sidebar->MultiView()->HideMaster();
                       Globals::Sidebar->SetPined(true);
                       stage.Wait(300);
                   },
                   false, true});

    scenes.append(
        {QStringLiteral("confirmation"),
         [](TScreenshotStage& stage) {
             stage.Go(QStringLiteral("ACCOUNT"));
             // Made here and not by a real delete, so nothing can be removed, and the action
             // handed to Show is empty. It needs no clean-up, as Reset deletes every confirmation
             // before the next scene.
             auto* confirmation = new TFConfirmation(stage.Form);
             confirmation->setObjectName(QStringLiteral("FConfirmation") + Globals::Frame->FrameAliasNow());
             confirmation->SetTypePopup(TTypeMessage::Error);
             confirmation->SetTitle(QStringLiteral("CONFIRMATION"));
             confirmation->SetCaption(QStringLiteral("Delete Category"));
             confirmation->SetDescription(QStringLiteral("Are you sure you want to delete \"Drinks\"?"));
             confirmation->Show([] {});
             stage.Wait(200);
         },
         false, true});

    // The on-screen keyboard as the order screen sizes it.
    scenes.append({QStringLiteral("keyboard"),
                   [](TScreenshotStage& stage) {
                       stage.Go(QStringLiteral("ACCOUNT"));
                       // A direct child of the window, which is the kind of keyboard Reset
                       // removes; one deeper inside a screen would be kept.
                       auto* keyboard = new TFKeyboard(stage.Form);
                       keyboard->SetFontSize(20);
                       keyboard->setGeometry(90, 300, 900, 400);
                       keyboard->show();
                       keyboard->raise();
                       stage.Wait(200);
                   },
                   false, true});

    // The date picker's three views, a day three days ahead selected so both marks show.
    const auto openCalendar = [](TScreenshotStage& stage) {
        stage.Go(QStringLiteral("ACCOUNT"));
        auto* calendar = new TFCalender(stage.Form);
        calendar->setGeometry(stage.Form->rect());
        calendar->SetDateTimeSelected(QDateTime(QDate::currentDate().addDays(3), QTime(12, 0)));
        calendar->show();
        calendar->raise();
        // Called directly to fit the calendar to its new size now, without waiting for the timer
        // to fire.
        calendar->tiResizeTimer();
        return calendar;
    };
    scenes.append({QStringLiteral("calendar-days"),
                   [openCalendar](TScreenshotStage& stage) {
                       openCalendar(stage);
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("calendar-months"),
                   [openCalendar](TScreenshotStage& stage) {
                       TFCalender* calendar = openCalendar(stage);
                       calendar->lblMonthClick();
                       // Changing the view brings in other cells, so they have to be fitted to the
                       // size once more. The years scene does the same.
                       calendar->tiResizeTimer();
                       stage.Wait(200);
                   },
                   false, true});
    scenes.append({QStringLiteral("calendar-years"),
                   [openCalendar](TScreenshotStage& stage) {
                       TFCalender* calendar = openCalendar(stage);
                       calendar->lblYearClick();
                       calendar->tiResizeTimer();
                       stage.Wait(200);
                   },
                   false, true});
    // Stays last: its orders would be seen in any dashboard picture drawn after it.
    AddKitchen(scenes);

    return scenes;
}

// Main hands this function over before it creates the main window, so the program finds this
// adapter in place of the machine's own. The caller owns the result.
std::unique_ptr<IBluetoothPlatform> DemoBluetoothPlatform()
{
    // Two paired Bluetooth printers and one found nearby: this machine has no adapter.
    auto bluetooth = std::make_unique<TFakeBluetoothPlatform>();
    // The third value says whether the device is paired, the fourth whether a search finds it
    // nearby. The printer scene chooses its device by position, so adding one in front would
    // change its picture.
    bluetooth->AddDevice(QStringLiteral("RPP02N Receipt Printer"), QStringLiteral("00:11:22:33:44:01"), true);
    bluetooth->AddDevice(QStringLiteral("Kitchen MTP-II"), QStringLiteral("00:11:22:33:44:02"), true);
    bluetooth->AddDevice(QStringLiteral("PT-210 (not paired)"), QStringLiteral("00:11:22:33:44:03"), false,
                         true);
    return bluetooth;
}
