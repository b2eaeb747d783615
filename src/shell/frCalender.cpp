/*
 * Shows a calendar card on which a day, month or year can be picked, and reports a picked day
 * through DateSelected. One grid, lbDate, is refilled for the three views, and IsDate, IsMonth or
 * IsYear says which one it holds. The tags on lblYear and lblMonth hold what is on view, while
 * FYearSelected, FMonthSelected and FDateSelected hold the choice. The selection circle becomes a
 * child of the chosen cell, so it has to be parked before the grid is cleared. Each refill starts
 * tiResize, which then fits the card's height to the rows.
 */
#include "frCalender.h"

#include "foundation/ProcessFormat.h"
#include "shell/StyleBook.h"
#include "shell/StylePalette.h"
#include "shell/TapFilter.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace
{

// Painted, not styled: the selection circle and the today ring. Text colours are the style
// sheet's, by object name and by a cell's look.
const QColor kAccent = QColor::fromRgba(StylePalette::Rgba("CalendarAccent"));
const QColor kCard = QColor::fromRgba(StylePalette::Rgba("Card"));

constexpr int kGridMargin = 8;  // the grid's left and right margin in the card
constexpr int kGridTop = 72;    // where the grid starts; the header's title row is above it
constexpr int kCardBottom = 16; // room below the grid, inside the card's rounded bottom
constexpr int kArrowSize = 44;
constexpr int kMinTouch = 44; // the year and month labels are tapped too
// On a wide window the card stays a picker's size, centred, rather than growing cells too tall
// to fit the window.
constexpr int kMaxCardWidth = 420;

const char* const kTag = "tag";

// The weekday names start on a Sunday; 1 January 2023 was one.
const QDate kSunday(2023, 1, 1);

void SetLabelFont(QLabel* label, int pixelSize, bool bold)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
}

QString Format(const QString& pattern, const QDate& date)
{
    // The patterns are those of ProcessFormat, where "mmmm" is the month name; Qt's own formats
    // write it "MMMM". startOfDay() gives a valid time even on a day that has no midnight because
    // the clocks change.
    return ProcessFormat::FormatDateTime(pattern, date.startOfDay());
}

int Tag(const QObject* object)
{
    // An object whose tag was never set reads as 0.
    return object->property(kTag).toInt();
}

void SetTag(QObject* object, int value)
{
    object->setProperty(kTag, value);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TCalenderItem::TCalenderItem(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // The grid decides which cell a tap hits.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Month and year cells keep this look, since only ShowDays sets another.
    SetLook(QStringLiteral("future"));
}

void TCalenderItem::SetLook(const QString& look)
{
    StyleBook::SetStyleProperty(this, "look", look);
    // Polishing again gives the cell the style sheet's font: its own goes back on.
    if (FPixelSize > 0)
        SetFont(FPixelSize, FBold);
}

QString TCalenderItem::Look() const
{
    return property("look").toString();
}

void TCalenderItem::SetFont(int pixelSize, bool bold)
{
    FPixelSize = pixelSize;
    FBold = bold;
    QFont cellFont = font();
    cellFont.setPixelSize(pixelSize);
    cellFont.setBold(bold);
    setFont(cellFont);
}

// ---------------------------------------------------------------------------------------------

TCalenderList::TCalenderList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lbDate"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The grid decides which cell a tap hits.
    TapFilter::OnTapAt(this, [this](QPoint pos) { TapAt(pos); });
}

// Deletes the cells with everything parented to them. That disposes of the today mark, but it
// would take the selection circle too, hence ParkSelection beforehand. Pointers to cells are
// invalid afterwards.
void TCalenderList::Clear()
{
    for (TCalenderItem* item : std::as_const(FItems))
        delete item;
    FItems.clear();
}

void TCalenderList::SetColumns(int columns)
{
    // At least one column, because CellSize, ContentHeight and PlaceItem divide by this.
    FColumns = std::max(1, columns);
    for (TCalenderItem* item : std::as_const(FItems))
        PlaceItem(item);
}

double TCalenderList::CellSize() const
{
    // Cells are square, so the width alone sets their size: a grid 344 wide has cells of 49.14 in
    // 7 columns and of 86 in 4.
    return static_cast<double>(width()) / FColumns;
}

