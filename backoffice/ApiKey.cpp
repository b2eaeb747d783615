/*
 * Picks the one key a start of the server uses, taking the first source that has one. A key handed
 * in by option or environment is hashed and returned without opening the database. Otherwise the
 * stored digest decides, and a new key is made when there is none.
 */
#include "ApiKey.h"

#include "BackofficeCrypto.h"
#include "Storage.h"

namespace backoffice
{

ApiKeyChoice ApiKey::Resolve(Storage& store, const std::optional<std::string>& fromOption,
                             const char* fromEnvironment, bool demo)
{
    ApiKeyChoice choice;
    std::optional<std::string> given = fromOption;
    // An environment variable that is set but empty counts as not set.
    if (!given && fromEnvironment && *fromEnvironment)
        given = std::string(fromEnvironment);
    if (given) {
        choice.Value = *given;
        choice.Sha256 = BackofficeCrypto::Sha256Hex(*given);
        return choice;
    }

    auto lease = store.Connect();
    Database& db = lease.Db();
    // In a transaction: two processes starting on one PostgreSQL database make one key between them.
    TransactionScope tx(db);
    // The clear key is handed out just when its hash equals the stored digest, so a leftover demo
    // key that no longer matches is not reported as the accepted one. Otherwise Value stays empty.
    if (auto digest = Storage::Setting(db, "api_key_sha256")) {
        choice.Sha256 = *digest;
        if (auto clear = Storage::Setting(db, "api_key_demo");
            clear && BackofficeCrypto::Sha256Hex(*clear) == *digest)
            choice.Value = *clear;
        // Nothing was written on this path, so there is nothing to commit.
        return choice;
    }
    const std::string key = BackofficeCrypto::RandomHex(24);
    Storage::SetSetting(db, "api_key_sha256", BackofficeCrypto::Sha256Hex(key));
    if (demo)
        Storage::SetSetting(db, "api_key_demo", key);
    // Digest and demo key become visible together. The key is returned after the commit, so a
    // failed commit reports no key that was not kept.
    tx.Commit();
    choice.Value = key;
    choice.Sha256 = BackofficeCrypto::Sha256Hex(key);
    choice.Generated = true;
    return choice;
}

} // namespace backoffice
