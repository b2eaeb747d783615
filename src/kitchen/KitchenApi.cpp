/*
 * Builds the body of each kitchen request as a list of name=value texts and passes it to one
 * shared call, which turns the list into JSON, sends it and fills the caller's record set. Each
 * body starts with the restaurant's id, read from the connection at the moment of the call.
 */
#include "kitchen/KitchenApi.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "server/OrvControlRest.h"

bool KitchenApi::Call(TRecordSet& data, const QString& path, const TNameValueList& body, bool* answered) const
{
    // Kept in a local because `answered` may be null; the result itself comes from the request,
    // not from this flag.
    bool reached = false;
    const bool ok = HelperRest::RequestAPI(data, FApi.Connection(), FApi.URL(path),
                                           HelperJSONRequest::toJSON(body), &reached);
    if (answered)
        *answered = reached;
    return ok;
}

namespace
{
QString Pair(const char* name, const QString& value)
{
    return QString::fromLatin1(name) + QLatin1Char('=') + value;
}
} // namespace

bool KitchenApi::StationGetData(TRecordSet& data, bool* answered) const
{
    return Call(data, QStringLiteral("Station/GetData"), {Pair("resto_id", FApi.Connection().RestoID)},
                answered);
}

bool KitchenApi::GetTickets(TRecordSet& data, const QString& stationId, bool* answered) const
{
    return Call(data, QStringLiteral("Kitchen/GetTickets"),
                {Pair("resto_id", FApi.Connection().RestoID), Pair("station_id", stationId)}, answered);
}

bool KitchenApi::Bump(TRecordSet& data, const QString& ticketId, int lineNo, bool* answered) const
{
    TNameValueList body{Pair("resto_id", FApi.Connection().RestoID), Pair("ticket_id", ticketId)};
    if (lineNo != 0)
        body << Pair("line_no", QString::number(lineNo));
    return Call(data, QStringLiteral("Kitchen/Bump"), body, answered);
}

bool KitchenApi::Recall(TRecordSet& data, const QString& stationId, bool* answered) const
{
    return Call(data, QStringLiteral("Kitchen/Recall"),
                {Pair("resto_id", FApi.Connection().RestoID), Pair("station_id", stationId)}, answered);
}
