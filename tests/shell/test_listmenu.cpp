// The sidebar menu: built from a menu text, ordered, grouped, selected, searched, docked.

#include "ScreenHarness.h"
#include "StyleSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "shell/OrvControlFormMessage.h" // completes TMainHelper for the QPointer in OrvControlFrame.h
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/StylePalette.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/frPlaceholder.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsEffect>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace
{
// One menu entry as the tests write it. Rows are filled by position, so the order of the members
// matters; the two image names come last and may be left out, which leaves them empty.
struct MenuRow {
    QString Id;
    QString Name;
    QString Alias;
    // 0 is a top entry and 1 a sub-entry; other levels are not shown.
    int Level;
    // The Id of the group a sub-entry belongs to, empty for a top entry.
    QString SubFrom;
    int Index;
    QString ImageDefault;
    QString ImageSelected;
};

// Wraps the rows in an object with a "data" array, the shape LoadListMenu accepts. Ids and group
// references are written as strings, level and index as numbers.
QString MenuText(const QList<MenuRow>& rows)
{
    QJsonArray data;
    for (const MenuRow& row : rows) {
        data.append(QJsonObject{{"frame_id", row.Id},
                                {"frame_name", row.Name},
                                {"frame_alias", row.Alias},
                                {"frame_level", row.Level},
                                {"sub_from", row.SubFrom},
                                {"frame_index", row.Index},
                                {"image_default", row.ImageDefault},
                                {"image_selected", row.ImageSelected},
                                {"username", "cashier"}});
    }
    // QJsonObject keeps its keys sorted, so the same rows give the same text each time. The menu
    // file test needs that when it compares the text read back with a second call.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact));
}

// Dashboard, a "Catalogue" group with two entries, a "Settings" group with one, and Orders; in the
// text out of order on purpose.
QList<MenuRow> GroupedMenu()
{
    // By index this becomes Dashboard, Catalogue with Category and Product, Settings with Printer,
    // then Orders: seven rows.
    return {
        {"7", "Orders", "ORDERS", 0, "", 7},       {"2", "Catalogue", "", 0, "", 2},
        {"4", "Product", "PRODUCT", 1, "2", 4},    {"3", "Category", "CATEGORY", 1, "2", 3},
        {"1", "Dashboard", "DASHBOARD", 0, "", 1}, {"5", "Settings", "", 0, "", 5},
        {"6", "Printer", "PRINTER", 1, "5", 6},
    };
}

// The shared ground for the menu tests: a docked sidebar, a way to load rows, and helpers that
// find, tap and judge entries by caption. Loading replaces the entries, so a pointer from Entry
// holds only until the next Load.
class ListMenuTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines after it use the inherited Sidebar and
        // Panel.
        ScreenTest::SetUp();
        Menu = Sidebar;
        Menu->setGeometry(0, 0, 250, 720);
        // Docked, so that the list can be tapped.
        Panel->setEnabled(true);
        Panel->SetDocked(true);
    }

    // Setting the text and building the menu are two steps; the entries change in the second one,
    // which may raise EListMenuError.
    void Load(const QList<MenuRow>& rows)
    {
        Menu->SetJSONListMenu(MenuText(rows));
        Menu->LoadListMenu();
    }

    // Goes through the entries and not the visible rows, so sub-entries of closed groups are
    // included.
    QStringList Captions() const
    {
        QStringList captions;
        for (const TListMenuSideBar* entry : Menu->ListMenu())
            captions << entry->LabelText->text();
        return captions;
    }

    // Returns the first entry with this caption. A miss is recorded as a failure and gives null,
    // which Tap checks before it goes on.
    TListMenuSideBar* Entry(const QString& caption) const
    {
        for (TListMenuSideBar* entry : Menu->ListMenu()) {
            if (entry->LabelText->text() == caption)
                return entry;
        }
        ADD_FAILURE() << "no entry " << caption.toStdString();
        return nullptr;
    }

    // A tap on the entry's row, as a finger would give it.
    void Tap(const QString& caption)
    {
        TListMenuSideBar* entry = Entry(caption);
        ASSERT_TRUE(entry);
        // A row of a closed group cannot be tapped, so a test has to tap the group first. A failed
        // assertion here ends Tap, not the test that called it.
        ASSERT_FALSE(entry->ListBoxItem->isHidden()) << caption.toStdString();
        // The row's rectangle is relative to the viewport, so the list is scrolled first;
        // otherwise the click could land outside the visible part.
        Menu->lbMenu->scrollToItem(entry->ListBoxItem);
        const QRect rect = Menu->lbMenu->visualItemRect(entry->ListBoxItem);
        ASSERT_TRUE(rect.isValid());
        // The click goes to the viewport, the child widget that receives the mouse events of an
        // item view.
        QTest::mouseClick(Menu->lbMenu->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Bar, bold caption and both icons have to agree. isHidden reads each part's own state, so the
    // answer does not depend on whether the window around it is on screen.
    static bool ShowsSelected(const TListMenuSideBar* entry)
    {
        return !entry->SelectedRect->isHidden() && entry->LabelText->font().bold() &&
               !entry->ImageSelected->isHidden() && entry->ImageDefault->isHidden();
    }
    // Not the plain opposite of ShowsSelected: an entry switched only halfway fails both, which is
    // why the tests ask for one or the other by name.
    static bool ShowsUnselected(const TListMenuSideBar* entry)
    {
        return entry->SelectedRect->isHidden() && !entry->LabelText->font().bold() &&
               entry->ImageSelected->isHidden() && !entry->ImageDefault->isHidden();
    }

    // The captions' colour and weight are the style sheet's.
    ScopedStyleBook Style;
    // The sidebar made by the base fixture, under a short name; it is not owned here.
    TFListMenu* Menu = nullptr;
};

// Registers placeholder screens under a few aliases, for the taps that open a screen.
class ListMenuNavigationTest : public ListMenuTest
{
protected:
    // Screens are registered for three aliases only. Printer is left out, and the test for an
    // unknown alias depends on that.
    void SetUp() override
    {
        ListMenuTest::SetUp();
        // Plain screens: the placeholders dock the sidebar, which would hide what the drawer does.
        for (const char* alias : {"DASHBOARD", "CATEGORY", "ORDERS"})
            Register<TFrame>(QString::fromLatin1(alias));
    }

    // Turns the docked sidebar into a drawer and slides it in. The wait ends when its left edge
    // reaches 0, so later taps hit a panel that has stopped moving; after five seconds without
    // that it fails.
    void OpenDrawer()
    {
        Panel->SetDocked(false);
        Panel->ShowMaster();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Panel->x() == 0; }, 5000));
    }
};
} // namespace

