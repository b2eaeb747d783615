#include "shell/frListMenu.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "shell/IconCache.h"
#include "shell/OrvControlFormMessage.h" // completes TMainHelper for the QPointer in OrvControlFrame.h
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/StylePalette.h"
#include "shell/TMultiView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScroller>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
constexpr int PanelWidth = 250;
constexpr int PanelHeight = 744;
constexpr int HeaderHeight = 100;
constexpr int ListMargin = 8; // the list is the template's 234 wide inside the 250 panel
constexpr int TemplateWidth = 234;
constexpr int TemplateHeight = 65;
constexpr int RowExtraHeight = 4;
constexpr int IconSize = 33;
constexpr int IconInset = 16;
constexpr int SubMenuIndent = 24;
constexpr int MarkerWidth = 6;
constexpr int MarkerHeight = 41;
constexpr int GlyphSize = 20;
constexpr int PinSide = 44; // a finger's width

const char* const ArrowDownImage = ":/icons/sidebar-arrow-down.svg";
const char* const ArrowUpImage = ":/icons/sidebar-arrow-up.svg";
const char* const PinFilledImage = ":/icons/sidebar-pin-filled.svg";
const char* const PinImage = ":/icons/sidebar-pin.svg";
const char* const LogoImage = ":/icons/sidebar-logo.svg";

QString Translate(const char* text)
{
    return QCoreApplication::translate("TFListMenu", text);
}

QPixmap RenderImage(const QString& path, int size)
{
    return IconCache::Pixmap(path, size, qApp->devicePixelRatio());
}

// A plain filled rectangle in a colour set at run time (the base colour is not a style-sheet value).
class TColorRect : public QFrame
{
public:
    explicit TColorRect(QWidget* parent) : QFrame(parent) {}
    void SetColor(const QColor& color)
    {
        FColor = color;
        update();
    }
    QColor Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), FColor);
    }

private:
    QColor FColor;
};

// The white bar that marks the selected entry: flush with the left edge, right corners rounded.
class TMarkerBar : public QFrame
{
public:
    explicit TMarkerBar(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = width() / 2.0;
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(width() - radius, 0);
        path.arcTo(QRectF(width() - 2 * radius, 0, 2 * radius, 2 * radius), 90, -90);
        path.lineTo(width(), height() - radius);
        path.arcTo(QRectF(width() - 2 * radius, height() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
        path.lineTo(0, height());
        path.closeSubpath();
        painter.fillPath(path, Qt::white);
    }
};

// One copy of the entry template; keeps its background and marker bar placed on resize.
class TEntryLayout : public QWidget
{
public:
    explicit TEntryLayout(QWidget* parent) : QWidget(parent) {}
    TColorRect* Background = nullptr;
    QFrame* Marker = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (Background)
            Background->setGeometry(rect());
        if (Marker)
            Marker->setGeometry(0, (height() - MarkerHeight) / 2, MarkerWidth, MarkerHeight);
    }
};

// A caption wrapped onto a second line when it is long.
class TCaptionLabel : public QLabel
{
public:
    explicit TCaptionLabel(QWidget* parent) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QRect area = contentsRect();
        const int flags = int(alignment()) | Qt::TextWordWrap;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text());
    }
};

// The rows are drawn by their entry widgets; the list paints nothing of its own under them.
class TBlankDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

struct TEntryParts {
    TEntryLayout* Layout;
    TColorRect* Background;
    QFrame* SelectedRect;
    QLabel* ImageDefault;
    QLabel* ImageSelected;
    QLabel* LabelText;
    QLabel* Glyph;
};

