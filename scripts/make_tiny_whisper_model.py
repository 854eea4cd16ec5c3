#!/usr/bin/env python3
"""make_tiny_whisper_model.py OUT [--width W] [--tokens N]: writes a tiny whisper.cpp model in
the ggml format.

The model has the multilingual vocabulary's size (51,865 tokens), one encoder and one decoder
layer of width 128 with two heads, and F16 weights (the encoder's convolution refuses F32 ones
in this whisper.cpp). Every weight repeats one block of fixed-seed random numbers, so the file
is the same on every run. It loads and recognises like a real model but knows no words: the
tests use it for the loading, the audio handling and the recognition path, never for a text.
Run by the build (the speech tests' fixture) and by hand; needs nothing beyond Python 3.
--width 1 --tokens 0 makes the smallest file of the same layout (about 170 KB, one head, no
stored tokens): the seed of the model header's fuzz target, fuzz/corpus/speech_model_header.
"""
import random
import struct
import sys

GGML_FILE_MAGIC = 0x67676D6C  # "ggml"
F32, F16 = 0, 1

N_VOCAB = 51865  # multilingual: whisper.cpp counts the languages from it
N_AUDIO_CTX, N_TEXT_CTX = 1500, 448
WIDTH, HEADS = 128, 2
N_MELS, N_FFT = 80, 201


def random_block(rng, count, scale):
    return [rng.uniform(-scale, scale) for _ in range(count)]


def tensors(w):
    """(name, dims with the innermost first, type) in the order whisper.cpp builds them."""
    out = [
        ("encoder.positional_embedding", (w, N_AUDIO_CTX), F32),
        ("encoder.conv1.weight", (3, N_MELS, w), F16),
        ("encoder.conv1.bias", (1, w), F32),
        ("encoder.conv2.weight", (3, w, w), F16),
        ("encoder.conv2.bias", (1, w), F32),
        ("encoder.ln_post.weight", (w,), F32),
        ("encoder.ln_post.bias", (w,), F32),
    ]
    def block(prefix, cross):
        parts = [
            ("mlp_ln.weight", (w,), F32), ("mlp_ln.bias", (w,), F32),
            ("mlp.0.weight", (w, 4 * w), F16), ("mlp.0.bias", (4 * w,), F32),
            ("mlp.2.weight", (4 * w, w), F16), ("mlp.2.bias", (w,), F32),
        ]
        for attn in ["attn", "cross_attn"] if cross else ["attn"]:
            parts += [
                (attn + "_ln.weight", (w,), F32), (attn + "_ln.bias", (w,), F32),
                (attn + ".query.weight", (w, w), F16), (attn + ".query.bias", (w,), F32),
                (attn + ".key.weight", (w, w), F16),
                (attn + ".value.weight", (w, w), F16), (attn + ".value.bias", (w,), F32),
                (attn + ".out.weight", (w, w), F16), (attn + ".out.bias", (w,), F32),
            ]
        return [(prefix + name, dims, kind) for name, dims, kind in parts]
    out += block("encoder.blocks.0.", cross=False)
    out += [
        ("decoder.positional_embedding", (w, N_TEXT_CTX), F32),
        ("decoder.token_embedding.weight", (w, N_VOCAB), F16),
        ("decoder.ln.weight", (w,), F32),
        ("decoder.ln.bias", (w,), F32),
    ]
    out += block("decoder.blocks.0.", cross=True)
    return out


def vocabulary(rng, count):
    """The 256 single bytes first (so every prompt tokenises), then made-up pieces: 50,257
    tokens as in the real files; whisper.cpp adds the special tokens up to N_VOCAB."""
    tokens = [bytes([b]) for b in range(min(count, 256))]
    letters = b"abcdefghijklmnopqrstuvwxyz"
    seen = set(tokens)
    while len(tokens) < count:
        piece = b" " * rng.randint(0, 1) + bytes(rng.choice(letters) for _ in range(rng.randint(2, 7)))
        if piece not in seen:
            seen.add(piece)
            tokens.append(piece)
    return tokens


def main():
    args = sys.argv[1:]
    options = {"--width": WIDTH, "--tokens": 50257}
    if not args or len(args) % 2 != 1 or any(a not in options for a in args[1::2]):
        sys.exit("usage: make_tiny_whisper_model.py OUT [--width W] [--tokens N]")
    for name, value in zip(args[1::2], args[2::2]):
        options[name] = int(value)
    width = options["--width"]
    heads = HEADS if width % HEADS == 0 else 1
    rng = random.Random(20241001)
    block_count = 1 << 16
    f16_block = struct.pack("<%de" % block_count, *random_block(rng, block_count, 0.05))
    f32_block = struct.pack("<%df" % block_count, *random_block(rng, block_count, 0.05))

    out = bytearray()
    out += struct.pack("<I", GGML_FILE_MAGIC)
    # n_vocab, audio ctx/state/head/layer, text ctx/state/head/layer, n_mels, ftype (F16)
    out += struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, width, heads, 1, N_TEXT_CTX, width, heads,
                       1, N_MELS, F16)
    # Mel filters: a triangle per band over the FFT bins.
    out += struct.pack("<2i", N_MELS, N_FFT)
    filters = []
    for m in range(N_MELS):
        centre = (m + 1) * (N_FFT - 1) / (N_MELS + 1)
        for k in range(N_FFT):
            filters.append(max(0.0, 1.0 - abs(k - centre) / 2.5))
    out += struct.pack("<%df" % len(filters), *filters)
    tokens = vocabulary(rng, options["--tokens"])
    out += struct.pack("<i", len(tokens))
    for token in tokens:
        out += struct.pack("<I", len(token)) + token

    for name, dims, kind in tensors(width):
        encoded = name.encode()
        out += struct.pack("<3i", len(dims), len(encoded), kind)
        out += struct.pack("<%di" % len(dims), *dims)
        out += encoded
        count = 1
        for d in dims:
            count *= d
        size = count * (2 if kind == F16 else 4)
        if name.endswith("ln.weight") or name.endswith("ln_post.weight"):
            out += struct.pack("<%df" % count, *([1.0] * count))  # layer norms pass unscaled
            continue
        source = f16_block if kind == F16 else f32_block
        whole, rest = divmod(size, len(source))
        out += source * whole + source[:rest]

    with open(args[0], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
