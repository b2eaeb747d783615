/*
 * Serves the JSON API, picture uploads and asset downloads over HTTP or HTTPS. A request first
 * passes the pre-routing check of its framing and key; an API call then goes to Impl::Call, which
 * finds the handler by name, runs it while holding a database lease and wraps the result in the
 * status, messages and data envelope. HandleJson enters at Call, without the network or the key
 * check. The constructor installs routes and limits, so they are in place before Bind opens the
 * socket; Listen follows Bind, and Stop ends the loop and joins the background thread.
 */
#include "HttpService.h"

#include "ApiData.h"
#include "ApiError.h"
#include "ApiSupport.h"
#include "AssetFiles.h"
#include "BackofficeCrypto.h"
#include "CategoryApi.h"
#include "ItemApi.h"
#include "LoginThrottle.h"
#include "ModifierApi.h"
#include "PaymentApi.h"
#include "RequestBody.h"
#include "RestaurantApi.h"
#include "SplitApi.h"
#include "StationApi.h"
#include "Storage.h"
#include "TableApi.h"
#include "TicketApi.h"
#include "TransactionApi.h"
#include "UserApi.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace backoffice
{

namespace
{
using Handler = std::function<ApiData(ApiContext&, const RequestBody&)>;

// Maps the path of a POST, without its leading slash, to the handler. The route accepts only
// letters on either side of the slash, so a name with digits or a dash would never be reached. The
// local static is built on first use, and the language makes that initialisation thread-safe for
// the workers.
const std::map<std::string, Handler>& Endpoints()
{
    static const std::map<std::string, Handler> endpoints{
        {"User/Login", UserApi::Login},
        {"Category/GetData", CategoryApi::GetData},
        {"Category/InsertData", CategoryApi::InsertData},
        {"Category/UpdateData", CategoryApi::UpdateData},
        {"Item/GetData", ItemApi::GetData},
        {"Item/InsertData", ItemApi::InsertData},
        {"Item/UpdateData", ItemApi::UpdateData},
        {"Modifier/GetData", ModifierApi::GetData},
        {"Modifier/GetDataModifier", ModifierApi::GetDataModifier},
        {"Modifier/InsertData", ModifierApi::InsertData},
        {"Modifier/UpdateData", ModifierApi::UpdateData},
        {"Table/GetData", TableApi::GetData},
        {"Table/InsertData", TableApi::InsertData},
        {"Table/UpdateData", TableApi::UpdateData},
        {"Transaction/GetData", TransactionApi::GetData},
        {"Transaction/GetDashboard", TransactionApi::GetDashboard},
        {"Transaction/GetTransactionDetail", TransactionApi::GetTransactionDetail},
        {"Transaction/InsertData", TransactionApi::InsertData},
        {"Transaction/UpdateOrderProgress", TransactionApi::UpdateOrderProgress},
        {"Transaction/SplitOrder", SplitApi::SplitOrder},
        {"Transaction/MergeOrder", SplitApi::MergeOrder},
        {"Payment/InsertData", PaymentApi::InsertData},
        {"Payment/GetData", PaymentApi::GetData},
        {"Restaurant/GetData", RestaurantApi::GetData},
        {"Restaurant/UpdateData", RestaurantApi::UpdateData},
        {"Station/GetData", StationApi::GetData},
        {"Station/InsertData", StationApi::InsertData},
        {"Station/UpdateData", StationApi::UpdateData},
        {"Ticket/GetUnprinted", TicketApi::GetUnprinted},
        {"Ticket/Reprint", TicketApi::Reprint},
        {"Ticket/Divert", TicketApi::Divert},
        {"Ticket/Claim", TicketApi::Claim},
        {"Ticket/Ack", TicketApi::Ack},
        {"Kitchen/GetTickets", TicketApi::KitchenTickets},
        {"Kitchen/Bump", TicketApi::Bump},
        {"Kitchen/Recall", TicketApi::Recall},
    };
    return endpoints;
}

// {"status":…,"messages":…,"data":…} in that order.
std::string EnvelopeText(int status, const std::string& messages, ApiData data)
{
    // The message goes through the JSON writer so that quotes and line breaks in it are escaped.
    // The data is moved in and only gets text put around it; an error carries an empty list, so
    // clients find the same three fields in both cases.
    return std::move(data).Wrap("{\"status\":" + std::to_string(status) + ",\"messages\":" +
                                    DumpJson(nlohmann::ordered_json(messages)) + ",\"data\":",
                                "}");
}

const char* const JsonType = "application/json; charset=utf-8";

// The endpoints after which the PrintJobsWritten callback is called. A new endpoint that creates
// print jobs has to be added here as well as to the endpoint table.
bool WritesPrintJobs(const std::string& endpoint)
{
    return endpoint == "Transaction/InsertData" || endpoint == "Ticket/Reprint" ||
           endpoint == "Ticket/Divert";
}
} // namespace

// Members are initialised in the order declared. Assets is built from Options, so Options has to
// stay above it; the constructor parameter has already been moved from by then.
struct HttpService::Impl {
    Storage& Store;
    HttpServiceOptions Options;
    AssetFiles Assets;
    std::unique_ptr<httplib::Server> Server;
    LoginThrottle Logins;
    // The listening socket, to widen its backlog once bound (the library listens with 5).
    std::atomic<int> ListenSocket{-1};

    Impl(Storage& store, HttpServiceOptions options)
        : Store(store), Options(std::move(options)), Assets(Options.AssetsDir, store)
    {
        // A certificate path is what selects HTTPS. SSLServer derives from Server, so the rest of
        // the class works on one pointer type in both cases.
        if (Options.TlsCertFile.empty()) {
            Server = std::make_unique<httplib::Server>();
            return;
        }
        auto tls =
            std::make_unique<httplib::SSLServer>(Options.TlsCertFile.c_str(), Options.TlsKeyFile.c_str());
        // The library's constructor does not throw for an unusable certificate or key, so it is
        // asked here. Throwing stops the service from being created at all, instead of failing at
        // the first connection.
        if (!tls->is_valid())
            throw std::runtime_error("cannot use the TLS certificate " + Options.TlsCertFile +
                                     " with the key " + Options.TlsKeyFile +
                                     ": a PEM certificate and its own private key are needed");
        Server = std::move(tls);
    }

    // Turns an endpoint name and a body into a status and the full reply text. Exceptions derived
    // from std::exception become replies here, so callers need no handling of their own. A null
    // restaurants pointer means no restriction.
    std::pair<int, std::string> Call(const std::string& endpoint, const std::string& text,
                                     const std::string& clientAddress = {},
                                     const std::vector<std::string>* restaurants = nullptr)
    {
        const auto& endpoints = Endpoints();
        auto it = endpoints.find(endpoint);
        if (it == endpoints.end())
            return {404, EnvelopeText(404, "Unknown endpoint " + endpoint, nlohmann::ordered_json::array())};
        try {
            // Parsed before the lease is taken, so a malformed body is rejected without occupying
            // the database.
            const RequestBody body = RequestBody::Parse(text);
            // Declared outside the inner block because the result has to outlive the lease.
            ApiData data = nlohmann::ordered_json();
            {
                Storage::Lease lease(Store);
                ApiContext ctx{Store, Assets, lease, clientAddress, &Logins, restaurants};
                data = it->second(ctx, body);
            }
            // Reached only when the handler returned normally, and after the lease has ended, so
            // the callback does not run while this request holds the database. It is still inside
            // the try: an exception from it would turn the reply into an error although the
            // handler has finished.
            if (Options.PrintJobsWritten && WritesPrintJobs(endpoint))
                Options.PrintJobsWritten();
            // Serialised after the database is free for the next request.
            return {200, EnvelopeText(200, "Success", std::move(data))};
        } catch (const ApiError& e) {
            // The text of an ApiError is meant for the client and sent as it is. Other exceptions
            // may carry internal details, so they go to the error log and the client gets a fixed
            // message.
            return {e.Status(), EnvelopeText(e.Status(), e.what(), nlohmann::ordered_json::array())};
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error in %s: %s\n", endpoint.c_str(), e.what());
            return {500, EnvelopeText(500, "Internal server error", nlohmann::ordered_json::array())};
        }
    }

    // The key the request carries, when it is one of ours: its restaurants (none: every one).
    std::optional<const std::vector<std::string>*> KeyAccepted(const httplib::Request& req) const
    {
        // The result has three cases: no value means the key is refused, a null pointer means
        // accepted for every restaurant, and any other pointer names the restaurants it is limited
        // to. That pointer refers into Options.Keys, so it remains valid only while Options is
        // unchanged.
        if (!req.has_header(Options.KeyName.c_str()))
            return std::nullopt;
        // The options hold digests of the keys, so the received key is hashed before comparing.
        const std::string digest = BackofficeCrypto::Sha256Hex(req.get_header_value(Options.KeyName.c_str()));
        // Every key is compared, so the time taken does not tell which one came close.
        using Reach = const std::vector<std::string>*;
        std::optional<Reach> found;
        // An empty setting means there is no general key. This one is tested first and therefore
        // wins over an entry of the list with the same digest.
        if (!Options.KeySha256.empty() && BackofficeCrypto::ConstantTimeEquals(digest, Options.KeySha256))
            found = Reach(nullptr);
        // The comparison stands before the test of "found" on purpose: swapped, the && would skip
        // the comparisons after a match. The first matching entry decides the reach.
        for (const AcceptedKey& key : Options.Keys)
            if (BackofficeCrypto::ConstantTimeEquals(digest, key.Sha256) && !found)
                found = key.Restaurants.empty() ? Reach(nullptr) : &key.Restaurants;
        return found;
    }

    void Setup()
    {
        // The library has one limit for all requests. The extra megabyte leaves room for the
        // multipart headers and boundaries around a picture of the largest size.
        Server->set_payload_max_length(AssetFiles::MaxUploadBytes + 1024 * 1024);
        // Tablets that drop off the Wi-Fi half-way through a request, or a peer that sends a byte
        // now and then, each hold a worker until their read times out: there are workers enough
        // for many of them while the other terminals are served, and a silent peer is let go soon.
        Server->new_task_queue = [] { return new httplib::ThreadPool(HttpService::Workers); };
        Server->set_keep_alive_timeout(2);
        // A reply goes out as a header and then a body: without this the body waits for the
        // client's delayed ACK of the header, some 40 ms on every request of a kept connection.
        Server->set_tcp_nodelay(true);
        Server->set_read_timeout(5);
        Server->set_write_timeout(10);
        // This callback replaces the library's own socket setup, so it has to set the address
        // reuse itself; that lets a restarted service bind while old connections on the port are
        // still winding down. It also records the socket for Bind, which is why it must be
        // installed before binding.
        Server->set_socket_options([this](int sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            ListenSocket = int(sock);
        });

        // Runs for every request before routing. Handled sends the reply prepared here and goes no
        // further, while Unhandled lets the request continue to its route.
        Server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // The body is read after this: one without a length could grow past every limit (the
            // size limit counts only announced lengths), so it is refused before a byte is read.
            if (req.has_header("Transfer-Encoding")) {
                res.status = 411;
                res.set_header("Connection", "close");
                res.set_content(
                    EnvelopeText(411, "Send the body with a Content-Length", nlohmann::ordered_json::array()),
                    JsonType);
                return httplib::Server::HandlerResponse::Handled;
            }
            // The picture and icon folders are downloaded without the key.
            if (req.method == "GET" && req.path.rfind("/assets/", 0) == 0)
                return httplib::Server::HandlerResponse::Unhandled;
            if (KeyAccepted(req).has_value())
                return httplib::Server::HandlerResponse::Unhandled;
            // An absent header reads as an empty string, so a missing key and an empty one get the
            // same message.
            const bool missing = req.get_header_value(Options.KeyName.c_str()).empty();
            res.status = 401;
            // Refused before its body is read: a client keeping the connection would have that
            // body taken for its next request. Closing it makes the client start afresh.
            res.set_header("Connection", "close");
            res.set_content(EnvelopeText(401, missing ? "Missing API key" : "Invalid API key",
                                         nlohmann::ordered_json::array()),
                            JsonType);
            return httplib::Server::HandlerResponse::Handled;
        });

        // Only paths of exactly two segments match, so the three-part upload path does not end up
        // here. For /Category/GetData the captured text is "Category/GetData", the key of the
        // endpoint table.
        Server->Post(R"(/([A-Za-z]+/[A-Za-z]+))", [this](const httplib::Request& req,
                                                         httplib::Response& res) {
            const std::string client = ClientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"),
                                                     Options.TrustedProxies);
            // The pre-routing step only admitted the request; the key is looked up again here to
            // learn which restaurants it may reach.
            auto [status, body] =
                Call(req.matches[1].str(), req.body, client, KeyAccepted(req).value_or(nullptr));
            res.status = status;
            // Moved in: set_content would copy a large list once more.
            res.body = std::move(body);
            res.set_header("Content-Type", JsonType);
        });

        // The last group takes everything after the folder, further slashes included.
        Server->Post(R"(/Upload/([A-Za-z]+)/([\s\S]+))", [this](const httplib::Request& req,
                                                                httplib::Response& res) {
            const std::string folder = req.matches[1].str();
            const std::string name = req.matches[2].str();
            // Uploads do not pass through Call, so ApiError is translated here. Other exceptions
            // go on to the exception handler and become a 500.
            try {
                // Of the asset folders, only this one accepts uploads.
                if (folder != "itemproducts")
                    throw ApiError::NotFound("Unknown upload folder");
                if (!req.is_multipart_form_data() || !req.has_file("file"))
                    throw ApiError::BadRequest("Expected a multipart form with a part named file");
                Assets.Store(folder, name, req.get_file_value("file").content);
                nlohmann::ordered_json row;
                row["image_name"] = name;
                res.status = 200;
                res.set_content(EnvelopeText(200, "Success", nlohmann::ordered_json::array({row})), JsonType);
            } catch (const ApiError& e) {
                res.status = e.Status();
                res.set_content(EnvelopeText(e.Status(), e.what(), nlohmann::ordered_json::array()),
                                JsonType);
            }
        });

        Server->Get(
            R"(/assets/([A-Za-z]+)/([\s\S]+))", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string name = req.matches[2].str();
                // An empty result becomes a 404 in the usual envelope, so even a failed download
                // can be read as JSON.
                auto content = Assets.Read(req.matches[1].str(), name);
                if (!content) {
                    res.status = 404;
                    res.set_content(EnvelopeText(404, "File not found", nlohmann::ordered_json::array()),
                                    JsonType);
                    return;
                }
                res.status = 200;
                // A picture is only ever shown: a browser opening an uploaded SVG runs none of its
                // scripts and guesses no other type.
                res.set_header("Content-Security-Policy",
                               "default-src 'none'; style-src 'unsafe-inline'; sandbox");
                res.set_header("X-Content-Type-Options", "nosniff");
                // The type is derived from the file name and not from the content; with "nosniff"
                // set, the browser keeps to it.
                res.set_content(std::move(*content), AssetFiles::ContentType(name).c_str());
            });

        // The library calls this for error statuses, including those that the routes above have
        // already answered. A body that is present is left alone; only replies without one, such
        // as an unmatched path or a request over the size limit, get an envelope here.
        Server->set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
                if (!res.body.empty())
                    return httplib::Server::HandlerResponse::Unhandled;
                const std::string message = res.status == 404   ? "Not found"
                                            : res.status == 413 ? "The request is too large"
                                                                : "Request failed";
                res.set_content(EnvelopeText(res.status, message, nlohmann::ordered_json::array()), JsonType);
                return httplib::Server::HandlerResponse::Handled;
            }));

        // Catches what escapes from a route, in practice the upload and download routes, since
        // Call converts its own exceptions.
        Server->set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
                res.status = 500;
                res.set_content(EnvelopeText(500, "Internal server error", nlohmann::ordered_json::array()),
                                JsonType);
            });

        // Writes only method, path and status, so neither the key header nor any body reaches the
        // log.
        if (Options.LogRequests)
            Server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
                std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
            });
    }
};

