#pragma once

// A real karvel-backoffice process for the drills: a private folder with the database and a key
// file (the key never goes on the command line), the program listening on a free loopback port,
// stopped cleanly, killed outright, and started again on the same database.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>

namespace drill
{

// Where a till sends its requests.
struct ServerAddress {
    std::string Host = "127.0.0.1";
    int Port = 0;
    std::string KeyName = "x-api-key";
    std::string Key;
    std::string RestoId = "KRV0001";
};

// A private temporary folder, removed at the end unless kept.
class DrillFolder
{
public:
    explicit DrillFolder(bool keep);
    ~DrillFolder();
    DrillFolder(const DrillFolder&) = delete;
    DrillFolder& operator=(const DrillFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    bool FKeep;
};

class BackofficeProcess
{
public:
    BackofficeProcess(std::filesystem::path program, std::filesystem::path folder);
    ~BackofficeProcess();
    BackofficeProcess(const BackofficeProcess&) = delete;
    BackofficeProcess& operator=(const BackofficeProcess&) = delete;

    // Starts the program (seeding the demo restaurant into a new database) and waits for its
    // "listening on" line. Throws std::runtime_error with the log's tail when it does not come.
    void Start();
    // SIGKILL, as a power cut or the OOM killer would end it; waits until it is gone.
    void Kill();
    // SIGTERM; the exit code, or -1 when it had to be killed after `seconds`.
    int Stop(int seconds = 20);
    bool Running() const { return FPid > 0; }

    const ServerAddress& Address() const { return FAddress; }
    std::filesystem::path DbPath() const { return FFolder / "karvel.db"; }
    // Another database than the folder's file (a postgresql:// URL); set before Start().
    void UseDatabase(std::string target) { FDatabase = std::move(target); }
    std::filesystem::path LogPath() const { return FFolder / "backoffice.log"; }
    // The last lines of the program's log, for a failure message.
    std::string LogTail(int lines = 15) const;

private:
    void Reap(int& status);

    std::filesystem::path FProgram;
    std::filesystem::path FFolder;
    ServerAddress FAddress;
    std::string FDatabase;
    pid_t FPid = -1;
    int FStdout = -1;
};

} // namespace drill
