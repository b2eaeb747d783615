// Payments as rows of their own: a bill paid in parts by several methods, cash tendered and change,
// a payment sent again that pays nothing twice, payments refused without a trace, the one-method
// "Paid" send of the tills as before, money taken that no later send can lose, and the
// restaurant's unit that decides when a bill is covered.

#include "BackofficeTestFixture.h"
#include "BillSupport.h"

using namespace backoffice::test;

namespace
{
class PaymentApiTest : public BackofficeTest
{
protected:
    json Stored(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0];
    }
    // An unpaid take-away order of `quantity` × Nasi Goreng; its grand amount.
    double OpenOrder(const std::string& id, int quantity = 2, const std::string& status = "Unpaid")
    {
        const json stored = Ok("Transaction/InsertData", Order(id, status, quantity, "INV." + id))[0];
        return stored.at("grand_amount").get<double>();
    }
    std::string VersionOf(const std::string& id) { return Stored(id).at("transaction").at("version").dump(); }
    json Payment(const std::string& order, const std::string& paymentId, const std::string& method,
                 double amount, const json& extra = json::object())
    {
        json body = {{"resto_id", Resto},        {"transaction_id", order},      {"payment_id", paymentId},
                     {"payment_method", method}, {"amount", AmountText(amount)}, {"till_id", "till-1"},
                     {"user_id", "usr-test"}};
        if (!extra.contains("version"))
            body["version"] = VersionOf(order);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body[it.key()] = it.value();
        return body;
    }
};
} // namespace

TEST_F(PaymentApiTest, PartPaymentsLeaveTheRestToPayUntilTheBillIsCovered)
{
    const double grand = OpenOrder("ord-parts", 3); // 115,500
    const std::int64_t version = Stored("ord-parts").at("transaction").at("version").get<std::int64_t>();

    // A guest pays 50,000 with a 100,000 note.
    const json cash = Ok("Payment/InsertData",
                         Payment("ord-parts", "pay-1", "Cash", 50000, {{"tendered_amount", "100000"}}))[0];
    EXPECT_EQ(cash.at("payment_id"), "pay-1");
    EXPECT_EQ(cash.at("amount"), 50000.0);
    EXPECT_EQ(cash.at("tendered_amount"), 100000.0);
    EXPECT_EQ(cash.at("change_amount"), 50000.0);
    EXPECT_EQ(cash.at("till_id"), "till-1");
    EXPECT_EQ(cash.at("status"), "Unpaid");
    EXPECT_EQ(cash.at("version"), version + 1);
    EXPECT_EQ(cash.at("paid_amount"), 50000.0);
    EXPECT_EQ(cash.at("remaining_amount"), grand - 50000);

    // Every list that shows the order says what remains.
    const json header = Stored("ord-parts").at("transaction");
    EXPECT_EQ(header.at("remaining_amount"), grand - 50000);
    EXPECT_EQ(header.at("paid_amount"), 50000.0);
    for (const json& row : Ok("Transaction/GetData", {{"resto_id", Resto}, {"keyword", "INV.ord-parts"}}))
        EXPECT_EQ(row.at("remaining_amount"), grand - 50000);
    const json dashboard = Ok("Transaction/GetDashboard", {{"resto_id", Resto}})[0];
    for (const char* section : {"list_order", "payment_order"}) {
        bool found = false;
        for (const json& row : dashboard.at(section))
            if (row.at("transaction_id") == "ord-parts") {
                found = true;
                EXPECT_EQ(row.at("remaining_amount"), grand - 50000) << section;
                EXPECT_EQ(row.at("paid_amount"), 50000.0) << section;
            }
        EXPECT_TRUE(found) << section;
    }

    // The rest by QRIS, with a tip on top that pays nothing of the bill.
    const json qris = Ok("Payment/InsertData",
                         Payment("ord-parts", "pay-2", "QRIS", grand - 50000, {{"tip_amount", "5000"}}))[0];
    EXPECT_EQ(qris.at("status"), "Paid");
    EXPECT_EQ(qris.at("remaining_amount"), 0.0);
    EXPECT_EQ(qris.at("tip_amount"), 5000.0);
    EXPECT_EQ(qris.at("paid_amount"), grand);
    const json paid = Stored("ord-parts");
    EXPECT_EQ(paid.at("transaction").at("payment_method"), "Cash, QRIS");
    ASSERT_EQ(paid.at("payments").size(), 2u);
    EXPECT_EQ(paid.at("payments")[0].at("payment_id"), "pay-1");
    EXPECT_EQ(paid.at("payments")[1].at("payment_method"), "QRIS");

    const Reply more = Post("Payment/InsertData", Payment("ord-parts", "pay-3", "Cash", 1000));
    EXPECT_EQ(more.Status(), 409);
    EXPECT_NE(more.Messages().find("paid already"), std::string::npos) << more.Messages();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments WHERE transaction_id = 'ord-parts'"), 2);
}

