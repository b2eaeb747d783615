// The whole program as a user runs it: start-up, the sign-in screen, a real back-office, and
// shut-down while work is still running.

#include "ScreenHarness.h"
#include "ScriptedBackoffice.h"
#include "TestSupport.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "catalogue/frCategory.h"
#include "catalogue/frModClass.h"
#include "catalogue/frProduct.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "sales/PaymentOverlay.h"
#include "sales/ProductPopup.h"
#include "sales/frLogin.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include <nlohmann/json.hpp>

namespace
{

// The whole program, as the demo runs it: start-up hands over to the sign-in screen, the demo
// cashier signs in and lands on the dashboard with the granted menu docked beside it.
TEST(ProgramTest, TheDemoCashierReachesTheDashboard)
{
    // Declared first and so destroyed last: the server, the form and the data module below are all
    // gone before the work folder is given up.
    ScopedWorkDir workDir;
    ASSERT_TRUE(ShippedDefaults::Install());
    // The table picker's pictures are written from their drawings.
    for (const char* name : {"table.png", "table_orange.png"})
        EXPECT_EQ(QImage(GlobalFunction::LoadFile(QLatin1String(name))).size(), QSize(144, 144)) << name;
    BackofficeServer server;
    ASSERT_TRUE(server.Running()) << server.Output().toStdString();
    // The configuration is written before the main form is built, so start-up finds a server to
    // talk to. The check further down that the sign-in screen keeps its settings panel closed
    // depends on it.
    server.WriteServerConfig();

    TFMain form;
    TDM dataModule;
    Globals::DM = &dataModule;
    QStringList errors;
    // Connected before the form is shown, so an error raised during start-up is collected as well.
    // Toasts of other kinds are ignored.
    QObject::connect(Globals::MainHelper, &TMainHelper::ToastShown,
                     [&](const QString& text, TTypeMessage kind) {
                         if (kind == TTypeMessage::Error)
                             errors << text;
                     });
    form.show();
    QApplication::setActiveWindow(&form);
    // qWaitFor keeps the event loop running, which the splash needs to move on, and returns as
    // soon as the frame changes; the 15 seconds are only the upper limit.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000));

    auto* login = Globals::Frame->GetFrame<TFLogin>();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->loConfig->isVisible());
    QTest::keyClicks(login->edUsername, QStringLiteral("cashier"));
    QTest::keyClicks(login->edPassword, server.DemoPassword());
    QTest::mouseClick(login->btnLogin, Qt::LeftButton);
    // IsLogin() holds while a login is running, so its end says nothing about success: a refused
    // login ends too. The empty error list and the DASHBOARD alias below decide that.
    ASSERT_TRUE(QTest::qWaitFor([login] { return !login->IsLogin(); }, 60000));

    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));
    // The sidebar must hold one entry for each record of the user's data: with 12 records, 11 or
    // 13 entries would fail.
    EXPECT_EQ(Globals::Sidebar->ListMenu().size(), Globals::ConfigApp->User().RecordCount());
    EXPECT_TRUE(Globals::Sidebar->Pined());
    EXPECT_TRUE(form.mvMain->IsShowed());
    // The global points at a local object. Locals go in reverse order, so the data module is
    // destroyed before the form; clearing the pointer first keeps the form's destructor from
    // reaching a dead object.
    Globals::DM = nullptr;
}

