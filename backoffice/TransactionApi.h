#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

namespace backoffice
{

class TransactionApi
{
public:
    // Orders between "date_start" and "date_end" (both optional), keyword on invoice, customer
    // and table, newest first.
    static ApiData GetData(ApiContext& ctx, const RequestBody& body);
    // One row holding the header ("transaction") and the lines ("transaction_detail").
    static nlohmann::ordered_json GetTransactionDetail(ApiContext& ctx, const RequestBody& body);
    // Upsert by transaction_id: a second send of the same order replaces its header and lines.
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json UpdateOrderProgress(ApiContext& ctx, const RequestBody& body);
    // The day's figures and lists in one row of nested sections.
    static nlohmann::ordered_json GetDashboard(ApiContext& ctx, const RequestBody& body);

    static nlohmann::ordered_json HeaderById(ApiContext& ctx, const std::string& transactionId);
};

} // namespace backoffice
