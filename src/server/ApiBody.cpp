/*
 * Builds request bodies as lists of name=value lines: Pair joins a line, and NameOf and ValueOf
 * take one apart at its first equals sign. Many bodies are fixed lists around the restaurant id
 * held by the object, while UserLogin, WholeRow and TransactionInsert are static and work only
 * from what they are given. WholeRow and TransactionInsert also read a record set, for its current
 * row or for the cart. Nothing is sent from here, and no call depends on an earlier one.
 */
#include "server/ApiBody.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

namespace
{

// The name must not contain '=', because readers split at the first one. The value may: "moves"
// with "a=b" gives "moves=a=b", which reads back as "moves" and "a=b". Nothing is escaped at this
// stage.
QString Pair(const QString& name, const QString& value)
{
    return name + QLatin1Char('=') + value;
}

// A line without '=' counts as a name with no value. "keyword=" gives "keyword", and so does plain
// "keyword".
QString NameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

} // namespace

TNameValueList ApiBody::UserLogin(const QString& username, const QString& password)
{
    return {Pair(QStringLiteral("username"), username),
            Pair(QStringLiteral("password_hash"), GlobalFunction::HashHMAC256(password))};
}

TNameValueList ApiBody::ListQuery(const QString& keyword, bool onlyItemNotNull) const
{
    TNameValueList list{Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("keyword"), keyword),
                        Pair(QStringLiteral("page"), QStringLiteral("0"))};
    // The flag decides only whether the member is present; its value is "0" when it is. The list
    // is built in steps because this member has its place between page and limit.
    if (onlyItemNotNull)
        list << Pair(QStringLiteral("only_item_not_null"), QStringLiteral("0"));
    list << Pair(QStringLiteral("limit"), QStringLiteral("1000"))
         << Pair(QStringLiteral("order"), QStringLiteral("DESC"));
    return list;
}

TNameValueList ApiBody::RestoOnly() const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID)};
}

TNameValueList ApiBody::CategoryInsert(const QString& categoryName, const QString& categoryIndex) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("category_name"), categoryName),
            Pair(QStringLiteral("category_index"), categoryIndex),
            Pair(QStringLiteral("active"), QStringLiteral("1"))};
}

TNameValueList ApiBody::ItemsOfCategory(const QString& categoryId) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("category_id"), categoryId)};
}

TNameValueList ApiBody::ItemInsert(const QString& itemName, const QString& description, const QString& price,
                                   const QString& categoryId, const QString& imageName) const
{
    // small_description is sent empty rather than left out, so the body has the same eight members
    // for every item.
    return {Pair(QStringLiteral("resto_id"), FRestoID),
            Pair(QStringLiteral("item_name"), itemName),
            Pair(QStringLiteral("description"), description),
            Pair(QStringLiteral("small_description"), QString()),
            Pair(QStringLiteral("price"), price),
            Pair(QStringLiteral("category_id"), categoryId),
            Pair(QStringLiteral("image_name"), imageName),
            Pair(QStringLiteral("active"), QStringLiteral("1"))};
}

TNameValueList ApiBody::ModifiersOfItem(const QString& itemId) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("item_id"), itemId)};
}

TNameValueList ApiBody::ModifierInsert(const QString& description, const QString& min,
                                       const QString& max) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("description"), description),
            Pair(QStringLiteral("min"), min), Pair(QStringLiteral("max"), max),
            Pair(QStringLiteral("active"), QStringLiteral("1"))};
}

TNameValueList ApiBody::TableInsert(const QString& tableNumber, const QString& status) const
{
    // qr_code_data is present but empty for a new table; the caller supplies only the number and
    // the status.
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("table_number"), tableNumber),
            Pair(QStringLiteral("qr_code_data"), QString()), Pair(QStringLiteral("status"), status)};
}

// Copies the row into a list and lays the replacements over that copy. A row item_id=7, price=10
// with the replacements "Price=12" and "note=x" gives item_id=7, price=12, note=x: the match
// ignores case and the row's own spelling of the name is kept. An inactive or empty record set
// raises ERecordSetError.
TNameValueList ApiBody::WholeRow(TRecordSet& row, const TNameValueList& replaced)
{
    // An update without its row would send an empty object that no server can place.
    if (!row.Active() || row.IsEmpty())
        throw ERecordSetError(QCoreApplication::translate("ServerApi", "There is no row to send."));
    TNameValueList list;
    DatasetToStringList(row, list);
    for (const QString& line : replaced) {
        const QString name = NameOf(line);
        bool found = false;
        // Names added by earlier replacements are searched too, so when `replaced` holds the same
        // name twice, the later line wins.
        for (QString& existing : list) {
            if (NameOf(existing).compare(name, Qt::CaseInsensitive) == 0) {
                // The value starts one past the '='. For "price=12" the name has 5 characters, so
                // mid(6) gives "12". A line without '=' gives an empty value, as mid past the end
                // returns an empty string.
                existing = Pair(NameOf(existing), line.mid(name.size() + 1));
                found = true;
                break;
            }
        }
        // Appending waits until the search loop has ended, since growing the list inside it would
        // invalidate the loop's iterators.
        if (!found)
            list << Pair(name, line.mid(name.size() + 1));
    }
    return list;
}

