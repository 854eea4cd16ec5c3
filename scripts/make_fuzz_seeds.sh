#!/usr/bin/env bash
# make_fuzz_seeds.sh: rewrites the encoder-made seeds under fuzz/corpus/ (GT7 datagrams,
# session contexts, lap analyses, surface texts, trace and samples blobs, pack and world
# documents, a racetrack CSV, track requests, F1, Forza, Assetto Corsa and AMS2 demo
# datagrams, LMU blocks and plugin pairs, recorded frames and recording files, iRacing memory
# images and session-info texts, the ACC, AC and AC EVO demo pages, the ACC broadcasting
# demo messages, shared-session files, backup database rows, shared-session import bytes and
# the request and stored record texts) and copies the test fixtures that serve as seeds.
# Commit the result. FUZZ_BUILD as for scripts/fuzz.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${FUZZ_BUILD:-$root/build/instrumented}")
"$root/scripts/instrumented_build.sh" "$build" fuzz_make_seeds
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_make_seeds" "$root" "$root/fuzz/corpus"
mkdir -p "$root/fuzz/corpus/track_file"
cp "$root"/tests/fixtures/track/geometry/*.json "$root/fuzz/corpus/track_file/"
