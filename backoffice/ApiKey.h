#pragma once

// Which API key the server accepts, and whether it may print it.

#include <optional>
#include <string>

namespace backoffice
{

class Storage;

struct ApiKeyChoice {
    std::string Sha256;               // what requests are checked against
    std::optional<std::string> Value; // the key itself, when known to this start
    bool Generated = false;           // made now: print it once
};

class ApiKey
{
public:
    // The key file's key, else KARVEL_API_KEY, else the key kept in the database, else a new random key.
    // A made key is kept as its SHA-256 only; a demo database also keeps the key itself so that
    // later demo starts can print it again for the scripts that write server.config.
    static ApiKeyChoice Resolve(Storage& store, const std::optional<std::string>& fromOption,
                                const char* fromEnvironment, bool demo);
};

} // namespace backoffice