TEST_F(PaymentApiTest, APaymentSentAgainIsAnsweredAsStoredAndPaysNothingTwice)
{
    const double grand = OpenOrder("ord-again");
    const json first = Payment("ord-again", "pay-again", "Cash", 30000, {{"tendered_amount", "50000"}});
    const json stored = Ok("Payment/InsertData", first)[0];
    // The answer was lost: the till (or its journal, after a restart) sends the very same payment,
    // built on the version before.
    const json again = Ok("Payment/InsertData", first)[0];
    EXPECT_EQ(again, stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments WHERE transaction_id = 'ord-again'"), 1);
    EXPECT_EQ(Stored("ord-again").at("transaction").at("version"), stored.at("version"));

    // The same id for anything else is a mistake, not a retry.
    for (const json& other :
         {Payment("ord-again", "pay-again", "Cash", 20000, {{"tendered_amount", "50000"}}),
          Payment("ord-again", "pay-again", "QRIS", 30000),
          Payment("ord-again", "pay-again", "Cash", 30000, {{"tendered_amount", "100000"}})}) {
        const Reply r = Post("Payment/InsertData", other);
        EXPECT_EQ(r.Status(), 409) << other.dump();
        EXPECT_NE(r.Messages().find("another payment"), std::string::npos) << r.Messages();
    }
    OpenOrder("ord-other");
    EXPECT_EQ(Post("Payment/InsertData", Payment("ord-other", "pay-again", "Cash", 30000)).Status(), 409);

    // Once the bill is paid in full, the first payment sent again is still answered as stored.
    Ok("Payment/InsertData", Payment("ord-again", "pay-rest", "QRIS", grand - 30000));
    EXPECT_EQ(Ok("Payment/InsertData", first)[0].at("payment_id"), "pay-again");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments WHERE transaction_id = 'ord-again'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments WHERE transaction_id = 'ord-other'"), 0);
}

TEST_F(PaymentApiTest, ARefusedPaymentSaysWhyAndChangesNothing)
{
    const double grand = OpenOrder("ord-refused");
    OpenOrder("ord-cancelled", 1, "Pending");
    json cancel = Order("ord-cancelled", "Cancelled", 1, "INV.ord-cancelled");
    Ok("Transaction/InsertData", cancel);
    const std::string version = VersionOf("ord-refused");
    const std::string stale = std::to_string(std::stoll(version) - 1);
    struct Case {
        json Body;
        int Status;
        const char* Message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Payment("ord-refused", "p-1", "Cash", 1000, {{"version", stale}}), 409, "another terminal"},
             {Payment("ord-refused", "p-2", "QRIS", grand + 1), 400, "still to pay"},
             {Payment("ord-refused", "p-3", "Cash", 50000, {{"tendered_amount", "20000"}}), 400,
              "too little"},
             {Payment("ord-refused", "p-4", "MasterCard", 1000, {{"tendered_amount", "5000"}}), 400, "cash"},
             {Payment("ord-refused", "p-5", "Cash", 0), 400, "more than 0"},
             {Payment("ord-refused", "p-6", "Cash", -100), 400, "amount"},
             {Payment("ord-refused", "", "Cash", 1000), 400, "payment_id"},
             {Payment("ord-refused", "p-7", "", 1000), 400, "payment_method"},
             {Payment("ord-refused", "p-8", "Cash", 1000, {{"version", nullptr}}), 400, "version"},
             {Payment("ord-refused", "p-9", "Cash", 1000, {{"amount", "lots"}}), 400, "amount"},
             {Payment("ord-nowhere", "p-10", "Cash", 1000, {{"version", "1"}}), 400,
              "Unknown transaction_id"},
             {Payment("ord-cancelled", "p-11", "Cash", 1000), 409, "cancelled"},
             {Payment("ord-refused", "p-12", "Cash", 1000, {{"resto_id", "KRV9999"}}), 400, "resto_id"},
         }) {
        SCOPED_TRACE(c.Body.dump());
        const Reply r = Post("Payment/InsertData", c.Body);
        EXPECT_EQ(r.HttpStatus, c.Status);
        EXPECT_NE(r.Messages().find(c.Message), std::string::npos) << r.Messages();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments WHERE transaction_id IN ('ord-refused', 'ord-cancelled')"),
              0);
    const json header = Stored("ord-refused").at("transaction");
    EXPECT_EQ(header.at("version").dump(), version);
    EXPECT_EQ(header.at("remaining_amount"), grand);
}

