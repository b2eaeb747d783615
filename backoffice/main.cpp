// karvel-backoffice: the restaurant's back-office server (JSON API, pictures; SQLite or PostgreSQL storage).

#include "ApiKey.h"
#include "BackofficeCrypto.h"
#include "BackofficeOptions.h"
#include "DatabaseCopy.h"
#include "DemoSeed.h"
#include "HttpService.h"
#include "PrintWorker.h"
#include "StationApi.h"
#include "Storage.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <pthread.h>

using namespace backoffice;

namespace
{
// The link /proc/self/exe names the running binary whatever the working directory is or however
// the program was called. If it cannot be read, argv0 is returned as typed, so the path may be
// relative.
std::filesystem::path ProgramPath(const char* argv0)
{
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(argv0) : self;
}

void PrintLine(const std::string& line)
{
    // stdout is fully buffered when it goes to a pipe or file, so without the flush a script
    // waiting for the "listening on" line could wait until exit.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    BackofficeOptions options;
    try {
        options = BackofficeOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
        // Read inside this try so that an invalid_argument from the key file also ends with the
        // usage text and status 2; failures after start-up begins give 1.
        options.ReadKeyFile();
    } catch (const std::invalid_argument& e) {
        std::cerr << "karvel-backoffice: " << e.what() << "\n" << BackofficeOptions::Usage();
        return 2;
    }
    if (options.ShowHelp) {
        std::cout << BackofficeOptions::Usage();
        return 0;
    }

    // SIGINT and SIGTERM are taken by sigtimedwait below; every thread made later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a socket whose client has hung up could kill the whole process; the
    // write now fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        Storage store(options.DbPath, options.DbConnections);
        const std::filesystem::path assetsDir = options.ResolvedAssetsDir();
        std::error_code ec;
        std::filesystem::create_directories(assetsDir / "itemproducts", ec);
        std::filesystem::create_directories(assetsDir / "icons", ec);

        if (!options.MigrateFrom.empty()) {
            // With no assets folder given, the one beside the source database is used:
            // /old/shop.db gives /old/assets.
            const std::filesystem::path from =
                options.MigrateAssetsDir.empty()
                    ? std::filesystem::path(options.MigrateFrom).parent_path() / "assets"
                    : std::filesystem::path(options.MigrateAssetsDir);
            // A migration is a run of its own: it returns before a key is resolved, demo data is
            // seeded or a port is opened.
            const DatabaseCopyResult copy = DatabaseCopy::Run(options.MigrateFrom, store, from, assetsDir);
            PrintLine(copy.Summary());
            return 0;
        }

        // A key file of keys limited to some restaurants only gives no key for every restaurant.
        ApiKeyChoice key;
        if (options.KeyFile.empty() || options.KeyValue)
            key = ApiKey::Resolve(store, options.KeyValue, std::getenv("KARVEL_API_KEY"), options.SeedDemo);

        if (options.SeedDemo) {
            const auto seedDir = DemoSeed::FindSeedDir(ProgramPath(argv[0]));
            const DemoSeedResult seed = DemoSeed::Run(store, assetsDir, seedDir, options.DemoPassword);
            // Only a run that seeded nothing can find other passwords in place; "cashier" is the
            // one user tested.
            if (!seed.Seeded && !DemoSeed::PasswordMatches(store, "cashier", options.DemoPassword))
                std::cerr << "karvel-backoffice: the demo users keep the password set when the database was "
                             "seeded\n";
            PrintLine("resto_id: " + seed.RestoId);
            if (key.Value)
                PrintLine("key: " + options.KeyName + "=" + *key.Value);
            else
                std::cerr << "karvel-backoffice: the API key of this database was shown when it was made; "
                             "give one with --key-file FILE or KARVEL_API_KEY to choose one\n";
            for (const auto& user : seed.Usernames)
                PrintLine("login: " + user + " / " + options.DemoPassword);
        } else if (key.Generated) {
            // A key the operator supplied is not echoed here; only one generated in this run is
            // printed.
            PrintLine("key: " + options.KeyName + "=" + *key.Value);
        }

        for (const std::string& station : options.Stations)
            StationApi::Configure(store, station);
        // The back-office prints the tickets of the stations it owns; several processes on one
        // database each run one, and the database's claims keep every ticket to one of them.
        PrintWorker printing(store);
        printing.Start();

        HttpServiceOptions serviceOptions;
        serviceOptions.KeyName = options.KeyName;
        serviceOptions.KeySha256 = key.Sha256;
        for (const LimitedKey& limited : options.LimitedKeys)
            serviceOptions.Keys.push_back({BackofficeCrypto::Sha256Hex(limited.Value), limited.Restaurants});
        serviceOptions.AssetsDir = assetsDir;
        serviceOptions.TlsCertFile = options.TlsCertFile;
        serviceOptions.TlsKeyFile = options.TlsKeyFile;
        serviceOptions.TrustedProxies = options.TrustedProxies;
        // The callback refers to the worker, which must therefore outlive the service. Declaring
        // it first ensures that, as locals are destroyed in reverse order; the store outlives
        // both.
        serviceOptions.PrintJobsWritten = [&printing] { printing.Wake(); };
        HttpService service(store, serviceOptions);
        const int port = service.StartInBackground(options.Host, options.Port);
        if (port < 0) {
            std::cerr << "karvel-backoffice: cannot listen on " << options.Host << ":" << options.Port
                      << "\n";
            return 1;
        }
        // Shows the port returned, not the one asked for: with port 0 the system picks a free one.
        PrintLine(std::string("listening on ") + (service.IsHttps() ? "https" : "http") + "://" +
                  options.Host + ":" + std::to_string(port) + "/");

        const timespec tick{1, 0};
        while (service.IsRunning()) {
            // Returns the signal number, such as 15 for SIGTERM, or -1 once the one-second tick
            // runs out. The timeout lets the loop notice a service that stopped by itself.
            if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
                break;
        }
        // The service goes first, so that requests are no longer calling Wake when the worker
        // stops.
        service.Stop();
        printing.Stop();
    } catch (const std::exception& e) {
        std::cerr << "karvel-backoffice: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
