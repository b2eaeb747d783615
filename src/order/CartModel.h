#pragma once

// The lines of the open order, without widgets: the rules that turn a product choice into lines
// (merge, edit, quantity, removal), the subtotal, a stored order's lines loaded back, and what each
// entry view shows. The open order owns one; screens follow its Changed().

#include "order/ModifierChoice.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TRecordSet;

// One line of the cart, its members in the order of the cart's fields.
struct TCartLine {
    QString ItemID, RestoID, ItemName, Description, SmallDescription;
    double Price = 0;
    QString DescriptionModifier, ItemType, ParentItemID, SpecialNote;
    int Quantity = 0;
    QString Identifier; // the chosen modifier list of the entry
    int IndexOrder = 0; // the entry number
    QString ImageName;
    // Why the kitchen is to stop some of the dish (a product line going below what was sent); not
    // a cart field: it travels with the send only.
    QString VoidReason;
};

// The product a choice is made for: the current row of an "Item/GetData" record set.
struct TCartProduct {
    QString ItemID, ItemName, Description, SmallDescription, ImageName, UdtUnix;
    double Price = 0;

    // Raises ERecordSetError when a field is missing or the price is not a number.
    static TCartProduct FromRecord(TRecordSet& items);
    // The picture file the entry keeps: udt_unix, the name, ".jpg".
    QString PictureName() const;
};

struct TCartEntryRow {
    QString Caption, Value;
};

// What the view of one entry shows.
struct TCartEntryView {
    int IndexOrder = 0;
    QString ItemID, ItemName, ImageName, Note;
    double Price = 0; // the product's unit price
    int Quantity = 0;
    double Amount = 0; // quantity × (product price + the entry's modifier prices)
    // One row per run of modifier lines of one class (class name, item names joined ", "), then
    // "Special Request" with the note when the note is not blank.
    QList<TCartEntryRow> Rows;
    QStringList LineIds; // item_id of every line, product line first
};

struct TCartTotals {
    double SubTotal = 0, Tax = 0, Total = 0;
    QString SubTotalText, TaxText, TotalText; // plain number text, as the order's body writes them

    static TCartTotals Of(double subTotal, double tax, double total);
};

struct TCartAddResult {
    bool Ok = false;     // false: Error says why and the cart is as it was
    bool Merged = false; // the choice joined an equal entry
    bool Edited = false; // an entry under edit was replaced
    int IndexOrder = -1; // the entry that holds the choice now
    QString Error;
    // The entry views to rebuild: all of them, or only the new entry's appended at the end.
    bool RedrawAll() const { return Merged || Edited; }
};

class TCartModel : public QObject
{
    Q_OBJECT

public:
    // One quantity rule for the popup, "+" on an entry, a joined entry and the back-office.
    static constexpr int MaxQuantity = 9999;
    // A quantity this large is asked about before it reaches the cart (a slip of the finger).
    static constexpr int ConfirmQuantity = 100;
    static constexpr int MaxNoteLength = 500;
    static constexpr int MaxVoidReasonLength = 200;

    explicit TCartModel(QObject* parent = nullptr);
    ~TCartModel() override;

    // Gives `dataset` the fourteen cart fields (names, types, sizes, order) and opens it empty.
    static void DefineCartFields(TRecordSet& dataset);

    // The lines, kept in entry-number order (stable: a product line before its modifier lines).
    TRecordSet& QTransaction() const { return *FTransaction; }
    // The copy of the product line of the entry under edit.
    TRecordSet& QTempTransaction() const { return *FTempTransaction; }
    QList<TCartLine> Lines() const;

    // The restaurant every new line names (the open order sets it from the till's connection).
    void SetRestoID(const QString& restoId) { FRestoID = restoId; }
    int IndexOrder() const { return FIndexOrder; }
    int PreviousIndexOrder() const { return FPreviousIndexOrder; }
    QString TransIndexOrderEdit() const { return FTransIndexOrderEdit; }

    // Typed input, checked by the screen before a commit: empty when acceptable, else the message.
    static QString CheckQuantityText(const QString& text);
    static QString CheckNote(const QString& note);
    static bool NeedsQuantityConfirmation(int quantity);
    // The quantity a raw text counts as: its whole number, or `defaultValue` when it is none.
    static int QuantityFromText(const QString& text, int defaultValue);