TEST_F(PaymentApiTest, APaidSendWithOneMethodBecomesOnePaymentOfWhatRemains)
{
    // As the tills pay today: the order, then the same order as Paid by one method.
    const double grand = OpenOrder("ord-legacy", 2, "Pending");
    json paid = Order("ord-legacy", "Paid", 2, "INV.ord-legacy");
    const json header = Ok("Transaction/InsertData", paid)[0];
    EXPECT_EQ(header.at("status"), "Paid");
    EXPECT_EQ(header.at("remaining_amount"), 0.0);
    json payments = Stored("ord-legacy").at("payments");
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].at("amount"), grand);
    EXPECT_EQ(payments[0].at("payment_method"), "Cash");
    EXPECT_EQ(payments[0].at("tendered_amount"), grand);
    // Its retry pays nothing more.
    Ok("Transaction/InsertData", paid);
    EXPECT_EQ(Stored("ord-legacy").at("payments").size(), 1u);

    // A bill partly paid by card and then sent as Paid in cash: the cash pays the rest.
    OpenOrder("ord-mixed", 2);
    Ok("Payment/InsertData", Payment("ord-mixed", "pay-card", "MasterCard", 10000));
    json rest = Order("ord-mixed", "Paid", 2, "INV.ord-mixed");
    const json mixed = Ok("Transaction/InsertData", rest)[0];
    EXPECT_EQ(mixed.at("status"), "Paid");
    EXPECT_EQ(mixed.at("payment_method"), "MasterCard, Cash");
    payments = Stored("ord-mixed").at("payments");
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[1].at("amount"), grand - 10000);
    Ok("Transaction/InsertData", rest);
    EXPECT_EQ(Stored("ord-mixed").at("payments").size(), 2u);
}

TEST_F(PaymentApiTest, MoneyTakenIsNeverLostByALaterSend)
{
    OpenOrder("ord-taken", 3);
    Ok("Payment/InsertData", Payment("ord-taken", "pay-taken", "Cash", 60000));
    const auto send = [&](const std::string& status, int quantity) {
        json body = Order("ord-taken", status, quantity, "INV.ord-taken");
        body["version"] = VersionOf("ord-taken");
        return Post("Transaction/InsertData", body);
    };
    const Reply cancel = send("Cancelled", 3);
    EXPECT_EQ(cancel.Status(), 409);
    EXPECT_NE(cancel.Messages().find("cannot be cancelled"), std::string::npos) << cancel.Messages();
    const Reply fewer = send("Unpaid", 1); // 38,500 left of a bill with 60,000 paid
    EXPECT_EQ(fewer.Status(), 409);
    EXPECT_NE(fewer.Messages().find("payments of 60000"), std::string::npos) << fewer.Messages();
    EXPECT_EQ(Stored("ord-taken").at("transaction_detail")[0].at("quantity"), 3);

    // More dishes: more to pay, the payment kept.
    const Reply more = send("Pending", 4);
    ASSERT_EQ(more.Status(), 200) << more.Messages();
    EXPECT_EQ(more.Data()[0].at("status"), "Unpaid") << "a bill with a payment on it stays presented";
    EXPECT_EQ(more.Data()[0].at("remaining_amount"), more.Data()[0].at("grand_amount").get<double>() - 60000);
    EXPECT_EQ(Stored("ord-taken").at("payments").size(), 1u);
}

