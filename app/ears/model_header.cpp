#include "app/ears/model_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace varnell_app::ears {
namespace {

using varnell_core::fail;
using varnell_core::Status;

constexpr std::uint32_t kGgmlMagic = 0x67676D6C;  // "ggml", little-endian

// What whisper models are: the vocabularies of the English (51,864), multilingual (51,865)
// and large-v3 (51,866) models, from which the library lays out its special tokens and counts
// its languages; the 30 s audio window (1,500 encoder positions), 448 text positions, widths,
// heads and layers up to those of the large model, 80 or 128 mel bands over 201 FFT bins.
constexpr std::int32_t kMinVocab = 51'864;
constexpr std::int32_t kMaxVocab = 51'866;
constexpr std::int32_t kMaxAudioContext = 1'500;
constexpr std::int32_t kMaxTextContext = 448;
constexpr std::int32_t kMaxState = 1'280;
constexpr std::int32_t kMaxHeads = 20;
constexpr std::int32_t kMaxLayers = 32;
constexpr std::int32_t kFftBins = 201;
constexpr std::int32_t kMaxNameBytes = 256;
// The file type: the quantisation version times 1,000 plus the ggml file type.
constexpr std::int32_t kQuantVersionFactor = 1'000;
constexpr std::int32_t kMaxQuantVersion = 2;
constexpr std::array<std::int32_t, 7> kFileTypes = {0, 1, 2, 3, 7, 8, 9};

// The tensor types a whisper model stores, with their block of elements and its bytes.
struct TensorType {
  std::int32_t id;
  std::uint64_t block;
  std::uint64_t bytes;
};
constexpr std::array<TensorType, 7> kTensorTypes = {{
    {0, 1, 4},    // F32
    {1, 1, 2},    // F16
    {2, 32, 18},  // Q4_0
    {3, 32, 20},  // Q4_1
    {6, 32, 22},  // Q5_0
    {7, 32, 24},  // Q5_1
    {8, 32, 34},  // Q8_0
}};

struct Hyperparameters {
  std::int32_t vocab, audio_ctx, audio_state, audio_head, audio_layer, text_ctx, text_state,
      text_head, text_layer, mels, ftype;
};

class Walk {
 public:
  explicit Walk(ModelBytes& bytes) : bytes_(bytes) {}

