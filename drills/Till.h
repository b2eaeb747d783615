#pragma once

// One terminal of the restaurant: its own keep-alive connection to the back-office, the orders it
// sends (new, then paid with the version the reply gave back, as the order screen does) and the
// time each exchange took.

#include "BackofficeProcess.h"
#include "OrderLedger.h"
#include "OrderTraffic.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace httplib
{
class Client;
}

namespace drill
{

struct Reply {
    int HttpStatus = 0; // 0: no answer (refused, reset, timed out)
    nlohmann::ordered_json Envelope;
    double Ms = 0;
    bool Answered() const { return HttpStatus != 0; }
    bool Ok() const { return HttpStatus == 200; }
    // The first row of "data" (null when there is none).
    nlohmann::ordered_json Row() const;
    std::string Messages() const;
};

class Till
{
public:
    // `readSeconds`: how long an answer is waited for before the till gives up on it (the
    // client waits 15 s).
    explicit Till(const ServerAddress& server, int readSeconds = 15);
    ~Till();
    Till(const Till&) = delete;
    Till& operator=(const Till&) = delete;

    // One POST of a JSON body with the key; every answered exchange adds its time to Times.
    Reply Post(const std::string& endpoint, const nlohmann::ordered_json& body, bool withKey = true,
               const std::string& key = {});
    // Sends an order; when no answer comes, sends the very same body again, at most `retries`
    // times (a cashier pressing again), counting each retry in Retries.
    Reply SendOrder(const nlohmann::ordered_json& order, int retries);
    // The body of the next send of an order: the previous body with another status and the
    // version the last reply gave back.
    static nlohmann::ordered_json Next(nlohmann::ordered_json order, const std::string& status,
                                       const Reply& lastReply);

    // A new order, then its payment with the version the first reply gave back. The result says
    // how far the server acknowledged it, or which send got no answer or was refused.
    SentOrder TakeOrder(const OrderPlan& plan, int retries);
    // Sends an order's unanswered send again (the server is back) and, when that was the new
    // order, goes on to take its payment.
    void Resume(SentOrder& order, int retries);
    // The dishes on sale with a price (the catalogue list of the restaurant).
    std::vector<MenuItem> ReadMenu();

    std::vector<double> Times;
    int Retries = 0;

private:
    // Sends `body` and moves `order` on by its answer; the reply when it was acknowledged.
    std::optional<Reply> Advance(SentOrder& order, const nlohmann::ordered_json& body, int retries);

    ServerAddress FServer;
    std::unique_ptr<httplib::Client> FClient;
};

} // namespace drill
