/*
 * Keeps an in-memory table of typed, nullable cells whose rows can be shared by several record
 * sets, each with a cursor, filter and sort order of its own. Changes to the shared rows raise a
 * version number, and a cursor that finds its last seen version outdated rebuilds its view and
 * looks up its current row again by id before it is used. Edit and Append pin a row until Post or
 * Cancel, and moving the cursor posts first. TField converts between the caller's type and the
 * column's type, then reads or writes through the owner's current row. Filter and index texts are
 * parsed once into conditions and sort keys.
 */
#include "foundation/RecordSet.h"

#include "foundation/ProcessFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Text fields longer than this keep no limit (they are memo-like; a nested JSON text can be long).
constexpr int MaxCheckedStringSize = 32767;

// Wraps translation with a fixed context, so the free functions and the parser here share one set
// of translatable messages with the class methods.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TRecordSet", text);
}

// Values runs parallel to the Fields list of the shared data, one entry per field, and an invalid
// QVariant stands for null. Rows live on the heap behind shared pointers, so their addresses stay
// put when the row vector grows.
struct TRow {
    // Unique within one data set and not reused after a delete, because the counter that supplies
    // it only goes up from 1. That leaves 0 free to mean "no current row".
    quint64 Id = 0;
    std::vector<QVariant> Values;
};

enum class TOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// One comparison of a filter. Kind tells which of Number, Text and Bool holds the literal; the
// other two keep their defaults and carry no meaning.
struct TCondition {
    QString FieldName;
    TOp Op = TOp::Equal;
    enum TKind { NumberLiteral, TextLiteral, BooleanLiteral } Kind = TextLiteral;
    double Number = 0;
    QString Text;
    bool Bool = false;
};

struct TSortKey {
    QString FieldName;
    bool Descending = false;
    bool NoCase = false;
};

// The const Cell returns a reference, so it needs an object that outlives the call when there is
// no current row.
const QVariant NullValue;

// Rounds before the range check, so the limits apply to the rounded value: 2147483647.4 is
// accepted, while 2147483647.5 rounds to 2147483648 and is refused. On failure out is left
// untouched.
bool RoundToInt(double value, int& out)
{
    const double rounded = std::nearbyint(value); // halves to even
    // NaN compares false with both limits, so without the isfinite test it would reach the int
    // conversion, which is undefined for it.
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max()))
        return false;
    out = int(rounded);
    return true;
}

// --- filter expressions: field op literal [AND field op literal ...] -------------------------

class TFilterParser
{
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the parser.
    explicit TFilterParser(const QString& text) : FText(text) {}

    // Returns the conditions in the order written, to be joined by AND; there is no OR and no
    // grouping. A blank text gives an empty list, which a cursor treats as no filter. Malformed
    // text throws, so a caller gets a complete list or none.
    std::vector<TCondition> Parse()
    {
        std::vector<TCondition> conditions;
        SkipBlanks();
        if (AtEnd())
            return conditions;
        for (;;) {
            TCondition condition;
            condition.FieldName = ReadFieldName();
            condition.Op = ReadOperator();
            ReadLiteral(condition);
            conditions.push_back(condition);
            SkipBlanks();
            if (AtEnd())
                break;
            // Whatever follows a literal must be AND plus another full condition. A trailing AND
            // is therefore an error: the loop goes round and ReadFieldName fails at the end of the
            // text.
            const QString word = ReadWord();
            if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
                Fail();
        }
        return conditions;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;

    [[noreturn]] void Fail() const { throw ERecordSetError(Tr("Invalid filter expression: %1").arg(FText)); }
    bool AtEnd() const { return FPos >= FText.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && FText[FPos].isSpace())
            ++FPos;
    }
    // The dot counts as a word character so that one scan serves both names and decimal numbers
    // such as 1.5.
    static bool IsWordChar(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
    }

    QString ReadWord()
    {
        SkipBlanks();
        const qsizetype start = FPos;
        while (!AtEnd() && IsWordChar(FText[FPos]))
            ++FPos;
        if (FPos == start)
            Fail();
        return FText.mid(start, FPos - start);
    }

    // A name in brackets may hold blanks or operator characters, as in [Unit Price] > 10, and is
    // taken exactly as written up to the first closing bracket. A bare name must not begin with a
    // digit.
    QString ReadFieldName()
    {
        SkipBlanks();
        if (!AtEnd() && FText[FPos] == QLatin1Char('[')) {
            const qsizetype close = FText.indexOf(QLatin1Char(']'), FPos + 1);
            if (close < 0)
                Fail();
            const QString name = FText.mid(FPos + 1, close - FPos - 1);
            FPos = close + 1;
            return name;
        }
        if (AtEnd() || FText[FPos].isDigit())
            Fail();
        return ReadWord();
    }

    TOp ReadOperator()
    {
        SkipBlanks();
        // Consumes the operator if the text at the current position starts with it, otherwise
        // leaves the position alone so the next candidate can be tried.
        auto next = [this](const char* op) {
            if (FText.mid(FPos, qsizetype(qstrlen(op))) == QLatin1String(op)) {
                FPos += qsizetype(qstrlen(op));
                return true;
            }
            return false;
        };
        // The two-character operators have to be tried before their one-character prefixes. If "<"
        // came first, "<= 5" would be read as "<" with the literal starting at "=", and parsing
        // would fail.
        if (next("<>"))
            return TOp::NotEqual;
        if (next("<="))
            return TOp::LessEqual;
        if (next(">="))
            return TOp::GreaterEqual;
        if (next("="))
            return TOp::Equal;
        if (next("<"))
            return TOp::Less;
        if (next(">"))
            return TOp::Greater;
        Fail();
    }

