/*
 * Shows a receipt document in a list widget, one item per line, scaled from printer dots to the
 * screen. The document's signals add, update or rebuild the items, and the delegate draws each
 * item straight from its document line. The scale follows the viewport's width and the paper's,
 * less the check column while editing. Mouse releases on the viewport go the other way: they
 * toggle a line's check mark in the document or are reported as taps.
 */
#include "printing/ReceiptListView.h"

#include "printing/ReceiptDocument.h"
#include "printing/ReceiptPainter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Draws and measures an item from the document line whose index is stored under Qt::UserRole; the
// item itself holds no drawing content.
class TReceiptLineDelegate : public QStyledItemDelegate
{
public:
    TReceiptLineDelegate(TReceiptListView* view, QObject* parent) : QStyledItemDelegate(parent), FView(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.data(Qt::UserRole).toInt();
        TReceiptDocument& document = FView->Document();
        if (row < 0 || row >= document.LineCount())
            return;
        const TReceiptLine& line = document.Line(row);
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        int left = option.rect.left();
        if (FView->Editing()) {
            // Lines not built from the layout get no box, but the column is still skipped below so
            // that all lines start at the same place.
            if (!line.Detail.isEmpty()) {
                QStyleOptionButton box;
                const int size = 22;
                box.rect = QRect(left + (TReceiptListView::CheckColumnWidth - size) / 2,
                                 option.rect.top() + (option.rect.height() - size) / 2, size, size);
                box.state = QStyle::State_Enabled | (line.Checked ? QStyle::State_On : QStyle::State_Off);
                QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
            }
            left += TReceiptListView::CheckColumnWidth;
        }
        // The document is laid out in printer dots; the screen shows it scaled, centred.
        const qreal scale = FView->Scale();
        // QRect::right() is left + width - 1, hence the + 1. In a row 500 pixels wide at scale 1,
        // a 384-dot receipt starts at (500 - 384) / 2 = 58.
        const int shownWidth = int(document.Width() * scale);
        left += std::max(0, (option.rect.right() + 1 - left - shownWidth) / 2);
        // Moved before scaling, so the offset counts in screen pixels; the clip and the painting
        // after it count in printer dots.
        painter->translate(left, option.rect.top());
        painter->scale(scale, scale);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setClipRect(QRect(0, 0, document.Width(), line.Height));
        TReceiptPainter::PaintLine(*painter, document, line, document.Width());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.data(Qt::UserRole).toInt();
        TReceiptDocument& document = FView->Document();
        if (row < 0 || row >= document.LineCount())
            return {};
        return {int(document.Width() * FView->Scale()), FView->ShownHeight(document.Line(row))};
    }

private:
    TReceiptListView* FView;
};

// Gives one view per list: the view is a direct child of the list, so a second call finds it again
// and it is destroyed along with the list.
TReceiptListView* TReceiptListView::Of(QListWidget* list)
{
    if (!list)
        return nullptr;
    if (auto* view = list->findChild<TReceiptListView*>(QString(), Qt::FindDirectChildrenOnly))
        return view;
    return new TReceiptListView(list);
}