// The demo as a cashier uses it: sign in, "Orders" in the sidebar, a take-away order of one drink,
// paid in cash; the back-office holds it as paid and the screen is ready for the next order.
// The whole program against the demo back-office, signed in as a demo user, for the length of a
// test; Error toasts are collected.
class DemoProgram
{
public:
    // A constructor cannot use ASSERT, which returns from its function with a value-less return
    // that constructors do not allow in gtest. Each failed step therefore returns early and leaves
    // FSignedIn false, and a test must assert SignedIn() before it touches any screen.
    explicit DemoProgram(const QString& username)
    {
        if (!ShippedDefaults::Install() || !FServer.Running())
            return;
        FServer.WriteServerConfig();
        // A static value shared by every payment screen in the process, shortened to 20 ms for the
        // test; the destructor puts 1000 back for the tests that follow.
        TFPayment::SendPauseMs = 20;
        FForm = std::make_unique<TFMain>();
        Globals::DM = &FDataModule;
        // The lambda writes to a member of this object, so the form must not outlive FErrors; the
        // destructor sees to that.
        QObject::connect(Globals::MainHelper, &TMainHelper::ToastShown,
                         [this](const QString& text, TTypeMessage kind) {
                             if (kind == TTypeMessage::Error)
                                 FErrors << text;
                         });
        FForm->show();
        QApplication::setActiveWindow(FForm.get());
        if (!QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000))
            return;
        auto* login = Globals::Frame->GetFrame<TFLogin>();
        QTest::keyClicks(login->edUsername, username);
        QTest::keyClicks(login->edPassword, FServer.DemoPassword());
        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        // Both halves are needed: the first says that the login ended within a minute, the second
        // that it led away from the sign-in screen. A wrong password would pass the first and fail
        // the second.
        FSignedIn = QTest::qWaitFor([login] { return !login->IsLogin(); }, 60000) &&
                    Globals::Frame->FrameAliasNow() != QLatin1String("LOGIN");
    }
    ~DemoProgram()
    {
        // The form goes first, while the data module, the server and the error list still exist.
        // Left to member order, FErrors, declared after FForm, would be destroyed before it, and a
        // toast raised while closing would write to a dead list. After an early return in the
        // constructor the reset does nothing.
        FForm.reset();
        Globals::DM = nullptr;
        TFPayment::SendPauseMs = 1000;
    }
    bool SignedIn() const { return FSignedIn; }
    QStringList& Errors() { return FErrors; }
    const BackofficeServer& Server() const { return FServer; }
    ScopedWorkDir& WorkDir() { return FWorkDir; }

private:
    // The order of these members matters: the work folder is created before the server and the
    // form that use it, and is released after them.
    ScopedWorkDir FWorkDir;
    BackofficeServer FServer;
    TDM FDataModule;
    std::unique_ptr<TFMain> FForm;
    QStringList FErrors;
    bool FSignedIn = false;
};