TCalenderItem* TCalenderList::AddItem(const QString& text)
{
    auto* item = new TCalenderItem(this);
    item->setText(text);
    // Taken before the append, so the first cell has index 0. Placement and the tap lookup both
    // count on this order.
    item->Index = Count();
    FItems.append(item);
    PlaceItem(item);
    // A child added to a parent that is already visible stays hidden until it is shown.
    item->show();
    return item;
}

int TCalenderList::ContentHeight() const
{
    // Rounds up to whole rows: 41 cells in 7 columns give 47 / 7 = 6 rows, which at 49.14 make a
    // height of 295.
    const int rows = (Count() + FColumns - 1) / FColumns;
    return static_cast<int>(std::lround(rows * CellSize()));
}

// Rounds the edges of a cell rather than its size, so neighbours share an edge and leave no gap.
// At 49.14 per cell, column 2 runs from 98 to 147 and column 3 from 147 to 197, one pixel wider.
void TCalenderList::PlaceItem(TCalenderItem* item) const
{
    const double size = CellSize();
    const int column = item->Index % FColumns;
    const int row = item->Index / FColumns;
    const int left = static_cast<int>(std::lround(column * size));
    const int right = static_cast<int>(std::lround((column + 1) * size));
    const int top = static_cast<int>(std::lround(row * size));
    const int bottom = static_cast<int>(std::lround((row + 1) * size));
    item->setGeometry(left, top, right - left, bottom - top);
}

void TCalenderList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (TCalenderItem* item : std::as_const(FItems))
        PlaceItem(item);
}

// The reverse of PlaceItem, with the unrounded cell size. At 49.14 per cell in 7 columns, a tap at
// (100, 60) is column 2, row 1, so index 9. A tap after the last cell finds no index and is
// dropped.
void TCalenderList::TapAt(QPoint pos)
{
    const double size = CellSize();
    // A grid without width has no cells to hit, and the divisions below need a size above 0.
    if (size <= 0)
        return;
    const int column = std::min(FColumns - 1, static_cast<int>(pos.x() / size));
    const int row = static_cast<int>(pos.y() / size);
    const int index = row * FColumns + column;
    // The slot may clear the grid and delete this very cell, so nothing uses the cell after the
    // signal.
    if (index >= 0 && index < Count())
        emit ItemClick(FItems.at(index));
}

// ---------------------------------------------------------------------------------------------

