/*
 * Keeps an order's cart as rows of a record set, where an entry is one product line plus its
 * modifier lines under a shared entry number. AddToCart and Commit turn a choice into such rows or
 * join it to an equal entry, while the views, totals and JSON are derived again from the rows on
 * each call. GroupEntries rebuilds entries from adjacent rows, so the cart must stay sorted by
 * entry number. Beside the rows, the model remembers what the kitchen was sent per entry, and
 * changes that take some of it back need a reason. Reading methods also move the cart's cursor and
 * leave it on the first row, so don't call them while looping over the same record set.
 */
#include "order/CartModel.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace
{

// Positions of the cart's fields; DefineCartFields creates them in this order.
enum TCartField {
    cfItemID,
    cfRestoID,
    cfItemName,
    cfDescription,
    cfSmallDescription,
    cfPrice,
    cfDescriptionModifier,
    cfItemType,
    cfParentItemID,
    cfSpecialNote,
    cfQuantity,
    cfIdentifier,
    cfIndexOrder,
    cfImageName,
    cfCount
};

// Size limits the characters of a String field and is checked by CheckLine; the number fields
// carry 0, which is not used as a limit.
struct TCartFieldDef {
    const char* Name;
    TFieldType Type;
    int Size;
};

// The rows must follow TCartField one for one, because code here finds a field by its position. A
// row missing at the end would still compile and leave a null Name.
constexpr std::array<TCartFieldDef, cfCount> CartFields = {{
    {"item_id", TFieldType::String, 40},
    {"resto_id", TFieldType::String, 11},
    {"item_name", TFieldType::String, 100},
    {"description", TFieldType::String, 100},
    {"small_description", TFieldType::String, 100},
    {"price", TFieldType::Float, 0},
    {"description_modifier", TFieldType::String, 20},
    {"item_type", TFieldType::String, 20},
    {"parent_item_id", TFieldType::String, 40},
    {"special_note", TFieldType::String, 500},
    {"quantity", TFieldType::Integer, 0},
    {"identifier", TFieldType::String, 1000},
    {"index_order", TFieldType::Integer, 0},
    {"image_name", TFieldType::String, 300},
}};

// Only the exact text MAIN makes a line a product line; GroupEntries puts a line of any other type
// among the modifiers.
const QString MainType = QStringLiteral("MAIN");
const QString ModifierType = QStringLiteral("MODIFIER");
const QString ListSeparator = QStringLiteral(", ");

// Gives the member that holds a text field, or null for price, quantity and index order. Callers
// use the null to pass over the number fields, so a new text field needs a case here or it is
// neither stored, checked nor loaded.
const QString* TextOf(const TCartLine& line, int field)
{
    switch (field) {
    case cfItemID:
        return &line.ItemID;
    case cfRestoID:
        return &line.RestoID;
    case cfItemName:
        return &line.ItemName;
    case cfDescription:
        return &line.Description;
    case cfSmallDescription:
        return &line.SmallDescription;
    case cfDescriptionModifier:
        return &line.DescriptionModifier;
    case cfItemType:
        return &line.ItemType;
    case cfParentItemID:
        return &line.ParentItemID;
    case cfSpecialNote:
        return &line.SpecialNote;
    case cfIdentifier:
        return &line.Identifier;
    case cfImageName:
        return &line.ImageName;
    default:
        return nullptr;
    }
}

QString* TextOf(TCartLine& line, int field)
{
    // Takes back only the const that as_const added; the caller's own line is not const.
    return const_cast<QString*>(TextOf(std::as_const(line), field));
}

// A number field of a loaded line; no value counts as 0.
bool ReadNumber(const QString& text, double& value)
{
    // Blank text leaves `value` untouched, so the 0 comes from the caller's initial value, here
    // the member initialisers of TCartLine.
    return text.trimmed().isEmpty() || ProcessFormat::TextToFloat(text, value);
}

bool ReadNumber(const QString& text, int& value)
{
    return text.trimmed().isEmpty() || ProcessFormat::TextToInt(text, value);
}

// Builds the row in TCartField order, since AppendRecord takes values by position. VoidReason has
// no cart field and is left out; WireLinesJSON adds it as an extra last value.
std::vector<QVariant> ValuesOf(const TCartLine& line)
{
    std::vector<QVariant> values(cfCount);
    for (int f = 0; f < cfCount; ++f)
        if (const QString* text = TextOf(line, f))
            values[size_t(f)] = *text;
    values[cfPrice] = line.Price;
    values[cfQuantity] = line.Quantity;
    values[cfIndexOrder] = line.IndexOrder;
    return values;
}

// The current row of a record set with the cart's fields.
TCartLine ReadLine(TRecordSet& dataset)
{
    // Reads by position, so the record set must have been laid out by DefineCartFields. VoidReason
    // stays empty here; Lines fills it in.
    TCartLine line;
    auto text = [&](int f) { return dataset.Fields(f).AsString(); };
    line.ItemID = text(cfItemID);
    line.RestoID = text(cfRestoID);
    line.ItemName = text(cfItemName);
    line.Description = text(cfDescription);
    line.SmallDescription = text(cfSmallDescription);
    line.Price = dataset.Fields(cfPrice).AsFloat();
    line.DescriptionModifier = text(cfDescriptionModifier);
    line.ItemType = text(cfItemType);
    line.ParentItemID = text(cfParentItemID);
    line.SpecialNote = text(cfSpecialNote);
    line.Quantity = dataset.Fields(cfQuantity).AsInteger();
    line.Identifier = text(cfIdentifier);
    line.IndexOrder = dataset.Fields(cfIndexOrder).AsInteger();
    line.ImageName = text(cfImageName);
    return line;
}

// Adds in 64 bits and limits the result to the int range, because signed int overflow is
// undefined: 2147483647 + 1 gives 2147483647. Callers can then compare the sum with MaxQuantity
// directly.
int SaturatedSum(int a, int b)
{
    const qint64 sum = qint64(a) + qint64(b);
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The lines of one entry, taken from the cart in its order.
struct TEntryLines {
    int IndexOrder = 0;
    int Product = -1; // index of the product line in Lines, -1 when the entry has none
    // Indexes into the same list of lines as Product; a second MAIN line of the entry lands here
    // too.
    QList<int> Modifiers;
};

// Starts a new entry whenever the number differs from the previous line's, so numbers 1, 1, 2 give
// two entries. Lines of one number that were not adjacent would become separate entries. The
// indexes hold only for the list passed in.
QList<TEntryLines> GroupEntries(const QList<TCartLine>& lines)
{
    QList<TEntryLines> entries;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TCartLine& line = lines[i];
        if (entries.isEmpty() || entries.last().IndexOrder != line.IndexOrder)
            entries.append(TEntryLines{line.IndexOrder, -1, {}});
        TEntryLines& entry = entries.last();
        if (line.ItemType == MainType && entry.Product < 0)
            entry.Product = int(i);
        else
            entry.Modifiers.append(int(i));
    }
    return entries;
}

// Needs an entry with a product line, as Product is used as an index unchecked; callers skip
// entries where it is -1.
TCartEntryView MakeView(const QList<TCartLine>& lines, const TEntryLines& entry)
{
    const TCartLine& product = lines[entry.Product];
    TCartEntryView view;
    view.IndexOrder = entry.IndexOrder;
    view.ItemID = product.ItemID;
    view.ItemName = product.ItemName;
    view.ImageName = product.ImageName;
    view.Note = product.SpecialNote;
    view.Price = product.Price;
    view.Quantity = product.Quantity;
    view.LineIds << product.ItemID;
    // Unit price of the whole dish: a product at 10 with modifiers at 1.5 and 0.5 gives 12, and
    // with quantity 3 an Amount of 36.
    double unit = product.Price;
    QStringList names;
    QString runClass;
    for (int index : entry.Modifiers) {
        const TCartLine& modifier = lines[index];
        unit += modifier.Price;
        view.LineIds << modifier.ItemID;
        // A change of class closes the row collected so far. Only neighbours are joined: classes
        // A, A, B, A give three rows, not two. The last run is written after the loop.
        if (!names.isEmpty() && modifier.DescriptionModifier != runClass) {
            view.Rows.append({runClass, names.join(ListSeparator)});
            names.clear();
        }
        runClass = modifier.DescriptionModifier;
        names << modifier.ItemName;
    }
    if (!names.isEmpty())
        view.Rows.append({runClass, names.join(ListSeparator)});
    if (!view.Note.trimmed().isEmpty())
        view.Rows.append({TCartModel::tr("Special Request"), view.Note});
    view.Amount = double(view.Quantity) * unit;
    return view;
}

// What the kitchen cooks of an entry: its product and modifiers (a note change is no void).
QString DishKey(const QString& itemId, const QString& identifier)
{
    return itemId + QLatin1Char('|') + identifier;
}

// A reason the kitchen can be told, or none.
QString Usable(const QString& reason)
{
    const QString trimmed = reason.trimmed();
    return TCartModel::CheckVoidReason(trimmed).isEmpty() ? trimmed : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TCartProduct TCartProduct::FromRecord(TRecordSet& items)
{
    // Fields are found by name, so the record set may hold them in any order and carry others
    // besides.
    TCartProduct product;
    product.ItemID = items.FieldByName(QStringLiteral("item_id")).AsString();
    product.ItemName = items.FieldByName(QStringLiteral("item_name")).AsString();
    product.Description = items.FieldByName(QStringLiteral("description")).AsString();
    product.SmallDescription = items.FieldByName(QStringLiteral("small_description")).AsString();
    product.Price = items.FieldByName(QStringLiteral("price")).AsFloat();
    product.ImageName = items.FieldByName(QStringLiteral("image_name")).AsString();
    product.UdtUnix = items.FieldByName(QStringLiteral("udt_unix")).AsString();
    return product;
}

QString TCartProduct::PictureName() const
{
    // The parts are joined without a separator: "170" and "Tea" give "170Tea.jpg".
    return UdtUnix + ItemName + QStringLiteral(".jpg");
}

// ---------------------------------------------------------------------------------------------

TCartModel::TCartModel(QObject* parent)
    : QObject(parent), FTransaction(std::make_unique<TRecordSet>()),
      FTempTransaction(std::make_unique<TRecordSet>())
{
    DefineCartFields(*FTransaction);
    // The sort keeps the lines of an entry adjacent, as GroupEntries requires, and puts an edited
    // entry back in its place when its lines are appended again. The temporary set holds a single
    // row and needs no sort.
    FTransaction->SetIndexFieldNames(QStringLiteral("index_order"));
    DefineCartFields(*FTempTransaction);
}

// Defined here because the header only forward-declares TRecordSet, and unique_ptr needs the
// complete type to delete it.
TCartModel::~TCartModel() = default;

void TCartModel::DefineCartFields(TRecordSet& dataset)
{
    // Closing and clearing first means a record set used before ends up with these fields alone.
    dataset.Close();
    dataset.FieldDefs().clear();
    for (const TCartFieldDef& field : CartFields)
        dataset.AddFieldDef(QLatin1String(field.Name), field.Type, field.Size);
    dataset.CreateDataSet();
}

// Copies the rows out, so callers can keep indexes into the list while the cart's cursor moves.
QList<TCartLine> TCartModel::Lines() const
{
    TRecordSet& cart = *FTransaction;
    QList<TCartLine> lines;
    lines.reserve(cart.RecordCount());
    // Entry numbers that already got their reason, so that a second MAIN line of the same entry
    // does not carry it again.
    QSet<int> reasoned;
    for (cart.First(); !cart.Eof(); cart.Next()) {
        lines.append(ReadLine(cart));
        TCartLine& line = lines.last();
        // On the product line, which names the dish for the kitchen.
        if (line.ItemType == MainType && !reasoned.contains(line.IndexOrder)) {
            reasoned.insert(line.IndexOrder);
            line.VoidReason = FVoidReasons.value(line.IndexOrder);
        }
    }
    cart.First();
    return lines;
}

// --- what the kitchen was sent ----------------------------------------------------------------

void TCartModel::SetSentQuantities(const QMap<int, int>& sent)
{
    FSent.clear();
    FSentDish.clear();
    FVoidReasons.clear();
    FRemovedReason.clear();
    for (const TCartEntryView& entry : Entries()) {
        const int quantity = sent.value(entry.IndexOrder);
        if (quantity <= 0)
            continue;
        FSent.insert(entry.IndexOrder, quantity);
        const std::optional<TCartLine> product = ProductLine(entry.IndexOrder);
        FSentDish.insert(entry.IndexOrder,
                         product ? DishKey(product->ItemID, product->Identifier) : QString());
    }
}

// With 3 sent, going to 2 needs a reason, while 3 or more needs one only if the dish differs from
// the one sent. A reason already held covers further changes to the entry.
bool TCartModel::NeedsVoidReason(int indexOrder, int quantity) const
{
    const int sent = SentQuantity(indexOrder);
    if (sent <= 0 || !FVoidReasons.value(indexOrder).isEmpty())
        return false;
    if (quantity < sent)
        return true;
    const std::optional<TCartLine> product = ProductLine(indexOrder);
    // An entry whose product line is gone counts as changed.
    return !product || DishKey(product->ItemID, product->Identifier) != FSentDish.value(indexOrder);
}

bool TCartModel::EditNeedsVoidReason(const QList<TModifierItem>& chosen, const QString& quantityText) const
{
    if (FTransIndexOrderEdit.isEmpty())
        return false;
    const int number = FTransIndexOrderEdit.toInt();
    const int sent = SentQuantity(number);
    if (sent <= 0 || !FVoidReasons.value(number).isEmpty())
        return false;
    // The product comes from the cart, as an edit changes modifiers, quantity and note but not the
    // product.
    const std::optional<TCartLine> product = ProductLine(number);
    if (!product)
        return false;
    QStringList ids;
    for (const TModifierItem& item : chosen)
        ids << item.ItemID;
    // Both halves must follow AddToCart: text that is no number counts as 1, and ids are joined in
    // the order chosen with the same separator. With 3 sent, unreadable text therefore counts as
    // going down to 1.
    return QuantityFromText(quantityText, 1) < sent ||
           DishKey(product->ItemID, ids.join(ListSeparator)) != FSentDish.value(number);
}

QString TCartModel::CheckVoidReason(const QString& reason)
{
    if (reason.trimmed().isEmpty())
        return tr("Say why the dish is taken back: the kitchen reads it on the cancel ticket.");
    if (reason.size() > MaxVoidReasonLength)
        return tr("A reason can hold at most %1 characters; this one has %2.")
            .arg(MaxVoidReasonLength)
            .arg(reason.size());
    return QString();
}

// Call this after the cart has changed, since it judges the entry by the lines that are there now.
// Entries the kitchen was never sent hold no reason.
void TCartModel::KeepVoidReason(int indexOrder, const QString& reason)
{
    const int sent = SentQuantity(indexOrder);
    const std::optional<TCartLine> product = ProductLine(indexOrder);
    if (sent <= 0)
        return;
    if (!product) { // removed: the send's own reason speaks for it
        // A reason given with the removal wins over one held from an earlier reduction. Only one
        // text is kept for removed entries, so a later removal with a reason replaces it.
        const QString given = reason.isEmpty() ? FVoidReasons.take(indexOrder) : reason;
        FVoidReasons.remove(indexOrder);
        if (!given.isEmpty())
            FRemovedReason = given;
        return;
    }
    // The same test as in NeedsVoidReason, but made on the new state and regardless of a held
    // reason.
    const bool below = product->Quantity < sent ||
                       DishKey(product->ItemID, product->Identifier) != FSentDish.value(indexOrder);
    // With 3 sent, lowering to 2 stores the reason and returning to 3 with the same dish drops it.
    // While the entry stays below, an empty `reason` leaves the held one in place.
    if (!below)
        FVoidReasons.remove(indexOrder);
    else if (!reason.isEmpty())
        FVoidReasons.insert(indexOrder, reason);
}

// Returns a copy of the entry's first MAIN line, or nothing; the copy stays valid after the cursor
// moves or the row is deleted.
std::optional<TCartLine> TCartModel::ProductLine(int indexOrder) const
{
    TRecordSet& cart = *FTransaction;
    std::optional<TCartLine> found;
    for (cart.First(); !cart.Eof() && !found; cart.Next())
        if (cart.Fields(cfIndexOrder).AsInteger() == indexOrder &&
            cart.Fields(cfItemType).AsString() == MainType)
            found = ReadLine(cart);
    cart.First();
    return found;
}

QMap<int, int> TCartModel::ReadSentQuantities(TRecordSet& lines)
{
    QMap<int, int> sent;
    // A closed record set and a missing column both end up as -1, and the result is then empty.
    const int sentField = lines.Active() ? lines.FieldIndex(QStringLiteral("sent_quantity")) : -1;
    const int indexField = lines.Active() ? lines.FieldIndex(QStringLiteral("index_order")) : -1;
    if (sentField < 0 || indexField < 0)
        return sent;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        int quantity = 0, index = 0;
        // A line whose number or quantity cannot be read is passed over rather than failing the
        // whole read.
        if (!ProcessFormat::TextToInt(lines.Fields(sentField).AsString(), quantity) ||
            !ProcessFormat::TextToInt(lines.Fields(indexField).AsString(), index) || quantity <= 0)
            continue;
        // Lines of one entry reporting 2 and 3 give 3; value() supplies 0 for an entry not seen
        // yet.
        sent[index] = std::max(sent.value(index), quantity);
    }
    lines.First();
    return sent;
}

// --- typed input ------------------------------------------------------------------------------

QString TCartModel::CheckQuantityText(const QString& text)
{
    int quantity = 0;
    if (!ProcessFormat::TextToInt(text, quantity) || quantity < 1 || quantity > MaxQuantity)
        return tr("Type a quantity from 1 to %1.").arg(MaxQuantity);
    return QString();
}

bool TCartModel::NeedsQuantityConfirmation(int quantity)
{
    return quantity >= ConfirmQuantity;
}

QString TCartModel::CheckNote(const QString& note)
{
    // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two.
    if (note.size() > MaxNoteLength)
        return tr("A note can hold at most %1 characters; this one has %2.")
            .arg(MaxNoteLength)
            .arg(note.size());
    return QString();
}

int TCartModel::QuantityFromText(const QString& text, int defaultValue)
{
    // Takes the number as typed; the range from 1 to MaxQuantity is tested by CheckQuantityText,
    // not here.
    int quantity = 0;
    return ProcessFormat::TextToInt(text, quantity) ? quantity : defaultValue;
}

// --- lines ------------------------------------------------------------------------------------

QString TCartModel::CheckLine(const TCartLine& line)
{
    // Tested ahead of the loop so that a long note gets its own message instead of the general one
    // that quotes the field name.
    if (line.SpecialNote.size() > MaxNoteLength)
        return CheckNote(line.SpecialNote);
    for (int f = 0; f < cfCount; ++f) {
        const QString* text = TextOf(line, f);
        if (text && text->size() > CartFields[size_t(f)].Size) {
            // This field holds all chosen ids joined, so it overflows through their number: 23 ids
            // of 40 characters take 964 with separators and fit in 1000, while 24 take 1006 and do
            // not.
            if (f == cfIdentifier)
                return tr("Too many modifiers are chosen for one order line.");
            return tr("The order line's %1 is too long: %2 characters, at most %3.")
                .arg(QLatin1String(CartFields[size_t(f)].Name))
                .arg(text->size())
                .arg(CartFields[size_t(f)].Size);
        }
    }
    return QString();
}

// Neither checks the line nor emits Changed, so callers can add several lines, or put back removed
// ones, and signal once at the end.
void TCartModel::AppendUnchecked(const TCartLine& line)
{
    FTransaction->AppendRecord(ValuesOf(line));
}

QString TCartModel::AppendCartLine(const TCartLine& line)
{
    const QString error = CheckLine(line);
    if (!error.isEmpty())
        return error;
    // The line keeps its own IndexOrder, and the number for the next new entry is not moved.
    AppendUnchecked(line);
    emit Changed();
    return QString();
}

// Copies the rows to `removed` in cart order when a list is given, which lets Commit put them
// back. It emits nothing; callers signal once their whole change is done.
int TCartModel::RemoveLines(int indexOrder, QList<TCartLine>* removed)
{
    TRecordSet& cart = *FTransaction;
    int count = 0;
    cart.First();
    // After Delete the following row is the current one, so Next is called only for a row that is
    // kept. Calling it in both cases would skip a line.
    while (!cart.Eof()) {
        if (cart.Fields(cfIndexOrder).AsInteger() == indexOrder) {
            if (removed)
                removed->append(ReadLine(cart));
            cart.Delete();
            ++count;
        } else {
            cart.Next();
        }
    }
    cart.First();
    return count;
}

// --- commits ----------------------------------------------------------------------------------

TCartAddResult TCartModel::AddToCart(const TCartProduct& product, const QList<TModifierItem>& chosen,
                                     const QString& quantityText, const QString& note, bool isEdit)
{
    // Works in two stages: look for an equal entry and raise its quantity, otherwise build a new
    // set of lines. Every refusal returns before the cart is written to and before the entry
    // number moves.
    TCartAddResult result;
    TCartLine source;
    if (isEdit) {
        TRecordSet& temp = *FTempTransaction;
        if (temp.IsEmpty()) {
            result.Error = tr("The entry being edited is no longer in the cart.");
            return result;
        }
        // In an edit `product` is ignored: Commit has put the old product line into the temporary
        // set, so name, price and picture stay as the entry had them.
        source = ReadLine(temp);
    } else {
        source.ItemID = product.ItemID;
        source.ItemName = product.ItemName;
        source.Description = product.Description;
        source.SmallDescription = product.SmallDescription;
        source.Price = product.Price;
        source.ImageName = product.PictureName();
    }
    QStringList ids;
    for (const TModifierItem& item : chosen)
        ids << item.ItemID;
    // Serves both as the key for finding an equal entry and as the Identifier stored on each new
    // line.
    const QString identifier = ids.join(ListSeparator);

    const QList<TCartLine> lines = Lines();
    for (const TEntryLines& entry : GroupEntries(lines)) {
        if (entry.Product < 0)
            continue;
        const TCartLine& line = lines[entry.Product];
        if (line.ItemID != source.ItemID || line.SpecialNote != note)
            continue;
        // Compares the ids of the modifier lines actually present, not the stored Identifier.
        QStringList entryIds;
        for (int index : entry.Modifiers)
            entryIds << lines[index].ItemID;
        if (entryIds.join(ListSeparator) != identifier)
            continue;
        // Unreadable text adds 0 here, whereas a new entry takes 1. An entry of 9990 accepts 9
        // more, but 10 would make 10000 and is refused with the cart unchanged.
        const int added = QuantityFromText(quantityText, 0);
        // The joined entry keeps the one quantity rule: never above MaxQuantity.
        if (SaturatedSum(lines[entry.Product].Quantity, added) > MaxQuantity) {
            result.Error = tr("%1 already has %2 in the cart; one entry holds at most %3.")
                               .arg(source.ItemName)
                               .arg(lines[entry.Product].Quantity)
                               .arg(MaxQuantity);
            return result;
        }
        TRecordSet& cart = *FTransaction;
        // Every line of the entry gets the new quantity, because CalculateTotal multiplies each
        // line's price by its own quantity. The sort is on the entry number, so writing the
        // quantity does not move rows during the loop.
        for (cart.First(); !cart.Eof(); cart.Next()) {
            if (cart.Fields(cfIndexOrder).AsInteger() != entry.IndexOrder)
                continue;
            TField quantity = cart.Fields(cfQuantity);
            quantity.SetAsInteger(SaturatedSum(quantity.AsInteger(), added));
        }
        cart.First();
        result.Merged = true;
        result.IndexOrder = entry.IndexOrder;
        break;
    }

    if (!result.Merged) {
        // An edit reuses the old number, which keeps the entry's place in the cart and its link to
        // the quantity and dish recorded as sent.
        const int number = isEdit ? FTransIndexOrderEdit.toInt() : FIndexOrder;
        TCartLine main;
        main.IndexOrder = number;
        main.RestoID = FRestoID;
        main.ImageName = source.ImageName;
        main.SpecialNote = note;
        main.Identifier = identifier;
        main.Quantity = QuantityFromText(quantityText, 1);
        main.Price = source.Price;
        // The product line names itself as parent, and the modifier lines copy this value, so all
        // lines of the entry point to the product.
        main.ParentItemID = source.ItemID;
        main.ItemType = MainType;
        main.SmallDescription = source.SmallDescription;
        main.Description = source.Description;
        main.ItemName = source.ItemName;
        main.ItemID = source.ItemID;
        QList<TCartLine> entry{main};
        for (const TModifierItem& item : chosen) {
            // Starting from the product line gives each modifier the same entry number,
            // restaurant, note, identifier, quantity and picture; only what differs is set below.
            TCartLine modifier = main;
            modifier.Price = item.Price;
            modifier.ItemType = ModifierType;
            modifier.DescriptionModifier = item.ClassName;
            modifier.SmallDescription = item.SmallDescription;
            modifier.Description = item.Description;
            modifier.ItemName = item.ItemName;
            modifier.ItemID = item.ItemID;
            entry.append(modifier);
        }
        // All lines or none: an entry missing some of its modifiers would send a wrong order.
        for (const TCartLine& line : entry) {
            result.Error = CheckLine(line);
            if (!result.Error.isEmpty())
                return result;
        }
        for (const TCartLine& line : entry)
            AppendUnchecked(line);
        FTransaction->First();
        result.IndexOrder = number;
    }
    result.Ok = true;
    result.Edited = isEdit;
    // The number moves on after merges and edits as well, so entry numbers may have gaps. Editing
    // entry 2 while the next number is 4 leaves previous at 4 and next at 5.
    FPreviousIndexOrder = FIndexOrder;
    ++FIndexOrder;
    emit Changed();
    return result;
}

TCartAddResult TCartModel::Commit(const TCartProduct& product, const QList<TModifierItem>& chosen,
                                  const QString& quantityText, const QString& note,
                                  const QString& givenReason)
{
    // With an entry under edit, the steps are: check the reason, take the old lines out, add the
    // new choice, and put the old lines back if it is refused.
    const QString voidReason = Usable(givenReason);
    if (FTransIndexOrderEdit.isEmpty())
        return AddToCart(product, chosen, quantityText, note, false);

    const int number = FTransIndexOrderEdit.toInt();
    // Asked before anything is removed, so this refusal leaves both the cart and the edit as they
    // were. The reason is empty at this point, so CheckVoidReason returns the request to give one.
    if (voidReason.isEmpty() && EditNeedsVoidReason(chosen, quantityText)) {
        TCartAddResult refused;
        refused.Error = CheckVoidReason(voidReason);
        return refused;
    }
    QList<TCartLine> removed;
    // The old lines must go before AddToCart looks for an equal entry. Otherwise changing only the
    // quantity from 2 to 3 would match the entry itself and make 5.
    RemoveLines(number, &removed);
    const auto productLine = std::find_if(removed.cbegin(), removed.cend(),
                                          [](const TCartLine& line) { return line.ItemType == MainType; });
    TCartAddResult result;
    if (productLine == removed.cend()) {
        // Nothing left to edit (the entry was removed meanwhile); leave the cart as it is.
        for (const TCartLine& line : removed)
            AppendUnchecked(line);
        FTransIndexOrderEdit.clear();
        result.Error = tr("The entry being edited is no longer in the cart.");
        return result;
    }
    // Must be filled before AddToCart, which reads the product of an edit from this set's only
    // row.
    FTempTransaction->EmptyDataSet();
    FTempTransaction->AppendRecord(ValuesOf(*productLine));
    FTempTransaction->Post();
    result = AddToCart(product, chosen, quantityText, note, true);
    if (!result.Ok) {
        // Refused: the entry stays as it was and the popup can still commit a corrected choice.
        for (const TCartLine& line : removed)
            AppendUnchecked(line);
        FTransaction->First();
        return result;
    }
    FTransIndexOrderEdit.clear();
    // Runs after AddToCart so that it judges the new lines. If the edit joined another entry, this
    // number has no product line left and the reason is kept as the one for removed entries.
    KeepVoidReason(number, voidReason);
    return result;
}

// --- entry operations -------------------------------------------------------------------------

int TCartModel::ChangeQuantity(int indexOrder, int step, const QString& givenReason)
{
    const QString voidReason = Usable(givenReason);
    TRecordSet& cart = *FTransaction;
    // The question is asked for the limited quantity that would really be set. An entry of 1 with
    // 1 sent and a step of -1 stays at 1, so it needs no reason.
    if (voidReason.isEmpty()) {
        const std::optional<TCartLine> product = ProductLine(indexOrder);
        if (product &&
            NeedsVoidReason(indexOrder, std::clamp(SaturatedSum(product->Quantity, step), 1, MaxQuantity)))
            return 0;
    }
    // 0 means the entry has not been met yet; the limit below yields at least 1, so it cannot be
    // mistaken for a real quantity. Quantity 3 with step -5 gives 1, and the entry's other lines
    // take that same value.
    int quantity = 0;
    for (cart.First(); !cart.Eof(); cart.Next()) {
        if (cart.Fields(cfIndexOrder).AsInteger() != indexOrder)
            continue;
        TField field = cart.Fields(cfQuantity);
        if (quantity == 0) // the first line of the entry, its product line, sets the quantity
            quantity = std::clamp(SaturatedSum(field.AsInteger(), step), 1, MaxQuantity);
        field.SetAsInteger(quantity);
    }
    cart.First();
    if (quantity > 0) {
        KeepVoidReason(indexOrder, voidReason);
        emit Changed();
    }
    return quantity;
}

int TCartModel::RemoveEntry(int indexOrder, const QString& givenReason)
{
    const QString voidReason = Usable(givenReason);
    // Quantity 0 is below any amount sent, so an entry the kitchen holds needs a reason. The
    // result 0 therefore stands for a refusal as well as for an unknown entry.
    if (voidReason.isEmpty() && NeedsVoidReason(indexOrder, 0))
        return 0;
    const int count = RemoveLines(indexOrder, nullptr);
    if (count > 0) {
        // The lines are gone by now, so this stores the reason as the one for removed entries.
        KeepVoidReason(indexOrder, voidReason);
        emit Changed();
    }
    return count;
}

// Only notes which entry is being edited; its lines stay in the cart until Commit. The number is
// kept as text because 0 is a valid entry number and an empty string means no edit.
std::optional<TCartEntryView> TCartModel::StartEdit(int indexOrder)
{
    std::optional<TCartEntryView> view = Entry(indexOrder);
    if (view)
        FTransIndexOrderEdit = QString::number(indexOrder);
    return view;
}

void TCartModel::CancelEdit()
{
    FTransIndexOrderEdit.clear();
}

// Entries without a product line are left out of the views, though their lines still count in
// CalculateTotal and LinesJSON.
QList<TCartEntryView> TCartModel::Entries() const
{
    const QList<TCartLine> lines = Lines();
    QList<TCartEntryView> views;
    for (const TEntryLines& entry : GroupEntries(lines))
        if (entry.Product >= 0)
            views.append(MakeView(lines, entry));
    return views;
}

std::optional<TCartEntryView> TCartModel::Entry(int indexOrder) const
{
    const QList<TCartLine> lines = Lines();
    for (const TEntryLines& entry : GroupEntries(lines))
        if (entry.IndexOrder == indexOrder && entry.Product >= 0)
            return MakeView(lines, entry);
    return std::nullopt;
}

// --- totals and JSON --------------------------------------------------------------------------

TCartTotals TCartTotals::Of(double subTotal, double tax, double total)
{
    return {subTotal,
            tax,
            total,
            ProcessFormat::FloatToText(subTotal),
            ProcessFormat::FloatToText(tax),
            ProcessFormat::FloatToText(total)};
}

TCartTotals TCartModel::CalculateTotal(double taxPercent) const
{
    TRecordSet& cart = *FTransaction;
    // Sums line by line: 3 × 10, 3 × 1.5 and 3 × 0.5 give 36, the same as the entry's Amount. At
    // 10 percent the tax is 3.6 and the total 39.6.
    double subTotal = 0;
    for (cart.First(); !cart.Eof(); cart.Next())
        subTotal += double(cart.Fields(cfQuantity).AsInteger()) * cart.Fields(cfPrice).AsFloat();
    cart.First();
    const double tax = subTotal * (taxPercent / 100);
    return TCartTotals::Of(subTotal, tax, subTotal + tax);
}

QString TCartModel::LinesJSON() const
{
    return ToJSONArray(*FTransaction);
}

// --- whole orders -----------------------------------------------------------------------------

bool TCartModel::ReadLines(TRecordSet& lines, QList<TCartLine>& out, QString& error)
{
    // A closed record set counts as an order without lines: the result is true with `out` empty.
    // After a failure `out` holds the lines read before the bad one.
    out.clear();
    if (!lines.Active())
        return true;
    // For each cart field, the column of the incoming set that holds it, or -1. A missing column
    // reads as empty text, which becomes 0 in a number field.
    std::array<int, cfCount> source{};
    for (int f = 0; f < cfCount; ++f)
        source[size_t(f)] = lines.FieldIndex(QLatin1String(CartFields[size_t(f)].Name));
    const int reasonField = lines.FieldIndex(QStringLiteral("void_reason"));
    int lineNumber = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        ++lineNumber;
        std::array<QString, cfCount> text;
        for (int f = 0; f < cfCount; ++f)
            if (source[size_t(f)] >= 0)
                text[size_t(f)] = lines.Fields(source[size_t(f)]).AsString();
        TCartLine line;
        for (int f = 0; f < cfCount; ++f)
            if (QString* member = TextOf(line, f))
                *member = text[size_t(f)];
        // All three conversions run before the loop looks at them, and the first failure in the
        // order price, quantity, entry number is the one reported.
        for (const auto& [f, ok] :
             {std::pair{cfPrice, ReadNumber(text[cfPrice], line.Price)},
              std::pair{cfQuantity, ReadNumber(text[cfQuantity], line.Quantity)},
              std::pair{cfIndexOrder, ReadNumber(text[cfIndexOrder], line.IndexOrder)}}) {
            if (!ok) {
                error = tr("Line %1 of the order has %2 \"%3\", which is not a number.")
                            .arg(lineNumber)
                            .arg(QLatin1String(CartFields[size_t(f)].Name), text[size_t(f)]);
                lines.First();
                return false;
            }
        }
        if (reasonField >= 0)
            line.VoidReason = lines.Fields(reasonField).AsString();
        QString problem = CheckLine(line);
        // Only the length matters here, since a line without a reason is normal; CheckVoidReason
        // then supplies the message.
        if (problem.isEmpty() && line.VoidReason.size() > MaxVoidReasonLength)
            problem = CheckVoidReason(line.VoidReason);
        if (!problem.isEmpty()) {
            error = tr("Line %1 of the order: %2").arg(lineNumber).arg(problem);
            lines.First();
            return false;
        }
        out.append(line);
    }
    lines.First();
    return true;
}

