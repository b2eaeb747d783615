#include "app/OrvInit.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "catalogue/CategoryChoice.h"
#include "catalogue/ProductPicture.h"
#include "catalogue/frCategory.h"
#include "catalogue/frModClass.h"
#include "catalogue/frModItem.h"
#include "catalogue/frModList.h"
#include "catalogue/frProduct.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "kitchen/StationPrintOwner.h"
#include "kitchen/frKitchen.h"
#include "kitchen/frStations.h"
#include "order/CartModel.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "printing/OrvHelperPrint.h"
#include "printing/PrintService.h"
#include "printing/frSettingPrinter.h"
#include "sales/JournalSender.h"
#include "sales/OrdersFlow.h"
#include "sales/frDashboard.h"
#include "sales/frLogin.h"
#include "sales/frOrders.h"
#include "sales/frTable.h"
#include "sales/frTransactionHistory.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/OrvControlKeyboard.h"
#include "shell/OrvControlPushNotification.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellUserInterface.h"
#include "shell/StyleBook.h"
#include "shell/StylePalette.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/frLoading.h"
#include "shell/frPlaceholder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Routes HelperFunction to the presenter, navigation and sidebar for the whole run.
TShellUserInterface ShellUserInterface;

// The order open on this till and what sends it: owned here, handed to the screens that share it.
TOpenOrder* SharedOrder = nullptr;
TOrderSender* SharedSender = nullptr;
// The product screen's category choice, which the category and modifier class screens forget.
std::shared_ptr<TCategoryChoice> SharedCategories;
// Orders confirmed while the back-office was away, and what sends them once it answers.
TOrderJournal* SharedJournal = nullptr;
TJournalSender* JournalSender = nullptr;
// The till's printers, and the receipt printer's object (layout, composition) over them.
TPrintService* SharedPrintService = nullptr;
TOrvBluetoothPrint* SharedPrinter = nullptr;
// Prints the tickets of the kitchen and bar stations whose print owner is this till.
TStationPrintOwner* StationPrintOwner = nullptr;

// Frees a global object if it exists and marks it gone.
template <class T> void Release(T*& object)
{
    delete object;
    object = nullptr;
}

template <class T> TFrameFactory Screen()
{
    return [](QWidget* parent) -> TFrame* { return new T(parent); };
}

} // namespace

QString TInitControls::InitFiles()
{
    const TBaseDirectoryChoice choice = GlobalFunction::ChooseBaseDirectory();
    if (!choice.Ok())
        return QObject::tr("Karvel cannot write its files in %1 or %2. Start it from a folder you can "
                           "write to.")
            .arg(QDir::toNativeSeparators(choice.Current), choice.UserFolder.isEmpty()
                                                               ? QObject::tr("a per-user folder")
                                                               : QDir::toNativeSeparators(choice.UserFolder));
    // The table pictures follow once the splash shows, and the old product pictures go then
    // (InitFrame).
    ShippedDefaults::InstallFiles();
    return QString();
}

void TInitControls::InitFunction(TFMain* form)
{
    Globals::ConfigApp = new TConfigApp();
    InitKeyboard(form);
    InitToastMessage(form);
    SharedCategories = std::make_shared<TCategoryChoice>();
    SharedJournal = new TOrderJournal(TOrderJournal::DefaultPath());
    SharedSender = new TOrderSender(SharedJournal);
    SharedOrder = new TOpenOrder();
    SharedOrder->SetIdentity(&TOrdersFlow::ConfiguredIdentity);
    JournalSender = new TJournalSender(SharedJournal);
    InitFrame(form);
    InitSidebar(form);
    Globals::Log = new TLogClient();
    const TBaseDirectoryChoice files = GlobalFunction::BaseDirectoryChoice();
    if (!SharedJournal->Problem().isEmpty())
        HelperFunction::ShowToastMessage(SharedJournal->Problem(), TTypeMessage::Error);
    if (files.FellBack())
        Globals::Log->AddLog(
            QObject::tr("Cannot write in %1; keeping the files in %2")
                .arg(QDir::toNativeSeparators(files.Current), QDir::toNativeSeparators(files.Base)));
    InitPrinter();
}

