// The commit of "Add Cart" on a cart of 30 lines (ten entries of a product and two modifiers):
// a product with two modifiers added as a new entry, and the same choice merged into an equal
// entry, each with the totals recomputed as the screen does after a commit. Target: under 2 ms.

#include "order/CartModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace
{

TModifierItem Modifier(const QString& id, const QString& className, double price)
{
    TModifierItem item;
    item.ItemID = id;
    item.ItemName = QStringLiteral("Extra ") + id;
    item.Description = QStringLiteral("Extra portion of ") + id;
    item.SmallDescription = id;
    item.ClassName = className;
    item.Price = price;
    item.Chosen = true;
    return item;
}

TCartProduct Product(int number)
{
    TCartProduct product;
    product.ItemID = QStringLiteral("6F1C2A40-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
    product.ItemName = QStringLiteral("Nasi Goreng Spesial %1").arg(number);
    product.Description = QStringLiteral("Fried rice with egg, chicken and prawn crackers");
    product.SmallDescription = QStringLiteral("Fried rice");
    product.Price = 25000 + 500 * number;
    product.UdtUnix = QStringLiteral("1700000000");
    return product;
}

const QList<TModifierItem>& TwoModifiers()
{
    static const QList<TModifierItem> chosen = {
        Modifier(QStringLiteral("B4D1-SIZE-L"), QStringLiteral("Size"), 5000),
        Modifier(QStringLiteral("B4D1-EGG"), QStringLiteral("Topping"), 3000)};
    return chosen;
}

void FillCart(TCartModel& cart)
{
    for (int i = 0; i < 10; ++i)
        cart.Commit(Product(i), TwoModifiers(), QStringLiteral("1"), QStringLiteral("Not too spicy"));
}

void BM_AddNewEntry(benchmark::State& state)
{
    TCartModel cart;
    FillCart(cart);
    const TCartProduct product = Product(99);
    for (auto _ : state) {
        const TCartAddResult result = cart.Commit(product, TwoModifiers(), QStringLiteral("2"), QString());
        benchmark::DoNotOptimize(cart.CalculateTotal(12));
        state.PauseTiming();
        cart.RemoveEntry(result.IndexOrder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddNewEntry)->Unit(benchmark::kMicrosecond);

void BM_AddMergingEntry(benchmark::State& state)
{
    TCartModel cart;
    FillCart(cart);
    const TCartProduct product = Product(9);
    for (auto _ : state) {
        cart.Commit(product, TwoModifiers(), QStringLiteral("1"), QStringLiteral("Not too spicy"));
        benchmark::DoNotOptimize(cart.CalculateTotal(12));
    }
}
BENCHMARK(BM_AddMergingEntry)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nTarget: each commit with its totals under 2000 us on a cart of 30 lines.\n");
    benchmark::Shutdown();
    return 0;
}