    // Puts a choice into the cart. It joins the first entry with the same product, the same
    // modifier ids in line order and the same note (letter case counts), adding the quantity (text
    // that is no number adds 0); otherwise it becomes a new entry numbered IndexOrder (or, with
    // `isEdit`, TransIndexOrderEdit, the product taken from QTempTransaction), quantity 1 when the
    // text is no number. IndexOrder then moves on. `chosen` comes from TModifierChoice::ChosenItems.
    // The restaurant id is SetRestoID's. A line that would not fit its field (a note over
    // MaxNoteLength, too many modifiers) refuses the whole choice.
    TCartAddResult AddToCart(const TCartProduct& product, const QList<TModifierItem>& chosen,
                             const QString& quantityText, const QString& note, bool isEdit = false);
    // "Add Cart" after the modifier check: an edit replaces the entry under edit (kept as it was
    // when the new choice is refused), anything else is AddToCart.
    // An edit that is a void (EditNeedsVoidReason) is refused without `voidReason`.
    TCartAddResult Commit(const TCartProduct& product, const QList<TModifierItem>& chosen,
                          const QString& quantityText, const QString& note,
                          const QString& voidReason = QString());
    // Appends one line as given; empty, or the reason it does not fit (nothing appended then).
    QString AppendCartLine(const TCartLine& line);

    // What the kitchen holds of each entry (entry number -> quantity) as the cart's entries are
    // now: as the back-office reported it with the order's lines, or as this till just sent them.
    // Entries not listed were never sent. Reasons held are dropped (told, or nothing to tell).
    void SetSentQuantities(const QMap<int, int>& sent);
    QMap<int, int> SentQuantities() const { return FSent; }
    int SentQuantity(int indexOrder) const { return FSent.value(indexOrder); }
    // Bringing the entry to `quantity` (0: removing it) goes below what the kitchen was sent, and
    // no reason is held for it yet: a void, which needs one.
    bool NeedsVoidReason(int indexOrder, int quantity) const;
    // An edit of the entry under edit to these modifiers and quantity is a void (fewer than were
    // sent, or the dish the kitchen has changed) with no reason held yet.
    bool EditNeedsVoidReason(const QList<TModifierItem>& chosen, const QString& quantityText) const;
    // The reason held for the entry's void, and the one for entries removed (the send's own).
    QString VoidReason(int indexOrder) const { return FVoidReasons.value(indexOrder); }
    QString RemovedVoidReason() const { return FRemovedReason; }
    // Empty when acceptable, else the message.
    static QString CheckVoidReason(const QString& reason);
    // The kitchen's holdings per entry read from lines carrying "sent_quantity" (any line of an
    // entry; the largest counts); empty when the lines do not say.
    static QMap<int, int> ReadSentQuantities(TRecordSet& lines);

    // Entry operations; nothing happens for an entry number that is not in the cart. A change that
    // is a void (NeedsVoidReason) takes `voidReason`; without one nothing happens.
    // The entry's quantity moved by `step`, kept within 1..MaxQuantity; gives the new quantity, or 0.
    int ChangeQuantity(int indexOrder, int step, const QString& voidReason = QString());
    // Removes every line of the entry; gives how many.
    int RemoveEntry(int indexOrder, const QString& voidReason = QString());
    // Starts editing the entry: TransIndexOrderEdit is set and its view returned for the popup
    // (LineIds marks the modifier choice); nothing when there is no such entry.
    std::optional<TCartEntryView> StartEdit(int indexOrder);
    // Forgets an edit that was not committed (the popup opened on a product tile instead).
    void CancelEdit();

    QList<TCartEntryView> Entries() const;
    std::optional<TCartEntryView> Entry(int indexOrder) const;

    // Subtotal over every line (quantity × price), tax at `taxPercent` on top, total.
    TCartTotals CalculateTotal(double taxPercent) const;
    // The lines as a JSON array of objects of strings in field order; "[]" when empty.
    QString LinesJSON() const;
    static QString LinesJSON(const QList<TCartLine>& lines);
    // The same with each line's void_reason where it has one: what a send carries.
    static QString WireLinesJSON(const QList<TCartLine>& lines);
    // Reads lines in the cart's fields (as text, any field order); false with `error` naming the
    // first line that is no number where one is needed or does not fit its field.
    static bool ReadLines(TRecordSet& lines, QList<TCartLine>& out, QString& error);

    // Lines of a stored order replace the cart (read as ReadLines does); new entries continue
    // after the highest entry number. A line that cannot be read leaves the cart as it was.
    bool LoadLines(TRecordSet& lines, QString& error);
    void SetLines(const QList<TCartLine>& lines);
    // An empty cart, numbering from 0.
    void Clear();

signals:
    void Changed();

private:
    std::unique_ptr<TRecordSet> FTransaction;
    std::unique_ptr<TRecordSet> FTempTransaction;
    int FIndexOrder = 0;
    int FPreviousIndexOrder = 0;
    QString FTransIndexOrderEdit;
    QString FRestoID;
    QMap<int, int> FSent;
    QMap<int, QString> FSentDish; // the product and modifier ids the kitchen was sent, per entry
    QMap<int, QString> FVoidReasons;
    QString FRemovedReason;

    static QString CheckLine(const TCartLine& line);
    void AppendUnchecked(const TCartLine& line);
    int RemoveLines(int indexOrder, QList<TCartLine>* removed);
    // The entry's reason is kept while it stays below what was sent, and dropped once it is not.
    void KeepVoidReason(int indexOrder, const QString& reason);
    std::optional<TCartLine> ProductLine(int indexOrder) const;
};