HttpService::HttpService(Storage& store, HttpServiceOptions options)
    : FImpl(std::make_unique<Impl>(store, std::move(options)))
{
    FImpl->Setup();
}

// The background thread uses FImpl, and destroying a thread that is still joinable ends the
// program, so it has to be stopped and joined before the members go.
HttpService::~HttpService()
{
    Stop();
}

// Returns the port in use, or -1 when binding fails. Port 0 lets the system choose a free one, so
// the caller has to take the number from the result.
int HttpService::Bind(const std::string& host, int port)
{
    const int bound = port == 0 ? FImpl->Server->bind_to_any_port(host)
                                : (FImpl->Server->bind_to_port(host, port) ? port : -1);
    // Listening again only widens the queue of connections not yet accepted: 20-50 terminals
    // connecting at once would otherwise be reset.
    if (bound > 0 && FImpl->ListenSocket >= 0)
        ::listen(FImpl->ListenSocket, Backlog);
    return bound;
}

// Blocks until the server stops, and needs a successful Bind first. The result is false when the
// loop ended with an error.
bool HttpService::Listen()
{
    return FImpl->Server->listen_after_bind();
}

// Binds on the calling thread, so a port already taken is reported at once, then returns when the
// server is accepting requests.
int HttpService::StartInBackground(const std::string& host, int port)
{
    const int bound = Bind(host, port);
    if (bound < 0)
        return -1;
    // Reset before the thread starts; a value left from an earlier run would end the wait below
    // immediately.
    FListenEnded = false;
    FThread = std::thread([this] {
        Listen();
        FListenEnded = true;
    });
    // Waits for either outcome. Testing is_running alone would loop forever if Listen failed
    // straight away.
    while (!FImpl->Server->is_running() && !FListenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return FListenEnded ? -1 : bound;
}

// Can be called again without effect. The join does not depend on the server still running,
// because a thread whose Listen has already ended must be joined too.
void HttpService::Stop()
{
    if (FImpl->Server->is_running())
        FImpl->Server->stop();
    if (FThread.joinable())
        FThread.join();
}

bool HttpService::IsRunning() const
{
    return FImpl->Server->is_running();
}

bool HttpService::IsHttps() const
{
    return !FImpl->Options.TlsCertFile.empty();
}

// For callers in the same process. No key is checked, so the caller decides the reach through
// restaurants, and the handler sees an empty client address.
std::pair<int, std::string> HttpService::HandleJson(const std::string& endpoint, const std::string& body,
                                                    const std::vector<std::string>* restaurants)
{
    return FImpl->Call(endpoint, body, {}, restaurants);
}

// Finds the address to attribute a request to, walking the forwarded list from right to left. With
// proxyA and proxyB trusted, peer proxyA and the header "x, y, proxyB" give y: proxyB is skipped,
// and x is not believed because it stands to the left of the first untrusted entry.
std::string HttpService::ClientAddress(const std::string& peer, const std::string& forwardedFor,
                                       const std::vector<std::string>& trustedProxies)
{
    const auto trusted = [&](const std::string& address) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
    };
    // Anyone can send this header, so it counts only when the connection itself comes from a
    // trusted proxy.
    if (!trusted(peer) || forwardedFor.empty())
        return peer;
    // Each proxy appends the address that reached it; the ones on the left the client wrote itself.
    std::string rest = forwardedFor;
    while (!rest.empty()) {
        const size_t comma = rest.rfind(',');
        std::string address = comma == std::string::npos ? rest : rest.substr(comma + 1);
        // Cuts off the entry just taken, so the text gets shorter on every round and the loop
        // ends.
        rest = comma == std::string::npos ? std::string() : rest.substr(0, comma);
        const size_t first = address.find_first_not_of(" \t");
        const size_t last = address.find_last_not_of(" \t");
        // Entries are usually separated by a comma and a space, and the trusted list is compared
        // exactly, so blanks are trimmed first. An entry of nothing but blanks becomes empty and
        // is passed over.
        address = first == std::string::npos ? std::string() : address.substr(first, last - first + 1);
        if (!address.empty() && !trusted(address))
            return address;
    }
    // Reached when the entries were all trusted or blank, which leaves the connecting address as
    // the best answer.
    return peer;
}

// Gives code outside this file the same reply format, with an empty data list.
std::string HttpService::Envelope(int status, const std::string& messages)
{
    return EnvelopeText(status, messages, nlohmann::ordered_json::array());
}

} // namespace backoffice
