/*
 * Lays out a product card in two columns and redraws it from a modifier choice that its owner
 * keeps. Reset comes first for a product and empties the class pages; BuildClasses then makes one
 * chip and one grid per class and ends in ShowChoice, which can later be called alone to refresh
 * the marks. Chips, entries of FClassGrids and pages of tcModifier share one index, the class
 * index, and the signals report taps with it. Taps on chips and tiles change nothing here: they
 * are emitted, and the picture changes when the owner calls back with the updated choice.
 */
#include "sales/ProductPopup.h"

#include "order/ModifierChoice.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "shell/IconCache.h"
#include "shell/SlidingStack.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frKeyboard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace OrderTiles;

namespace
{
constexpr int PanelWidth = 880; // wide enough for the keyboard's ten keys a finger wide
constexpr int PanelHeight = 500;
constexpr int HeadColumnWidth = 210;
constexpr int ChipHeight = 49;
constexpr int ChipMinWidth = 140;
constexpr int KeyboardMinWidth = 540;
constexpr int KeyboardMinHeight = 280;

// Makes a square button that shows only an icon. As there is no caption, the text goes into the
// tooltip and the accessible name, so that a screen reader still has something to say. The pixmap
// is drawn for the parent's pixel ratio at the moment of the call.
QPushButton* IconButton(QWidget* parent, const QString& name, const QString& icon, const QString& text,
                        const QString& style)
{
    QPushButton* button = HelperWidget::MakeButton(parent, name, QString(), style);
    button->setFixedSize(48, 48);
    button->setIcon(QIcon(IconCache::Pixmap(icon, 24, parent->devicePixelRatioF())));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}
} // namespace

TProductPopup::TProductPopup(QWidget* parent) : TOverlayCard(parent, QStringLiteral("reModifier"))
{
    setObjectName(QStringLiteral("loModifier"));
    // Points at the veil the base class supplies; no second widget is made.
    reModifier = Veil();

    loModifierPanel = new QFrame(this);
    loModifierPanel->setObjectName(QStringLiteral("loModifierPanel"));
    loModifierPanel->setAttribute(Qt::WA_StyledBackground);
    auto* columns = new QHBoxLayout(loModifierPanel);
    columns->setContentsMargins(20, 20, 20, 20);
    columns->setSpacing(20);

    auto* head = new QWidget(loModifierPanel);
    head->setFixedWidth(HeadColumnWidth);
    BuildHead(head);
    columns->addWidget(head);

    tcMainModifier = new TSlidingStack(loModifierPanel);
    tcMainModifier->setObjectName(QStringLiteral("tcMainModifier"));
    tiModifierPick = new QWidget(tcMainModifier);
    tiModifierPick->setObjectName(QStringLiteral("tiModifierPick"));
    auto* pick = new QVBoxLayout(tiModifierPick);
    pick->setContentsMargins(0, 0, 0, 0);
    pick->setSpacing(8);
    lbModifier = new QListWidget(tiModifierPick);
    lbModifier->setObjectName(QStringLiteral("lbModifier"));
    lbModifier->setViewMode(QListView::IconMode);
    lbModifier->setFlow(QListView::LeftToRight);
    // The chips stay in one row. When they are wider than the list they run past its edge and are
    // reached by scrolling, with the scroll bars switched off below.
    lbModifier->setWrapping(false);
    lbModifier->setMovement(QListView::Static);
    lbModifier->setSelectionMode(QAbstractItemView::NoSelection);
    lbModifier->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbModifier->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbModifier->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbModifier->setFrameShape(QFrame::NoFrame);
    lbModifier->setFixedHeight(ChipHeight + 8);
    StyleBook::SetStyleLookup(lbModifier, QStringLiteral("transparentlistboxstyle"));
    // The row of a chip is its class index, because BuildClasses appends the chips in the order of
    // the classes.
    connect(lbModifier, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit ChipTapped(lbModifier->row(item)); });
    pick->addWidget(lbModifier);
    tcModifier = new TSlidingStack(tiModifierPick);
    tcModifier->setObjectName(QStringLiteral("tcModifier"));
    pick->addWidget(tcModifier, 1);
    // The order in which the two pages are added must match TPage: this one becomes PageItem (0)
    // and the note page PageNotes (1).
    tcMainModifier->addWidget(tiModifierPick);
    BuildNotePage();
    tcMainModifier->addWidget(tiSpecialOrder);
    columns->addWidget(tcMainModifier, 1);

    SetCard(loModifierPanel);
    hide();
}

