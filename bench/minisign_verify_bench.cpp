// Throughput of the update signature check (prehashed form) over a 64 MiB
// archive, next to libsodium's bare BLAKE2b-512 over the same bytes: the
// check should cost little more than the hash.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

#include "minisign_signer.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace {

// 64 << 20 is 67,108,864 bytes, so each iteration below works over 64 MiB.
constexpr std::size_t kArchiveSize = 64 << 20;

const std::vector<std::uint8_t>& archive() {
  // Built on the first call and shared by both benchmarks, so filling it is never inside a timed
  // loop after the first use. If libsodium cannot start, the bytes stay zero and the size is
  // unchanged.
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> random(kArchiveSize);
    if (sodium_init() >= 0) randombytes_buf(random.data(), random.size());
    return random;
  }();
  return bytes;
}

// The key and signature are made once before the loop, so only the check itself is timed.
void verify_prehashed(benchmark::State& state) {
  const test_fixtures::MinisignSigner signer;
  const std::string key = test_fixtures::base64(signer.public_key_file());
  const std::string signature =
      test_fixtures::base64(signer.sign(archive(), test_fixtures::MinisignSigner::Form::Prehashed));
  for (auto _ : state) {
    const util::Status status = shell::plugins::updater::verify(key, signature, archive());
    if (!status.ok()) state.SkipWithError(status.error().c_str());
  }
  // For example, 10 iterations count as 640 MiB, so the report shows throughput next to the
  // hash's.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveSize));
}

void blake2b_512(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("libsodium failed to start");
  unsigned char hash[crypto_generichash_BYTES_MAX];
  for (auto _ : state) {
    crypto_generichash(hash, sizeof hash, archive().data(), archive().size(), nullptr, 0);
    // Keeps the unused hash from being optimised away.
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveSize));
}

BENCHMARK(verify_prehashed)->Unit(benchmark::kMillisecond);
BENCHMARK(blake2b_512)->Unit(benchmark::kMillisecond);

}  // namespace