    // Sets Kind and the matching value from the literal at the current position. The opening
    // character decides: a quote starts text, and anything else is gathered as one token that must
    // be TRUE, FALSE or a number.
    void ReadLiteral(TCondition& condition)
    {
        SkipBlanks();
        if (AtEnd())
            Fail();
        const QChar first = FText[FPos];
        if (first == QLatin1Char('\'')) {
            QString text;
            ++FPos;
            for (;;) {
                if (AtEnd())
                    Fail();
                const QChar c = FText[FPos++];
                if (c == QLatin1Char('\'')) {
                    // Two quotes in a row inside the text stand for one quote, so 'it''s' yields
                    // it's. A single quote ends the literal, and running out of text before that
                    // is an error.
                    if (!AtEnd() && FText[FPos] == QLatin1Char('\'')) {
                        text += c;
                        ++FPos;
                        continue;
                    }
                    break;
                }
                text += c;
            }
            condition.Kind = TCondition::TextLiteral;
            condition.Text = text;
            return;
        }
        const qsizetype start = FPos;
        if (first == QLatin1Char('-') || first == QLatin1Char('+'))
            ++FPos;
        // A sign inside the token is accepted only directly after an e or E, so 1.5e-3 is read
        // whole, while 5-3 stops after 5 and the rest then fails as a missing AND. Looking one
        // character back is in range because a leading sign has already been stepped over.
        while (!AtEnd() && (IsWordChar(FText[FPos]) ||
                            ((FText[FPos] == QLatin1Char('-') || FText[FPos] == QLatin1Char('+')) &&
                             (FText[FPos - 1] == QLatin1Char('e') || FText[FPos - 1] == QLatin1Char('E')))))
            ++FPos;
        const QString token = FText.mid(start, FPos - start);
        if (token.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            token.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            condition.Kind = TCondition::BooleanLiteral;
            condition.Bool = token.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            return;
        }
        double number = 0;
        if (!ProcessFormat::TextToFloat(token, number))
            Fail();
        condition.Kind = TCondition::NumberLiteral;
        condition.Number = number;
    }
};

template <typename T> bool Compare(TOp op, const T& a, const T& b)
{
    switch (op) {
    case TOp::Equal:
        return a == b;
    case TOp::NotEqual:
        return a != b;
    case TOp::Less:
        return a < b;
    case TOp::Greater:
        return a > b;
    case TOp::LessEqual:
        return a <= b;
    case TOp::GreaterEqual:
        return a >= b;
    }
    return false;
}

// Turns the text order into a comparison of its sign with 0, which lets one switch serve text and
// numbers: for Less, "a" against "b" gives a negative c, and c < 0 holds.
bool CompareText(TOp op, const QString& a, const QString& b, bool noCase)
{
    const int c = a.compare(b, noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return Compare(op, c, 0);
}

// Tests one cell against one condition, with the field type choosing how the two sides are brought
// to a common form: text columns adapt to the kind of literal, the others are compared as doubles.
bool Matches(const QVariant& cell, TFieldType type, const TCondition& condition, bool noCase)
{
    // A null cell fails whatever the operator, so Price <> 5 leaves out rows with no price as well
    // as those priced 5.
    if (!cell.isValid())
        return false;
    if (type == TFieldType::String || type == TFieldType::Unknown) {
        const QString text = cell.toString();
        switch (condition.Kind) {
        case TCondition::TextLiteral:
            return CompareText(condition.Op, text, condition.Text, noCase);
        case TCondition::NumberLiteral: {
            double value = 0;
            // A number literal compares a text cell by its numeric value, so "10" > 9 holds
            // although it would not as text. A cell that does not parse as a number fails the
            // condition, even for <>.
            return ProcessFormat::TextToFloat(text, value) && Compare(condition.Op, value, condition.Number);
        }
        case TCondition::BooleanLiteral:
            // Case is ignored here regardless of the filter's own case setting, so a cell holding
            // "true" equals TRUE.
            return CompareText(condition.Op, text,
                               condition.Bool ? QStringLiteral("True") : QStringLiteral("False"), true);
        }
        return false;
    }
    // Booleans become 0 or 1 so that they share the numeric path. In a numeric column TRUE means
    // exactly 1, so a cell of 2 does not equal TRUE.
    const double value = type == TFieldType::Boolean ? (cell.toBool() ? 1.0 : 0.0) : cell.toDouble();
    switch (condition.Kind) {
    case TCondition::NumberLiteral:
        return Compare(condition.Op, value, condition.Number);
    case TCondition::BooleanLiteral:
        return Compare(condition.Op, value, condition.Bool ? 1.0 : 0.0);
    case TCondition::TextLiteral: {
        double literal = 0;
        // A quoted literal on a boolean column may be the word true or false in either case, or a
        // number: 'true' and '1' both compare as 1. Text that is none of these matches no row.
        if (type == TFieldType::Boolean) {
            const QString t = condition.Text.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                literal = 1;
            else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                literal = 0;
            else if (!ProcessFormat::TextToFloat(t, literal))
                return false;
        } else if (!ProcessFormat::TextToFloat(condition.Text, literal)) {
            return false;
        }
        return Compare(condition.Op, value, literal);
    }
    }
    return false;
}

// Reads keys separated by semicolons, each a field name with optional letters after a colon: D for
// descending, N to ignore case, A for the default ascending. "Name:DN;Price" gives Name descending
// without case, then Price ascending. The letters only switch flags on, so an A after a D does not
// undo it.
std::vector<TSortKey> ParseIndex(const QString& text)
{
    std::vector<TSortKey> keys;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TSortKey key;
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        key.FieldName = (colon < 0 ? part : part.left(colon)).trimmed();
        if (colon >= 0) {
            for (QChar option : part.mid(colon + 1).trimmed().toUpper()) {
                if (option == QLatin1Char('D'))
                    key.Descending = true;
                else if (option == QLatin1Char('N'))
                    key.NoCase = true;
                else if (option != QLatin1Char('A'))
                    throw ERecordSetError(Tr("Invalid index field names: %1").arg(text));
            }
        }
        // Empty parts from doubled or trailing semicolons were already dropped by the split, so
        // this catches a part made of blanks or one that starts with a colon.
        if (key.FieldName.isEmpty())
            throw ERecordSetError(Tr("Invalid index field names: %1").arg(text));
        keys.push_back(key);
    }
    return keys;
}