  bool i32(std::int32_t& out) {
    std::array<std::uint8_t, 4> b{};
    if (!bytes_.read(b)) return false;
    out = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  // Skips `count` bytes when that many are left.
  bool within(std::uint64_t count) { return count <= bytes_.left() && bytes_.skip(count); }
  std::uint64_t left() const { return bytes_.left(); }

 private:
  ModelBytes& bytes_;
};

bool in(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

Status<> check_hyperparameters(const Hyperparameters& h) {
  const std::int32_t file_type = h.ftype % kQuantVersionFactor;
  const bool sound = in(h.vocab, kMinVocab, kMaxVocab) && in(h.audio_ctx, 1, kMaxAudioContext) &&
                     in(h.text_ctx, 1, kMaxTextContext) && in(h.audio_state, 1, kMaxState) &&
                     h.text_state == h.audio_state && in(h.audio_head, 1, kMaxHeads) &&
                     in(h.text_head, 1, kMaxHeads) && h.audio_state % h.audio_head == 0 &&
                     h.text_state % h.text_head == 0 && in(h.audio_layer, 1, kMaxLayers) &&
                     in(h.text_layer, 1, kMaxLayers) && (h.mels == 80 || h.mels == 128) &&
                     in(h.ftype / kQuantVersionFactor, 0, kMaxQuantVersion) && h.ftype >= 0 &&
                     std::find(kFileTypes.begin(), kFileTypes.end(), file_type) != kFileTypes.end();
  if (!sound) return fail("hyperparameter out of range");
  return varnell_core::ok_status();
}

// The tensors whisper.cpp makes from the hyperparameters, and their elements in all: the
// library allocates them before it reads a weight, so the file must carry exactly these.
struct ExpectedTensors {
  std::uint64_t count;
  std::uint64_t elements;
};

ExpectedTensors expected_tensors(const Hyperparameters& h) {
  const std::uint64_t s = static_cast<std::uint64_t>(h.audio_state);
  const std::uint64_t audio_layers = static_cast<std::uint64_t>(h.audio_layer);
  const std::uint64_t text_layers = static_cast<std::uint64_t>(h.text_layer);
  // Encoder: positions, two convolutions with biases, the closing norm; per layer the MLP
  // (4 s wide), self-attention (query, key, value, out) and two norms.
  const std::uint64_t encoder = static_cast<std::uint64_t>(h.audio_ctx) * s +
                                3 * static_cast<std::uint64_t>(h.mels) * s + s + 3 * s * s + s +
                                2 * s + audio_layers * (12 * s * s + 12 * s);
  // Decoder: positions, the token embedding, the closing norm; per layer the MLP and
  // self- and cross-attention with their three norms.
  const std::uint64_t decoder = static_cast<std::uint64_t>(h.text_ctx) * s +
                                static_cast<std::uint64_t>(h.vocab) * s + 2 * s +
                                text_layers * (16 * s * s + 17 * s);
  return {11 + 15 * audio_layers + 24 * text_layers, encoder + decoder};
}

// One tensor record: dimensions, name length and type, the dimensions, the name, the data.
Status<> check_tensor(Walk& walk, std::uint64_t& elements) {
  std::int32_t dims = 0, name_bytes = 0, type = 0;
  if (!walk.i32(dims) || !walk.i32(name_bytes) || !walk.i32(type))
    return fail("tensor record past the end");
  if (!in(dims, 1, 4)) return fail("tensor dimensions out of range");
  if (!in(name_bytes, 1, kMaxNameBytes)) return fail("tensor name length out of range");
  const auto kind = std::find_if(kTensorTypes.begin(), kTensorTypes.end(),
                                 [type](const TensorType& t) { return t.id == type; });
  if (kind == kTensorTypes.end()) return fail("tensor type unknown");
  std::uint64_t count = 1;
  for (std::int32_t i = 0; i < dims; ++i) {
    std::int32_t extent = 0;
    if (!walk.i32(extent)) return fail("tensor record past the end");
    if (extent < 1) return fail("tensor dimensions out of range");
    if (i == 0 && static_cast<std::uint64_t>(extent) % kind->block != 0)
      return fail("tensor dimensions out of range");
    count *= static_cast<std::uint64_t>(extent);
    // The library counts a tensor's elements in 32 bits.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return fail("tensor too large");
  }
  if (!walk.within(static_cast<std::uint64_t>(name_bytes))) return fail("tensor name past the end");
  if (!walk.within(count / kind->block * kind->bytes)) return fail("tensor data past the end");
  elements += count;
  return varnell_core::ok_status();
}

// The model's bytes in an open file, read through stdio's buffer.
class FileBytes final : public ModelBytes {
 public:
  FileBytes(std::FILE* file, std::uint64_t size) : file_(file), left_(size) {}
  ~FileBytes() override { std::fclose(file_); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::uint64_t left() const override { return left_; }
  bool read(std::span<std::uint8_t> out) override {
    if (out.size() > left_ || std::fread(out.data(), 1, out.size(), file_) != out.size())
      return false;
    left_ -= out.size();
    return true;
  }
  bool skip(std::uint64_t count) override {
    if (count > left_ || ::fseeko(file_, static_cast<off_t>(count), SEEK_CUR) != 0) return false;
    left_ -= count;
    return true;
  }

 private:
  std::FILE* file_;
  std::uint64_t left_;
};

class SpanBytes final : public ModelBytes {
 public:
  explicit SpanBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t left() const override { return bytes_.size(); }
  bool read(std::span<std::uint8_t> out) override {
    if (out.size() > bytes_.size()) return false;
    std::copy_n(bytes_.begin(), out.size(), out.begin());
    bytes_ = bytes_.subspan(out.size());
    return true;
  }
  bool skip(std::uint64_t count) override {
    if (count > bytes_.size()) return false;
    bytes_ = bytes_.subspan(static_cast<std::size_t>(count));
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

Status<> check_model_header(ModelBytes& bytes) {
  Walk walk(bytes);
  std::int32_t magic = 0;
  if (!walk.i32(magic) || static_cast<std::uint32_t>(magic) != kGgmlMagic) return fail("bad magic");
  Hyperparameters h{};
  for (std::int32_t* field :
       {&h.vocab, &h.audio_ctx, &h.audio_state, &h.audio_head, &h.audio_layer, &h.text_ctx,
        &h.text_state, &h.text_head, &h.text_layer, &h.mels, &h.ftype})
    if (!walk.i32(*field)) return fail("hyperparameters past the end");
  if (auto checked = check_hyperparameters(h); !checked) return checked;

  std::int32_t mels = 0, bins = 0;
  if (!walk.i32(mels) || !walk.i32(bins)) return fail("mel filters past the end");
  if (mels != h.mels || bins != kFftBins) return fail("mel filters out of range");
  if (!walk.within(static_cast<std::uint64_t>(mels) * static_cast<std::uint64_t>(bins) * 4))
    return fail("mel filters past the end");

  std::int32_t tokens = 0;
  if (!walk.i32(tokens)) return fail("vocabulary past the end");
  if (!in(tokens, 0, h.vocab)) return fail("vocabulary count out of range");
  for (std::int32_t i = 0; i < tokens; ++i) {
    std::int32_t length = 0;
    if (!walk.i32(length)) return fail("vocabulary past the end");
    if (!walk.within(static_cast<std::uint32_t>(length))) return fail("vocabulary past the end");
  }

  const ExpectedTensors expected = expected_tensors(h);
  std::uint64_t records = 0, elements = 0;
  while (walk.left() > 0) {
    if (++records > expected.count) return fail("more tensors than the model has");
    if (auto checked = check_tensor(walk, elements); !checked) return checked;
  }
  if (records != expected.count || elements != expected.elements)
    return fail("tensors do not match the hyperparameters");
  return varnell_core::ok_status();
}

Status<> check_model_header(std::span<const std::uint8_t> bytes) {
  SpanBytes span(bytes);
  return check_model_header(span);
}

Status<> check_model_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return fail("cannot open");
  }
  FileBytes bytes(file, static_cast<std::uint64_t>(info.st_size));
  return check_model_header(bytes);
}

}  // namespace varnell_app::ears
