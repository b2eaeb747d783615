/*
 * Takes orders through the back-office over one kept connection and records how far each one got.
 * Every request goes through Post; SendOrder repeats it while no answer comes, and Advance writes
 * the outcome into the SentOrder. TakeOrder chains the new order and its payment, and Resume picks
 * that chain up at the send left in doubt. Times and Retries have no lock, so a till belongs to
 * one thread at a time.
 */
#include "Till.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace drill
{

using json = nlohmann::ordered_json;

// Gives a null value instead of throwing, so callers test is_object() first. The contains() checks
// matter because [] on a const json must not be given a missing key.
json Reply::Row() const
{
    if (Envelope.is_object() && Envelope.contains("data") && Envelope["data"].is_array() &&
        !Envelope["data"].empty())
        return Envelope["data"][0];
    return nullptr;
}

std::string Reply::Messages() const
{
    if (Envelope.is_object() && Envelope.contains("messages") && Envelope["messages"].is_string())
        return Envelope["messages"].get<std::string>();
    return HttpStatus ? "(no envelope)" : "(no answer)";
}

Till::Till(const ServerAddress& server, int readSeconds)
    : FServer(server), FClient(std::make_unique<httplib::Client>(server.Host, server.Port))
{
    FClient->set_keep_alive(true);
    // As libcurl does in the client: a body written after its header must not wait for an ACK.
    FClient->set_tcp_nodelay(true);
    FClient->set_connection_timeout(5, 0);
    FClient->set_read_timeout(readSeconds, 0);
    FClient->set_write_timeout(10, 0);
}

// Defined here because the header only declares httplib::Client, and unique_ptr needs the whole
// type to delete it.
Till::~Till() = default;

Reply Till::Post(const std::string& endpoint, const json& body, bool withKey, const std::string& key)
{
    httplib::Headers headers;
    if (withKey)
        headers.emplace(FServer.KeyName, key.empty() ? FServer.Key : key);
    const auto start = std::chrono::steady_clock::now();
    auto res = FClient->Post(("/" + endpoint).c_str(), headers, body.dump(), "application/json");
    Reply reply;
    reply.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // HttpStatus stays 0, which is what Answered() tests, and the time is left out of Times.
    if (!res)
        return reply;
    reply.HttpStatus = res->status;
    Times.push_back(reply.Ms);
    // A body that is not JSON gives a discarded value rather than an exception; Row() and
    // Messages() then treat it as no envelope.
    reply.Envelope = json::parse(res->body, nullptr, false);
    return reply;
}

Reply Till::SendOrder(const json& order, int retries)
{
    Reply reply = Post("Transaction/InsertData", order);
    // Only silence is retried; a refusal is an answer. With 3 retries there are at most 4 sends,
    // with pauses of 100, 200 and 300 ms.
    for (int attempt = 0; attempt < retries && !reply.Answered(); ++attempt) {
        ++Retries;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * (attempt + 1)));
        reply = Post("Transaction/InsertData", order);
    }
    return reply;
}

json Till::Next(json order, const std::string& status, const Reply& lastReply)
{
    order["status"] = status;
    if (status == "Paid")
        order["payment_method"] = "Cash";
    const json row = lastReply.Row();
    // The version goes out as text whichever way it came: 3 and "3" both become "3".
    if (row.is_object() && row.contains("version"))
        order["version"] = row["version"].is_string() ? row["version"].get<std::string>()
                                                      : std::to_string(row["version"].get<std::int64_t>());
    return order;
}

std::optional<Reply> Till::Advance(SentOrder& order, const json& body, int retries)
{
    const Reply reply = SendOrder(body, retries);
    if (!reply.Answered()) {
        order.InDoubt = body;
        return std::nullopt;
    }
    order.InDoubt.reset();
    if (!reply.Ok()) {
        order.Refused = std::to_string(reply.HttpStatus) + " " + reply.Messages();
        return std::nullopt;
    }
    const bool paid = body.at("status") == "Paid";
    // A Pending answer counts only from None, so it cannot take an order back from Paid.
    if (paid || order.Acknowledged == Stage::None)
        order.Acknowledged = paid ? Stage::Paid : Stage::Pending;
    return reply;
}

SentOrder Till::TakeOrder(const OrderPlan& plan, int retries)
{
    const json order = OrderTraffic::Order(plan);
    SentOrder sent;
    sent.Id = plan.TransactionId;
    sent.Invoice = plan.Invoice;
    sent.Grand = std::stod(order.at("grand_amount").get<std::string>());
    sent.Lines = int(plan.Lines.size());
    // Payment is tried only after an acknowledged order, as it needs the version from that reply.
    if (auto reply = Advance(sent, order, retries))
        Advance(sent, Next(order, "Paid", *reply), retries);
    return sent;
}

void Till::Resume(SentOrder& order, int retries)
{
    if (!order.InDoubt)
        return;
    // A copy, because Advance resets or overwrites InDoubt while the body is still needed for the
    // payment.
    const json body = *order.InDoubt;
    auto reply = Advance(order, body, retries);
    if (reply && body.at("status") != "Paid")
        Advance(order, Next(body, "Paid", *reply), retries);
}

std::vector<MenuItem> Till::ReadMenu()
{
    const Reply reply = Post("Item/GetData", {{"resto_id", FServer.RestoId},
                                              {"keyword", ""},
                                              {"page", "0"},
                                              {"limit", "1000"},
                                              {"order", "DESC"}});
    std::vector<MenuItem> menu;
    if (!reply.Ok())
        return menu;
    for (const json& row : reply.Envelope.at("data")) {
        const double price = row.value("price", 0.0);
        // A row without a price or available field falls back to 0 and is left out.
        if (price > 0 && row.value("available", 0) == 1)
            menu.push_back({row.value("item_id", ""), row.value("item_name", ""), price});
    }
    return menu;
}

} // namespace drill