// Builds the entry template's parts; the template and every entry come from here, with the
// template's control names so that the style sheet and tests find them in any copy.
TEntryParts BuildEntryLayout(QWidget* parent, const QColor& baseColor)
{
    TEntryParts parts{};
    parts.Layout = new TEntryLayout(parent);
    parts.Layout->setObjectName(QStringLiteral("loTemp"));
    parts.Layout->resize(TemplateWidth, TemplateHeight);

    parts.Background = new TColorRect(parts.Layout);
    parts.Background->setObjectName(QStringLiteral("reTempShadow"));
    parts.Background->SetColor(baseColor);
    parts.Layout->Background = parts.Background;

    parts.SelectedRect = new TMarkerBar(parts.Layout);
    parts.SelectedRect->setObjectName(QStringLiteral("reTempSelected"));
    parts.SelectedRect->hide();
    parts.Layout->Marker = parts.SelectedRect;

    auto* row = new QHBoxLayout(parts.Layout);
    // The caption may use the whole height (two lines); the icons sit at 16,16.
    row->setContentsMargins(IconInset, 0, IconInset, 0);
    row->setSpacing(14);

    auto* icons = new QWidget(parts.Layout);
    icons->setObjectName(QStringLiteral("loTempIcon"));
    icons->setFixedSize(IconSize, TemplateHeight);
    parts.ImageDefault = new QLabel(icons);
    parts.ImageDefault->setObjectName(QStringLiteral("imgTempDefault"));
    parts.ImageSelected = new QLabel(icons);
    parts.ImageSelected->setObjectName(QStringLiteral("imgTempSelected"));
    for (QLabel* image : {parts.ImageDefault, parts.ImageSelected}) {
        image->setGeometry(0, IconInset, IconSize, IconSize);
        image->setAlignment(Qt::AlignCenter);
    }
    parts.ImageSelected->hide();

    parts.LabelText = new TCaptionLabel(parts.Layout);
    parts.LabelText->setObjectName(QStringLiteral("lblTempText"));
    parts.LabelText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    parts.LabelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    parts.Glyph = new QLabel(parts.Layout);
    parts.Glyph->setObjectName(QStringLiteral("glTempDrop"));
    parts.Glyph->setFixedSize(GlyphSize, GlyphSize);
    parts.Glyph->setAlignment(Qt::AlignCenter);

    row->addWidget(icons, 0, Qt::AlignTop);
    row->addWidget(parts.LabelText, 1);
    row->addWidget(parts.Glyph, 0, Qt::AlignVCenter);

    // Transparent for the mouse so that a tap anywhere on the entry reaches the list row.
    for (QWidget* child : parts.Layout->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    parts.Layout->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return parts;
}

// The caption's colour and weight come from the style sheet by the "selected" property. Menu font
// sizes are in pixels at normal scale (15 is a 15 px caption), given as points.
void SetCaptionLook(QLabel* label, bool selected, double pixelSize)
{
    StyleBook::SetStyleProperty(label, "selected", selected);
    StyleBook::SetFontPointSize(label, pixelSize * 0.75);
}

// The side panel is usable again however a menu load ends.
struct EnablePanelAtEnd {
    explicit EnablePanelAtEnd(TMultiView* panel) : Panel(panel) {}
    ~EnablePanelAtEnd()
    {
        if (Panel)
            Panel->setEnabled(true);
    }
    TMultiView* Panel;
};
} // namespace

TFListMenu::TFListMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FListMenu"));
    resize(PanelWidth, PanelHeight);

    const QString menuFile = GlobalFunction::LoadFile(QStringLiteral("list_menu.json"));
    QFile file(menuFile);
    if (QFileInfo::exists(menuFile) && file.open(QIODevice::ReadOnly))
        FJSONListMenu = QString::fromUtf8(file.readAll());
}