TEST(ProgramTest, TheDemoCashierTakesAndPaysAnOrder)
{
    DemoProgram program(QStringLiteral("cashier"));
    ASSERT_TRUE(program.SignedIn()) << program.Errors().join('|').toStdString();
    QStringList& errors = program.Errors();

    // "Orders" from the sidebar.
    QListWidgetItem* entry = nullptr;
    // Entries are found by their visible text, as a user finds them. An entry without a label is
    // skipped, and if nothing matches, the assertion below stops the test before the null item is
    // used.
    for (TListMenuSideBar* menu : Globals::Sidebar->ListMenu())
        if (menu->LabelText && menu->LabelText->text() == QLatin1String("Orders"))
            entry = menu->ListBoxItem;
    ASSERT_NE(entry, nullptr);
    QListWidget* sidebar = Globals::Sidebar->lbMenu;
    // A list receives its clicks on the viewport, and visualItemRect gives the row in the
    // viewport's coordinates, so the two belong together.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(entry).center());
    ASSERT_EQ(Globals::Frame->FrameAliasNow(), QStringLiteral("ORDERS"));
    auto* orders = Globals::Frame->GetFrame<TFOrders>();
    // Shared by the waits below: each step that may start work on the orders screen is followed by
    // a wait until its task is free, as the next step needs the result.
    const auto idle = [orders] { return !orders->Task()->IsBusy(); };
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));

    QTest::mouseClick(orders->btnAddOrder, Qt::LeftButton);
    QTest::keyClicks(orders->loViewNewOrder->edName, QStringLiteral("Walk-in"));
    // Dine-in switched off makes this a take-away order; the order type read back from the server
    // at the end confirms it.
    orders->loViewNewOrder->swDineIn->setChecked(false);
    QTest::mouseClick(orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    // Scrolls before it measures, because the rectangle of a row outside the view lies outside the
    // viewport and the click would miss. The name must match the whole text. A missing name fails
    // the test but leaves only the lambda.
    const auto tap = [](QListWidget* list, const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    };
    tap(orders->lbCategory, QStringLiteral("Drinks"));
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    // ActiveListBox() is asked only now, after the category has loaded, so that it returns the
    // list that shows the drinks.
    tap(orders->ActiveListBox(), QStringLiteral("Air Mineral"));
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    QTest::mouseClick(orders->loModifier->btnAddCart, Qt::LeftButton);
    ASSERT_EQ(orders->lbCart->count(), 1);
    // Kept while this order is still the current one: after payment the screen turns to the next
    // order, and the number is needed to look this one up.
    const QString transactionId = orders->Order().Header().TransactionID;
    QTest::mouseClick(orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    ASSERT_TRUE(orders->loPayment->isVisible()) << errors.join('|').toStdString();
    TFPayment* payment = orders->PaymentForm();
    tap(payment->lbPaymentMethod, QStringLiteral("Cash"));
    QTest::mouseClick(payment->btnPay, Qt::LeftButton);
    QTest::mouseClick(payment->btnConfirmPayment, Qt::LeftButton); // the whole remainder
    ASSERT_TRUE(QTest::qWaitFor([payment] { return !payment->IsWait; }, 15000));

    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(payment->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(orders->loNewOrder->isVisible());
    // The result is read back from the server, not from the screen, so it proves what was stored.
    TRecordSet detail;
    ASSERT_TRUE(ServerApi::Configured().TransactionGetTransactionDetail(detail, transactionId));
    // The field holds the order as JSON text. A text that does not parse, or a missing key in
    // at(), throws and fails the test.
    const auto order = nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString());
    EXPECT_EQ(order.at("status"), "Paid");
    EXPECT_EQ(order.at("customer_name"), "Walk-in");
    EXPECT_EQ(order.at("order_type"), "Take Away");
}

// A manager adds a category, a dish with its picture and a modifier class; the order screen of
// another device (one without the picture) sells the dish after a reload.
TEST(ProgramTest, TheManagersNewDishReachesTheOrderScreen)
{
    DemoProgram program(QStringLiteral("manager"));
    ASSERT_TRUE(program.SignedIn()) << program.Errors().join('|').toStdString();
    // Returns the screen now in front as its common catalogue base, or null if it is of another
    // type; callers that need the fields of one screen cast it further.
    const auto open = [](const QString& alias) {
        Globals::Frame->GoFrame(alias);
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), alias);
        return qobject_cast<TFCatalogue*>(Globals::Frame->LastControl());
    };
    // Waits for the tasks of all screens, not of one, since this test moves between several. It
    // returns false on a time-out, so each call is asserted.
    const auto settle = [] { return WaitForAllTasks(15000); };

    TFCatalogue* categories = open(QStringLiteral("CATEGORY"));
    ASSERT_TRUE(settle());
    QTest::mouseClick(categories->btnAdd, Qt::LeftButton);
    qobject_cast<TFCategory*>(categories)->edName->setText(QStringLiteral("Seafood"));
    qobject_cast<TFCategory*>(categories)->edIndex->setText(QStringLiteral("0"));
    QTest::mouseClick(categories->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(settle());

    auto* products = qobject_cast<TFProduct*>(open(QStringLiteral("PRODUCT")));
    ASSERT_TRUE(settle());
    QTest::mouseClick(products->btnAdd, Qt::LeftButton);
    // Pressing Add is followed by a wait here, so that no work still running can overwrite the
    // fields filled in below.
    ASSERT_TRUE(settle());
    QImage photo(900, 700, QImage::Format_RGB32);
    photo.fill(QColor(230, 140, 60));
    const QString photoPath = program.WorkDir().File(QStringLiteral("squid.png"));
    ASSERT_TRUE(photo.save(photoPath));
    ASSERT_TRUE(products->SetProductImage(photoPath));
    // The picture's name is noted while the form still holds the product; it is used later to
    // delete the local file and to see it come back.
    const QString picture = products->TransImageName();
    products->edName->setText(QStringLiteral("Cumi Bakar"));
    products->memDescription->setPlainText(QStringLiteral("Grilled squid with sambal"));
    products->edPrice->setText(QStringLiteral("45000"));
    products->cbCategory->setCurrentIndex(products->cbCategory->findText(QStringLiteral("Seafood")));
    // findText gives -1 when the new category has not reached this screen, and setCurrentIndex(-1)
    // clears the choice, so the check fails. Index 0 fails as well: the category must stand behind
    // the first entry.
    ASSERT_GT(products->cbCategory->currentIndex(), 0);
    QTest::mouseClick(products->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(settle());

    auto* classes = qobject_cast<TFModClass*>(open(QStringLiteral("MODIFIERCLASS")));
    ASSERT_TRUE(settle());
    QTest::mouseClick(classes->btnAdd, Qt::LeftButton);
    classes->edName->setText(QStringLiteral("Sambal"));
    classes->edMin->setText(QStringLiteral("0"));
    classes->edMax->setText(QStringLiteral("2"));
    QTest::mouseClick(classes->btnProcess, Qt::LeftButton);
    ASSERT_TRUE(settle());
    // Every record must have its row: the data set and the list are compared after the save.
    EXPECT_EQ(classes->QData().RecordCount(), classes->lbData->count());
    bool listed = false;
    // The names are in labels inside the row widgets, not in the items' own text, so findItems
    // would not see them.
    for (int i = 0; i < classes->lbData->count(); ++i)
        if (auto* name =
                classes->lbData->itemWidget(classes->lbData->item(i))->findChild<QLabel*>("lblTempName"))
            listed = listed || name->text() == QLatin1String("Sambal");
    EXPECT_TRUE(listed);
    ASSERT_TRUE(program.Errors().isEmpty()) << program.Errors().join('|').toStdString();

    // Another device: it has never seen the picture.
    ASSERT_TRUE(QFile::remove(GlobalFunction::LoadFile(picture)));
    Globals::Frame->GoFrame(QStringLiteral("ORDERS"));
    auto* orders = Globals::Frame->GetFrame<TFOrders>();
    ASSERT_TRUE(settle());
    // Exactly one match: the category must have come over from the server, and must not be listed
    // twice.
    const auto seafood = orders->lbCategory->findItems(QStringLiteral("Seafood"), Qt::MatchExactly);
    ASSERT_EQ(seafood.size(), 1);
    orders->lbCategory->scrollToItem(seafood.front());
    QTest::mouseClick(orders->lbCategory->viewport(), Qt::LeftButton, {},
                      orders->lbCategory->visualItemRect(seafood.front()).center());
    ASSERT_TRUE(settle());
    EXPECT_EQ(orders->ActiveListBox()->findItems(QStringLiteral("Cumi Bakar"), Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile(picture))) << "fetched for the tile";
    EXPECT_TRUE(program.Errors().isEmpty()) << program.Errors().join('|').toStdString();
}

// Closing the program while a login waits for a server that never answers: the login is cancelled
// and over before the objects it uses are released, and closing does not wait for the time-out.
TEST(ProgramTest, ClosingDuringALoginEndsItWithoutWaitingForTheTimeOut)
{
    ScopedWorkDir workDir;
    ShippedDefaults::Install();
    ScriptedBackoffice silent{QByteArray()};
    // 10 * 60 * 1000 ms is ten minutes, ten times the limit checked at the end, so a close that
    // sat out the time-out could not pass.
    ScopedTimeouts timeouts(10 * 60 * 1000);

    // Held by pointer so that closing becomes a step of its own, which can be timed and checked
    // before the test ends.
    auto form = std::make_unique<TFMain>();
    form->show();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000));
    Globals::ConfigApp->Server().Host = silent.Host();
    auto* login = Globals::Frame->GetFrame<TFLogin>();
    login->edUsername->setText(QStringLiteral("cashier"));
    login->edPassword->setText(QStringLiteral("karvel"));
    login->btnLoginClick();
    // Without a login in progress the close below would be quick anyway and prove nothing.
    ASSERT_TRUE(login->IsLogin());
    QTest::qWait(100); // the request is on its way

    QElapsedTimer closing;
    closing.start();
    // Destroys the window and its screens, so the login pointer must not be used from here on.
    form.reset();
    // The shared configuration is released together with the form, and its global is cleared
    // instead of being left dangling.
    EXPECT_EQ(Globals::ConfigApp, nullptr);
    // Far below the ten-minute time-out: the cancel reaches the request within about a second.
    EXPECT_LT(closing.elapsed(), 60000);
}

} // namespace
