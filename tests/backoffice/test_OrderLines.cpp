// An order's lines read from the "data" text: the quantity a line may carry, and the cost of
// reading a large order (read on every send and every retry of it), which must stay near one
// parse of its text.

#include "ApiError.h"
#include "OrderLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <new>

namespace
{
// Allocations made by the counting thread; -1 while nothing counts. Every allocation of this test
// program passes through the operator new below.
thread_local long long CountedAllocations = -1;

template <class Work> long long AllocationsOf(Work work)
{
    CountedAllocations = 0;
    work();
    const long long counted = CountedAllocations;
    CountedAllocations = -1;
    return counted;
}
} // namespace

void* operator new(std::size_t size)
{
    if (CountedAllocations >= 0)
        ++CountedAllocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
using backoffice::ApiError;
using backoffice::OrderLines;
using nlohmann::json;

json CartLine(int entry, const json& quantity)
{
    return {{"item_id", "itm-0000000000000000000000000000000" + std::to_string(entry % 10)},
            {"resto_id", "KRV00010001"},
            {"item_name", "Nasi Goreng Kampung Spesial"},
            {"description", "Fried rice with shrimp paste, egg and crackers"},
            {"small_description", ""},
            {"price", "35000"},
            {"description_modifier", ""},
            {"item_type", "MAIN"},
            {"parent_item_id", ""},
            {"special_note", "tidak pedas, tanpa bawang"},
            {"quantity", quantity},
            {"identifier", "itm-00000000000000000000000000000001,pedas-level-0"},
            {"index_order", std::to_string(entry)},
            {"image_name", "nasi-goreng.jpg"}};
}

std::string Data(const std::vector<json>& lines)
{
    return json(lines).dump();
}

TEST(OrderLines, ALineTakesAQuantityFromOneTo9999)
{
    const char* const refused = "line 2: quantity must be between 1 and 9999";
    const struct {
        json Quantity;
        std::int64_t Taken; // 0: refused
    } cases[] = {{"1", 1},     {"9999", 9999}, {9999, 9999}, {"9999.0", 9999},
                 {"10000", 0}, {100000, 0},    {"0", 0},     {"-3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Quantity.dump());
        const std::string data = Data({CartLine(0, "1"), CartLine(1, c.Quantity)});
        if (c.Taken) {
            const auto lines = OrderLines::Parse(data);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1].Quantity, c.Taken);
            continue;
        }
        try {
            OrderLines::Parse(data);
            ADD_FAILURE() << "taken";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.Status(), 400);
            EXPECT_STREQ(e.what(), refused);
        }
    }
}

TEST(OrderLines, ReadingALargeOrderCostsAboutOneParseOfItsText)
{
    std::vector<json> cart;
    for (int entry = 0; entry < 400; ++entry)
        cart.push_back(CartLine(entry, "2"));
    const std::string data = Data(cart);

    const long long parse = AllocationsOf([&data] { json parsed = json::parse(data); });
    std::vector<backoffice::OrderLine> lines;
    const long long read = AllocationsOf([&] { lines = OrderLines::Parse(data); });
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines[399].Texts[2], "Nasi Goreng Kampung Spesial");
    EXPECT_EQ(lines[399].IndexOrder, 399);
    ASSERT_GT(parse, 400);
    // Parsing the text once more, or writing each line back out, would double the count.
    EXPECT_LT(read, parse * 3 / 2) << "one parse: " << parse << " allocations; reading the lines: " << read;
}

} // namespace