void TFListMenu::EnsureBuilt()
{
    // The controls are made when the menu is first loaded or the panel first shows, not at
    // start-up: the sidebar is made before the splash, and its controls (the search box's text
    // layout above all) cost the splash's first frame several milliseconds.
    if (FBuilt)
        return;
    FBuilt = true;

    auto* backgroundRect = new TColorRect(this);
    backgroundRect->SetColor(FBaseColor);
    background = backgroundRect;
    background->setObjectName(QStringLiteral("background"));

    // Header: logo, product name, a thin line under them.
    loHeader = new QWidget(this);
    loHeader->setObjectName(QStringLiteral("loHeader"));
    imgLogo = new QLabel(loHeader);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(ListMargin + 10, 22, 52, 52);
    lblProduct = new QLabel(QStringLiteral("Karvel"), loHeader);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    lblProduct->setGeometry(ListMargin + 76, 20, 150, 32);
    lblProductSub = new QLabel(Translate("POS System"), loHeader);
    lblProductSub->setObjectName(QStringLiteral("lblProductSub"));
    lblProductSub->setGeometry(ListMargin + 77, 52, 150, 20);
    reLine = new QFrame(loHeader);
    reLine->setObjectName(QStringLiteral("reLine"));
    btnPined = new QToolButton(loHeader);
    btnPined->setObjectName(QStringLiteral("btnPined"));
    btnPined->setIconSize(QSize(22, 22));
    btnPined->setAutoRaise(true);
    btnPined->setCursor(Qt::PointingHandCursor);
    btnPined->setToolTip(Translate("Pin the menu"));
    btnPined->hide();
    connect(btnPined, &QToolButton::clicked, this, &TFListMenu::btnPinedClick);

    // The list with its search box.
    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    auto* mainLayout = new QVBoxLayout(loMain);
    mainLayout->setContentsMargins(ListMargin, 10, ListMargin, ListMargin);
    mainLayout->setSpacing(8);

    sbSearch = new QLineEdit(loMain);
    sbSearch->setObjectName(QStringLiteral("sbSearch"));
    sbSearch->setPlaceholderText(Translate("Find menu..."));
    sbSearch->setMinimumHeight(44);
    StyleBook::SetPlaceholderColor(sbSearch, QColor::fromRgba(StylePalette::Rgba("Ink")));
    connect(sbSearch, &QLineEdit::textEdited, this, &TFListMenu::sbSearchTyping);

    lbMenu = new QListWidget(loMain);
    lbMenu->setObjectName(QStringLiteral("lbMenu"));
    lbMenu->setFrameShape(QFrame::NoFrame);
    lbMenu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbMenu->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbMenu->setSelectionMode(QAbstractItemView::NoSelection);
    lbMenu->setFocusPolicy(Qt::NoFocus);
    lbMenu->setSpacing(0);
    lbMenu->setItemDelegate(new TBlankDelegate(lbMenu));
    lbMenu->viewport()->setAutoFillBackground(false);
    connect(lbMenu, &QListWidget::itemClicked, this, &TFListMenu::lbMenuItemClick);

    mainLayout->addWidget(sbSearch);
    mainLayout->addWidget(lbMenu, 1);

    // The template stays hidden: it shows the design and carries the base colour for new entries.
    loTemp = BuildEntryLayout(this, FBaseColor).Layout;
    loTemp->hide();

    // What was set before the controls existed.
    sbSearch->setVisible(FVisibleSearchbar);
    if (FPined)
        StyleBook::SetStyleProperty(btnPined, "pined", true);
    LayOutParts();
    // Made while the panel shows (the parts of a visible widget do not show themselves).
    if (isVisible())
        for (QWidget* part : {static_cast<QWidget*>(background), loHeader, loMain})
            part->show();
}

TFListMenu::~TFListMenu()
{
    ClearMenu();
}

const QPixmap& TFListMenu::Glyph(QPixmap& cached, const char* path, int size)
{
    if (cached.isNull())
        cached = RenderImage(QString::fromLatin1(path), size);
    return cached;
}

void TFListMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    EnsureBuilt();
    if (FDecorated)
        return;
    // The pictures, the search box's buttons and the touch scrolling are set up when the panel
    // first shows, not at start-up: the sidebar is built before the splash and shown only after
    // sign-in, and these cost the splash's first frame several milliseconds.
    FDecorated = true;
    imgLogo->setPixmap(RenderImage(QString::fromLatin1(LogoImage), 52));
    btnPined->setIcon(QIcon(FPined ? Glyph(FPinFilled, PinFilledImage, 22) : Glyph(FPin, PinImage, 22)));
    sbSearch->setClearButtonEnabled(true);
    sbSearch->addAction(QIcon(RenderImage(QStringLiteral(":/icons/sidebar-search.svg"), 18)),
                        QLineEdit::LeadingPosition);
    QScroller::grabGesture(lbMenu->viewport(), QScroller::TouchGesture);
}