TEST_F(PaymentApiTest, TheRestaurantsUnitDecidesWhenABillIsCovered)
{
    // Rupiah without decimals: 0.4 of a rupiah is no coin to pay.
    const json settings = Ok("Restaurant/UpdateData",
                             {{"resto_id", Resto}, {"currency_decimals", "0"}, {"cash_rounding", "500"}})[0];
    EXPECT_EQ(settings.at("currency_decimals"), 0);
    EXPECT_EQ(settings.at("cash_rounding"), 500.0);
    EXPECT_EQ(settings.at("resto_name"), "Karvel Demo Kitchen");
    TestBill bill;
    bill.TransactionId = "ord-unit";
    bill.Invoice = "INV.UNIT";
    bill.Entries = {{"itm-x", "Teh", 8001.5, 1}};
    bill.TaxRate = 0.11; // 880.165 of tax
    Ok("Transaction/InsertData", bill.Body(Resto));
    const json stored = Stored("ord-unit").at("transaction");
    EXPECT_EQ(stored.at("remaining_amount"), 8882.0);
    const json paid = Ok("Payment/InsertData", Payment("ord-unit", "pay-unit", "QRIS", 8882))[0];
    EXPECT_EQ(paid.at("status"), "Paid");

    struct Case {
        json Body;
        const char* Message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{{"currency_decimals", "5"}}, "currency_decimals"},
             {{{"currency_decimals", "-1"}}, "currency_decimals"},
             {{{"cash_rounding", "0.5"}}, "whole number"},
             {{{"cash_rounding", "-100"}}, "cash_rounding"},
             {{{"resto_name", ""}}, "resto_name"},
         }) {
        json body = c.Body;
        body["resto_id"] = Resto;
        const Reply r = Post("Restaurant/UpdateData", body);
        EXPECT_EQ(r.Status(), 400) << body.dump();
        EXPECT_NE(r.Messages().find(c.Message), std::string::npos) << r.Messages();
    }
    EXPECT_EQ(Ok("Restaurant/GetData", {{"resto_id", Resto}}), json::array({settings}));
}

TEST_F(PaymentApiTest, TheDaysPaymentsAreListedWithTheirInvoices)
{
    OpenOrder("ord-day-1");
    OpenOrder("ord-day-2");
    Ok("Payment/InsertData", Payment("ord-day-1", "pay-day-1", "Cash", 10000));
    Ok("Payment/InsertData", Payment("ord-day-2", "pay-day-2", "QRIS", 20000));
    Ok("Payment/InsertData", Payment("ord-day-1", "pay-day-3", "QRIS", 5000));
    const json day = Ok("Payment/GetData", {{"resto_id", Resto}});
    std::vector<std::string> ids;
    for (const json& row : day)
        if (row.at("payment_id").get<std::string>().rfind("pay-day-", 0) == 0) {
            ids.push_back(row.at("payment_id"));
            EXPECT_EQ(row.at("invoice"), "INV." + row.at("transaction_id").get<std::string>());
        }
    EXPECT_EQ(ids, (std::vector<std::string>{"pay-day-1", "pay-day-2", "pay-day-3"}));
    const json one = Ok("Payment/GetData", {{"resto_id", Resto}, {"transaction_id", "ord-day-1"}});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].at("payment_id"), "pay-day-3");
    EXPECT_EQ(Post("Payment/GetData", {{"resto_id", Resto}, {"transaction_id", "ord-none"}}).Status(), 400);
}