void TInitControls::InitKeyboard(TFMain* form)
{
    Globals::Keyboard = new TKeyboardShow(form, form->vsMain, form->loFrame, true);
}

void TInitControls::InitToastMessage(TFMain* form)
{
    Globals::MainHelper = new TMainHelper();
    Globals::MainHelper->SetForm(form);
    Globals::MainHelper->SetContentArea(form->vsMain);
    HelperFunction::SetUserInterface(&ShellUserInterface);
}

void TInitControls::InitFrame(TFMain* form)
{
    auto* frame = new TGoFrame();
    Globals::Frame = frame;
    frame->SetControlParent(form->loFrame);
    frame->SetCloseAppWhenDoubleTap(true);
    frame->SetMainHelper(Globals::MainHelper);
    // Ending the program closes the main window; shut-down follows from its destruction.
    frame->SetQuitHook([form] { QTimer::singleShot(0, form, &QWidget::close); });

    frame->RegisterClassesFrame({Screen<TFLoading>()}, {QStringLiteral("LOADING")});
    if (auto* splash = frame->GetFrame<TFLoading>())
        QObject::connect(splash, &TFLoading::FirstFrameShown, splash, [] {
            StyleBook::FinishStartUp();
            ShippedDefaults::InstallTablePictures();
            // Product pictures are fetched again when next shown; a month-old copy may be of a
            // product that is gone, and no device should keep those for ever.
            ProductPicture::ExpireOld(
                QFileInfo(GlobalFunction::LoadFile(QStringLiteral("picture.jpg"))).absolutePath(),
                QDateTime::currentDateTime().addDays(-30));
        });
    const QList<QPair<TFrameFactory, QString>> screens = {
        {Screen<TFLogin>(), QStringLiteral("LOGIN")},
        {[](QWidget* parent) -> TFrame* {
             return new TFDashboard(parent, SharedOrder, SharedSender, SharedPrinter);
         },
         QStringLiteral("DASHBOARD")},
        {Screen<TFMenu>(), QStringLiteral("MENU")},
        {[](QWidget* parent) -> TFrame* {
             return new TFOrders(parent, SharedOrder, SharedSender, SharedPrinter);
         },
         QStringLiteral("ORDERS")},
        {Screen<TFTable>(), QStringLiteral("TABLE")},
        {Screen<TFAccounting>(), QStringLiteral("ACCOUNTING")},
        {Screen<TFSettings>(), QStringLiteral("SETTINGS")},
        {[](QWidget* parent) -> TFrame* {
             return new TFTransactionHistory(parent, SharedOrder, SharedSender, SharedPrinter);
         },
         QStringLiteral("TRANSACTIONHISTORY")},
        {[](QWidget* parent) -> TFrame* { return new TFCategory(parent, SharedCategories); },
         QStringLiteral("CATEGORY")},
        {[](QWidget* parent) -> TFrame* { return new TFProduct(parent, SharedCategories); },
         QStringLiteral("PRODUCT")},
        {[](QWidget* parent) -> TFrame* { return new TFModClass(parent, SharedCategories); },
         QStringLiteral("MODIFIERCLASS")},
        {Screen<TFModItem>(), QStringLiteral("MODIFIERITEM")},
        {Screen<TFModList>(), QStringLiteral("MODIFIERLIST")},
        {Screen<TFAccount>(), QStringLiteral("ACCOUNT")},
        {Screen<TFFormatValue>(), QStringLiteral("FORMATVALUE")},
        {[](QWidget* parent) -> TFrame* { return new TFSettingPrinter(parent, SharedPrinter); },
         QStringLiteral("PRINTER")},
        {Screen<TFVAT>(), QStringLiteral("VAT")},
        {Screen<TFKitchen>(), QStringLiteral("KITCHEN")},
        {[](QWidget* parent) -> TFrame* {
             auto* stations = new TFStations(parent, SharedPrintService,
                                             [] { return TOrdersFlow::ConfiguredIdentity().TillID; });
             // A station made after sign-in: this till's sends reach a kitchen from now on.
             QObject::connect(stations, &TFStations::StationsRead, stations,
                              [](bool anyActive) { Globals::ConfigApp->KitchenStations = anyActive; });
             return stations;
         },
         QStringLiteral("STATIONS")},
    };
    // Only the splash is built before the window first shows; the splash lets the others be built
    // once it is on screen.
    for (const auto& [factory, alias] : screens)
        frame->RegisterDeferredFrame(factory, alias);
    frame->AddDoubleTapBackExit({QStringLiteral("LOADING"), QStringLiteral("DASHBOARD")});
    frame->SetSignInGate({QStringLiteral("LOADING"), QStringLiteral("LOGIN")}, QStringLiteral("LOGIN"));
}