// The clock times make both end days count in full, so passing the same date twice asks for that
// one day. The dates are not checked for order.
TNameValueList ApiBody::TransactionHistory(const QDate& first, const QDate& last,
                                           const QString& keyword) const
{
    return {
        Pair(QStringLiteral("resto_id"), FRestoID),
        Pair(QStringLiteral("date_start"), ProcessFormat::DateToText(first) + QStringLiteral(" 00:00:00")),
        Pair(QStringLiteral("date_end"), ProcessFormat::DateToText(last) + QStringLiteral(" 23:59:59")),
        Pair(QStringLiteral("keyword"), keyword),
        Pair(QStringLiteral("page"), QStringLiteral("0")),
        Pair(QStringLiteral("limit"), QStringLiteral("1000")),
        Pair(QStringLiteral("order"), QStringLiteral("DESC"))};
}

// The day is formatted once and sent under three names, here without the clock times that
// TransactionHistory adds.
TNameValueList ApiBody::Dashboard(const QDate& day) const
{
    const QString text = ProcessFormat::DateToText(day);
    return {Pair(QStringLiteral("resto_id"), FRestoID), Pair(QStringLiteral("date"), text),
            Pair(QStringLiteral("date_start"), text), Pair(QStringLiteral("date_end"), text)};
}

TNameValueList ApiBody::TransactionDetail(const QString& transactionId) const
{
    return {Pair(QStringLiteral("transaction_id"), transactionId),
            Pair(QStringLiteral("resto_id"), FRestoID)};
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. TransactionInsert walks it, so adding, removing or moving a name here changes every order
// header it writes.
const QStringList& ApiBody::TransactionHeaderNames()
{
    static const QStringList names{
        QStringLiteral("transaction_id"), QStringLiteral("resto_id"),      QStringLiteral("user_id"),
        QStringLiteral("customer_id"),    QStringLiteral("table_id"),      QStringLiteral("table_number"),
        QStringLiteral("invoice"),        QStringLiteral("total_amount"),  QStringLiteral("discount_amount"),
        QStringLiteral("tax_amount"),     QStringLiteral("grand_amount"),  QStringLiteral("transaction_type"),
        QStringLiteral("payment_method"), QStringLiteral("status"),        QStringLiteral("order_type"),
        QStringLiteral("order_progress"), QStringLiteral("customer_name"), QStringLiteral("update_table"),
        QStringLiteral("version")};
    return names;
}

// Being static, this takes resto_id from `header` and not from the connection; a header without it
// sends an empty one. The order of the header's lines does not matter, because each value is
// looked up by name.
TNameValueList ApiBody::TransactionInsert(const TNameValueList& header, TRecordSet& cart)
{
    TNameValueList list;
    for (const QString& name : TransactionHeaderNames())
        list << Pair(name, ValueOf(header, name));
    list << Pair(QStringLiteral("data"), ToJSONArray(cart));
    return list;
}

TNameValueList ApiBody::OrderProgress(const QString& transactionId, const QString& orderProgress,
                                      bool updateTable) const
{
    return {Pair(QStringLiteral("transaction_id"), transactionId),
            Pair(QStringLiteral("order_progress"), orderProgress),
            Pair(QStringLiteral("update_table"), updateTable ? QStringLiteral("1") : QStringLiteral("0")),
            Pair(QStringLiteral("resto_id"), FRestoID)};
}

// The six arguments are all strings, so the compiler cannot notice two of them swapped; callers
// must keep to the declared order.
TNameValueList ApiBody::SplitOrder(const QString& transactionId, const QString& version,
                                   const QString& newTransactionId, const QString& invoice,
                                   const QString& moves, const QString& userId) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID),
            Pair(QStringLiteral("transaction_id"), transactionId),
            Pair(QStringLiteral("version"), version),
            Pair(QStringLiteral("new_transaction_id"), newTransactionId),
            Pair(QStringLiteral("invoice"), invoice),
            Pair(QStringLiteral("moves"), moves),
            Pair(QStringLiteral("user_id"), userId)};
}

// Each of the two orders is named together with its own version, so the pairs must not be mixed up
// when calling.
TNameValueList ApiBody::MergeOrder(const QString& transactionId, const QString& version,
                                   const QString& intoTransactionId, const QString& intoVersion,
                                   const QString& userId) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID),
            Pair(QStringLiteral("transaction_id"), transactionId),
            Pair(QStringLiteral("version"), version),
            Pair(QStringLiteral("into_transaction_id"), intoTransactionId),
            Pair(QStringLiteral("into_version"), intoVersion),
            Pair(QStringLiteral("user_id"), userId)};
}

// The days go out as plain dates without clock times, unlike in TransactionHistory.
TNameValueList ApiBody::PaymentsOfDays(const QDate& first, const QDate& last) const
{
    return {Pair(QStringLiteral("resto_id"), FRestoID),
            Pair(QStringLiteral("date_start"), ProcessFormat::DateToText(first)),
            Pair(QStringLiteral("date_end"), ProcessFormat::DateToText(last))};
}

// The name must match in case here, unlike in WholeRow. A missing name and an empty value both
// come back as an empty string, so callers cannot tell them apart with isEmpty().
QString ApiBody::ValueOf(const TNameValueList& list, const QString& name)
{
    for (const QString& line : list)
        if (NameOf(line) == name)
            return line.mid(name.size() + 1);
    return {};
}
