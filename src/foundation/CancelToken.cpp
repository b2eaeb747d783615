/*
 * Each thread remembers one cancel flag; nested scopes swap it in and restore the previous one in
 * reverse order.
 */
#include "foundation/CancelToken.h"

#include <utility>

namespace
{
thread_local std::shared_ptr<std::atomic_bool> CurrentFlag;
}

TCancelToken TCancelToken::Current()
{
    TCancelToken token;
    // Outside a scope the new token keeps its own flag.
    if (CurrentFlag)
        token.FFlag = CurrentFlag;
    return token;
}

TCancelToken::TScope::TScope(const TCancelToken& token) : FPrevious(std::exchange(CurrentFlag, token.FFlag))
{
}

TCancelToken::TScope::~TScope()
{
    CurrentFlag = std::move(FPrevious);
}