void TInitControls::InitSidebar(TFMain* form)
{
    auto* sidebar = new TFListMenu(form->loSidebar);
    form->loSidebar->layout()->addWidget(sidebar);
    sidebar->SetMultiView(form->mvMain);
    sidebar->SetBaseColor(QColor::fromRgba(StylePalette::Rgba("Amber")));
    sidebar->SetVisibleSearchbar(false);
    sidebar->SetFontSizeDefault(15);
    sidebar->SetFontSizeSelected(17);
    Globals::Sidebar = sidebar;
}

void TInitControls::InitPrinter()
{
    SharedPrintService = new TPrintService(MakeBluetoothPlatform ? MakeBluetoothPlatform()
                                                                 : std::unique_ptr<IBluetoothPlatform>());
    auto* printer = new TOrvBluetoothPrint(*SharedPrintService);
    printer->SetFontFamily(QStringLiteral("Merchant Copy Doublesize"));
    // The printer set up last is used from the first receipt on; nothing is connected yet, so
    // start-up never waits for a printer.
    printer->UseStoredSettings();
    SharedPrinter = printer;
    StationPrintOwner = new TStationPrintOwner(SharedPrintService, [] {
        TPrintOwnerSession session;
        session.SignedIn = Globals::Frame && Globals::Frame->IsSignedIn();
        session.Connection = ServerApi::Configured().Connection();
        session.TillID = TOrdersFlow::ConfiguredIdentity().TillID;
        return session;
    });
}

TOrvBluetoothPrint* TInitControls::ReceiptPrinter()
{
    return SharedPrinter;
}

void TInitControls::InitPushNotification(TFMain* form)
{
    Globals::PushNotif = new TPushNotif(
        [form](TApplicationEvent event, QObject* context) { return form->AppEventProc(event, context); });
}

void TInitControls::ReleaseVariable()
{
    // Work still running uses the objects released below: cancel it and let it end first.
    // A print stalled on its printer would hold the waits below for its full time-out.
    if (SharedPrintService)
        SharedPrintService->CancelPrints();
    TBackgroundTask::WaitForAll();
    if (HelperFunction::UserInterface() == &ShellUserInterface)
        HelperFunction::SetUserInterface(nullptr);
    Release(Globals::Keyboard);
    Release(Globals::Frame);
    Release(StationPrintOwner);
    Release(SharedPrinter); // after the screens that use it
    Release(SharedPrintService);
    Release(SharedOrder); // after the screens that use it
    Release(JournalSender);
    Release(SharedSender);
    Release(SharedJournal);
    SharedCategories.reset();
    Release(Globals::PushNotif);
    Release(Globals::MainHelper);
    Release(Globals::Sidebar);
    Release(Globals::ConfigApp);
    Release(Globals::Log);
}