TEST_F(ListMenuTest, ShowsTopEntriesByFrameIndexWithEachGroupsEntriesUnderIt)
{
    QList<MenuRow> rows = GroupedMenu();
    // Neither a sub-entry of a missing group nor an entry of an unknown level is shown.
    rows << MenuRow{"8", "Orphan", "VAT", 1, "99", 8} << MenuRow{"9", "Deep", "VAT", 2, "2", 9};
    // SetUp enabled the panel, so it is disabled here; otherwise the last check would pass even if
    // loading did nothing to it.
    Panel->setEnabled(false);
    Load(rows);

    EXPECT_EQ(Captions(), QStringList({"Dashboard", "Catalogue", "Category", "Product", "Settings", "Printer",
                                       "Orders"}));
    // Three numbers have to match for each entry: its own index, the tag stored on its list item
    // and its row in the list. A tap can then be traced from a row back to its entry.
    for (int i = 0; i < Menu->ListMenu().size(); ++i) {
        const TListMenuSideBar* entry = Menu->ListMenu().at(i);
        EXPECT_EQ(entry->ItemIndex, i);
        EXPECT_EQ(entry->ListBoxItem->data(TFListMenu::TagRole).toInt(), i);
        EXPECT_EQ(Menu->lbMenu->item(i), entry->ListBoxItem);
    }

    const TListMenuSideBar* catalogue = Entry("Catalogue");
    const TListMenuSideBar* category = Entry("Category");
    EXPECT_TRUE(catalogue->IsHaveSubMenu);
    EXPECT_FALSE(Entry("Dashboard")->IsHaveSubMenu);
    EXPECT_TRUE(category->IsSubMenu);
    EXPECT_EQ(category->MasterListBoxItem, catalogue->ListBoxItem);
    EXPECT_EQ(category->ListBoxItem->data(TFListMenu::TagStringRole).toString(), "CATEGORY");
    EXPECT_EQ(category->ListBoxItem->data(TFListMenu::HintRole).toString(), "Catalogue_sub");
    // The item's text is the group's caption followed by those of its sub-entries in menu order,
    // so a group can be found by what it holds.
    EXPECT_EQ(catalogue->ListBoxItem->text(), "Catalogue Category Product");
    // Sub-entries are indented.
    Tap("Catalogue");
    // Opening the group changes the list's layout; pending events are run so that the positions
    // read next are settled.
    QApplication::processEvents();
    EXPECT_EQ(category->Layout->mapTo(Menu, QPoint()).x(), catalogue->Layout->mapTo(Menu, QPoint()).x() + 24);
    // The indent is taken from the width, 234 - 24 = 210, so the right edges of group and
    // sub-entry stay in line.
    EXPECT_EQ(category->Layout->width(), catalogue->Layout->width() - 24);
    EXPECT_EQ(catalogue->Layout->size(), QSize(234, 65));
    // Loading enables the side panel.
    EXPECT_TRUE(Panel->isEnabled());
}