QString TCartModel::LinesJSON(const QList<TCartLine>& lines)
{
    // Uses a set of its own with no sort, so the cart and its cursor are not touched.
    TRecordSet cart;
    DefineCartFields(cart);
    for (const TCartLine& line : lines)
        cart.AppendRecord(ValuesOf(line));
    return ToJSONArray(cart);
}

QString TCartModel::WireLinesJSON(const QList<TCartLine>& lines)
{
    const bool anyReason = std::any_of(lines.cbegin(), lines.cend(),
                                       [](const TCartLine& line) { return !line.VoidReason.isEmpty(); });
    // Without any reason the JSON has no void_reason field at all and equals that of LinesJSON.
    if (!anyReason)
        return LinesJSON(lines);
    // The fields are set up by hand because void_reason has to be added before CreateDataSet. It
    // comes last, matching the value pushed after those of ValuesOf.
    TRecordSet cart;
    cart.Close();
    cart.FieldDefs().clear();
    for (const TCartFieldDef& field : CartFields)
        cart.AddFieldDef(QLatin1String(field.Name), field.Type, field.Size);
    cart.AddFieldDef(QStringLiteral("void_reason"), TFieldType::String, MaxVoidReasonLength);
    cart.CreateDataSet();
    for (const TCartLine& line : lines) {
        std::vector<QVariant> values = ValuesOf(line);
        values.push_back(line.VoidReason);
        cart.AppendRecord(std::move(values));
    }
    return ToJSONArray(cart);
}

