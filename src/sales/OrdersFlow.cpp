/*
 * Holds the order screen's rules as static functions: naming, column arithmetic, table status and
 * the till's identity. KeptCode backs both persistent codes, and ConfiguredIdentity combines the
 * configuration, the till id and the signed-in user into the identity that OwnOrder gives an
 * order.
 */
#include "sales/OrdersFlow.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "shell/BackgroundTask.h"
#include "shell/ReplyText.h"

#include <QRegularExpression>

#include <algorithm>

// Qt's "hh" without an AM/PM marker is the 24-hour form. For the last digit, 345 ms gives "345"
// and so 3, and 5 ms gives "05" and so 0. With terminal A1B2C3 the number ends in ".3.A1B2C3".
QString TOrdersFlow::InvoiceNumber(const QDateTime& now, const QString& terminal)
{
    const QString millis = QString::number(now.time().msec()).rightJustified(2, QLatin1Char('0'));
    const QString invoice =
        QStringLiteral("INV.") + now.toString(QStringLiteral("yyyyMMdd.hhmmss.")) + millis.left(1);
    return terminal.isEmpty() ? invoice : invoice + QLatin1Char('.') + terminal;
}

namespace
{
// The settings entry `name` when it matches `valid`, else `length` new hex digits kept there.
QString KeptCode(const QString& name, const QRegularExpression& valid, int length)
{
    const QString section = QStringLiteral("config");
    QString code = GlobalFunction::LoadSettingString(section, name, QString());
    if (valid.match(code).hasMatch())
        return code;
    // The new code is returned without a check against `valid`. It is kept on the next call only
    // if it matches, which takes upper-case hex digits and no braces from GenerateGUID.
    code = GlobalFunction::GenerateGUID().remove(QLatin1Char('-')).left(length);
    GlobalFunction::SaveSettingString(section, name, code);
    return code;
}
} // namespace

QString TOrdersFlow::TerminalCode()
{
    static const QRegularExpression valid(QStringLiteral("^[0-9A-F]{6}$"));
    return KeptCode(QStringLiteral("terminal_code"), valid, 6);
}

QString TOrdersFlow::TillID()
{
    static const QRegularExpression valid(QStringLiteral("^[0-9A-F]{32}$"));
    return KeptCode(QStringLiteral("till_id"), valid, 32);
}

QString TOrdersFlow::CategoryPageName(const QString& categoryId)
{
    QString id = categoryId.trimmed();
    id.remove(QLatin1Char('-'));
    return QStringLiteral("tab_") + id;
}

int TOrdersFlow::ColumnCount(int width, int tileWidth)
{
    // The gap counts for the last tile too: 758 / (145 + 8) gives 4 columns. The inner max keeps
    // the divisor above zero.
    return std::max(1, width / std::max(1, tileWidth + 8));
}

bool TOrdersFlow::TableSelectable(const QString& status)
{
    // The comparison is case-sensitive, and any other status, an empty one included, allows the
    // table.
    return status != QLatin1String("Occupied") && status != QLatin1String("Disabled");
}

QString TOrdersFlow::ReplyMessage(TRecordSet& reply)
{
    return ReplyText::Message(reply);
}

QString TOrdersFlow::FieldText(TRecordSet& data, const char* field)
{
    return ReplyText::Field(data, QString::fromLatin1(field));
}

TTillIdentity TOrdersFlow::ConfiguredIdentity()
{
    TTillIdentity identity;
    // Without a configuration the identity keeps its defaults.
    if (TConfigApp* config = Globals::ConfigApp) {
        identity.RestoID = config->Server().RestoID;
        identity.TaxPercent = config->Tax;
        identity.Money.Decimals = config->CurrencyDecimals;
        identity.Money.CashRounding = config->CashRounding;
        // Read once: the settings file is not read again at every total.
        if (config->TillID.isEmpty())
            config->TillID = TillID();
        identity.TillID = config->TillID;
        identity.KitchenStations = config->KitchenStations;
        TRecordSet& user = config->User();
        if (user.Active() && user.HasField(QStringLiteral("user_id")))
            identity.UserID = user.FieldByName(QStringLiteral("user_id")).AsString();
    }
    return identity;
}

// Returns null when the caller already has an order, so only an order made here is owned by the
// result.
std::unique_ptr<TOpenOrder> TOrdersFlow::OwnOrder(TOpenOrder* given)
{
    if (given)
        return nullptr;
    auto order = std::make_unique<TOpenOrder>();
    // The function itself is passed, not a finished identity, so the order can ask again after the
    // settings or the user change.
    order->SetIdentity(&TOrdersFlow::ConfiguredIdentity);
    return order;
}
