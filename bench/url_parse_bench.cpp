// Parse time per URL over the differential corpus's inputs. Each case does
// what Node's URL.canParse(input, base) does, so that bench/url_parse_bench.mjs
// can set the two side by side: the base, when there is one, is parsed too.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/url.hpp"

namespace {

struct Case {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Case> load_cases() {
  std::ifstream file(UME_URL_CORPUS);
  const nlohmann::json corpus = nlohmann::json::parse(file, nullptr, false);
  std::vector<Case> cases;
  if (!corpus.is_object()) return cases;
  for (const nlohmann::json& entry : corpus["cases"]) {
    Case c{entry["input"].get<std::string>(), std::nullopt};
    if (entry.contains("base")) c.base = entry["base"].get<std::string>();
    cases.push_back(std::move(c));
  }
  return cases;
}

bool can_parse(const Case& c) {
  if (!c.base) return static_cast<bool>(util::parse_url(c.input));
  const auto base = util::parse_url(*c.base);
  return base && util::parse_url(c.input, &*base);
}

void parse_corpus(benchmark::State& state) {
  const std::vector<Case> cases = load_cases();
  if (cases.empty()) {
    state.SkipWithError("corpus not found: " UME_URL_CORPUS);
    return;
  }
  for (auto _ : state) {
    for (const Case& c : cases) benchmark::DoNotOptimize(can_parse(c));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
  // Shown as seconds per URL with an SI prefix ("250n" is 250 ns), in real
  // time as Node's side is measured.
  state.counters["time_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * cases.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(parse_corpus)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