bool TCartModel::LoadLines(TRecordSet& lines, QString& error)
{
    // Read into a local list first, so that the cart is replaced only when every line was
    // accepted.
    QList<TCartLine> loaded;
    if (!ReadLines(lines, loaded, error))
        return false;
    SetLines(loaded);
    return true;
}

// Takes the lines without checking them; LoadLines has had them checked by ReadLines, and other
// callers get no check here.
void TCartModel::SetLines(const QList<TCartLine>& lines)
{
    FTransaction->EmptyDataSet();
    FTempTransaction->EmptyDataSet();
    FTransIndexOrderEdit.clear();
    // After the highest number, not merely the last line's: a new entry must never share a
    // number with a loaded one, whatever order the lines came in.
    int highest = -1;
    for (const TCartLine& line : lines) {
        AppendUnchecked(line);
        highest = std::max(highest, line.IndexOrder);
    }
    FTransaction->First();
    // Numbers 5 and 2 make the next entry 6; with no lines, highest stays -1 and numbering starts
    // at 0.
    FIndexOrder = highest + 1;
    FPreviousIndexOrder = FIndexOrder;
    // Lines from elsewhere: the reasons and records of what was sent go with the lines they were for.
    SetSentQuantities({});
    emit Changed();
}

// The restaurant id is kept, so new lines after a clear still name it.
void TCartModel::Clear()
{
    FTransaction->EmptyDataSet();
    FTempTransaction->EmptyDataSet();
    FIndexOrder = 0;
    FPreviousIndexOrder = 0;
    FTransIndexOrderEdit.clear();
    SetSentQuantities({});
    emit Changed();
}
