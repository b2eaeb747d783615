#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

#include <string>

namespace backoffice
{

class PaymentApi
{
public:
    // One payment on an order, built on the order's version; a payment_id already stored is answered
    // as stored (a retry, or the till's journal sending it again), never taken twice.
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    // The payments of one order ("transaction_id"), or the restaurant's payments taken between
    // "date_start" and "date_end", oldest first.
    static ApiData GetData(ApiContext& ctx, const RequestBody& body);

    // The payments of one order as rows, oldest first.
    static nlohmann::ordered_json RowsOf(ApiContext& ctx, const std::string& transactionId);
};

} // namespace backoffice