// Covers order for digits sent as strings and as numbers, then a second build over an existing
// menu.
TEST_F(ListMenuTest, OrdersByFrameIndexWhateverTheOrderOfTheText)
{
    Load({{"3", "Three", "C", 0, "", 3}, {"1", "One", "A", 0, "", 1}, {"2", "Two", "B", 0, "", 2}});
    EXPECT_EQ(Captions(), QStringList({"One", "Two", "Three"}));

    // The menu rebuilt after login carries numbers where the server sent digits: ids, group
    // references and indexes compare as numbers (10 after 9).
    Menu->SetJSONListMenu(
        R"({"data":[{"frame_id":10,"frame_name":"Ten","frame_alias":"T","frame_level":0,"sub_from":0,"frame_index":10},)"
        R"({"frame_id":11,"frame_name":"Sub","frame_alias":"S","frame_level":1,"sub_from":10,"frame_index":11},)"
        R"({"frame_id":9,"frame_name":"Nine","frame_alias":"N","frame_level":0,"sub_from":0,"frame_index":9}]})");
    Menu->LoadListMenu();
    // Compared as text, "10" would come before "9" and Ten would lead. Sub follows Ten because its
    // sub_from is the number 10, matched with the frame_id 10.
    EXPECT_EQ(Captions(), QStringList({"Nine", "Ten", "Sub"}));
    EXPECT_TRUE(Entry("Ten")->IsHaveSubMenu);

    // A rebuild replaces every entry.
    Load({{"9", "Only", "A", 0, "", 1}});
    EXPECT_EQ(Captions(), QStringList({"Only"}));
    // The list widget is counted as well, since rows left over from the earlier menu would not
    // appear in ListMenu.
    EXPECT_EQ(Menu->lbMenu->count(), 1);
}

