// The budget: loading and checking the catalogue and both Pandora tables at start-up, under
// 5 ms. "budget_share" is the measured time over those 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "content/data/embedded_tables.h"
#include "content/data/item_tables.h"

namespace {

void BM_LoadAndCheckBuiltInItemTables(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto report = pa::content::LoadBuiltInItemTables();
    benchmark::DoNotOptimize(report.tables.items.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!report.ok()) state.SkipWithError("the built-in tables were refused");
  }
  state.counters["budget_share"] = seconds / static_cast<double>(state.iterations()) / 5e-3;
}
BENCHMARK(BM_LoadAndCheckBuiltInItemTables)->Unit(benchmark::kMicrosecond);

// The same tables with every row four times over (under new ids): how the cost grows with
// the catalogue's size, for when designers add weapons.
void BM_LoadAndCheckFourfoldTables(benchmark::State& state) {
  std::string items(pa::content::EmbeddedItemsJson());
  const auto start = items.find("\"items\": [") + 10;
  const auto end = items.find("\n  ]", start);
  std::string rows = items.substr(start, end - start);
  std::string more;
  for (int copy = 1; copy < 4; ++copy) {
    std::string shifted = rows;
    // Ids 10000 * copy + id keep every row unique; evolution targets stay on the originals.
    for (size_t at = 0; (at = shifted.find("{\"itemID\": ", at)) != std::string::npos;) {
      at += 11;
      shifted.insert(at, std::to_string(copy) + "000");
    }
    more += "," + shifted;
  }
  const auto last = rows.rfind(",\n");  // keep 800 last: insert before its row
  std::string grown =
      items.substr(0, start) + rows.substr(0, last) + more + rows.substr(last) + items.substr(end);
  const std::string pandora(pa::content::EmbeddedPandoraJson());
  for (auto _ : state) {
    auto report = pa::content::ParseItemTables(grown, pandora);
    benchmark::DoNotOptimize(report.tables.items.data());
    if (!report.ok()) state.SkipWithError(report.errors.front().c_str());
  }
}
BENCHMARK(BM_LoadAndCheckFourfoldTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
