#pragma once

// The kitchen screen's calls to the back-office: the restaurant's stations, a station's open
// tickets, a bump and a recall. Each blocks until the reply arrives (call it from a background
// task) and leaves the rows or the error layout in `data`; `answered` says whether the back-office
// was reached at all, so that the screen can tell "away" from "refused".

#include "server/ServerApi.h"

class TRecordSet;

class KitchenApi
{
public:
    explicit KitchenApi(ServerApi api) : FApi(std::move(api)) {}
    static KitchenApi Configured() { return KitchenApi(ServerApi::Configured()); }

    bool StationGetData(TRecordSet& data, bool* answered = nullptr) const;
    bool GetTickets(TRecordSet& data, const QString& stationId, bool* answered = nullptr) const;
    // The ticket (lineNo 0) or one of its lines done; answers the ticket with order_progress.
    bool Bump(TRecordSet& data, const QString& ticketId, int lineNo, bool* answered = nullptr) const;
    // The station's last ticket bumped in the last 15 minutes, open again.
    bool Recall(TRecordSet& data, const QString& stationId, bool* answered = nullptr) const;

private:
    bool Call(TRecordSet& data, const QString& path, const TNameValueList& body, bool* answered) const;

    ServerApi FApi;
};
