#pragma once

// Sends the open order's bodies: through the till's journal when it has one (an order the
// back-office does not answer for is kept on disk and sent later), else straight to the server.
// Runs on a worker; the caller hands the outcome to the open order on the UI thread (Sent).

#include "order/OrderBody.h"
#include "order/PaymentBody.h"

#include <QString>

class ServerApi;
class TOrderJournal;

struct TSendResult {
    enum class TOutcome {
        Stored, // the back-office has it
        Kept,   // not reached: kept on this till, sent later
        Failed  // refused or not sent: Message says why (never empty); the cart stays
    };
    TOutcome Outcome = TOutcome::Failed;
    QString Message;
    QString Version; // the stored order's version now (Kept: the one the body was built on)

    bool Ok() const { return Outcome != TOutcome::Failed; }
};

// A payment sent: besides the outcome, the order as the back-office has it after the payment
// (Stored only).
struct TPaymentResult : TSendResult {
    QString Status;        // the order's status now ("Paid" once covered)
    double PaidAmount = 0; // all paid on the order
    double RemainingAmount = 0;
    double ChangeAmount = 0; // cash given back, as the back-office worked it out
};

class TOrderSender
{
public:
    // `journal`: null sends straight away and reports a failure when the server is away.
    explicit TOrderSender(TOrderJournal* journal = nullptr) : FJournal(journal) {}

    TSendResult Send(const ServerApi& api, const TOrderBody& body) const;
    // One payment, kept on the till like an order when the server cannot be reached; sent once,
    // under its own payment id, however often it is tried.
    TPaymentResult SendPayment(const ServerApi& api, const TPaymentBody& body) const;
    TOrderJournal* Journal() const { return FJournal; }

private:
    TOrderJournal* FJournal;
};