TEST_F(ListMenuTest, GroupsStartClosedAndATapOpensOrClosesThem)
{
    Load(GroupedMenu());
    // The pointer stays good through the whole test because the menu is not loaded again.
    TListMenuSideBar* catalogue = Entry("Catalogue");
    EXPECT_FALSE(catalogue->IsExpand);
    // The arrow's picture follows the group's state: 0 when closed, 1 when open.
    EXPECT_EQ(catalogue->Glyph->property("imageIndex").toInt(), 0);
    EXPECT_TRUE(Entry("Category")->ListBoxItem->isHidden());
    EXPECT_TRUE(Entry("Product")->ListBoxItem->isHidden());
    EXPECT_TRUE(Entry("Printer")->ListBoxItem->isHidden());
    // An entry without sub-entries has nothing to open and shows no arrow.
    EXPECT_TRUE(Entry("Dashboard")->Glyph->isHidden());

    Tap("Catalogue");
    EXPECT_TRUE(catalogue->IsExpand);
    EXPECT_EQ(catalogue->Glyph->property("imageIndex").toInt(), 1);
    EXPECT_FALSE(Entry("Category")->ListBoxItem->isHidden());
    EXPECT_FALSE(Entry("Product")->ListBoxItem->isHidden());
    // Only that group opens.
    EXPECT_TRUE(Entry("Printer")->ListBoxItem->isHidden());
    // Opening a group does not select it or open a screen.
    EXPECT_TRUE(ShowsUnselected(catalogue));

    // A second tap on the same row reverses the first, both for the rows and for the arrow.
    Tap("Catalogue");
    EXPECT_FALSE(catalogue->IsExpand);
    EXPECT_EQ(catalogue->Glyph->property("imageIndex").toInt(), 0);
    EXPECT_TRUE(Entry("Category")->ListBoxItem->isHidden());
    EXPECT_TRUE(Entry("Product")->ListBoxItem->isHidden());
}

// Follows one selection through opening and closing groups. IsSubMenuSelected stays set on the
// group while its sub-entry is selected; whether the group looks selected also depends on its
// being closed.
TEST_F(ListMenuTest, SelectionMarksOneEntryAndAClosedGroupShowsItsSelectedEntry)
{
    Load(GroupedMenu());
    // Both sizes differ from the defaults of 12.5 and 13, so the font checks can only pass if the
    // setters took effect.
    Menu->SetFontSizeDefault(15);
    Menu->SetFontSizeSelected(17);

    // Written in lower case while the menu has "DASHBOARD": aliases are matched without regard to
    // case.
    Menu->SetSelectedMenu("dashboard");
    TListMenuSideBar* dashboard = Entry("Dashboard");
    EXPECT_TRUE(ShowsSelected(dashboard));
    EXPECT_EQ(dashboard->LabelText->palette().color(QPalette::WindowText).rgba(),
              StylePalette::Rgba("InkStrong"));
    // At 96 pixels to the inch a point is 4/3 of a pixel, so 17 pixels are stored as 12.75 points.
    EXPECT_DOUBLE_EQ(dashboard->LabelText->font().pointSizeF() * 4 / 3, 17); // pixels

    // An unknown alias changes nothing.
    Menu->SetSelectedMenu("NOPE");
    EXPECT_TRUE(ShowsSelected(dashboard));

    // The group is opened before the selection, so that the sub-entry's own row can carry the
    // mark.
    Tap("Catalogue");
    Menu->SetSelectedMenu("CATEGORY");
    TListMenuSideBar* catalogue = Entry("Catalogue");
    EXPECT_TRUE(ShowsSelected(Entry("Category")));
    EXPECT_TRUE(ShowsUnselected(dashboard));
    EXPECT_EQ(dashboard->LabelText->palette().color(QPalette::WindowText).rgba(), StylePalette::Rgba("Ink"));
    EXPECT_DOUBLE_EQ(dashboard->LabelText->font().pointSizeF() * 4 / 3, 15);
    EXPECT_TRUE(catalogue->IsSubMenuSelected);
    EXPECT_TRUE(ShowsUnselected(catalogue)); // open: the entry itself shows where the user is

    // Closing hides the selected row, so its group takes over the mark; otherwise nothing visible
    // would show the current screen.
    Tap("Catalogue");
    EXPECT_TRUE(ShowsSelected(catalogue));
    // Opened and closed again, it still shows it.
    Tap("Catalogue");
    EXPECT_TRUE(ShowsUnselected(catalogue));
    EXPECT_TRUE(ShowsSelected(Entry("Category")));
    Tap("Catalogue");
    EXPECT_TRUE(ShowsSelected(catalogue));

    // Selecting elsewhere clears the group's mark.
    Menu->SetSelectedMenu("DASHBOARD");
    EXPECT_TRUE(ShowsUnselected(catalogue));
    // The flag has to go as well as the look, or closing the group later would mark it again.
    EXPECT_FALSE(catalogue->IsSubMenuSelected);

    // A sub-entry selected while its group is closed marks the group at once.
    Menu->SetSelectedMenu("printer");
    // Settings was never opened in this test, so the mark comes from the selection itself and not
    // from a tap.
    EXPECT_TRUE(ShowsSelected(Entry("Settings")));
    EXPECT_TRUE(ShowsUnselected(dashboard));
}

