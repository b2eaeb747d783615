#pragma once

// Shows a receipt document in a list box, one list item per line, painted like paper. Each list
// box has its own document (the payment frame's receipt and the printer settings' layout live
// side by side). In the editing view a check column on the left ticks layout lines in and out.

#include <QListWidget>
#include <QObject>
#include <QPointer>

class TReceiptDocument;
class QScrollArea;
class TReceiptLineDelegate;
struct TReceiptLine;

class TReceiptListView : public QObject
{
    Q_OBJECT
public:
    // The view of `list`, made on first use; it lives as long as the list.
    static TReceiptListView* Of(QListWidget* list);
    // A receipt on paper in a scroll box of its own ("vsReceipt" holding "lbReceipt", which grows
    // with its content), made in `owner`; the screens that show a receipt share it.
    static QListWidget* AddPaper(QWidget* owner, QScrollArea*& scroll);

    TReceiptDocument& Document() { return *FDocument; }
    QListWidget* List() const { return FList; }

    bool Editing() const { return FEditing; }
    void SetEditing(bool editing);
    // The list takes the height of its content (it sits in a scroll box of its own).
    void SetGrowWithContent(bool grow);

    // Width of the tick column in the editing view: a finger's width.
    static constexpr int CheckColumnWidth = 44;
    // Screen pixels per printer dot of the document.
    qreal Scale() const { return FScale; }
    static constexpr qreal MaxScale = 1.0;
    // The height a line takes in this list (a layout line is a finger high while editing).
    int ShownHeight(const TReceiptLine& line) const;

signals:
    // A line was tapped outside the tick column.
    void LineTapped(int index);
    // The editing view's check mark of line `index` was tapped (the line's Checked changed).
    void LineTicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TReceiptListView(QListWidget* list);

    QPointer<QListWidget> FList;
    QPointer<QWidget> FViewport;
    TReceiptDocument* FDocument;
    TReceiptLineDelegate* FDelegate;
    bool FEditing = false;
    bool FGrow = false;
    qreal FScale = 1.0;

    void Rebuild();
    void AddItem(int index);
    void UpdateItem(int index);
    void FollowWidth();
    void FitHeight();
};
