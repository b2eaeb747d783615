#pragma once

// A stored order as the endpoints that change orders read and write it: its header, its lines, the
// row every answer carries, and the table that follows it. Sends, splits, merges and payments all
// go through here, so that an order is read and its table freed one way.

#include "ApiSupport.h"
#include "OrderLines.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

struct OrderHeader {
    std::string TransactionId, RestoId, UserId, CustomerId, CustomerName, TableId, TableNumber, Invoice,
        TransactionType, PaymentMethod, Status, OrderType, OrderProgress, UpdateTable, SplitGroup, MergedInto;
    double Total = 0, Discount = 0, Tax = 0, Grand = 0;
    double Paid = 0, Remaining = 0; // kept by OrderBill from the order's payments
    std::int64_t Version = 1;

    // Paid or cancelled: nothing more is taken for it.
    bool Settled() const { return Status == "Paid" || Status == "Cancelled"; }
};

class OrderRows
{
public:
    // The members of an order row, as Transaction/GetData lists them (before total_item), as SQL
    // over "transactions t".
    static std::string HeaderSelect();

    static std::optional<OrderHeader> Load(ApiContext& ctx, const std::string& transactionId);
    // The restaurant's order with that invoice (the newest when several have it).
    static std::optional<OrderHeader> LoadByInvoice(ApiContext& ctx, const std::string& restoId,
                                                    const std::string& invoice);
    static int CountWithInvoice(ApiContext& ctx, const std::string& restoId, const std::string& invoice);
    // The order's row as every answer carries it (one element, or none).
    static nlohmann::ordered_json HeaderById(ApiContext& ctx, const std::string& transactionId);

    // Inserts a new order's header (version 1) or writes every member of a stored one, its version
    // going up by one.
    static void InsertHeader(ApiContext& ctx, const OrderHeader& h, const std::string& now);
    static void UpdateHeader(ApiContext& ctx, const OrderHeader& h, const std::string& now);

    // The lines in their order, read back as OrderLines::Parse reads a send.
    static std::vector<OrderLine> Lines(ApiContext& ctx, const std::string& transactionId);
    // Replaces every line of the order.
    static void WriteLines(ApiContext& ctx, const std::string& transactionId,
                           const std::vector<OrderLine>& lines);

    // The table is held by this order: it names the order's invoice, or the invoice the order had
    // before this send (an order gets a new invoice each time it is processed again), or none.
    static bool HeldBy(const std::string& tableInvoice, const std::string& invoice,
                       const std::string& previousInvoice);
    // Frees `tableId` while it still belongs to `order` (or to no order at all). Another order of
    // the same split group still open at that table takes it over instead: a table is free only
    // when every bill on it is settled.
    static void FreeTableOf(ApiContext& ctx, const OrderHeader& order, const std::string& tableId,
                            const std::string& previousInvoice = {});
    // Seats the order at its table unless another order holds it or it is disabled.
    static void OccupyTableFor(ApiContext& ctx, const std::string& tableId, const std::string& invoice,
                               const std::string& previousInvoice = {});
    // Hands a table held by `fromInvoice` over to `toInvoice` (a bill merged into another).
    static void PassTable(ApiContext& ctx, const std::string& tableId, const std::string& fromInvoice,
                          const std::string& toInvoice);
};

} // namespace backoffice