TEST_F(ListMenuTest, TypingInTheSearchBoxUnfoldsEveryGroupAndHidesNothing)
{
    Load(GroupedMenu());
    Menu->SetVisibleSearchbar(true);
    EXPECT_EQ(Menu->sbSearch->placeholderText(), "Find menu...");
    Tap("Catalogue"); // one group already open stays open

    // No caption contains "zzz", so a search that filtered the list would leave it empty.
    QTest::keyClicks(Menu->sbSearch, "zzz");
    // Printer is the telling row: its group was closed before the typing, while Catalogue's rows
    // were already open.
    for (const TListMenuSideBar* entry : Menu->ListMenu())
        EXPECT_FALSE(entry->ListBoxItem->isHidden()) << entry->LabelText->text().toStdString();
    EXPECT_TRUE(Entry("Catalogue")->IsExpand);
    EXPECT_TRUE(Entry("Settings")->IsExpand);
    EXPECT_EQ(Entry("Settings")->Glyph->property("imageIndex").toInt(), 1);

    Menu->SetVisibleSearchbar(false);
    EXPECT_TRUE(Menu->sbSearch->isHidden());
}

// Unfolding lets events run; a menu rebuilt by one of them (a sign-in ending) must not leave the
// search walking over entries that are gone.
TEST_F(ListMenuTest, ASearchThatOutlivesAMenuRebuildStopsCleanly)
{
    Load(GroupedMenu());
    const int entries = Menu->ListMenu().size();
    // A zero timer fires the next time events run, here in the middle of the search. Its Load then
    // replaces the entries the search is going through. Menu is the timer's context, so the
    // callback cannot outlive it.
    QTimer::singleShot(0, Menu, [this] { Load(GroupedMenu()); });
    // The handler is called directly, so the timer is still waiting when the search begins.
    Menu->sbSearchTyping(QStringLiteral("a"));
    // The rebuilt menu has the same seven rows, so a larger count would mean that old entries were
    // kept beside the new ones.
    ASSERT_EQ(Menu->ListMenu().size(), entries);
    // The new menu starts with its groups closed, as after any rebuild.
    EXPECT_FALSE(Entry("Catalogue")->IsExpand);
    EXPECT_TRUE(Entry("Catalogue")->ListBoxItem->text().startsWith(QStringLiteral("Catalogue")));
}

// A failed load must raise the right error, leave the old entries in place and still enable the
// panel, so the user keeps a working menu.
TEST_F(ListMenuTest, UnusableMenuTextsFailWithTheirErrorAndKeepThePreviousMenu)
{
    Load(GroupedMenu());
    const QStringList before = Captions();

    // Three errors are told apart: no text, text that gives no usable object (an empty object
    // counts here), and an object without a usable list of entries.
    const struct {
        QString Json;
        QString Error;
    } cases[] = {
        {"", "JSONListMenu Empty"},
        {"not a menu", "JSONListMenu Parsing Failed"},
        {"{}", "JSONListMenu Parsing Failed"},
        {R"({"menu":[{"frame_name":"X"}]})", "config_splitview Not Found"},
        {R"({"data":"nothing"})", "config_splitview Not Found"},
        {R"({"data":[]})", "config_splitview Not Found"},
        // Entries lacking what every entry needs.
        {R"({"data":[{"frame_name":"X","frame_level":0}]})", "config_splitview Not Found"},
    };
    // All cases run on the same menu, so each one also shows that the failures before it did no
    // harm.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json.toStdString());
        // Disabled before each case, so that the check at the end proves that this failing load
        // enabled it.
        Panel->setEnabled(false);
        Menu->SetJSONListMenu(c.Json);
        try {
            Menu->LoadListMenu();
            ADD_FAILURE() << "no error";
        } catch (const EListMenuError& error) {
            EXPECT_EQ(error.Message(), c.Error);
        }
        EXPECT_EQ(Captions(), before);
        EXPECT_TRUE(Panel->isEnabled());
    }

    // Still working afterwards.
    Tap("Catalogue");
    EXPECT_TRUE(Entry("Catalogue")->IsExpand);
}