// Returns a negative, zero or positive order for two cells of the same field. Nulls tie with each
// other and come before values; a descending key flips the sign and so puts them last.
int CompareCells(const QVariant& a, const QVariant& b, TFieldType type, bool noCase)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid()); // nulls first
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Boolean:
        return int(a.toBool()) - int(b.toBool());
    default:
        return a.toString().compare(b.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
}

} // namespace

// The part that cloned record sets hold in common through a shared pointer. Code that adds or
// removes rows must raise Version afterwards, because cursors keep raw row pointers that they
// trust for as long as the version they saw is current.
struct TRecordSetData {
    QList<TFieldDef> Fields;
    std::vector<std::shared_ptr<TRow>> Rows;
    // Starts at 1 while a new cursor's Seen starts at 0, so the first access brings the cursor up
    // to date.
    quint64 Version = 1;
    quint64 NextId = 1;
    int BatchDepth = 0;
};

// The state private to one record set. The current row is held both as a position and as an id:
// the position makes access fast, and the id lets Sync find the row again after rows are inserted,
// removed or reordered.
struct TRecordSet::Cursor {
    TState State = TState::Inactive;
    int Pos = -1;      // index of the current row among the visible rows
    quint64 RowId = 0; // identity of the current row
    bool Eof = true;
    bool Bof = true;
    quint64 Seen = 0; // data version the position was last checked against
    // Set when this cursor's own filter or order changes, which the shared version number does not
    // show.
    bool ViewDirty = true;

    QString FilterText;
    std::vector<TCondition> Conditions;
    bool Filtered = false;
    bool NoCase = false;
    QString IndexText;
    std::vector<TSortKey> Sort;

    // Raw pointers, owned by the shared rows. They can dangle once another cursor deletes a row,
    // so Sync has to run before they are followed.
    std::vector<TRow*> View;      // the visible rows when a filter or an order applies
    // Shared ownership keeps the row alive even if another cursor deletes it during the edit.
    // While set, cell reads and writes go to this row, wherever it stands in the view.
    std::shared_ptr<TRow> Pinned; // the row being edited or inserted
    std::vector<QVariant> Backup; // its values before Edit, for Cancel

    // A filter that is switched on but has no conditions does not count, so the cursor then
    // indexes the shared rows directly and needs no copy of the row list.
    bool UsesView() const { return (Filtered && !Conditions.empty()) || !Sort.empty(); }
};

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TRecordSet* owner, int index) : FOwner(owner), FIndex(index) {}

// The cast picks the const overload of Cell, which yields a null when there is no current row. The
// other overload throws in that case. The field itself holds just the owner pointer and an index,
// so it must not outlive the record set.
const QVariant& TField::Read() const
{
    return static_cast<const TRecordSet*>(FOwner)->Cell(FIndex);
}

QString TField::FieldName() const
{
    FOwner->RequireField(FIndex);
    return FOwner->FData->Fields[FIndex].Name;
}

TFieldType TField::DataType() const
{
    FOwner->RequireField(FIndex);
    return FOwner->FData->Fields[FIndex].DataType;
}

int TField::Size() const
{
    FOwner->RequireField(FIndex);
    return FOwner->FData->Fields[FIndex].Size;
}

bool TField::IsNull() const
{
    return !FOwner->Cell(FIndex).isValid();
}

void TField::Clear()
{
    FOwner->StoreCell(FIndex, QVariant());
}

