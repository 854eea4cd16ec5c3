// Max's hearing: the tiny model's load (target 1 s at most), one 8 s recognition on two
// threads (reported; the tiny model's random weights decode to the token limit), the pcm of
// max_audio for 8 s (base64 and the samples, target 1 ms at most) and a 10 s WAV at 44.1 kHz
// read and resampled (target 20 ms at most).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ears/max_handlers.h"
#include "app/ears/transcribe.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/base64.h"
#include "codec/wav.h"
#include "support/speech_fixtures.h"

namespace {

namespace ears = varnell_app::ears;

// The tiny model the test build makes.
std::filesystem::path tiny_model() { return varnell_test::speech_fixtures() / "tiny-whisper.bin"; }

// Makes 16-bit mono samples as bytes, low byte first, two for each sample. The values are a fixed
// pattern from -2,000 to 1,999 that repeats every 4,000 samples, so each run gets the same input.
std::vector<std::uint8_t> pcm_bytes(std::size_t samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples * 2);
  for (std::size_t i = 0; i < samples; ++i) {
    // The cast to unsigned keeps the two's complement bits for the shifts below: sample 0 is
    // -2,000, or 0xF830, and is stored as 30 F8.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 37) % 4'000) - 2'000);
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return bytes;
}

// Appends the low `bytes` bytes of `v`, lowest first, as WAV headers need: 44,100 is 0xAC44 and
// becomes 44 AC 00 00 in four bytes. `bytes` must not exceed 4, the width of `v`.
void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BM_TinyModelLoad(benchmark::State& state) {
  const auto recognizer = ears::whisper_recognizer();
  for (auto _ : state) {
    // The context ends with the loop body, so its destruction is timed along with the load.
    auto context = recognizer->load(tiny_model());
    if (!context) state.SkipWithError(context.error().c_str());
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_TinyModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecogniseEightSecondsOnTwoThreads(benchmark::State& state) {
  auto context = ears::whisper_recognizer()->load(tiny_model());
  if (!context) {
    state.SkipWithError(context.error().c_str());
    return;
  }
  // Kept in a named vector that outlives the request, so the samples stay valid through every
  // recognition.
  const std::vector<float> audio = ears::pcm_samples(pcm_bytes(ears::kMaxRecognisedSamples));
  auto request = ears::recognition_request(audio, "en");
  // Set after the request is built, so it replaces whatever thread count came with it.
  request.threads = 2;
  for (auto _ : state) {
    auto text = (*context)->recognise(request);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RecogniseEightSecondsOnTwoThreads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PcmOfEightSeconds(benchmark::State& state) {
  // Encoded before the loop, so only the decoding and the conversion to samples are timed.
  const std::string text =
      varnell_core::codec::base64_encode(pcm_bytes(ears::kMaxRecognisedSamples));
  for (auto _ : state) {
    auto bytes = varnell_core::codec::base64_decode(text, ears::kMaxPcmBytes);
    auto samples = ears::pcm_samples(*bytes);
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_PcmOfEightSeconds)->Unit(benchmark::kMicrosecond);

void BM_WavTenSecondsAt44k(benchmark::State& state) {
  const std::vector<std::uint8_t> data = pcm_bytes(441'000);
  std::vector<std::uint8_t> file;
  for (const char c : std::string("RIFF")) file.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8
  // of the data header make 36, plus 882,000 of samples.
  put(file, static_cast<std::uint32_t>(36 + data.size()), 4);
  for (const char c : std::string("WAVEfmt ")) file.push_back(static_cast<std::uint8_t>(c));
  put(file, 16, 4);
  // The format fields have a fixed order: PCM, one channel, the sample rate, bytes a second
  // (44,100 x 2), bytes a frame and bits a sample. Changing the rate or width means changing the
  // derived ones too.
  put(file, 1, 2);
  put(file, 1, 2);
  put(file, 44'100, 4);
  put(file, 88'200, 4);
  put(file, 2, 2);
  put(file, 16, 2);
  for (const char c : std::string("data")) file.push_back(static_cast<std::uint8_t>(c));
  put(file, static_cast<std::uint32_t>(data.size()), 4);
  file.insert(file.end(), data.begin(), data.end());
  for (auto _ : state) {
    auto audio = varnell_core::codec::read_wav(file);
    benchmark::DoNotOptimize(audio);
  }
}
BENCHMARK(BM_WavTenSecondsAt44k)->Unit(benchmark::kMillisecond);

}  // namespace
