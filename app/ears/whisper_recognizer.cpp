/*
 * Runs whisper.cpp behind the Recognizer interface. load checks the model file's layout, silences
 * the library's log and opens a context, which the returned WhisperContext owns and frees. Each
 * recognise call then makes a fresh state on that context, decodes greedily and joins the
 * segments. Library failures come back as fixed error texts.
 */
#include "app/ears/whisper_recognizer.h"

#include <whisper.h>

#include <mutex>
#include <string>

#include "app/ears/ears.h"
#include "app/ears/model_header.h"
#include "log/log.h"

namespace varnell_app::ears {
namespace {

using varnell_core::fail;
using varnell_core::Result;

// Discards the library's messages; load installs it as the log callback.
void drop_library_log(ggml_log_level, const char*, void*) {}

class WhisperContext final : public RecognitionContext {
 public:
  explicit WhisperContext(whisper_context* context) : context_(context) {}
  ~WhisperContext() override { whisper_free(context_); }
  WhisperContext(const WhisperContext&) = delete;
  WhisperContext& operator=(const WhisperContext&) = delete;

  Result<std::string> recognise(const RecognitionRequest& request) override {
    // The context is loaded without a state, so each call makes its own and must free it by hand;
    // nothing carries over between calls.
    whisper_state* state = whisper_init_state(context_);
    if (!state) return fail(std::string(kStateNotCreated));
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.greedy.best_of = 1;
    params.n_threads = request.threads;
    params.translate = false;
    // Text decoded earlier is not used as a prompt, so an utterance is primed by initial_prompt
    // alone.
    params.no_context = true;
    params.single_segment = true;
    // No timestamp tokens: the text needs none, and with them a garbled decode can move the
    // 30 s window on by a few 10 ms steps, running the encoder hundreds of times on 8 s.
    params.no_timestamps = true;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.suppress_blank = true;
    params.suppress_non_speech_tokens = true;
    params.temperature = 0.0f;
    params.temperature_inc = 0.0f;  // no fallback to higher temperatures: temperature stays 0
    // The request's views need not end in a null, and params keeps bare pointers, so these copies
    // must live until the decoding call returns.
    const std::string language(request.language);
    const std::string prompt(request.prompt);
    params.language = language.c_str();
    params.initial_prompt = prompt.c_str();
    const int result = whisper_full_with_state(context_, state, params, request.samples.data(),
                                               static_cast<int>(request.samples.size()));
    std::string text;
    if (result == 0) {
      const int segments = whisper_full_n_segments_from_state(state);
      for (int i = 0; i < segments; ++i) {
        // A null segment is passed over, since appending it to a string would be undefined.
        if (const char* segment = whisper_full_get_segment_text_from_state(state, i))
          text += segment;
      }
    }
    // Freed after the segments are copied, as their text belongs to the state, and before the
    // result is tested, so a failed recognition frees it too.
    whisper_free_state(state);
    if (result != 0) return fail(std::string(kRecognitionFailed));
    return text;
  }

 private:
  whisper_context* context_;
};

class WhisperRecognizer final : public Recognizer {
 public:
  Result<std::unique_ptr<RecognitionContext>> load(const std::filesystem::path& model) override {
    // The library trusts every size in the file; one that would lead it astray never
    // reaches it.
    if (auto checked = check_model_file(model); !checked) {
      // The broken rule goes to the log, while the caller gets the general text.
      varnell_core::log::warn(kEarsLogTarget, "speech model refused: " + checked.error());
      return fail(std::string(kModelNotLoaded));
    }
    // The log callback is global to the library, so once per process is enough; it is set before
    // the first load so that loading is quiet too.
    static std::once_flag quiet;
    std::call_once(quiet, [] { whisper_log_set(drop_library_log, nullptr); });
    whisper_context_params params = whisper_context_default_params();
    whisper_context* context = whisper_init_from_file_with_params_no_state(model.c_str(), params);
    if (!context) return fail(std::string(kModelNotLoaded));
    return std::unique_ptr<RecognitionContext>(std::make_unique<WhisperContext>(context));
  }
};

}  // namespace

std::unique_ptr<Recognizer> whisper_recognizer() { return std::make_unique<WhisperRecognizer>(); }

}  // namespace varnell_app::ears