TEST_F(ListMenuTest, ReadsTheMenuFileAtCreationAndShowsIconsThatExist)
{
    // The second row names picture files that are not created, to show that a missing icon is no
    // error.
    QList<MenuRow> rows = {{"1", "Dashboard", "DASHBOARD", 0, "", 1, "dash.png", "dash_on.png"},
                           {"2", "Orders", "ORDERS", 0, "", 2, "missing.png", "missing_on.png"}};
    // A single colour for each icon means one pixel is enough to tell which file a label shows,
    // even after scaling.
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(GlobalFunction::LoadFile("dash.png")));
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(GlobalFunction::LoadFile("dash_on.png")));
    QFile file(GlobalFunction::LoadFile("list_menu.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MenuText(rows).toUtf8());
    // Closing writes the buffered text to disk before the new menu reads it.
    file.close();

    // A new menu is made because the fixture's own one was created in SetUp, before this file
    // existed.
    TFListMenu menu;
    // The text is there from the constructor alone; no entries are built until LoadListMenu is
    // called.
    EXPECT_EQ(menu.JSONListMenu(), MenuText(rows));
    EXPECT_DOUBLE_EQ(menu.FontSizeDefault(), 12.5);
    EXPECT_DOUBLE_EQ(menu.FontSizeSelected(), 13);
    menu.LoadListMenu();
    // Has to hold before the entries at 0 and 1 are read.
    ASSERT_EQ(menu.ListMenu().size(), 2);
    const TListMenuSideBar* dashboard = menu.ListMenu().at(0);
    ASSERT_FALSE(dashboard->ImageDefault->pixmap().isNull());
    ASSERT_FALSE(dashboard->ImageSelected->pixmap().isNull());
    EXPECT_EQ(dashboard->ImageDefault->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(dashboard->ImageSelected->pixmap().toImage().pixelColor(16, 16), QColor(Qt::blue));
    // A missing picture leaves an empty label, and the entry itself is still in the menu.
    EXPECT_TRUE(menu.ListMenu().at(1)->ImageDefault->pixmap().isNull());
    EXPECT_TRUE(menu.ListMenu().at(1)->ImageSelected->pixmap().isNull());
}

// The counterpart of the test above: with no file written, creating the menu raises nothing. The
// error for empty text comes only when a load is asked for.
TEST_F(ListMenuTest, WithoutAMenuFileTheTextStartsEmpty)
{
    TFListMenu menu;
    EXPECT_TRUE(menu.JSONListMenu().isEmpty());
}

// The controls are made by the first menu load or, as here, the first show; what was set before
// they existed holds, and the parts made while the panel shows are on screen with it.
TEST_F(ListMenuTest, ControlsMadeAtTheFirstShowTakeWhatWasSetBefore)
{
    QWidget host;
    host.resize(250, 720);
    // The host owns the menu and deletes it at the end of the test.
    auto* menu = new TFListMenu(&host);
    menu->setGeometry(0, 0, 250, 720);
    const QColor teal(0x1E, 0x88, 0x7A);
    menu->SetBaseColor(teal);
    menu->SetVisibleSearchbar(false);
    menu->SetPined(true);
    // The three setters above therefore had no controls to act on and had to keep their values for
    // later.
    EXPECT_EQ(menu->lbMenu, nullptr); // nothing made yet

    host.show();
    // The first show makes the controls; the wait makes sure the window is really on screen before
    // visibility is checked and the picture taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_NE(menu->lbMenu, nullptr);
    // isVisible is asked on purpose: a child made while its parent is already showing stays
    // invisible until it is shown itself. The casts give the list a single element type.
    for (QWidget* part : {static_cast<QWidget*>(menu->background), menu->loHeader, menu->loMain,
                          static_cast<QWidget*>(menu->lbMenu)})
        EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
    EXPECT_TRUE(menu->sbSearch->isHidden());
    EXPECT_EQ(menu->btnPined->property("pined"), QVariant(true));
    // The header takes the top 100 pixels and the list the rest: 100 + 620 = 720.
    EXPECT_EQ(menu->loMain->geometry(), QRect(0, 100, 250, 620));
    const QImage picture = menu->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3), teal);

    // A menu loaded afterwards fills the same list.
    QListWidget* list = menu->lbMenu;
    menu->SetJSONListMenu(MenuText(GroupedMenu()));
    menu->LoadListMenu();
    EXPECT_EQ(menu->lbMenu, list);
    EXPECT_EQ(list->count(), GroupedMenu().size());
}

