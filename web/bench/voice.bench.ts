// The Max listener's per-block and per-utterance work, each beside its bare anchor in the same
// run: the detector on a 2,048-sample block against a bare loop taking the block's RMS (target
// ≤ 2×), and an 8 s 48 kHz utterance resampled, converted to 16 bits and base64-encoded against
// a bare 16-bit conversion and base64 of the same samples (target ≤ 2×). The load average is
// printed first; `npm run --silent dump -- voice-bench` prints the two ratios.
import { loadavg } from "node:os";
import { bench, describe } from "vitest";

import { base64Bytes, toPcm16, utterancePcm } from "../src/max/pcm";
import { VoiceActivityDetector } from "../src/max/vad";

console.log(
  `load average: ${loadavg()
    .map((value) => value.toFixed(2))
    .join(" ")}`,
);

const kRate = 48_000;
const block = Float32Array.from({ length: 2048 }, (_, i) => 0.2 * Math.sin(i / 5));
const detector = new VoiceActivityDetector(kRate, () => undefined);
const utterance = Float32Array.from({ length: 8 * kRate }, (_, i) => 0.3 * Math.sin(i / 11));
// Written by every bench so that no result is dead code.
const kept = { sink: 0 };

describe("detector on a 2,048-sample block", () => {
  bench("anchor: bare RMS of the block", () => {
    let sum = 0;
    for (let i = 0; i < block.length; i++) sum += (block[i] as number) * (block[i] as number);
    kept.sink += Math.sqrt(sum / block.length);
  });
  bench("VoiceActivityDetector.push", () => {
    detector.push(block);
    if (detector.speaking) detector.reset();
  });
});

describe("an 8 s utterance at 48 kHz", () => {
  bench("anchor: bare 16-bit conversion and base64", () => {
    kept.sink += base64Bytes(toPcm16(utterance)).length;
  });
  bench("resample, 16-bit and base64", () => {
    kept.sink += utterancePcm(utterance, kRate).length;
  });
});