void TProductPopup::BuildHead(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout();
    reItemModImage = new QLabel(column);
    reItemModImage->setObjectName(QStringLiteral("reItemModImage"));
    reItemModImage->setFixedSize(PictureSide, PictureSide);
    reItemModImage->setAlignment(Qt::AlignCenter);
    top->addWidget(reItemModImage);
    top->addStretch(1);
    btnCloseModifier =
        IconButton(column, QStringLiteral("btnCloseModifier"), QStringLiteral(":/icons/close.svg"),
                   tr("Close"), QStringLiteral("btnGray"));
    top->addWidget(btnCloseModifier, 0, Qt::AlignTop);
    // Closing only hides the popup. Quantity, note and classes stay in the widgets until the next
    // Reset.
    connect(btnCloseModifier, &QPushButton::clicked, this, &QWidget::hide);
    layout->addLayout(top);

    lblItemModName = MakeLabel(column, QStringLiteral("lblItemModName"), QString(), 18, true);
    lblItemModName->setWordWrap(true);
    layout->addWidget(lblItemModName);
    lblItemModPrice = MakeLabel(column, QStringLiteral("lblItemModPrice"), QString(), 15, false);
    layout->addWidget(lblItemModPrice);
    layout->addStretch(1);

    auto* quantity = new QHBoxLayout();
    quantity->setSpacing(8);
    btnMin = IconButton(column, QStringLiteral("btnMin"), QStringLiteral(":/icons/typcn_minus.svg"),
                        tr("Less"), QStringLiteral("btnGray"));
    // The number tells the two buttons apart by direction: -1 here, 1 on the plus button.
    btnMin->setProperty("tag", -1);
    btnPlus = IconButton(column, QStringLiteral("btnPlus"), QStringLiteral(":/icons/typcn_plus.svg"),
                         tr("More"), QStringLiteral("btnGray"));
    btnPlus->setProperty("tag", 1);
    edOrderCount = new QLineEdit(column);
    edOrderCount->setObjectName(QStringLiteral("edOrderCount"));
    // The field can be emptied while typing, since the validator rates empty text as unfinished
    // rather than wrong. It then shows this 0, but its text is still an empty string.
    edOrderCount->setPlaceholderText(QStringLiteral("0"));
    edOrderCount->setAlignment(Qt::AlignCenter);
    edOrderCount->setFixedHeight(48);
    edOrderCount->setInputMethodHints(Qt::ImhDigitsOnly);
    // Digits only, as many as the cart takes.
    edOrderCount->setValidator(new QIntValidator(0, 9999, edOrderCount));
    // The limit counts characters, so leading zeros use it up: "0012" is already full. It also
    // cuts text set from code, which the validator does not check.
    edOrderCount->setMaxLength(4);
    quantity->addWidget(btnMin);
    quantity->addWidget(edOrderCount, 1);
    quantity->addWidget(btnPlus);
    layout->addLayout(quantity);

    btnAddNote = HelperWidget::MakeButton(column, QStringLiteral("btnAddNote"), tr("Notes"),
                                          QStringLiteral("btnGray"));
    layout->addWidget(btnAddNote);
    btnAddCart = HelperWidget::MakeButton(column, QStringLiteral("btnAddCart"), tr("Add Cart"),
                                          QStringLiteral("btnMain"));
    layout->addWidget(btnAddCart);
}

void TProductPopup::BuildNotePage()
{
    tiSpecialOrder = new QWidget(tcMainModifier);
    tiSpecialOrder->setObjectName(QStringLiteral("tiSpecialOrder"));
    auto* page = new QVBoxLayout(tiSpecialOrder);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(8);
    auto* head = new QHBoxLayout();
    // The back button carries its caption (lblBackAddNote) so that the whole of it takes the tap.
    btnBackAddNote =
        IconButton(tiSpecialOrder, QStringLiteral("btnBackAddNote"), QStringLiteral(":/icons/arrow-left.svg"),
                   tr("Back"), QStringLiteral("btnGray"));
    btnBackAddNote->setText(tr("Back"));
    // Replaces the 48 by 48 size that IconButton fixed, which has no room for the caption.
    btnBackAddNote->setFixedSize(112, 48);
    head->addWidget(btnBackAddNote);
    lblTitleAddNote = MakeLabel(tiSpecialOrder, QStringLiteral("lblTitleAddNote"), tr("Add Notes"), 20, true);
    head->addWidget(lblTitleAddNote, 1);
    page->addLayout(head);

    memNotes = new QPlainTextEdit(tiSpecialOrder);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    // Notes are typed on the on-screen keyboard, which keeps its own copy of the text. Typing
    // straight into the memo would change one copy and not the other.
    memNotes->setReadOnly(true);
    memNotes->setFixedHeight(72);
    memNotes->setPlaceholderText(tr("Type a note for the kitchen"));
    page->addWidget(memNotes);

    loKeyboard = new QWidget(tiSpecialOrder);
    loKeyboard->setObjectName(QStringLiteral("loKeyboard"));
    loKeyboard->setMinimumSize(KeyboardMinWidth, KeyboardMinHeight);
    auto* fill = new QVBoxLayout(loKeyboard);
    fill->setContentsMargins(0, 0, 0, 0);
    VKeyboard = new TFKeyboard(loKeyboard);
    VKeyboard->SetFontSize(20);
    // Ties the keyboard to the memo, which therefore has to exist before this call.
    VKeyboard->SetMemo(memNotes);
    fill->addWidget(VKeyboard);
    page->addWidget(loKeyboard, 1);
}

