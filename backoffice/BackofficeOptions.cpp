#include "BackofficeOptions.h"

#include "Database.h"

#include <fstream>

#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace backoffice
{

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
            continue;
        }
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
            const std::string text = value();
            int port = -1;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
                throw std::invalid_argument("--port must be a number from 0 to 65535");
            o.Port = port;
        } else if (flag == "--db") {
            o.DbPath = value();
            if (o.DbPath.empty())
                throw std::invalid_argument("--db must not be empty");
        } else if (flag == "--assets") {
            o.AssetsDir = value();
        } else if (flag == "--seed") {
            const std::string kind = value();
            if (kind != "demo")
                throw std::invalid_argument("--seed knows only \"demo\"");
            o.SeedDemo = true;
        } else if (flag == "--key-name") {
            o.KeyName = value();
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
        } else if (flag == "--demo-password") {
            o.DemoPassword = value();
            if (o.DemoPassword.empty())
                throw std::invalid_argument("--demo-password must not be empty");
        } else {
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    if (o.TlsCertFile.empty() != o.TlsKeyFile.empty())
        throw std::invalid_argument("--tls-cert and --tls-key are given together");
    return o;
}

std::string BackofficeOptions::Usage()
{
    return "usage: karvel-backoffice [--host 127.0.0.1] [--port 8080] [--db karvel.db] [--assets DIR]\n"
           "                         [--seed demo] [--key-name x-api-key] [--key-file FILE]\n"
           "                         [--tls-cert CERT.pem --tls-key KEY.pem] [--demo-password PASSWORD]\n"
           "  --port 0 picks a free port. The key comes from the first line of --key-file, else the "
           "variable\n"
           "  KARVEL_API_KEY, else a random key made at the first start.\n"
           "  With --tls-cert and --tls-key the server speaks HTTPS only (PEM files).\n";
}

void BackofficeOptions::ReadKeyFile()
{
    if (KeyFile.empty())
        return;
    std::ifstream in(KeyFile);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::invalid_argument("the key file " + KeyFile + " cannot be read");
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    if (line.empty() || line.find_first_of(" \t") != std::string::npos)
        throw std::invalid_argument("the key file " + KeyFile +
                                    " must hold the key on its first line, without blanks");
    KeyValue = line;
}

std::string BackofficeOptions::ResolvedAssetsDir() const
{
    if (!AssetsDir.empty())
        return AssetsDir;
    if (Database::IsPostgresUrl(DbPath))
        return "assets";
    const std::filesystem::path db(DbPath);
    return (db.parent_path() / "assets").string();
}

} // namespace backoffice