// Checks the colour in a grabbed picture and not just through the getter, for the panel, for
// entries already made and for entries made later.
TEST_F(ListMenuTest, BaseColourPaintsThePanelAndEveryEntry)
{
    Load(GroupedMenu());
    const QColor amber(0xFA, 0xB1, 0x2F);
    EXPECT_EQ(Menu->BaseColor(), amber);
    const QColor teal(0x1E, 0x88, 0x7A);
    Menu->SetBaseColor(teal);
    // Product has to be on screen to be in the picture, so its group is opened first.
    Tap("Catalogue");
    QApplication::processEvents();
    const QImage picture = Menu->grab().toImage();
    // The panel, away from the header, and the middle of an entry's background.
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3), teal);
    const TListMenuSideBar* product = Entry("Product");
    // A spot near the right end of the row, away from the caption: with a width of 210 it is 170
    // across and 4 down.
    const QPoint inEntry = product->Layout->mapTo(Menu, QPoint(product->Layout->width() - 40, 4));
    // The picture is in device pixels and the widgets in logical ones, so the position is scaled
    // by the picture's ratio.
    EXPECT_EQ(picture.pixelColor(inEntry * picture.devicePixelRatio()), teal);

    // Entries made after the change take it too.
    Load(GroupedMenu());
    const QImage rebuilt = Menu->grab().toImage();
    // Dashboard is used this time because the rebuild closed the groups and Product is hidden
    // again.
    const TListMenuSideBar* dashboard = Entry("Dashboard");
    EXPECT_EQ(rebuilt.pixelColor(dashboard->Layout->mapTo(Menu, QPoint(dashboard->Layout->width() - 40, 4)) *
                                 rebuilt.devicePixelRatio()),
              teal);
}

// Showing the sidebar and pinning it both dock the panel. Docked, it shares the 1080 pixels with
// the content as 250 + 830; as a drawer it leaves the content the full width.
TEST_F(ListMenuTest, VisibleSidebarAndPinDockTheMenuOrMakeItADrawer)
{
    Load(GroupedMenu());
    Menu->SetVisibleSidebar(true);
    EXPECT_TRUE(Menu->VisibleSidebar());
    EXPECT_TRUE(Panel->Docked());
    EXPECT_EQ(Panel->geometry(), QRect(0, 0, 250, 720));
    EXPECT_EQ(Content->geometry(), QRect(250, 0, 830, 720));

    Menu->SetVisibleSidebar(false);
    EXPECT_FALSE(Panel->Docked());
    EXPECT_FALSE(Panel->IsShowed());
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1080, 720));

    Menu->btnPined->show();
    // The same button pins and unpins, so the second click below has to bring the drawer back.
    Menu->btnPined->click();
    EXPECT_TRUE(Menu->Pined());
    EXPECT_TRUE(Panel->Docked());
    Menu->btnPined->click();
    EXPECT_FALSE(Menu->Pined());
    EXPECT_FALSE(Panel->Docked());
}

