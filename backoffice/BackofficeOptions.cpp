/*
 * Turns the command line and the key file into the server's settings. Parse reads the flags from
 * left to right, then checks the combinations that depend on several of them. It only notes the
 * key file's name; ReadKeyFile is a separate step on the parsed object, which fills KeyValue and
 * LimitedKeys. Bad input throws std::invalid_argument with a message that names the flag or the
 * line of the file. ResolvedAssetsDir works out the picture folder when none was given.
 */
#include "BackofficeOptions.h"

#include "Database.h"

#include <fstream>
#include <sstream>

#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace backoffice
{

namespace
{
// The whole text as a number from `low` to `high`, else a message naming the flag.
int NumberIn(const std::string& flag, const std::string& text, int low, int high)
{
    // Comparing `end` refuses trailing text such as "80a", and a number too large for int is
    // reported through `ec`. An empty text fails as well.
    int number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || number < low || number > high)
        throw std::invalid_argument(flag + " must be a number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    return number;
}
} // namespace

BackofficeOptions BackofficeOptions::Parse(const std::vector<std::string>& args)
{
    BackofficeOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        if (flag == "--help" || flag == "-h") {
            o.ShowHelp = true;
            // Parsing goes on after a help flag, so a mistake later on the line still throws.
            continue;
        }
        // Gives the inline value, else consumes the next argument by moving `i` on. Call it once
        // per flag: a second call would swallow another argument. The next argument is taken as it
        // stands, even if it begins with "--".
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw std::invalid_argument(flag + " needs a value");
            return args[++i];
        };
        if (flag == "--host") {
            o.Host = value();
            if (o.Host.empty())
                throw std::invalid_argument("--host must not be empty");
        } else if (flag == "--port") {
            // 0 is allowed and stands for a free port.
            o.Port = NumberIn(flag, value(), 0, 65535);
        } else if (flag == "--db") {
            o.DbPath = value();
            if (o.DbPath.empty())
                throw std::invalid_argument("--db must not be empty");
        } else if (flag == "--db-connections") {
            o.DbConnections = NumberIn(flag, value(), 1, 100);
        } else if (flag == "--migrate-from") {
            o.MigrateFrom = value();
            if (o.MigrateFrom.empty())
                throw std::invalid_argument("--migrate-from must name a database file");
        } else if (flag == "--migrate-assets") {
            o.MigrateAssetsDir = value();
        } else if (flag == "--assets") {
            o.AssetsDir = value();
        } else if (flag == "--seed") {
            const std::string kind = value();
            // Any other kind is refused rather than ignored, so a mistyped one does not start a
            // server without the demo data.
            if (kind != "demo")
                throw std::invalid_argument("--seed knows only \"demo\"");
            o.SeedDemo = true;
        } else if (flag == "--key-name") {
            o.KeyName = value();
            // These characters would break a header line or the NAME=VALUE form.
            if (o.KeyName.empty() || o.KeyName.find_first_of(" \t\r\n:=") != std::string::npos)
                throw std::invalid_argument("--key-name must be a header name without blanks, ':' or '='");
        } else if (flag == "--key-file") {
            o.KeyFile = value();
            if (o.KeyFile.empty())
                throw std::invalid_argument("--key-file must name a file");
        } else if (flag == "--key-value") {
            // A key on the command line shows in every process list of the machine.
            throw std::invalid_argument(
                "--key-value is not taken: give the key in a file (--key-file FILE) or "
                "in the environment variable KARVEL_API_KEY");
        } else if (flag == "--tls-cert") {
            o.TlsCertFile = value();
            if (o.TlsCertFile.empty())
                throw std::invalid_argument("--tls-cert must name a file");
        } else if (flag == "--tls-key") {
            o.TlsKeyFile = value();
            if (o.TlsKeyFile.empty())
                throw std::invalid_argument("--tls-key must name a file");
        } else if (flag == "--trusted-proxy") {
            std::istringstream addresses(value());
            std::string address;
            // Empty pieces are skipped, so "A,,B" gives two addresses. A repeated flag adds to the
            // list instead of replacing it.
            while (std::getline(addresses, address, ','))
                if (!address.empty())
                    o.TrustedProxies.push_back(address);
            if (o.TrustedProxies.empty())
                throw std::invalid_argument("--trusted-proxy needs the load balancer's address");
        } else if (flag == "--station") {
            const std::string station = value();
            const std::size_t eq = station.find('=');
            if (eq == 0 || eq == std::string::npos || eq > 40 || station.compare(eq + 1, 6, "tcp://") != 0)
                throw std::invalid_argument("--station needs NAME=tcp://HOST:PORT (a name of at most 40 "
                                            "characters)");
            o.Stations.push_back(station);
        } else if (flag == "--demo-password") {
            o.DemoPassword = value();
            if (o.DemoPassword.empty())
                throw std::invalid_argument("--demo-password must not be empty");
        } else {
            // No value was taken on this branch, so args[i] is still the argument as typed, with
            // any "=value" part.
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    // These checks wait until the loop is done, so the order of the flags does not matter and
    // defaults are compared as well.
    if (!o.MigrateFrom.empty() && o.MigrateFrom == o.DbPath)
        throw std::invalid_argument("--migrate-from and --db name the same database");
    if (!o.MigrateFrom.empty() && o.SeedDemo)
        throw std::invalid_argument("--migrate-from and --seed are not given together");
    // True when exactly one of the two is given; both or neither is accepted.
    if (o.TlsCertFile.empty() != o.TlsKeyFile.empty())
        throw std::invalid_argument("--tls-cert and --tls-key are given together");
    return o;
}

std::string BackofficeOptions::Usage()
{
    // Plain text that is not derived from Parse: a flag added, renamed or given another default
    // must be changed here by hand.
    return "usage: karvel-backoffice [--host 127.0.0.1] [--port 8080] [--db karvel.db|postgresql://…]\n"
           "                         [--db-connections N] [--assets DIR]\n"
           "                         [--migrate-from FILE.db [--migrate-assets DIR]]\n"
           "                         [--seed demo] [--key-name x-api-key] [--key-file FILE]\n"
           "                         [--tls-cert CERT.pem --tls-key KEY.pem] [--demo-password PASSWORD]\n"
           "                         [--trusted-proxy ADDRESS[,ADDRESS...]] [--station "
           "NAME=tcp://HOST:PORT]\n"
           "  --port 0 picks a free port. The key comes from the first line of --key-file, else the "
           "variable\n"
           "  KARVEL_API_KEY, else a random key made at the first start.\n"
           "  With --tls-cert and --tls-key the server speaks HTTPS only (PEM files).\n"
           "  --db postgresql://USER@HOST:PORT/DATABASE: the password comes from PGPASSWORD or a .pgpass\n"
           "  file, never the URL. --migrate-from copies a restaurant's SQLite file and its pictures into\n"
           "  --db and --assets, then stops; a second run copies only what is new.\n"
           "  A key file holds one key per line; \"KEY ID1,ID2\" reaches only those restaurants.\n"
           "  Behind a load balancer, --trusted-proxy names it: sign-ins are then counted by the\n"
           "  address it gives in X-Forwarded-For.\n"
           "  --station (repeatable) gives the restaurant's kitchen or bar station of that name its network\n"
           "  printer, making the station (it then takes every dish) when there is none of that name.\n";
}

void BackofficeOptions::ReadKeyFile()
{
    // No key file is a normal case and leaves the keys as they are.
    if (KeyFile.empty())
        return;
    std::ifstream in(KeyFile);
    if (!in)
        throw std::invalid_argument("the key file " + KeyFile + " cannot be read");
    std::string line;
    int number = 0;
    bool anyKey = false;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        ++number;
        std::istringstream fields(line);
        std::string key, restaurants, extra;
        // Fields are split at blanks, which also drops a carriage return at the line's end. "KEY
        // R1, R2" has a third field, "R2", and is refused below: the ids must be joined by commas
        // alone.
        fields >> key >> restaurants >> extra;
        if (key.empty() || key[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + " of the key file " + KeyFile;
        if (!extra.empty())
            throw std::invalid_argument(where + " holds more than a key and its restaurant ids");
        anyKey = true;
        if (restaurants.empty()) {
            // The first key without restaurant ids is the one kept, and a KeyValue set before this
            // call stays.
            if (!KeyValue)
                KeyValue = key;
            continue;
        }
        // A key with ids goes to LimitedKeys and does not become KeyValue, so a key meant for some
        // restaurants does not turn into an unrestricted one.
        LimitedKey limited{key, {}};
        std::istringstream ids(restaurants);
        std::string id;
        while (std::getline(ids, id, ','))
            if (id.empty() || id.size() > 11)
                throw std::invalid_argument(where +
                                            ": restaurant ids are 1 to 11 characters, separated by commas");
            else
                limited.Restaurants.push_back(id);
        // getline reports no empty piece after a final comma: "R1," yields just "R1". The loop
        // therefore cannot notice it, and it is tested here.
        if (restaurants.back() == ',')
            throw std::invalid_argument(where +
                                        ": restaurant ids are 1 to 11 characters, separated by commas");
        LimitedKeys.push_back(std::move(limited));
    }
    // A file of blank lines and comments is an error, so a key file that was named but left empty
    // does not go unnoticed. A file with limited keys alone passes.
    if (!anyKey)
        throw std::invalid_argument("the key file " + KeyFile + " holds no key");
}

std::string BackofficeOptions::ResolvedAssetsDir() const
{
    if (!AssetsDir.empty())
        return AssetsDir;
    // A database URL has no folder of its own, so the name is relative to the working directory.
    if (Database::IsPostgresUrl(DbPath))
        return "assets";
    const std::filesystem::path db(DbPath);
    // "/srv/data/karvel.db" gives "/srv/data/assets". A bare "karvel.db" has an empty parent path
    // and gives "assets".
    return (db.parent_path() / "assets").string();
}

} // namespace backoffice
