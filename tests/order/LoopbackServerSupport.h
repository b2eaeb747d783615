#pragma once

// The seeded back-office on loopback for the order tests that send, the same connection pointed at
// a closed port (the server away), and a journal file in the test's own folder.

#include "ScreenHarness.h"
#include "StubHttpServer.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalVariable.h"

class LoopbackServerTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Running()) << Server.Output().toStdString();
        Live = {Server.RestoID(), Server.Host(), Server.KeyName(), Server.KeyValue()};
        Away = Live;
        Away.Host = QStringLiteral("http://127.0.0.1:%1/").arg(StubHttpServer::ClosedPort());
    }
    QString JournalPath() const { return WorkDir->File(QStringLiteral("order_journal.json")); }

    BackofficeServer Server;
    TServerConnection Live, Away;
    ScopedTimeouts Timeouts{5000};
};