void TFListMenu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FBuilt)
        LayOutParts();
}

void TFListMenu::LayOutParts()
{
    const int w = width();
    background->setGeometry(rect());
    loHeader->setGeometry(0, 0, w, HeaderHeight);
    reLine->setGeometry(ListMargin + 10, HeaderHeight - 1, w - 2 * (ListMargin + 10), 1);
    btnPined->setGeometry(w - ListMargin - PinSide, 26, PinSide, PinSide);
    loMain->setGeometry(0, HeaderHeight, w, qMax(0, height() - HeaderHeight));
}

void TFListMenu::LoadListMenu()
{
    // The side panel is enabled however the load ends.
    EnablePanelAtEnd enable(FMultiView);
    LoadListMenu(TListMenuModel::FromJSON(FJSONListMenu));
}

void TFListMenu::LoadListMenu(TRecordSet& rows)
{
    EnablePanelAtEnd enable(FMultiView);
    LoadListMenu(TListMenuModel::FromRows(rows));
}

void TFListMenu::LoadListMenu(const TListMenuModel& model)
{
    EnablePanelAtEnd enable(FMultiView);
    EnsureBuilt();
    ClearMenu();
    ++FGeneration;
    FModel = model;

    for (const TListMenuEntry& data : FModel.Entries()) {
        TListMenuSideBar* entry = CreateMenuEntry(data.Row, data.IsSubMenu);
        entry->ItemIndex = int(FListMenu.size());
        FListMenu.append(entry);
        QListWidgetItem* item = entry->ListBoxItem;
        item->setData(TagRole, entry->ItemIndex);
        item->setText(data.SearchText);
        item->setData(HintRole, data.Hint);
        item->setData(TagStringRole, data.Alias);
        entry->LabelText->setText(data.Caption);
        SetEntryIcon(entry->ImageDefault, data.ImageDefault);
        SetEntryIcon(entry->ImageSelected, data.ImageSelected);
        if (data.IsSubMenu) {
            entry->IsSubMenu = true;
            entry->MasterListBoxItem = FListMenu.at(data.Group)->ListBoxItem;
            item->setHidden(true);
        } else {
            FListCheckMenu.append(false);
        }
        if (data.HasSubMenu) {
            entry->IsHaveSubMenu = true;
            entry->Glyph->setPixmap(Glyph(FArrowDown, ArrowDownImage, GlyphSize));
            entry->Glyph->setProperty("imageIndex", 0);
            entry->Glyph->show();
        }
    }
}

TListMenuSideBar* TFListMenu::CreateMenuEntry(int row, bool isSubMenu)
{
    auto* entry = new TListMenuSideBar;
    entry->Index = row;

    auto* item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(Qt::white);
    item->setSizeHint(QSize(TemplateWidth, TemplateHeight + RowExtraHeight));
    entry->ListBoxItem = item;

    // The row holds the template copy 2 from the top; a sub-entry's copy is indented.
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("loEntryRow"));
    rowWidget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* rowLayout = new QHBoxLayout(rowWidget);
    rowLayout->setContentsMargins(isSubMenu ? SubMenuIndent : 0, 2, 0, RowExtraHeight - 2);
    rowLayout->setSpacing(0);

    const TEntryParts parts = BuildEntryLayout(rowWidget, FBaseColor);
    rowLayout->addWidget(parts.Layout);
    parts.Layout->setProperty("subMenu", isSubMenu);
    entry->Layout = parts.Layout;
    entry->Background = parts.Background;
    entry->SelectedRect = parts.SelectedRect;
    entry->ImageDefault = parts.ImageDefault;
    entry->ImageSelected = parts.ImageSelected;
    entry->LabelText = parts.LabelText;
    entry->Glyph = parts.Glyph;
    entry->Glyph->hide();
    SetCaptionLook(entry->LabelText, false, FFontSizeDefault);

    if (FAddShadow) {
        entry->Shadow = new QGraphicsDropShadowEffect(entry->Background);
        entry->Shadow->setColor(QColor(0, 0, 0, 26));
        entry->Shadow->setBlurRadius(4);
        entry->Shadow->setOffset(0, 1);
        entry->Shadow->setEnabled(false);
        entry->Background->setGraphicsEffect(entry->Shadow);
    }

    lbMenu->addItem(item);
    lbMenu->setItemWidget(item, rowWidget);
    return entry;
}

