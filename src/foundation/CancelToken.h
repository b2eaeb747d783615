#pragma once

// Cancelling work that runs on another thread. The screen's task owns a token and cancels it from
// the UI thread; the code that waits on the network asks the token of the task it runs in, so no
// request function needs a parameter for it.

#include <atomic>
#include <memory>

class TCancelToken
{
public:
    TCancelToken() : FFlag(std::make_shared<std::atomic_bool>(false)) {}

    void Cancel() const { FFlag->store(true); }
    bool IsCancelled() const { return FFlag->load(); }

    // The token of the task running on this thread; one that is never cancelled elsewhere.
    static TCancelToken Current();

    // Makes `token` the current one of this thread until the scope ends.
    class TScope
    {
    public:
        explicit TScope(const TCancelToken& token);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        std::shared_ptr<std::atomic_bool> FPrevious;
    };

private:
    std::shared_ptr<std::atomic_bool> FFlag;
};
