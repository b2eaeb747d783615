/*
 * Runs the back-office program as a child process and follows it through two fields, its pid and
 * the read end of the pipe on its standard output. The constructor writes the key file, Start()
 * forks and then reads the pipe until the program names its port, and Stop() or Kill() collect the
 * child and reset both fields, after which Start() may run again on the same folder. The folder
 * comes from a DrillFolder that the drills declare first, so it is removed after the process is
 * gone.
 */
#include "BackofficeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace drill
{

namespace fs = std::filesystem;

DrillFolder::DrillFolder(bool keep) : FKeep(keep)
{
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string of
    // our own; the folder it makes is open to its owner alone.
    std::string pattern = (fs::temp_directory_path() / "karvel-drill-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    FPath = pattern;
}

DrillFolder::~DrillFolder()
{
    if (FKeep)
        return;
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

namespace
{
std::string RandomKey()
{
    // 48 hex digits of 4 bits make a 192-bit key; 16 divides the generator's range evenly, so no
    // digit is favoured.
    std::random_device device;
    const char* digits = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 48; ++i)
        key += digits[device() % 16];
    return key;
}
} // namespace

BackofficeProcess::BackofficeProcess(fs::path program, fs::path folder)
    : FProgram(std::move(program)), FFolder(std::move(folder))
{
    FAddress.Key = RandomKey();
    // Owner-only from the start: the key must not be readable by anyone else for a moment.
    const fs::path keyFile = FFolder / "api.key";
    const int fd = ::open(keyFile.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + keyFile.string());
    const std::string line = FAddress.Key + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + keyFile.string());
}

BackofficeProcess::~BackofficeProcess()
{
    if (Running())
        Kill();
}

void BackofficeProcess::Start()
{
    // A second start would overwrite FPid and FStdout, and the first child could no longer be
    // stopped or reaped.
    if (Running())
        throw std::logic_error("the back-office is running already");
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Port 0 lets the system pick a free port, which is read back from the program's output below.
    // argv points into these strings, so they must stay unchanged until the fork.
    const std::vector<std::string> args{FProgram.string(),
                                        "--host",
                                        FAddress.Host,
                                        "--port",
                                        "0",
                                        "--db",
                                        FDatabase.empty() ? DbPath().string() : FDatabase,
                                        "--assets",
                                        (FFolder / "assets").string(),
                                        "--seed",
                                        "demo",
                                        "--key-file",
                                        (FFolder / "api.key").string()};
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The key comes from the file alone: a KARVEL_API_KEY of the caller's is not passed on.
    std::vector<char*> env;
    // The 15 characters compared include the equals sign, so a variable whose name merely begins
    // this way is still passed on.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KARVEL_API_KEY=", 15) != 0)
            env.push_back(*e);
    env.push_back(nullptr);

    // Everything the child needs is prepared here: between fork and exec only system calls.
    const std::string log = LogPath().string();
    // Taken before the fork: if the drill dies before prctl has taken effect, no signal comes, and
    // only the changed parent pid tells the child to leave. The signal follows the thread that
    // forked, so Start() belongs on a thread that outlives the server.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Should the drill die (a time-out of ctest, Ctrl-C), the server goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // One line per request goes to stderr: a file, so that a busy server never waits on a pipe.
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // dup2 clears close-on-exec on its copies, so descriptors 0 to 2 survive the exec while
        // the originals close.
        if (devNull < 0 || logFd < 0 || ::dup2(devNull, 0) < 0 || ::dup2(pipeFds[1], 1) < 0 ||
            ::dup2(logFd, 2) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // With the parent's write end closed, read() below returns 0 as soon as the child is gone
    // instead of waiting out the deadline.
    if (pid < 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + FProgram.string() + ": " + std::strerror(errno));
    }
    FPid = pid;
    FStdout = pipeFds[0];

    // Seeding hashes the demo passwords and copies the pictures: allow for a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pending;
    const std::string prefix = "listening on http://" + FAddress.Host + ":";
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{FStdout, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(FStdout, buffer, sizeof buffer);
        if (n <= 0)
            break; // the program ended
        pending.append(buffer, std::size_t(n));
        // Only whole lines are looked at, since a read may end inside the port: "...:45" is kept
        // until "123" and the line's end arrive, and then gives 45123, not 45.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind(prefix, 0) == 0) {
                FAddress.Port = std::atoi(line.c_str() + prefix.size());
                return;
            }
        }
    }
    Kill();
    throw std::runtime_error("the back-office did not start; its log ends:\n" + LogTail());
}

void BackofficeProcess::Reap(int& status)
{
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    if (FStdout >= 0)
        ::close(FStdout);
    FStdout = -1;
}

void BackofficeProcess::Kill()
{
    if (!Running())
        return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    Reap(status);
}

int BackofficeProcess::Stop(int seconds)
{
    if (!Running())
        return -1;
    ::kill(FPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(FPid, &status, WNOHANG);
        // This waitpid has already collected the child, so the fields are reset here and no
        // further wait may follow. A child ended by a signal has no exit code and gives -1.
        if (done == FPid) {
            FPid = -1;
            ::close(FStdout);
            FStdout = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
}

std::string BackofficeProcess::LogTail(int lines) const
{
    std::ifstream in(LogPath());
    std::deque<std::string> last;
    // Holds no more than `lines` lines once a line is dealt with, however long the log; a log that
    // does not exist gives an empty text.
    for (std::string line; std::getline(in, line);) {
        last.push_back(line);
        if (int(last.size()) > lines)
            last.pop_front();
    }
    std::string text;
    for (const auto& l : last)
        text += "    " + l + "\n";
    return text;
}

} // namespace drill
