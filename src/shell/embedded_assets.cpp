#include "shell/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace shell {
namespace {

using DecoderPtr = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// Streams the output out of the decoder, so the decompressed size need not be
// known in advance. Trailing bytes after the stream's end count as corruption.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                     &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  std::string body;
  for (;;) {
    std::size_t available_out = 0;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    std::size_t chunk_size = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &chunk_size);
    body.append(reinterpret_cast<const char*>(chunk), chunk_size);
    if (result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return body;
    // An error, a truncated stream, or trailing bytes after a complete one.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

std::optional<DecodedFile> read_embedded_file(const EmbeddedAssets& assets, std::string_view path) {
  auto file = std::ranges::find(assets.files, path, &EmbeddedFile::path);
  if (file == assets.files.end()) return std::nullopt;
  std::optional<std::string> body = brotli_decompress(file->brotli_body);
  if (!body) return std::nullopt;
  return DecodedFile{file->mime_type, std::move(*body)};
}

}  // namespace shell
