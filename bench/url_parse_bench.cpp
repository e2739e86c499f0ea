// Parse time per URL over the differential corpus's inputs.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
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

void parse_corpus(benchmark::State& state) {
  const std::vector<Case> cases = load_cases();
  if (cases.empty()) {
    state.SkipWithError("corpus not found: " UME_URL_CORPUS);
    return;
  }
  // Bases are parsed once, as a caller holding a page URL would.
  std::vector<std::optional<util::Url>> bases;
  for (const Case& c : cases) {
    std::optional<util::Url> base;
    if (c.base) {
      util::Result<util::Url> parsed = util::parse_url(*c.base);
      if (parsed) base = std::move(*parsed);
    }
    bases.push_back(std::move(base));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      util::Result<util::Url> url =
          util::parse_url(cases[i].input, bases[i] ? &*bases[i] : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
  // Shown as seconds per URL with an SI prefix ("250n" is 250 ns).
  state.counters["time_per_url"] = benchmark::Counter(
      static_cast<double>(state.iterations() * cases.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(parse_corpus)->Unit(benchmark::kMillisecond);

}  // namespace
