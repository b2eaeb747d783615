#pragma once

// Screen tests against the seeded demo back-office on 127.0.0.1: the harness's navigation and
// capture, signed in, with slides off.

#include "ScreenHarness.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "shell/SlidingStack.h"

#include <memory>

class SeededScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GlobalFunction::CreateBaseDirectory();
        TSlidingStack::DurationMs = 0;
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Server->ApplyToConfig();
        SignedIn();
    }
    void TearDown() override
    {
        WaitForTasks();
        Server.reset();
        TSlidingStack::DurationMs = 220;
        ScreenTest::TearDown();
    }
    // The client talks to a port where nobody listens until Server->ApplyToConfig() again.
    static void Unreachable() { Globals::ConfigApp->Server().Host = QStringLiteral("http://127.0.0.1:1/"); }

    std::unique_ptr<BackofficeServer> Server;
};