// Centres the panel and shrinks it when the overlay is small, keeping at least 16 pixels free on
// each side. In an overlay of 800 by 480 the width is min(880, 768) = 768 and the height min(500,
// 448) = 448, placed at (16, 16).
QRect TProductPopup::CardGeometry()
{
    const int w = std::min(PanelWidth, width() - 32);
    const int h = std::min(PanelHeight, height() - 32);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void TProductPopup::resizeEvent(QResizeEvent* event)
{
    TOverlayCard::resizeEvent(event);
    // Chip widths are worked out from the list's width, so they have to follow each change of
    // size.
    SetClassColumns();
}

void TProductPopup::Reset(const QPixmap& picture, const QString& name, const QString& priceText)
{
    reItemModImage->setPixmap(picture);
    lblItemModName->setText(name);
    lblItemModPrice->setText(priceText);
    SetQuantityText(QStringLiteral("1"));
    SetNote(QString());
    ClearClasses();
    // This is only the starting page. BuildClasses moves on to the note page when the product has
    // no classes, so it has to run after Reset and not before.
    tcMainModifier->setCurrentIndex(PageItem);
}

void TProductPopup::SetNote(const QString& note)
{
    memNotes->setPlainText(note);
    // Without this the keyboard would go on from the text of the previous product at the next key.
    VKeyboard->FText = note;
}

QString TProductPopup::Note() const
{
    return memNotes->toPlainText();
}

void TProductPopup::SetQuantityText(const QString& text)
{
    edOrderCount->setText(text);
}

void TProductPopup::ClearClasses()
{
    // Clearing the list also deletes the chip widgets set on its items.
    lbModifier->clear();
    // The parent of a grid is its page, so deleting the page takes the grid and its tiles along.
    for (QListWidget* grid : std::as_const(FClassGrids))
        delete grid->parentWidget();
    // The pointers dangle after the loop and must be gone before ShowChoice or a tap handler looks
    // at the list again.
    FClassGrids.clear();
}

void TProductPopup::BuildClasses(const TModifierChoice& choice)
{
    ClearClasses();
    const QList<TModifierClass>& classes = choice.Classes();
    for (int c = 0; c < classes.size(); ++c) {
        const TModifierClass& modifierClass = classes[c];
        // A class is named after its first item. An empty class has none and falls back to its
        // position, so it still gets a page and the indexes of the later classes do not shift.
        const QString id =
            modifierClass.Items.isEmpty() ? QString::number(c) : modifierClass.Items.front().ItemID;
        const QString name = TOrdersFlow::CategoryPageName(id);
        auto* page = new QWidget(tcModifier);
        page->setObjectName(name);
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        QListWidget* grid = MakeGrid(page, name + QStringLiteral("_grid"));
        // The hint is the page name with its first four characters replaced by "tabmodifier_".
        grid->setProperty("hint", QStringLiteral("tabmodifier_") + name.mid(4));
        fill->addWidget(grid);
        tcModifier->addWidget(page);
        FClassGrids.append(grid);
        // The class index is looked up at the time of the tap, from the grid's place in
        // FClassGrids, and the row in the grid is the item's index within the class.
        connect(grid, &QListWidget::itemClicked, this, [this, grid](QListWidgetItem* item) {
            emit ModifierTapped(FClassGrids.indexOf(grid), grid->row(item));
        });
        // Modifiers without pictures get short tiles: more of them show at once.
        const bool pictures =
            std::any_of(modifierClass.Items.cbegin(), modifierClass.Items.cend(),
                        [](const TModifierItem& item) { return !item.ImageName.isEmpty(); });
        // One item with a picture is enough to give the whole class tall cells, since a grid has a
        // single cell size.
        const QSize size(TempItemWidth + 8, (pictures ? TempItemHeight : CompactItemHeight) + 16);
        grid->setGridSize(size);
        QList<TItemTile> tiles;
        for (int i = 0; i < modifierClass.Items.size(); ++i) {
            const TModifierItem& item = modifierClass.Items[i];
            // The tile carries its position in the class as its row number, the same index
            // ShowChoice uses to find the item again.
            tiles.append({i, item.ItemID, item.ImageName, item.ItemName, item.Price});
        }
        AddItemTiles(grid, tiles, size, pictures);

        QFrame* chip = MakeTile(QStringLiteral("loTempModifierClass"));
        chip->setFixedHeight(ChipHeight);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        auto* indicator = new QFrame(chip);
        indicator->setObjectName(QStringLiteral("ciTMCIndicator"));
        indicator->setFixedSize(10, 10);
        row->addWidget(indicator);
        QLabel* caption = MakeLabel(chip, QStringLiteral("lblTMCName"), modifierClass.Name, 14, true);
        row->addWidget(caption, 1);
        auto* chipItem = new QListWidgetItem(lbModifier);
        chipItem->setText(modifierClass.ChipText());
        // The chip's label shows the name. The item keeps its text but paints it invisibly, or it
        // would show through around the chip.
        chipItem->setForeground(Qt::transparent);
        lbModifier->setItemWidget(chipItem, TileHost(lbModifier, chip, QMargins(0, 4, 8, 4)));
    }
    // Runs after the loop because the width of a chip depends on how many there are.
    SetClassColumns();

    // A product without modifiers has only the note page to show, so the buttons that lead to it
    // and back from it are hidden together. The title then moves to the left, into the room the
    // back button leaves.
    const bool none = classes.isEmpty();
    btnAddNote->setVisible(!none);
    btnBackAddNote->setVisible(!none);
    lblTitleAddNote->setAlignment((none ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    tcMainModifier->setCurrentIndex(none ? PageNotes : PageItem);
    // A negative current class means none is current; the first page is shown then.
    if (!none)
        tcModifier->setCurrentIndex(std::max(0, choice.CurrentClass()));
    // The page was already set above, so ShowChoice finds the current class in place and the popup
    // opens without a slide.
    ShowChoice(choice);
}

// Shares the width of the list evenly among the chips but never goes below ChipMinWidth. With 560
// pixels, three chips get 186 each; five would get 112, so they are raised to 140 and the row, now
// 700 wide, scrolls. An empty list counts as one chip, which avoids a division by zero.
void TProductPopup::SetClassColumns()
{
    const int count = std::max(1, lbModifier->count());
    const int width = std::max(ChipMinWidth, lbModifier->viewport()->width() / count);
    const QSize chip(width, ChipHeight + 8);
    lbModifier->setGridSize(chip);
    // The hints are kept equal to the grid cell, so that the chip widgets take up the new width.
    for (int i = 0; i < lbModifier->count(); ++i)
        lbModifier->item(i)->setSizeHint(chip);
}

// Updates marks on the existing widgets and creates none, so it is cheap enough to call after a
// tap. The loops stop at the shorter of the choice and what was built, which keeps the indexes in
// range if the two differ.
void TProductPopup::ShowChoice(const TModifierChoice& choice)
{
    const QList<TModifierClass>& classes = choice.Classes();
    for (int c = 0; c < classes.size() && c < FClassGrids.size(); ++c) {
        const TModifierClass& modifierClass = classes[c];
        if (QFrame* chip = FindTileLayout(lbModifier, lbModifier->item(c))) {
            StyleBook::SetStyleProperty(chip, "chosen", c == choice.CurrentClass());
            if (auto* indicator = chip->findChild<QFrame*>(QStringLiteral("ciTMCIndicator"))) {
                // A class nobody has to choose from shows no indicator.
                indicator->setVisible(modifierClass.Min != 0 || modifierClass.Broken);
                // Set even while the indicator is hidden, so its colour is right if it is shown
                // later.
                StyleBook::SetStyleProperty(indicator, "satisfied", modifierClass.Satisfied);
            }
        }
        QListWidget* grid = FClassGrids[c];
        for (int i = 0; i < grid->count() && i < modifierClass.Items.size(); ++i) {
            QListWidgetItem* item = grid->item(i);
            const bool chosen = modifierClass.Items[i].Chosen;
            // The state is kept twice: as data on the item, which needs no tile widget, and as a
            // style property on the tile, which changes its look.
            item->setData(ChosenRole, chosen ? 1 : 0);
            if (QFrame* tile = FindTileLayout(grid, item))
                StyleBook::SetStyleProperty(tile, "chosen", chosen);
        }
    }
    const int current = choice.CurrentClass();
    // Slides only when another class became current. A tap on a modifier that stays in its class
    // therefore leaves the page still.
    if (current >= 0 && current < tcModifier->count() && current != tcModifier->currentIndex())
        tcModifier->SlideTo(current);
}

int TProductPopup::ClassOfGrid(const QListWidget* grid) const
{
    // The cast is needed only because the list holds non-const pointers; the grid is compared, not
    // changed.
    return FClassGrids.indexOf(const_cast<QListWidget*>(grid));
}