void TFListMenu::SetEntryIcon(QLabel* target, const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return;
    QString path = GlobalFunction::LoadFile(fileName);
    if (!QFileInfo::exists(path)) {
        // Icons that ship with the program are built in; a downloaded file of the same name wins.
        path = QStringLiteral(":/icons/") + fileName;
        if (!QFileInfo::exists(path))
            return;
    }
    const QPixmap pixmap = RenderImage(path, IconSize);
    if (!pixmap.isNull())
        target->setPixmap(pixmap);
}

void TFListMenu::ClearMenu()
{
    FListCheckMenu.clear();
    const QList<TListMenuSideBar*> entries = std::exchange(FListMenu, {});
    if (lbMenu)
        lbMenu->clear(); // frees the rows and the widgets in them
    qDeleteAll(entries);
}

TListMenuSideBar* TFListMenu::EntryOf(QListWidgetItem* item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(TagRole).toInt(&ok);
    if (!ok || index < 0 || index >= FListMenu.size() || FListMenu.at(index)->ListBoxItem != item)
        return nullptr;
    return FListMenu.at(index);
}

void TFListMenu::lbMenuItemClick(QListWidgetItem* item)
{
    TListMenuSideBar* entry = EntryOf(item);
    if (!entry)
        return;
    if (entry->IsHaveSubMenu) {
        if (entry->IsExpand)
            CollapseMenu(item);
        else
            ExpandMenu(item);
        return;
    }

    SelectEntry(item, true);
    const QString alias = item->data(TagStringRole).toString();
    try {
        if (Globals::Frame)
            Globals::Frame->GoFrame(alias);
    } catch (const std::exception& error) {
        // An alias the program does not know: the drawer stays open on the menu.
        HelperFunction::ShowToastMessage(QString::fromUtf8(error.what()), TTypeMessage::Information);
        return;
    }
    if (FMultiView)
        FMultiView->HideMaster();
}

void TFListMenu::ExpandMenu(QListWidgetItem* item)
{
    TListMenuSideBar* group = EntryOf(item);
    if (!group)
        return;
    const quint64 generation = FGeneration;
    const QString subHint = item->data(HintRole).toString() + QStringLiteral("_sub");
    for (int row = lbMenu->row(item) + 1; row < lbMenu->count(); ++row) {
        QListWidgetItem* subItem = lbMenu->item(row);
        if (subItem->data(HintRole).toString() != subHint)
            break;
        subItem->setHidden(false);
        // Paint each row as it appears so that the group opens row by row. Taps wait; anything
        // else that runs here may rebuild the menu, which ends the unfolding.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (generation != FGeneration)
            return;
    }
    group->IsExpand = true;
    group->Glyph->setPixmap(Glyph(FArrowUp, ArrowUpImage, GlyphSize));
    group->Glyph->setProperty("imageIndex", 1);
    ShowEntryUnselected(group);
}

void TFListMenu::CollapseMenu(QListWidgetItem* item)
{
    TListMenuSideBar* group = EntryOf(item);
    if (!group)
        return;
    const QString subHint = item->data(HintRole).toString() + QStringLiteral("_sub");
    for (int row = lbMenu->row(item) + 1; row < lbMenu->count(); ++row) {
        QListWidgetItem* subItem = lbMenu->item(row);
        if (subItem->data(HintRole).toString() != subHint)
            break;
        subItem->setHidden(true);
    }
    group->IsExpand = false;
    group->Glyph->setPixmap(Glyph(FArrowDown, ArrowDownImage, GlyphSize));
    group->Glyph->setProperty("imageIndex", 0);
    // A closed group shows where the user is.
    if (group->IsSubMenuSelected)
        SelectEntry(item, false);
}

