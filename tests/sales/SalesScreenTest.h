#pragma once

// The sales screens' test ground: the seeded back-office fixture with the payment frame's pause
// short.

#include "SeededScreenTest.h"
#include "sales/frPayment.h"

class SalesScreenTest : public SeededScreenTest
{
protected:
    void SetUp() override
    {
        TFPayment::SendPauseMs = 20;
        SeededScreenTest::SetUp();
    }
    void TearDown() override
    {
        SeededScreenTest::TearDown();
        TFPayment::SendPauseMs = 1000;
    }
};