TCalenderCircle::TCalenderCircle(const QColor& fill, const QColor& stroke, int strokeWidth, QWidget* parent)
    : QWidget(parent), FFill(fill), FStroke(stroke), FStrokeWidth(strokeWidth), FText(new QLabel(this))
{
    FText->setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCalenderCircle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 3 pixels free on each side. The pen is centred on the outline, so its width comes off
    // too: a cell of 50 with a stroke of 2 gets a diameter of 42, or 44 with the stroke.
    const double diameter = std::min(width(), height()) - 6.0 - FStrokeWidth;
    const QRectF circle((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
    painter.setBrush(FFill);
    if (FStrokeWidth > 0)
        painter.setPen(QPen(FStroke, FStrokeWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawEllipse(circle);
}

void TCalenderCircle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FText->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------

TFCalender::TFCalender(QWidget* owner) : TOverlayCard(owner, QStringLiteral("background"))
{
    setObjectName(QStringLiteral("TFCalender"));
    resize(360, 720);

    background = Veil();
    OnVeilTap([this] { backgroundClick(); });

    loDate = new QWidget(this);
    loDate->setObjectName(QStringLiteral("loDate"));

    // Siblings created later lie on top, so the order here matters: the card's face, the header
    // band, the grid, then the labels and arrows.
    reDate = new QFrame(loDate);
    reDate->setObjectName(QStringLiteral("reDate"));

    reHeader = new QFrame(loDate);
    reHeader->setObjectName(QStringLiteral("reHeader"));
    auto* headerShadow = new QGraphicsDropShadowEffect(reHeader);
    headerShadow->setBlurRadius(14);
    headerShadow->setOffset(0, 3);
    headerShadow->setColor(QColor(0, 0, 0, 60));
    reHeader->setGraphicsEffect(headerShadow);

    lbDate = new TCalenderList(loDate);
    connect(lbDate, &TCalenderList::ItemClick, this, &TFCalender::lbDateItemClick);

    lblYear = new QLabel(loDate);
    lblYear->setObjectName(QStringLiteral("lblYear"));
    lblMonth = new QLabel(loDate);
    lblMonth->setObjectName(QStringLiteral("lblMonth"));
    for (QLabel* label : {lblYear, lblMonth}) {
        SetLabelFont(label, 24, true);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumSize(kMinTouch, kMinTouch);
        label->setCursor(Qt::PointingHandCursor);
    }
    TapFilter::OnTap(lblYear, [this] { lblYearClick(); });
    TapFilter::OnTap(lblMonth, [this] { lblMonthClick(); });

    Previous = new QToolButton(loDate);
    Previous->setObjectName(QStringLiteral("Previous"));
    Previous->setIcon(QIcon(QStringLiteral(":/icons/calendar-previous.svg")));
    Next = new QToolButton(loDate);
    Next->setObjectName(QStringLiteral("Next"));
    Next->setIcon(QIcon(QStringLiteral(":/icons/calendar-next.svg")));
    for (QToolButton* arrow : {Previous, Next}) {
        arrow->setIconSize(QSize(kArrowSize - 8, kArrowSize - 8));
        arrow->setAutoRaise(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setCursor(Qt::PointingHandCursor);
    }
    connect(Previous, &QToolButton::clicked, this, &TFCalender::PreviousClick);
    connect(Next, &QToolButton::clicked, this, &TFCalender::NextClick);

    ciSelected = new TCalenderCircle(kAccent, Qt::transparent, 0, this);
    ciSelected->setObjectName(QStringLiteral("ciSelected"));
    lblText = ciSelected->Text();
    lblText->setObjectName(QStringLiteral("lblText"));
    SetLabelFont(lblText, 16, true);
    auto* selectionShadow = new QGraphicsDropShadowEffect(ciSelected);
    selectionShadow->setBlurRadius(10);
    selectionShadow->setOffset(0, 2);
    QColor glow = kAccent;
    glow.setAlpha(110);
    selectionShadow->setColor(glow);
    ciSelected->setGraphicsEffect(selectionShadow);

    // Hidden below and used as a pattern: PlaceTodayMark copies its colours, stroke and label font
    // into the cell of today.
    ciTempDateNow = new TCalenderCircle(kCard, kAccent, 2, this);
    ciTempDateNow->setObjectName(QStringLiteral("ciTempDateNow"));
    lblTextNow = ciTempDateNow->Text();
    lblTextNow->setObjectName(QStringLiteral("lblTextNow"));
    SetLabelFont(lblTextNow, 14, false);
    ciTempDateNow->hide();

    tiResize = new QTimer(this);
    tiResize->setObjectName(QStringLiteral("tiResize"));
    // The handler stops the timer, so it fires once per start. Starting it again while it waits
    // restarts the 10 ms, and a burst of changes ends in one resize.
    tiResize->setInterval(10);
    connect(tiResize, &QTimer::timeout, this, &TFCalender::tiResizeTimer);

    loDate->resize(loDate->width(), 420);
    SetCard(loDate);
    LayoutHeader();

    const QDateTime now = QDateTime::currentDateTime();
    FDateTimeSelected = now;
    FYearSelected = static_cast<quint16>(now.date().year());
    FMonthSelected = static_cast<quint16>(now.date().month());
    FDateSelected = static_cast<quint16>(now.date().day());
    StoreSelection();
    // Today is the first selection, so this puts the circle on today's cell and the next call
    // takes it off again.
    ShowDays(FDateTimeSelected.date());
    // Opens on the current month with only the today mark.
    ParkSelection();
}

// Selects a date from code and shows its month, without emitting DateSelected. An invalid value
// changes nothing. The selected fields have to be set before ShowDays, which compares each day
// with them to place the circle.
void TFCalender::SetDateTimeSelected(const QDateTime& value)
{
    if (!value.isValid())
        return;
    FDateTimeSelected = value;
    FYearSelected = static_cast<quint16>(value.date().year());
    FMonthSelected = static_cast<quint16>(value.date().month());
    FDateSelected = static_cast<quint16>(value.date().day());
    StoreSelection();
    ParkSelection();
    // The month and year views hide this label. It must be back before ShowDays, whose
    // LayoutHeader leaves a hidden month out when centring the title.
    lblMonth->show();
    ShowDays(value.date());
}

int TFCalender::YearShown() const
{
    return Tag(lblYear);
}

int TFCalender::MonthShown() const
{
    return Tag(lblMonth);
}

// A window 1000 wide gives a card 420 wide at x 290; one of 360 is filled from side to side. The
// card stays at the top in both cases.
QRect TFCalender::CardRect(int height) const
{
    const int cardWidth = std::min(width(), kMaxCardWidth);
    return QRect((width() - cardWidth) / 2, 0, cardWidth, height);
}

void TFCalender::ResetMode()
{
    IsDate = false;
    IsMonth = false;
    IsYear = false;
}

// Also moves the view's tags to the selection, so that YearShown and MonthShown report the
// selected month.
void TFCalender::StoreSelection()
{
    SetTag(lblYear, FYearSelected);
    SetTag(lblMonth, FMonthSelected);
    lbDate->Tag = FDateSelected;
}

// Takes the circle out of its cell, so that clearing the grid does not delete it and leave
// ciSelected and lblText dangling.
void TFCalender::ParkSelection()
{
    ciSelected->hide();
    ciSelected->setParent(this);
}

void TFCalender::PlaceSelection(TCalenderItem* cell, int day)
{
    // setParent() hides a widget, even one that was visible, so show() has to follow.
    ciSelected->setParent(cell);
    ciSelected->setGeometry(cell->rect());
    // The circle covers the cell's own number, so the day is written again on top of it.
    lblText->setText(QString::number(day));
    ciSelected->show();
    ciSelected->raise();
}

void TFCalender::PlaceTodayMark(TCalenderItem* cell, int day)
{
    // A new mark for each filling of the grid; it belongs to the cell and goes with it in Clear.
    auto* mark = new TCalenderCircle(ciTempDateNow->Fill(), ciTempDateNow->Stroke(),
                                     ciTempDateNow->StrokeWidth(), cell);
    mark->setObjectName(QStringLiteral("ciDateNow"));
    mark->Text()->setFont(lblTextNow->font());
    mark->Text()->setObjectName(lblTextNow->objectName());
    mark->Text()->setText(QString::number(day));
    mark->setGeometry(cell->rect());
    mark->show();
}

void TFCalender::SetHeaderHeight(int height)
{
    FHeaderHeight = height;
    reHeader->setGeometry(0, 0, loDate->width(), height);
}

void TFCalender::ShowDays(const QDate& date)
{
    // Stepping past the calendar's range (before year 1 or after 9999) leaves the view as it is.
    if (!date.isValid())
        return;
    // Has to come before Clear, as the circle may sit in one of the cells about to be deleted.
    ParkSelection();
    lbDate->Clear();
    lbDate->SetColumns(7);
    // The coloured header runs behind the weekday row (121 at the design size).
    SetHeaderHeight(kGridTop + static_cast<int>(std::lround(lbDate->CellSize())));

    // The weekday names take indexes 0 to 6, which lbDateItemClick relies on to ignore taps on
    // them.
    for (int i = 0; i < 7; ++i) {
        TCalenderItem* cell = lbDate->AddItem(Format(QStringLiteral("ddd"), kSunday.addDays(i)));
        cell->SetLook(QStringLiteral("weekday"));
        cell->SetFont(14, true);
    }

    const QDate first(date.year(), date.month(), 1);
    // Qt counts Monday as 1 and Sunday as 7, and the remainder turns Sunday into 0. March 2023
    // began on a Wednesday: 3 blanks, and day 1 lands at index 7 + 3 = 10.
    const int blanks = first.dayOfWeek() % 7; // Sunday 0 ... Saturday 6
    for (int i = 0; i < blanks; ++i) {
        TCalenderItem* cell = lbDate->AddItem(QString());
        cell->SetLook(QStringLiteral("blank"));
    }

    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    // In another month than the selected one no day matches, and the circle stays parked.
    const QDate selected(FYearSelected, FMonthSelected, FDateSelected);
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate current(first.year(), first.month(), day);
        TCalenderItem* cell = lbDate->AddItem(QString::number(day));
        cell->SetFont(14, false);
        // Days already begun, today included, are drawn as past.
        cell->SetLook(now > current.startOfDay() ? QStringLiteral("past") : QStringLiteral("future"));
        if (current == selected)
            PlaceSelection(cell, day);
        if (current == today) {
            PlaceTodayMark(cell, day);
            // The mark was just added above a circle in the same cell; when today is also the
            // selected day, the circle has to win.
            ciSelected->raise();
        }
    }

    lblYear->setText(Format(QStringLiteral("yyyy"), first));
    lblMonth->setText(Format(QStringLiteral("mmmm"), first));
    // Step and the click handlers read the month on view back from these tags.
    SetTag(lblYear, first.year());
    SetTag(lblMonth, first.month());
    ResetMode();
    IsDate = true;
    // Places the new title at once; the card's height waits for the timer.
    LayoutHeader();
    tiResize->start();
}

// Callers must park the selection first, since the grid is cleared here without doing so.
// lblMonthClick does.
void TFCalender::ShowMonths()
{
    lbDate->Clear();
    lbDate->SetColumns(4);
    // No weekday row in this view, so the header ends where the grid starts.
    SetHeaderHeight(lbDate->y());
    for (int month = 1; month <= 12; ++month) {
        // Only the month's name is used; the year 2000 does not matter.
        TCalenderItem* cell = lbDate->AddItem(Format(QStringLiteral("mmm"), QDate(2000, month, 1)));
        cell->Tag = month;
        cell->SetFont(14, true);
    }
    ResetMode();
    IsMonth = true;
    LayoutHeader();
    tiResize->start();
}

// Shows 12 years from the given one. As in ShowMonths, the selection must already be parked:
// lblYearClick does it, and Step gets here only from the year view.
void TFCalender::ShowYears(int year)
{
    lbDate->Clear();
    lbDate->SetColumns(4);
    SetHeaderHeight(lbDate->y());
    for (int i = 0; i < 12; ++i) {
        TCalenderItem* cell = lbDate->AddItem(QString::number(year + i));
        cell->Tag = year + i;
        cell->SetFont(14, true);
    }
    lblYear->setText(QStringLiteral("%1 - %2").arg(year).arg(year + 11));
    // In this view the tag is the first year of the page, not a chosen year. Step adds 12 to it,
    // so 2023 - 2034 is followed by 2035 - 2046.
    SetTag(lblYear, year);
    ResetMode();
    IsYear = true;
    LayoutHeader();
    tiResize->start();
}

void TFCalender::lblMonthClick()
{
    ParkSelection();
    // Hidden before the view is built, so that LayoutHeader centres the year alone.
    lblMonth->hide();
    ShowMonths();
}

void TFCalender::lblYearClick()
{
    ParkSelection();
    lblMonth->hide();
    ShowYears(Tag(lblYear));
}

// Acts by the view the grid holds: a day is selected and announced, while a month or a year only
// leads back to the days, with the selection unchanged.
void TFCalender::lbDateItemClick(TCalenderItem* item)
{
    if (!item)
        return;
    if (IsDate) {
        // Skips the blanks before the first day and the weekday row.
        if (item->text().isEmpty() || item->Index <= 6)
            return;
        const int day = item->text().toInt();
        // The cell knows only its day number; year and month come from the tags of the view.
        const QDate date(Tag(lblYear), Tag(lblMonth), day);
        if (!date.isValid())
            return;
        FYearSelected = static_cast<quint16>(date.year());
        FMonthSelected = static_cast<quint16>(date.month());
        FDateSelected = static_cast<quint16>(day);
        StoreSelection();
        PlaceSelection(item, day);
        // A picked day starts at its first moment, so a time given through SetDateTimeSelected is
        // lost.
        FDateTimeSelected = date.startOfDay();
        // Sent last, so that a slot finds the new selection in place.
        emit DateSelected(date);
    } else if (IsMonth) {
        SetTag(lblMonth, item->Tag);
        // ShowDays deletes the tapped cell, so item must not be used after this call.
        ShowDays(QDate(Tag(lblYear), item->Tag, 1));
        lblMonth->show();
        // ShowDays laid the title out while the month was still hidden, so it is centred again
        // with both labels.
        LayoutHeader();
    } else if (IsYear) {
        SetTag(lblYear, item->Tag);
        // Keeps the month that was on view before the year list opened.
        ShowDays(QDate(item->Tag, Tag(lblMonth), 1));
        lblMonth->show();
        LayoutHeader();
    }
}

void TFCalender::Step(int direction)
{
    if (IsDate) {
        ParkSelection();
        // Always from the first of the month shown, whatever day is selected.
        ShowDays(QDate(Tag(lblYear), Tag(lblMonth), 1).addMonths(direction));
    } else if (IsMonth) {
        const int year = Tag(lblYear) + direction;
        // The month names are the same in every year, so only the title changes and the cells
        // stay.
        SetTag(lblYear, year);
        lblYear->setText(QString::number(year));
        LayoutHeader();
    } else if (IsYear) {
        ShowYears(Tag(lblYear) + 12 * direction);
    }
}

void TFCalender::NextClick()
{
    Step(1);
}

void TFCalender::PreviousClick()
{
    Step(-1);
}

void TFCalender::tiResizeTimer()
{
    tiResize->stop();
    // Six rows of 49.14 give 295 + 72 + 16 = 383.
    const int height = lbDate->ContentHeight() + lbDate->y() + kCardBottom;
    loDate->setGeometry(CardRect(height));
    reDate->setGeometry(0, 0, loDate->width(), height);
    // LayoutHeader never makes the grid lower, so this is where it shrinks when a month needs
    // fewer rows.
    lbDate->resize(lbDate->width(), lbDate->ContentHeight());
}

void TFCalender::backgroundClick()
{
    // Deferred, as the tap that led here is still being handled. Closing this way emits no
    // DateSelected.
    deleteLater();
}

void TFCalender::LayoutHeader()
{
    const int width = loDate->width();
    reDate->setGeometry(0, 0, width, loDate->height());
    reHeader->setGeometry(0, 0, width, FHeaderHeight);
    lbDate->setGeometry(kGridMargin, kGridTop, std::max(0, width - 2 * kGridMargin),
                        std::max(lbDate->height(), lbDate->ContentHeight()));

    const int arrowTop = (kGridTop - kArrowSize) / 2;
    Previous->setGeometry(kGridMargin, arrowTop, kArrowSize, kArrowSize);
    Next->setGeometry(width - kGridMargin - kArrowSize, arrowTop, kArrowSize, kArrowSize);

    lblYear->adjustSize();
    lblMonth->adjustSize();
    const int gap = 10;
    // isVisible() would be false until the calendar itself is on screen, and the constructor
    // already lays out the title.
    const bool monthShown = !lblMonth->isHidden();
    const int total = lblYear->width() + (monthShown ? lblMonth->width() + gap : 0);
    // In a card of 360, a month 60 wide and a year 70 wide make 140 with the gap, so the month
    // starts at 110 and the year at 180.
    int x = (width - total) / 2;
    if (monthShown) {
        lblMonth->move(x, (kGridTop - lblMonth->height()) / 2);
        x += lblMonth->width() + gap;
    }
    lblYear->move(x, (kGridTop - lblYear->height()) / 2);
    lblYear->raise();
    lblMonth->raise();
}

QRect TFCalender::CardGeometry()
{
    return CardRect(loDate->height());
}

void TFCalender::resizeEvent(QResizeEvent* event)
{
    TOverlayCard::resizeEvent(event);
    // Only the day view's header depends on the width: (360 - 16) / 7 rounds to 49, so 121. It is
    // worked out from loDate because lbDate gets its new width only in LayoutHeader below.
    if (IsDate)
        FHeaderHeight = kGridTop + static_cast<int>(std::lround((loDate->width() - 2 * kGridMargin) / 7.0));
    LayoutHeader();
    // A new width changes the cell size, and with it the height the card needs.
    tiResize->start();
}
