/*
 * Turns an order body into JSON text and back, and also reads it from older "name=value" lines.
 * The two readers differ in how they look a value up by name: each hands its lookup to HeaderFrom,
 * then passes the header and the "data" text to WithLines, which reads the cart lines and decides
 * whether there is a body at all. A missing header value does not fail a read, unreadable lines
 * do.
 */
#include "order/OrderBody.h"

#include "foundation/JsonTree.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("TOrderBody", text);
}

// Empty or unreadable text counts as 0, so a bad amount never makes the whole body unreadable.
double Amount(const QString& text)
{
    double value = 0;
    return ProcessFormat::TextToFloat(text, value) ? value : 0.0;
}

// The header's members from their values by name; amounts are read as the till wrote them.
TDetailOrder HeaderFrom(const std::function<QString(const char*)>& value)
{
    TDetailOrder h;
    h.TransactionID = value("transaction_id");
    h.RestoID = value("resto_id");
    h.UserID = value("user_id");
    h.CustomerID = value("customer_id");
    h.TableID = value("table_id");
    h.TableNumber = value("table_number");
    h.Invoice = value("invoice");
    h.TotalAmount = Amount(value("total_amount"));
    h.DiscountAmount = Amount(value("discount_amount"));
    h.TaxAmount = Amount(value("tax_amount"));
    h.GrandAmount = Amount(value("grand_amount"));
    h.TransactionType = value("transaction_type");
    h.PaymentMethod = value("payment_method");
    h.Status = value("status");
    h.OrderType = value("order_type");
    h.OrderProgress = value("order_progress");
    h.CustomerName = value("customer_name");
    h.UpdateTable = value("update_table");
    h.Version = value("version");
    return h;
}

// The last step of both readers: a body comes back only when its lines could be read, otherwise
// nothing, with the reason in `error` if the caller gave one.
std::optional<TOrderBody> WithLines(TDetailOrder header, const QString& data, QString* error)
{
    TOrderBody body;
    body.Header = std::move(header);
    TRecordSet lines;
    QString problem;
    // Blank text is not parsed, as it is no JSON; ReadLines then gets the record set unfilled. A
    // reason given by ReadLines itself wins over the general one.
    if (!data.trimmed().isEmpty() && !LoadFromJSON(lines, data, false))
        problem = Tr("The order's lines are not readable.");
    else if (!TCartModel::ReadLines(lines, body.Lines, problem) && problem.isEmpty())
        problem = Tr("The order's lines are not readable.");
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return body;
}

} // namespace

QByteArray TOrderBody::ToJSON() const
{
    QString out = QStringLiteral("{");
    // Each member ends with a comma, which is valid because "data" always follows.
    for (const auto& [name, value] : Header.Members()) {
        JsonText::AppendString(out, QString(name));
        out += QLatin1Char(':');
        JsonText::AppendString(out, value);
        out += QLatin1Char(',');
    }
    out += QLatin1String("\"data\":");
    JsonText::AppendString(out, TCartModel::WireLinesJSON(Lines));
    if (!VoidReason.isEmpty()) {
        out += QLatin1String(",\"void_reason\":");
        JsonText::AppendString(out, VoidReason);
    }
    out += QLatin1Char('}');
    return out.toUtf8();
}

std::optional<TOrderBody> TOrderBody::FromJSON(const QByteArray& json, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (!document.isObject()) {
        if (error)
            *error = Tr("The order is not readable: %1").arg(parse.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // toString() gives an empty text for a name that is absent or not a JSON string: "12.5" in
    // quotes reads as 12.5, a bare 12.5 as 0.
    std::optional<TOrderBody> body = WithLines(
        HeaderFrom([&object](const char* name) { return object.value(QLatin1String(name)).toString(); }),
        object.value(QLatin1String("data")).toString(), error);
    if (body)
        body->VoidReason = object.value(QLatin1String("void_reason")).toString();
    return body;
}

std::optional<TOrderBody> TOrderBody::FromNameValues(const QStringList& pairs, QString* error)
{
    // The "=" belongs to the prefix, so "table_id" cannot match a longer name. The first matching
    // line wins and later "=" signs stay: "customer_name=A=B" gives "A=B".
    const auto value = [&pairs](const char* name) {
        const QString prefix = QLatin1String(name) + QLatin1Char('=');
        for (const QString& line : pairs)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return QString();
    };
    return WithLines(HeaderFrom(value), value("data"), error);
}