void TFListMenu::SelectEntry(QListWidgetItem* item, bool resetOthers)
{
    TListMenuSideBar* entry = EntryOf(item);
    if (!entry)
        return;
    if (resetOthers)
        ResetSelection();
    SetCaptionLook(entry->LabelText, true, FFontSizeSelected);
    entry->ImageDefault->hide();
    entry->ImageSelected->show();
    entry->SelectedRect->show();
    if (entry->IsSubMenu) {
        if (TListMenuSideBar* group = EntryOf(entry->MasterListBoxItem)) {
            group->IsSubMenuSelected = true;
            if (!group->IsExpand)
                SelectEntry(group->ListBoxItem, false);
        }
    }
}

void TFListMenu::ShowEntryUnselected(TListMenuSideBar* entry)
{
    // Looks only: an open group keeps knowing that one of its entries is the selected one, so
    // that it shows as selected again when it closes.
    entry->ImageDefault->show();
    entry->ImageSelected->hide();
    entry->SelectedRect->hide();
    SetCaptionLook(entry->LabelText, false, FFontSizeDefault);
}

void TFListMenu::ResetSelection()
{
    for (TListMenuSideBar* entry : std::as_const(FListMenu)) {
        ShowEntryUnselected(entry);
        entry->IsSubMenuSelected = false;
    }
}

void TFListMenu::SetSelectedMenu(const QString& name)
{
    for (TListMenuSideBar* entry : std::as_const(FListMenu)) {
        if (entry->ListBoxItem->data(TagStringRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            SelectEntry(entry->ListBoxItem, true);
            return;
        }
    }
}

void TFListMenu::sbSearchTyping(const QString&)
{
    // Unfolding lets events run, and one of them may rebuild the menu: the entries seen so far are
    // gone then, so walk by position and stop at a rebuild.
    const quint64 generation = FGeneration;
    for (int i = 0; i < FListMenu.size(); ++i) {
        TListMenuSideBar* entry = FListMenu.at(i);
        if (entry->IsHaveSubMenu && !entry->IsExpand)
            ExpandMenu(entry->ListBoxItem);
        if (generation != FGeneration)
            return;
    }
}

void TFListMenu::btnPinedClick()
{
    SetPined(!FPined);
}

void TFListMenu::SetBaseColor(const QColor& value)
{
    FBaseColor = value;
    if (!FBuilt)
        return; // the controls take it when they are made
    static_cast<TColorRect*>(background)->SetColor(value);
    for (TColorRect* rect : loTemp->findChildren<TColorRect*>(QStringLiteral("reTempShadow")))
        rect->SetColor(value);
    for (TListMenuSideBar* entry : std::as_const(FListMenu))
        static_cast<TColorRect*>(entry->Background)->SetColor(value);
}

void TFListMenu::SetVisibleSearchbar(bool value)
{
    FVisibleSearchbar = value;
    if (FBuilt)
        sbSearch->setVisible(value);
}

void TFListMenu::SetVisibleSidebar(bool value)
{
    FVisibleSidebar = value;
    ApplyDockMode(value);
}

void TFListMenu::SetPined(bool value)
{
    FPined = value;
    if (FDecorated)
        btnPined->setIcon(QIcon(value ? Glyph(FPinFilled, PinFilledImage, 22) : Glyph(FPin, PinImage, 22)));
    if (FBuilt)
        StyleBook::SetStyleProperty(btnPined, "pined", value);
    ApplyDockMode(value);
}

void TFListMenu::ApplyDockMode(bool docked)
{
    if (FMultiView)
        FMultiView->SetDocked(docked);
}
