// The list writer must give byte for byte what serialising the row document gives: the client's
// conversion and older clients read either.

#include "ApiData.h"
#include "ApiSupport.h"
#include "Database.h"

#include <gtest/gtest.h>

using namespace backoffice;

TEST(ApiData, ListTextEqualsTheSerialisedRowDocument)
{
    Database db(":memory:");
    db.ExecuteScript("CREATE TABLE t (id INTEGER, \"na\"\"me\" TEXT, price REAL, note TEXT, pic BLOB)");
    const std::string texts[] = {
        "plain",
        "quote \" and backslash \\",
        std::string("control \x01 tab \t newline \n del \x7f", 30),
        "caf\xC3\xA9 \xF0\x9F\x8D\xB0",
        "broken \xC3 utf-8 \xFF",
        "",
    };
    const double prices[] = {0, 15000, 12.5, -0.1, 1e20, 123456.789};
    auto insert = db.Prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < 6; ++i) {
        insert.Reset();
        insert.Bind(1, std::int64_t{i * 1'000'000'007LL - 3}).Bind(2, texts[i]).Bind(3, prices[i]);
        if (i % 2)
            insert.BindNull(4);
        else
            insert.Bind(4, texts[5 - i]);
        insert.Bind(5, texts[i]);
        insert.Run();
    }

    for (const char* sql : {"SELECT * FROM t ORDER BY rowid", "SELECT * FROM t WHERE id < -100"}) {
        auto document = db.Prepare(sql);
        const std::string expected = DumpJson(ApiSupport::Rows(document));
        auto list = db.Prepare(sql);
        EXPECT_EQ(ApiData::RowsOf(list).Wrap("<", ">"), "<" + expected + ">") << sql;
    }
}
