#pragma once

// The sales screens' test ground: the seeded back-office fixture with the payment frame's pause
// short.

#include "SeededScreenTest.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/PaymentBody.h"
#include "sales/OrdersFlow.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"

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

    // A payment taken on another till: `amount` in cash on the order as the back-office holds it now.
    static void PayElsewhere(const QString& transactionId, double amount)
    {
        const ServerApi api = ServerApi::Configured();
        TRecordSet detail, order;
        ASSERT_TRUE(api.TransactionGetTransactionDetail(detail, transactionId));
        ASSERT_TRUE(LoadFromJSON(order, TOrdersFlow::FieldText(detail, "transaction"), false));
        order.First();
        TPaymentBody payment;
        payment.RestoID = Globals::ConfigApp->Server().RestoID;
        payment.TransactionID = transactionId;
        payment.Invoice = TOrdersFlow::FieldText(order, "invoice");
        payment.Version = TOrdersFlow::FieldText(order, "version");
        payment.PaymentID = GlobalFunction::GenerateGUID();
        payment.Method = QStringLiteral("Cash");
        payment.TillID = QStringLiteral("till-2");
        payment.Amount = payment.Tendered = amount;
        TRecordSet result;
        ASSERT_TRUE(api.PaymentInsertJSON(result, payment.ToJSON()))
            << TOrdersFlow::ReplyMessage(result).toStdString();
    }
};
