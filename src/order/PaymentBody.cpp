/*
 * Writes a payment as one flat JSON object of strings and reads it back. Writing joins an ordered
 * list of name and value pairs by hand, while reading looks members up by name, so their order
 * does not matter there. Members that writing leaves out come back as their defaults.
 */
#include "order/PaymentBody.h"

#include "foundation/JsonTree.h"
#include "foundation/ProcessFormat.h"
#include "order/PaymentRules.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

QByteArray TPaymentBody::ToJSON() const
{
    QList<QPair<QLatin1String, QString>> members = {
        {QLatin1String("resto_id"), RestoID},
        {QLatin1String("transaction_id"), TransactionID},
        {QLatin1String("invoice"), Invoice},
        {QLatin1String("payment_id"), PaymentID},
        {QLatin1String("payment_method"), Method},
        {QLatin1String("amount"), ProcessFormat::FloatToText(Amount)},
        {QLatin1String("till_id"), TillID},
        {QLatin1String("user_id"), UserID},
        {QLatin1String("version"), Version},
    };
    // For another method Tendered is dropped whatever it holds, and reads back as 0.
    if (TPaymentRules::IsCash(Method))
        members.append({QLatin1String("tendered_amount"), ProcessFormat::FloatToText(Tendered)});
    if (Tip != 0)
        members.append({QLatin1String("tip_amount"), ProcessFormat::FloatToText(Tip)});
    QString out = QStringLiteral("{");
    for (const auto& [name, value] : members) {
        // A size above 1 means a member already follows the opening brace, so a comma is due.
        if (out.size() > 1)
            out += QLatin1Char(',');
        JsonText::AppendString(out, QString(name));
        out += QLatin1Char(':');
        JsonText::AppendString(out, value);
    }
    out += QLatin1Char('}');
    return out.toUtf8();
}

std::optional<TPaymentBody> TPaymentBody::FromJSON(const QByteArray& json, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    const QJsonObject o = document.object();
    // A member that is absent or not a JSON string gives empty text: an amount written as the
    // number 5 rather than "5" counts as absent.
    const auto text = [&o](const char* name) { return o.value(QLatin1String(name)).toString(); };
    // Empty text passes and leaves the default 0, which is how the optional tendered and tip
    // amounts are read; just text that is present but no number fails.
    const auto amount = [&](const char* name, double& into) {
        const QString value = text(name);
        return value.isEmpty() || ProcessFormat::TextToFloat(value, into);
    };
    TPaymentBody body;
    body.RestoID = text("resto_id");
    body.TransactionID = text("transaction_id");
    body.Invoice = text("invoice");
    body.PaymentID = text("payment_id");
    body.Method = text("payment_method");
    body.TillID = text("till_id");
    body.UserID = text("user_id");
    body.Version = text("version");
    // Malformed JSON gives a document that is no object, so it ends here with empty fields. The
    // payment and transaction ids are required; the version may be empty, as for an order not
    // stored yet.
    const bool read = document.isObject() && !body.PaymentID.isEmpty() && !body.TransactionID.isEmpty() &&
                      amount("amount", body.Amount) && amount("tendered_amount", body.Tendered) &&
                      amount("tip_amount", body.Tip);
    if (!read) {
        if (error)
            *error = QCoreApplication::translate("TPaymentBody", "The payment is not readable.");
        return std::nullopt;
    }
    return body;
}