// Here the list is made as tall as its receipt and the surrounding scroll area does the scrolling.
// The stretch below the list keeps a short receipt at the top.
QListWidget* TReceiptListView::AddPaper(QWidget* owner, QScrollArea*& scroll)
{
    scroll = new QScrollArea(owner);
    scroll->setObjectName(QStringLiteral("vsReceipt"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* paper = new QWidget();
    paper->setObjectName(QStringLiteral("loReceiptPaper"));
    auto* paperColumn = new QVBoxLayout(paper);
    paperColumn->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(paper);
    list->setObjectName(QStringLiteral("lbReceipt"));
    list->setFrameShape(QFrame::NoFrame);
    paperColumn->addWidget(list);
    paperColumn->addStretch(1);
    scroll->setWidget(paper);
    Of(list)->SetGrowWithContent(true);
    return list;
}

TReceiptListView::TReceiptListView(QListWidget* list)
    : QObject(list), FList(list), FDocument(new TReceiptDocument(this)),
      FDelegate(new TReceiptLineDelegate(this, this))
{
    list->setItemDelegate(FDelegate);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No scroll bars: the receipt keeps one width whatever its length (a bar appearing would lay
    // it out again, narrower); a finger scrolls it.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(list->viewport(), QScroller::TouchGesture);
    list->setUniformItemSizes(false);
    // FitHeight adds up line heights alone; spacing between items would push the last lines out of
    // the fixed height.
    list->setSpacing(0);
    FViewport = list->viewport();
    FViewport->installEventFilter(this);
    connect(FDocument, &TReceiptDocument::Cleared, this, &TReceiptListView::Rebuild);
    connect(FDocument, &TReceiptDocument::Relaid, this, [this] {
        // A new paper width changes the scale as well.
        const qreal before = FScale;
        FollowWidth();
        // FollowWidth rebuilds by itself when the scale changes. After a new font family the scale
        // stays the same while line heights may differ, so the rebuild has to happen here.
        if (qFuzzyCompare(before, FScale))
            Rebuild();
    });
    connect(FDocument, &TReceiptDocument::LineAdded, this, &TReceiptListView::AddItem);
    connect(FDocument, &TReceiptDocument::LineChanged, this, &TReceiptListView::UpdateItem);
    FollowWidth();
    Rebuild();
}

void TReceiptListView::SetEditing(bool editing)
{
    if (FEditing == editing)
        return;
    FEditing = editing;
    // The check column takes width from the receipt, which can change the scale. The rebuild after
    // it is needed even at an unchanged scale, because lines with a layout type get another
    // minimum height.
    FollowWidth();
    Rebuild();
}

int TReceiptListView::ShownHeight(const TReceiptLine& line) const
{
    // Rounded up so that the last row of pixels is not cut: a 40-dot line at scale 0.83 is 33.2
    // and takes 34 pixels.
    const int height = int(std::ceil(line.Height * FScale));
    // A line that is ticked or tapped while editing is a finger high, whatever it holds.
    if (FEditing && !line.Detail.isEmpty())
        return std::max(height, CheckColumnWidth);
    return height;
}

void TReceiptListView::SetGrowWithContent(bool grow)
{
    FGrow = grow;
    FitHeight();
}

bool TReceiptListView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two events that matter are looked at: others also arrive while the list is being
    // destroyed, when it must not be touched.
    const bool wanted = event->type() == QEvent::Resize || event->type() == QEvent::MouseButtonRelease;
    if (wanted && FList && watched == FViewport) {
        if (event->type() == QEvent::Resize) {
            FollowWidth();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = FList->itemAt(mouse->position().toPoint());
            if (item) {
                const int row = item->data(Qt::UserRole).toInt();
                TReceiptLine& line = FDocument->Line(row);
                // While editing, a release in the check column never counts as a tap, even on a
                // line without a box. Outside editing the whole width taps.
                if (FEditing && mouse->position().x() < CheckColumnWidth) {
                    if (!line.Detail.isEmpty()) {
                        line.Checked = !line.Checked;
                        // The document lays the line out and the item is refreshed before
                        // LineTicked goes out, so its receivers see the finished state.
                        FDocument->Changed(row);
                        emit LineTicked(row);
                    }
                } else {
                    emit LineTapped(row);
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TReceiptListView::Rebuild()
{
    if (!FList)
        return;
    FList->clear();
    for (int i = 0; i < FDocument->LineCount(); ++i)
        AddItem(i);
    // For an empty document the loop adds nothing, and without this call a growing list would keep
    // its former height.
    FitHeight();
}

// Items are appended in document order, so an item's position equals its line's index; UpdateItem
// relies on that when it looks the item up.
void TReceiptListView::AddItem(int index)
{
    if (!FList)
        return;
    auto* item = new QListWidgetItem();
    item->setData(Qt::UserRole, index);
    item->setFlags(Qt::ItemIsEnabled);
    FList->addItem(item);
    UpdateItem(index);
}

void TReceiptListView::UpdateItem(int index)
{
    if (!FList || index >= FList->count())
        return;
    QListWidgetItem* item = FList->item(index);
    const TReceiptLine& line = FDocument->Line(index);
    // The same size as the delegate's sizeHint gives; the two must stay in step.
    item->setSizeHint(QSize(int(FDocument->Width() * FScale), ShownHeight(line)));
    // A hidden line keeps its item, so the positions of the lines after it still match the
    // document.
    item->setHidden(line.Hidden);
    // The layout type is the line's detail text, as the rest of the program reads it.
    item->setData(Qt::UserRole + 1, line.Detail);
    item->setData(Qt::AccessibleTextRole, line.Labels.isEmpty() ? line.OwnText : line.Labels.front().Text);
    FitHeight();
    FList->viewport()->update();
}

void TReceiptListView::FollowWidth()
{
    if (!FList)
        return;
    const int width = FList->viewport()->width() - (FEditing ? CheckColumnWidth : 0);
    // Never larger than the paper's dots: a wide screen shows a receipt, not a poster.
    const qreal scale = std::clamp(qreal(width) / std::max(1, FDocument->Width()), 0.25, MaxScale);
    // A resize that changes only the height, such as the one FitHeight causes, stops here;
    // otherwise resizing and rebuilding could set each other off again.
    if (qFuzzyCompare(scale, FScale))
        return;
    // Set before rebuilding, since the item sizes are computed from FScale. A 300-pixel width for
    // 384 dots gives about 0.78, if MaxScale allows it.
    FScale = scale;
    Rebuild();
}

// Sums the same rounded heights the items use, plus the frame above and below, so the list shows
// its whole content without scrolling. Hidden lines take no room.
void TReceiptListView::FitHeight()
{
    if (!FList || !FGrow)
        return;
    int height = FList->frameWidth() * 2;
    for (int i = 0; i < FDocument->LineCount(); ++i)
        if (!FDocument->Line(i).Hidden)
            height += ShownHeight(FDocument->Line(i));
    FList->setFixedHeight(height);
}
