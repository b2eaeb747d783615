#pragma once

// The HTTP face of the back-office: routes every endpoint, checks the API key, wraps answers in
// the response envelope and serves the picture and icon folders.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace backoffice
{

class Storage;

// A key kept as its SHA-256 (hex), and the restaurants it may reach (none listed: every one).
struct AcceptedKey {
    std::string Sha256;
    std::vector<std::string> Restaurants;
};

struct HttpServiceOptions {
    std::string KeyName = "x-api-key";
    // SHA-256 (hex) of the key for every restaurant: a key made by the server is kept only in this form.
    std::string KeySha256;
    // Further keys, each limited to its restaurants (a group's branches each have their own).
    std::vector<AcceptedKey> Keys;
    std::filesystem::path AssetsDir;
    // PEM certificate (chain) and private key; both set: HTTPS only. The constructor raises
    // std::runtime_error when they cannot be read or do not belong together.
    std::string TlsCertFile;
    std::string TlsKeyFile;
    // One line per request (method, path, status) on stderr.
    bool LogRequests = true;
    // Load balancers in front: a request from one of these addresses is taken as coming from the
    // address it names last in X-Forwarded-For (what the sign-in throttle counts by). The header
    // is ignored from anyone else, who could otherwise name any address.
    std::vector<std::string> TrustedProxies;
    // Called after a request that may have written print jobs (a send, a reprint, a diversion).
    std::function<void()> PrintJobsWritten;
};

class HttpService
{
public:
    // Requests served at once, and connections waiting to be accepted.
    static constexpr int Workers = 160;
    static constexpr int Backlog = 512;

    HttpService(Storage& store, HttpServiceOptions options);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves on the calling thread until Stop().
    bool Listen();
    // Bind, then serve on a thread of its own; returns once requests are being accepted (or -1).
    int StartInBackground(const std::string& host, int port);
    void Stop();
    bool IsRunning() const;
    bool IsHttps() const;

    // One JSON endpoint without HTTP or key check: the HTTP status and the envelope text. With a
    // key's restaurants, only they are reached, as over HTTP with that key.
    std::pair<int, std::string> HandleJson(const std::string& endpoint, const std::string& body,
                                           const std::vector<std::string>* restaurants = nullptr);

    static std::string Envelope(int status, const std::string& messages);
    // The address a request came from: the connecting peer, or behind trusted proxies the last
    // address of X-Forwarded-For that is not one of them.
    static std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                                     const std::vector<std::string>& trustedProxies);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    std::thread FThread;
    std::atomic<bool> FListenEnded{false};
};

} // namespace backoffice