// Null reads as an empty string, the same as a stored empty text; IsNull tells the two apart.
QString TField::AsString() const
{
    const QVariant& v = Read();
    if (!v.isValid())
        return QString();
    switch (DataType()) {
    case TFieldType::Integer:
        return QString::number(v.toInt());
    case TFieldType::Float:
        return ProcessFormat::FloatToText(v.toDouble());
    case TFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// Parses the text according to the column type and throws without storing when it does not fit. An
// empty text makes an integer, float or boolean cell null, but in a text column it is stored as an
// empty string.
void TField::SetAsString(const QString& value)
{
    const TFieldType type = DataType();
    switch (type) {
    case TFieldType::Integer: {
        if (value.isEmpty())
            return Clear();
        int parsed = 0;
        if (!ProcessFormat::TextToInt(value, parsed))
            throw ERecordSetError(
                Tr("'%1' is not a valid integer value for field '%2'").arg(value, FieldName()));
        return FOwner->StoreCell(FIndex, parsed);
    }
    case TFieldType::Float: {
        if (value.isEmpty())
            return Clear();
        double parsed = 0;
        if (!ProcessFormat::TextToFloat(value, parsed))
            throw ERecordSetError(
                Tr("'%1' is not a valid floating point value for field '%2'").arg(value, FieldName()));
        return FOwner->StoreCell(FIndex, parsed);
    }
    case TFieldType::Boolean: {
        if (value.isEmpty())
            return Clear();
        // "t", "tr", ... and "f", "fa", ... in any case, as well as the whole words.
        static const QString trueText = QStringLiteral("true"), falseText = QStringLiteral("false");
        // Accepts prefixes, so "F" and "fal" store false. The empty text, which is a prefix of
        // both words, was turned into null above, and the two words share no first letter, so the
        // order of the tests does not matter.
        if (value.size() <= falseText.size() && falseText.startsWith(value, Qt::CaseInsensitive))
            return FOwner->StoreCell(FIndex, false);
        if (value.size() <= trueText.size() && trueText.startsWith(value, Qt::CaseInsensitive))
            return FOwner->StoreCell(FIndex, true);
        throw ERecordSetError(Tr("'%1' is not a valid boolean value for field '%2'").arg(value, FieldName()));
    }
    default: {
        const int size = Size();
        // A size of 0 or less means no limit. The length is counted in UTF-16 units, so a
        // character outside the basic plane counts as two.
        if (size > 0 && size <= MaxCheckedStringSize && value.size() > size)
            throw ERecordSetError(Tr("Value of field '%1' is too long: %2 characters, at most %3")
                                      .arg(FieldName())
                                      .arg(value.size())
                                      .arg(size));
        return FOwner->StoreCell(FIndex, value);
    }
    }
}

// Null and blank text read as 0. A float is rounded with halves going to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4, and it throws when the result does not fit an int.
int TField::AsInteger() const
{
    const QVariant& v = Read();
    if (!v.isValid())
        return 0;
    switch (DataType()) {
    case TFieldType::Integer:
        return v.toInt();
    case TFieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case TFieldType::Float: {
        int out = 0;
        if (!RoundToInt(v.toDouble(), out))
            throw ERecordSetError(Tr("Value of field '%1' is out of the integer range").arg(FieldName()));
        return out;
    }
    default: {
        const QString text = v.toString();
        if (text.trimmed().isEmpty())
            return 0;
        int out = 0;
        if (!ProcessFormat::TextToInt(text, out))
            throw ERecordSetError(
                Tr("'%1' is not a valid integer value for field '%2'").arg(text, FieldName()));
        return out;
    }
    }
}

void TField::SetAsInteger(int value)
{
    switch (DataType()) {
    case TFieldType::Integer:
        return FOwner->StoreCell(FIndex, value);
    case TFieldType::Float:
        return FOwner->StoreCell(FIndex, double(value));
    case TFieldType::Boolean:
        return FOwner->StoreCell(FIndex, value != 0);
    default:
        // Text columns go through SetAsString so that the length limit applies to the digits too.
        return SetAsString(QString::number(value));
    }
}

double TField::AsFloat() const
{
    const QVariant& v = Read();
    if (!v.isValid())
        return 0;
    switch (DataType()) {
    case TFieldType::Integer:
    case TFieldType::Float:
        return v.toDouble();
    case TFieldType::Boolean:
        return v.toBool() ? 1 : 0;
    default: {
        const QString text = v.toString();
        if (text.trimmed().isEmpty())
            return 0;
        double out = 0;
        if (!ProcessFormat::TextToFloat(text, out))
            throw ERecordSetError(
                Tr("'%1' is not a valid floating point value for field '%2'").arg(text, FieldName()));
        return out;
    }
    }
}

void TField::SetAsFloat(double value)
{
    switch (DataType()) {
    case TFieldType::Integer: {
        int out = 0;
        if (!RoundToInt(value, out))
            throw ERecordSetError(Tr("Value of field '%1' is out of the integer range").arg(FieldName()));
        // Stores the rounded value, so 2.5 becomes 2 in an integer column. Fractions are rounded
        // rather than refused; only a value outside the int range or a non-finite one throws.
        return FOwner->StoreCell(FIndex, out);
    }
    case TFieldType::Float:
        return FOwner->StoreCell(FIndex, value);
    case TFieldType::Boolean:
        return FOwner->StoreCell(FIndex, value != 0);
    default:
        return SetAsString(ProcessFormat::FloatToText(value));
    }
}

bool TField::AsBoolean() const
{
    const QVariant& v = Read();
    if (!v.isValid())
        return false;
    switch (DataType()) {
    case TFieldType::Boolean:
        return v.toBool();
    case TFieldType::Integer:
    case TFieldType::Float:
        return v.toDouble() != 0;
    default: {
        const QString text = v.toString().trimmed();
        // Text counts as true by its first non-blank character alone: "yes" and "10" are true,
        // while "on" is false.
        return !text.isEmpty() && QStringLiteral("TtYy1").contains(text[0]);
    }
    }
}

void TField::SetAsBoolean(bool value)
{
    switch (DataType()) {
    case TFieldType::Boolean:
        return FOwner->StoreCell(FIndex, value);
    case TFieldType::Integer:
        return FOwner->StoreCell(FIndex, value ? 1 : 0);
    case TFieldType::Float:
        return FOwner->StoreCell(FIndex, value ? 1.0 : 0.0);
    default:
        return SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

QVariant TField::Value() const
{
    return FOwner->Cell(FIndex);
}

// Chooses the setter from the type held in the variant, so the conversion rules of the column
// apply just as they do for a typed call. Types without a case of their own are stored through
// their text form.
void TField::SetValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Clear();
    switch (value.typeId()) {
    case QMetaType::QString:
        return SetAsString(value.toString());
    case QMetaType::Bool:
        return SetAsBoolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return SetAsInteger(value.toInt());
    // Wider integers travel as doubles so that an integer column gets the range check in
    // SetAsFloat: 3000000000 throws there instead of wrapping round.
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
        return SetAsFloat(value.toDouble());
    default:
        return SetAsString(value.toString());
    }
}

// ---------------------------------------------------------------------------------------------
// TRecordSet

TRecordSet::TRecordSet() : FCursor(std::make_unique<Cursor>()) {}
// Defined here because destroying the unique_ptr needs the complete Cursor type, which is declared
// in this source file.
TRecordSet::~TRecordSet() = default;

QList<TFieldDef>& TRecordSet::FieldDefs()
{
    return FFieldDefs;
}

void TRecordSet::AddFieldDef(const QString& name, TFieldType type, int size)
{
    for (const TFieldDef& def : FFieldDefs)
        if (def.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw ERecordSetError(Tr("Duplicate field name '%1'").arg(name));
    FFieldDefs.append(TFieldDef{name, type, size});
}

// Starts fresh, empty shared data from the field definitions. Clones made earlier keep the old
// data, since this only lets go of its own reference. The cursor's filter and order stay in force
// for the new fields.
void TRecordSet::CreateDataSet()
{
    Close();
    QList<TFieldDef> fields = FFieldDefs;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].Name.isEmpty())
            throw ERecordSetError(Tr("A field without a name cannot be created"));
        // AddFieldDef already refuses duplicates, but FieldDefs hands out the list itself, so
        // names can get in or be changed without that check.
        for (qsizetype j = 0; j < i; ++j)
            if (fields[j].Name.compare(fields[i].Name, Qt::CaseInsensitive) == 0)
                throw ERecordSetError(Tr("Duplicate field name '%1'").arg(fields[i].Name));
        if (fields[i].DataType == TFieldType::Unknown)
            fields[i].DataType = TFieldType::String;
    }
    auto data = std::make_shared<TRecordSetData>();
    data->Fields = fields;
    FData = data;
    Cursor& c = *FCursor;
    c.State = TState::Browse;
    c.Pos = -1;
    c.RowId = 0;
    c.Eof = c.Bof = true;
    c.Seen = 0;
    c.ViewDirty = true;
}

void TRecordSet::Open()
{
    if (!FData)
        CreateDataSet();
}

// Releases the shared rows, which live on if a clone still holds them. Filter and index settings
// are kept and apply again after the next open.
void TRecordSet::Close()
{
    FData.reset();
    Cursor& c = *FCursor;
    c.State = TState::Inactive;
    c.Pos = -1;
    c.RowId = 0;
    c.Eof = c.Bof = true;
    c.View.clear();
    c.Pinned.reset();
    c.Backup.clear();
    c.ViewDirty = true;
}

bool TRecordSet::Active() const
{
    return FData != nullptr;
}

TRecordSet::TState TRecordSet::State() const
{
    return FData ? FCursor->State : TState::Inactive;
}

void TRecordSet::RequireActive() const
{
    if (!FData)
        throw ERecordSetError(Tr("Cannot perform this operation on a closed record set"));
}

// Also covers the closed state, so code that passes this check may use FData and the field index
// without further tests.
void TRecordSet::RequireField(int fieldIndex) const
{
    RequireActive();
    if (fieldIndex < 0 || fieldIndex >= FData->Fields.size())
        throw ERecordSetError(Tr("Field index %1 out of range").arg(fieldIndex));
}

// Brings the cursor up to date with the shared rows: rebuilds the filtered/ordered view and finds
// the current row again (by identity); a row that is gone leaves the cursor on its successor.
void TRecordSet::Sync() const
{
    if (!FData)
        return;
    // The method can be const because the cursor sits behind a pointer. When neither the data nor
    // the settings have changed this test is the whole cost, which is why the accessors can afford
    // to call it so freely.
    Cursor& c = *FCursor;
    if (c.Seen == FData->Version && !c.ViewDirty)
        return;
    const bool usesView = c.UsesView();
    if (usesView) {
        c.View.clear();
        const QList<TFieldDef>& fields = FData->Fields;
        std::vector<int> conditionFields;
        bool filterable = true;
        if (c.Filtered) {
            for (const TCondition& condition : c.Conditions) {
                // Field names are looked up once per rebuild rather than once per row. The
                // resulting list runs parallel to Conditions and is indexed by the same k below.
                const int index = FieldIndex(condition.FieldName);
                conditionFields.push_back(index);
                if (index < 0)
                    filterable = false; // an unknown field matches nothing
            }
        }
        if (filterable) {
            c.View.reserve(FData->Rows.size());
            for (const auto& row : FData->Rows) {
                bool keep = true;
                if (c.Filtered) {
                    for (size_t k = 0; k < c.Conditions.size() && keep; ++k) {
                        const int f = conditionFields[k];
                        keep = Matches(row->Values[size_t(f)], fields[f].DataType, c.Conditions[k], c.NoCase);
                    }
                }
                if (keep)
                    c.View.push_back(row.get());
            }
        }
        std::vector<std::pair<int, TSortKey>> keys;
        for (const TSortKey& key : c.Sort) {
            const int index = FieldIndex(key.FieldName);
            // A sort key whose field does not exist in this data is skipped, unlike an unknown
            // filter field, which empties the view. This can arise when settings are made while
            // closed, where names are not checked.
            if (index >= 0)
                keys.emplace_back(index, key);
        }
        if (!keys.empty()) {
            // The stable sort leaves rows with equal keys in their stored order, so repeated
            // rebuilds do not shuffle them. Later keys are consulted only when the earlier ones
            // tie.
            std::stable_sort(c.View.begin(), c.View.end(), [&](const TRow* a, const TRow* b) {
                for (const auto& [index, key] : keys) {
                    int cmp = CompareCells(a->Values[size_t(index)], b->Values[size_t(index)],
                                           fields[index].DataType, key.NoCase);
                    if (key.Descending)
                        cmp = -cmp;
                    if (cmp != 0)
                        return cmp < 0;
                }
                return false;
            });
        }
    } else {
        c.View.clear();
    }
    c.ViewDirty = false;
    c.Seen = FData->Version;

    const int count = usesView ? int(c.View.size()) : int(FData->Rows.size());
    auto rowAt = [&](int i) { return usesView ? c.View[size_t(i)] : FData->Rows[size_t(i)].get(); };
    // Tries the old position first; the linear search by id is needed only when the row has moved
    // or gone.
    if (c.Pos >= 0 && c.Pos < count && rowAt(c.Pos)->Id == c.RowId)
        return;
    for (int i = 0; i < count; ++i) {
        if (rowAt(i)->Id == c.RowId) {
            c.Pos = i;
            return;
        }
    }
    if (count == 0) {
        c.Pos = -1;
        c.RowId = 0;
        c.Eof = c.Bof = true;
        return;
    }
    // The row is gone, so keeping the position lands on the row that moved into its place. With
    // five rows and position 2 deleted, position 2 now holds the former fourth row; with position
    // 4 deleted, the clamp gives 3, the new last row.
    c.Pos = std::clamp(c.Pos, 0, count - 1);
    c.RowId = rowAt(c.Pos)->Id;
}

// Marks the cursors on this data as outdated. Nothing is rebuilt here; each cursor pays for it in
// its own next Sync, so several changes in a row cost one rebuild.
void TRecordSet::Touch()
{
    if (FData)
        ++FData->Version;
}

int TRecordSet::RecordCount() const
{
    if (!FData)
        return 0;
    Sync();
    return FCursor->UsesView() ? int(FCursor->View.size()) : int(FData->Rows.size());
}

// The reference points into the row itself and is good only until the row or its values are
// replaced or removed.
const QVariant& TRecordSet::Cell(int fieldIndex) const
{
    RequireField(fieldIndex);
    const Cursor& c = *FCursor;
    // A pinned row is read without Sync, so the row being edited stays current even when its
    // values no longer pass the filter.
    if (c.Pinned)
        return c.Pinned->Values[size_t(fieldIndex)];
    Sync();
    if (c.Pos < 0)
        return NullValue;
    const TRow* row = c.UsesView() ? c.View[size_t(c.Pos)] : FData->Rows[size_t(c.Pos)].get();
    return row->Values[size_t(fieldIndex)];
}

QVariant& TRecordSet::Cell(int fieldIndex)
{
    RequireField(fieldIndex);
    Cursor& c = *FCursor;
    if (c.Pinned)
        return c.Pinned->Values[size_t(fieldIndex)];
    Sync();
    if (c.Pos < 0)
        throw ERecordSetError(Tr("The record set has no current row"));
    TRow* row = c.UsesView() ? c.View[size_t(c.Pos)] : FData->Rows[size_t(c.Pos)].get();
    return row->Values[size_t(fieldIndex)];
}

// Writes the value as given; converting it and checking its length is up to the caller. During
// Edit or Insert the version is left alone, so rows do not jump about between two field
// assignments, and Post raises it once at the end.
void TRecordSet::StoreCell(int fieldIndex, QVariant value)
{
    QVariant& cell = Cell(fieldIndex);
    cell = std::move(value);
    // A change outside Edit/Append can move the row in another cursor's filter or order.
    if (FCursor->State == TState::Browse)
        Touch();
}

// Posts a pending edit, then adds a row of nulls at the end of the shared rows. The row is in the
// shared list from this moment, so other cursors can see it before Post; Cancel takes it out
// again.
void TRecordSet::Append()
{
    RequireActive();
    Post();
    Cursor& c = *FCursor;
    auto row = std::make_shared<TRow>();
    row->Id = FData->NextId++;
    row->Values.resize(size_t(FData->Fields.size()));
    FData->Rows.push_back(row);
    Touch();
    c.Pinned = row;
    c.State = TState::Insert;
    c.RowId = row->Id;
    c.Eof = c.Bof = false;
    if (!c.UsesView() && !c.ViewDirty) {
        // Without a filter or order the new row is simply the last one; skip the search.
        c.Pos = int(FData->Rows.size()) - 1;
        // The position is already right, so the cursor is marked as up to date. This must not be
        // done while ViewDirty is set or a view is in use, because the view would then lack the
        // new row.
        c.Seen = FData->Version;
    }
}

// Bulk path that takes over the values without conversion or length checks, so they must already
// match the field types in field order. The new row becomes current and the set stays in Browse,
// with no Post needed. The returned reference survives later appends, since growing the list moves
// pointers and not rows.
const std::vector<QVariant>& TRecordSet::AppendRecord(std::vector<QVariant>&& values)
{
    RequireActive();
    if (values.size() != size_t(FData->Fields.size()))
        throw ERecordSetError(
            Tr("A row of %1 values for %2 fields").arg(values.size()).arg(FData->Fields.size()));
    Post();
    Cursor& c = *FCursor;
    auto row = std::make_shared<TRow>();
    row->Id = FData->NextId++;
    row->Values = std::move(values);
    FData->Rows.push_back(std::move(row));
    Touch();
    c.RowId = FData->Rows.back()->Id;
    c.Eof = c.Bof = false;
    if (!c.UsesView() && !c.ViewDirty) {
        c.Pos = int(FData->Rows.size()) - 1;
        c.Seen = FData->Version;
    }
    return FData->Rows.back()->Values;
}

void TRecordSet::ReserveRows(int count)
{
    RequireActive();
    // The count is in addition to the rows already there, and a negative one is treated as 0.
    FData->Rows.reserve(FData->Rows.size() + size_t(std::max(count, 0)));
}

// Pins the current row and saves its values so that Cancel can restore them. Writes then go
// straight into the shared row, so other cursors read the new values before Post. Calling it again
// during an edit does nothing, which keeps the first backup.
void TRecordSet::Edit()
{
    RequireActive();
    Cursor& c = *FCursor;
    if (c.State == TState::Edit || c.State == TState::Insert)
        return;
    Sync();
    if (c.Pos < 0) {
        Append(); // editing an empty record set starts a new row
        return;
    }
    TRow* row = c.UsesView() ? c.View[size_t(c.Pos)] : FData->Rows[size_t(c.Pos)].get();
    // The view holds raw pointers, so the owning shared pointer has to be found in the row list
    // before the row can be pinned.
    for (const auto& shared : FData->Rows) {
        if (shared.get() == row) {
            c.Pinned = shared;
            break;
        }
    }
    c.Backup = row->Values;
    c.State = TState::Edit;
}

// The values are already in the row, so posting only drops the pin and the backup and raises the
// version, after which filters and orders take the row's new values into account. Outside Edit and
// Insert it does nothing, so the movement methods can call it freely.
void TRecordSet::Post()
{
    if (!FData)
        return;
    Cursor& c = *FCursor;
    if (c.State != TState::Edit && c.State != TState::Insert)
        return;
    c.State = TState::Browse;
    c.Pinned.reset();
    c.Backup.clear();
    Touch();
}

void TRecordSet::Cancel()
{
    if (!FData)
        return;
    Cursor& c = *FCursor;
    if (c.State == TState::Insert && c.Pinned) {
        const auto it = std::find(FData->Rows.begin(), FData->Rows.end(), c.Pinned);
        if (it != FData->Rows.end())
            FData->Rows.erase(it);
        // No row has id 0, so the next Sync falls back to the clamped position: after cancelling
        // the fifth row of an unfiltered set, position 4 becomes 3.
        c.RowId = 0;
    } else if (c.State == TState::Edit && c.Pinned) {
        c.Pinned->Values = c.Backup;
    }
    c.State = TState::Browse;
    c.Pinned.reset();
    c.Backup.clear();
    Touch();
}

void TRecordSet::Delete()
{
    RequireActive();
    Cursor& c = *FCursor;
    // Deleting a row that was just appended is the same as cancelling it. A row under Edit needs
    // no restore, because it is about to go anyway.
    if (c.State == TState::Insert) {
        Cancel();
        return;
    }
    c.State = TState::Browse;
    c.Pinned.reset();
    c.Backup.clear();
    Sync();
    if (c.Pos < 0)
        throw ERecordSetError(Tr("Cannot delete from an empty record set"));
    const quint64 id = c.RowId;
    const auto it = std::find_if(FData->Rows.begin(), FData->Rows.end(),
                                 [id](const std::shared_ptr<TRow>& row) { return row->Id == id; });
    if (it != FData->Rows.end())
        FData->Rows.erase(it);
    Touch();
    // Sync may clamp the position, so the old one is kept to tell whether the last row went. With
    // three rows and position 2 deleted, two remain and 2 >= 2 sets Eof although the cursor rests
    // on the new last row. A loop that deletes until Eof therefore ends.
    const int oldPos = c.Pos;
    Sync();
    const int count = RecordCount();
    c.Eof = oldPos >= count;
    c.Bof = count == 0;
}

void TRecordSet::EmptyDataSet()
{
    RequireActive();
    Cursor& c = *FCursor;
    c.State = TState::Browse;
    c.Pinned.reset();
    c.Backup.clear();
    FData->Rows.clear();
    Touch();
    c.Pos = -1;
    c.RowId = 0;
    c.Eof = c.Bof = true;
}

// Post comes before Sync because posting can move the row or drop it from the view, and Sync then
// works with the final order. The other movement methods keep the same sequence.
void TRecordSet::First()
{
    RequireActive();
    Post();
    Sync();
    Cursor& c = *FCursor;
    const int count = RecordCount();
    c.Pos = count > 0 ? 0 : -1;
    c.RowId = count > 0 ? (c.UsesView() ? c.View[0]->Id : FData->Rows[0]->Id) : 0;
    c.Bof = true;
    c.Eof = count == 0;
}

void TRecordSet::Next()
{
    RequireActive();
    Post();
    Sync();
    Cursor& c = *FCursor;
    const int count = RecordCount();
    if (c.Pos + 1 < count) {
        ++c.Pos;
        c.RowId = c.UsesView() ? c.View[size_t(c.Pos)]->Id : FData->Rows[size_t(c.Pos)]->Id;
        c.Bof = false;
        c.Eof = false;
    } else {
        // At the last row the cursor stays where it is and just sets Eof, so the last row remains
        // readable after a loop has run off the end. Prior does the same with Bof.
        c.Eof = true;
    }
}

void TRecordSet::Prior()
{
    RequireActive();
    Post();
    Sync();
    Cursor& c = *FCursor;
    if (c.Pos > 0) {
        --c.Pos;
        c.RowId = c.UsesView() ? c.View[size_t(c.Pos)]->Id : FData->Rows[size_t(c.Pos)]->Id;
        c.Eof = false;
        c.Bof = false;
    } else {
        c.Bof = true;
    }
}

void TRecordSet::Last()
{
    RequireActive();
    Post();
    Sync();
    Cursor& c = *FCursor;
    const int count = RecordCount();
    c.Pos = count - 1;
    c.RowId = count > 0 ? (c.UsesView() ? c.View[size_t(c.Pos)]->Id : FData->Rows[size_t(c.Pos)]->Id) : 0;
    c.Eof = true;
    c.Bof = count == 0;
}

bool TRecordSet::Eof() const
{
    if (!FData)
        return true;
    Sync();
    // The count is tested too, because the flag records the last movement and the visible rows may
    // have vanished since.
    return FCursor->Eof || RecordCount() == 0;
}

bool TRecordSet::Bof() const
{
    if (!FData)
        return true;
    Sync();
    return FCursor->Bof || RecordCount() == 0;
}

// Counts from 1 among the visible rows and gives 0 when closed or without a current row.
int TRecordSet::RecNo() const
{
    if (!FData)
        return 0;
    Sync();
    const Cursor& c = *FCursor;
    // Sync may have moved the position to a neighbour if the pinned row no longer passes the
    // filter, so the row is searched for by pointer. The result is -1 when it is not among the
    // visible rows.
    if (c.Pinned) {
        const int count = RecordCount();
        for (int i = 0; i < count; ++i) {
            const TRow* row = c.UsesView() ? c.View[size_t(i)] : FData->Rows[size_t(i)].get();
            if (row == c.Pinned.get())
                return i + 1;
        }
        return -1;
    }
    return c.Pos + 1;
}

void TRecordSet::SetRecNo(int recNo)
{
    RequireActive();
    Post();
    Sync();
    Cursor& c = *FCursor;
    const int count = RecordCount();
    if (count == 0)
        return;
    // Numbers beyond the ends are pulled in: with five rows, 9 goes to the last row and 0 to the
    // first.
    c.Pos = std::clamp(recNo - 1, 0, count - 1);
    c.RowId = c.UsesView() ? c.View[size_t(c.Pos)]->Id : FData->Rows[size_t(c.Pos)]->Id;
    c.Eof = false;
    c.Bof = false;
}

bool TRecordSet::IsEmpty() const
{
    return RecordCount() == 0;
}

int TRecordSet::FieldCount() const
{
    return FData ? int(FData->Fields.size()) : 0;
}

TField TRecordSet::Fields(int index)
{
    RequireField(index);
    return TField(this, index);
}

TField TRecordSet::FieldByName(const QString& name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw ERecordSetError(Tr("Field '%1' not found").arg(name));
    return TField(this, index);
}

bool TRecordSet::HasField(const QString& name) const
{
    return FieldIndex(name) >= 0;
}

// An exact match wins over one that differs in case, so the second loop runs only when the first
// finds nothing. Returns -1 for an unknown name and when closed.
int TRecordSet::FieldIndex(const QString& name) const
{
    if (!FData)
        return -1;
    const QList<TFieldDef>& fields = FData->Fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name == name)
            return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<TFieldDef> TRecordSet::FieldList() const
{
    return FData ? FData->Fields : QList<TFieldDef>();
}

QString TRecordSet::Filter() const
{
    return FCursor->FilterText;
}

// Parsing and name checks come before the first assignment, so a bad expression throws and leaves
// the old filter in force. While the filter is off or the set is closed, unknown names are let
// through; SetFiltered checks them when it is switched on with open data.
void TRecordSet::SetFilter(const QString& expression)
{
    std::vector<TCondition> conditions = TFilterParser(expression).Parse();
    if (FData && FCursor->Filtered)
        for (const TCondition& condition : conditions)
            if (FieldIndex(condition.FieldName) < 0)
                throw ERecordSetError(Tr("Field '%1' not found").arg(condition.FieldName));
    Cursor& c = *FCursor;
    c.FilterText = expression;
    c.Conditions = std::move(conditions);
    c.ViewDirty = true;
    if (FData && c.Filtered)
        First();
}

bool TRecordSet::Filtered() const
{
    return FCursor->Filtered;
}

void TRecordSet::SetFiltered(bool on)
{
    Cursor& c = *FCursor;
    if (c.Filtered == on)
        return;
    if (on && FData)
        for (const TCondition& condition : c.Conditions)
            if (FieldIndex(condition.FieldName) < 0)
                throw ERecordSetError(Tr("Field '%1' not found").arg(condition.FieldName));
    c.Filtered = on;
    c.ViewDirty = true;
    // The view changes as a whole, so the cursor goes to the first visible row. This also posts a
    // pending edit.
    if (FData)
        First();
}

bool TRecordSet::CaseInsensitiveFilter() const
{
    return FCursor->NoCase;
}

void TRecordSet::SetCaseInsensitiveFilter(bool on)
{
    Cursor& c = *FCursor;
    if (c.NoCase == on)
        return;
    c.NoCase = on;
    c.ViewDirty = true;
    if (FData && c.Filtered)
        First();
}

QString TRecordSet::IndexFieldNames() const
{
    return FCursor->IndexText;
}

// Unlike a filter change, a new order keeps the current row: the next Sync sorts the view and
// finds the row again by its id. As with the filter, the text is fully checked before anything is
// replaced.
void TRecordSet::SetIndexFieldNames(const QString& index)
{
    std::vector<TSortKey> keys = ParseIndex(index);
    if (FData)
        for (const TSortKey& key : keys)
            if (FieldIndex(key.FieldName) < 0)
                throw ERecordSetError(Tr("Field '%1' not found").arg(key.FieldName));
    if (FData)
        Post();
    Cursor& c = *FCursor;
    c.IndexText = index;
    c.Sort = std::move(keys);
    c.ViewDirty = true;
}

// Copies values into the current row by field name, leaving fields without a counterpart in the
// source as they are. It neither starts nor posts an edit; the caller decides that.
void TRecordSet::CopyRecord(TRecordSet& source)
{
    RequireActive();
    source.RequireActive();
    const QList<TFieldDef> sourceFields = source.FieldList();
    for (int i = 0; i < FieldCount(); ++i) {
        const int j = source.FieldIndex(FData->Fields[i].Name);
        if (j < 0)
            continue;
        // Taken by value, because the store below may write to the very cell the reference would
        // point at when both sets share data.
        const QVariant value = source.Cell(j);
        TField target(this, i);
        // Equal types need no conversion and are stored directly. Text is sent through SetValue
        // even between two text fields, since the target may have a smaller size limit, and nulls
        // go there to be cleared.
        if (value.isValid() && sourceFields[j].DataType == FData->Fields[i].DataType &&
            FData->Fields[i].DataType != TFieldType::String)
            StoreCell(i, value);
        else
            target.SetValue(value);
    }
}

void TRecordSet::BeginBatch()
{
    if (FData)
        ++FData->BatchDepth;
}

void TRecordSet::EndBatch()
{
    if (FData && FData->BatchDepth > 0)
        --FData->BatchDepth;
    // Has the cursors on this data refresh at their next access, whether or not a value was stored
    // since BeginBatch.
    Touch();
}

// Makes this set a second cursor over the source's rows: later changes made through one are seen
// by the other. The source's pending edit is posted first, so the clone starts from settled rows.
// With an open source the clone begins without filter or order, on the first row; with a closed
// one it takes over just the field definitions.
void TRecordSet::CloneCursor(TRecordSet& source)
{
    source.Post();
    Close();
    FFieldDefs = source.FFieldDefs;
    if (!source.FData)
        return;
    FData = source.FData;
    Cursor& c = *FCursor;
    c = Cursor();
    c.State = TState::Browse;
    First();
}