// Top entries and sub-entries go the same way: the tap selects, opens the screen and closes the
// drawer. Only a tap on a group leaves the drawer open.
TEST_F(ListMenuNavigationTest, TappingAnEntrySelectsItOpensItsScreenAndClosesTheDrawer)
{
    Load(GroupedMenu());
    // Starting on another screen makes sure the alias checked later comes from the tap.
    Frame->GoFrame("DASHBOARD");
    OpenDrawer();

    Tap("Orders");
    EXPECT_EQ(Frame->FrameAliasNow(), "ORDERS");
    EXPECT_TRUE(ShowsSelected(Entry("Orders")));
    EXPECT_FALSE(Panel->IsShowed());

    OpenDrawer();
    // The drawer stays open after this tap, or the next one would have nothing to hit.
    Tap("Catalogue");
    Tap("Category");
    EXPECT_EQ(Frame->FrameAliasNow(), "CATEGORY");
    EXPECT_TRUE(ShowsSelected(Entry("Category")));
    EXPECT_TRUE(ShowsUnselected(Entry("Orders")));
    // A screen that could not be opened would have left a message here.
    EXPECT_TRUE(Capture->Toasts().isEmpty()) << Capture->Toasts().join("|").toStdString();
}

TEST_F(ListMenuNavigationTest, AnEntryForAnUnknownScreenReportsAliasNotFound)
{
    Load(GroupedMenu());
    Frame->GoFrame("DASHBOARD");
    OpenDrawer();
    // Printer's row is hidden until its group is opened.
    Tap("Settings");
    Tap("Printer"); // not registered here

    // This has to hold before back() is called, which needs at least one message. Exactly one is
    // expected, so opening the group reported nothing.
    ASSERT_EQ(Capture->Toasts(), QStringList({"Alias not found"}));
    EXPECT_EQ(Capture->Messages().back().Type, TTypeMessage::Information);
    EXPECT_EQ(Frame->FrameAliasNow(), "DASHBOARD");
    EXPECT_TRUE(Panel->IsShowed()); // the menu stays open for another choice
}

TEST_F(ListMenuTest, TheShippedMenuOpensOnlyScreensTheProgramRegisters)
{
    // The menu is read from the resources built into the program, not from a file on disk.
    QFile shipped(":/list_menu.json");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    Menu->SetJSONListMenu(QString::fromUtf8(shipped.readAll()));
    Menu->LoadListMenu();

    // This list is kept by hand: an alias added to the shipped menu has to be added here too, or
    // the test fails on it.
    const QStringList screens = {"DASHBOARD",
                                 "MENU",
                                 "ORDERS",
                                 "TABLE",
                                 "ACCOUNTING",
                                 "SETTINGS",
                                 "TRANSACTIONHISTORY",
                                 "CATEGORY",
                                 "PRODUCT",
                                 "MODIFIERCLASS",
                                 "MODIFIERITEM",
                                 "MODIFIERLIST",
                                 "ACCOUNT",
                                 "FORMATVALUE",
                                 "PRINTER",
                                 "VAT"};
    QStringList opened;
    for (const TListMenuSideBar* entry : Menu->ListMenu()) {
        const QString alias = entry->ListBoxItem->data(TFListMenu::TagStringRole).toString();
        // A group opens no screen, so it must carry no alias, and it is left out of the icon and
        // duplicate checks.
        if (entry->IsHaveSubMenu) {
            EXPECT_TRUE(alias.isEmpty());
            continue;
        }
        EXPECT_TRUE(screens.contains(alias)) << alias.toStdString();
        // Every shipped icon is there.
        EXPECT_FALSE(entry->ImageDefault->pixmap().isNull()) << alias.toStdString();
        EXPECT_FALSE(entry->ImageSelected->pixmap().isNull()) << alias.toStdString();
        opened << alias;
    }
    // A set drops repeated values, so equal sizes mean that each alias occurs once.
    EXPECT_EQ(opened.size(), QSet<QString>(opened.begin(), opened.end()).size()) << "an alias listed twice";
    // These two guard against a menu that passes only because hardly anything was loaded.
    EXPECT_TRUE(opened.contains("DASHBOARD"));
    EXPECT_TRUE(opened.contains("CATEGORY"));
}
