// varnell-devtools transcribe WAV [--model FILE] [--lang L]
//
// Recognises one WAV file as Max's hearing does: read to mono 16 kHz, cut to 8 s or padded to
// 1.25 s, whisper.cpp with the prompt of the language ("en" exactly, else Portuguese). The model
// is FILE, or "models/ggml-base-q5_1.bin" in the program's data directory. Prints
// {"inputSamples":N,"loadMs":A,"recogniseMs":B,"samples":M,"text":T}: N samples at 16 kHz read,
// M recognised. Errors, exit 1: "error: not a WAV file" (and the reader's other texts),
// "error: model" (no regular file there), the library's texts; usage, exit 2.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/ears/ears.h"
#include "app/ears/transcribe.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/wav.h"
#include "commands.h"
#include "data_dir_option.h"
#include "input_text.h"
#include "json/value.h"
#include "output.h"

namespace varnell_devtools {
namespace {

namespace ears = varnell_app::ears;

constexpr std::string_view kTranscribeUsage =
    "usage: varnell-devtools transcribe WAV [--model FILE] [--lang L]\n";
constexpr std::size_t kMaxTranscribeWavBytes = 256u << 20;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int run_transcribe(Args args) {
  std::optional<std::string> wav_path, model_path;
  std::string lang;  // as before the first max_config: Portuguese
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--model" && i + 1 < args.size()) {
      model_path = std::string(args[++i]);
    } else if (arg == "--lang" && i + 1 < args.size()) {
      lang = args[++i];
    } else if (!arg.starts_with("--") && !wav_path) {
      wav_path = std::string(arg);
    } else {
      return usage_error(kTranscribeUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!wav_path) return usage_error(kTranscribeUsage, "");

  const auto bytes = read_file_text(*wav_path, kMaxTranscribeWavBytes);
  if (!bytes) return print_error(bytes.error());
  const auto audio = varnell_core::codec::read_wav(
      {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!audio) return print_error(audio.error());

  std::filesystem::path model;
  if (model_path) {
    model = *model_path;
  } else {
    const auto dir = data_dir_option(std::nullopt);
    if (!dir) return print_error("model");
    model = *dir / "models" / ears::kModelFileName;
  }
  if (!ears::is_regular_model_file(model)) return print_error("model");

  const auto load_start = std::chrono::steady_clock::now();
  auto context = ears::whisper_recognizer()->load(model);
  if (!context) return print_error(context.error());
  const double load_ms = ms_since(load_start);

  const std::vector<float> samples = ears::recognised_samples(audio->samples);
  const auto recognise_start = std::chrono::steady_clock::now();
  const auto text = (*context)->recognise(ears::recognition_request(samples, lang));
  if (!text) return print_error(text.error());
  const double recognise_ms = ms_since(recognise_start);

  varnell_core::json::Value out = varnell_core::json::Value::object();
  out["inputSamples"] = audio->samples.size();
  out["loadMs"] = load_ms;
  out["recogniseMs"] = recognise_ms;
  out["samples"] = samples.size();
  out["text"] = ears::heard_text(*text);
  const std::string line = out.dump();
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace varnell_devtools
