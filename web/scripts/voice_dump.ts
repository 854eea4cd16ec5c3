// The voice player's and Max listener's dump kinds: the detector over a WAV file, the
// resampler's shape, the routing decision of one event, and the voice benchmark's two ratios.
import { loadavg } from "node:os";
import { readFileSync } from "node:fs";

import { kBlockSamples } from "../src/max/capture";
import { inputSpan, kSpeechRate, resampleTo16k, toPcm16, base64Bytes, utterancePcm } from "../src/max/pcm";
import { VoiceActivityDetector } from "../src/max/vad";
import { readCall, route, type Tier } from "../src/voice/clips";
import { probeVoice, type VoiceReport } from "../tests/support/voice_probe";
import { readWav } from "../tests/support/wav";

// The built page in Chromium with the fake microphone and bridge (tests/support/voice_probe.ts).
export function dumpVoicePage(dist: string): Promise<VoiceReport> {
  return probeVoice(dist);
}

const json = (text: string | undefined, what: string): unknown => {
  if (text === undefined) throw new Error(`${what}: missing`);
  return JSON.parse(text);
};

const positive = (text: string | undefined, what: string): number => {
  const value = Number(text);
  if (!Number.isInteger(value) || value <= 0) throw new Error(`${what}: a positive whole number, got ${text}`);
  return value;
};

// The file cut into 2,048-sample blocks at its own rate, as the capture hands them over.
export function dumpVad(args: string[]): { rate: number; blockMs: number; utterances: { startMs: number; lengthMs: number; counted: boolean }[] } {
  const file = args[0];
  if (!file) throw new Error("vad: missing WAV-FILE");
  const { rate, samples } = readWav(new Uint8Array(readFileSync(file)));
  const utterances: { startMs: number; lengthMs: number; counted: boolean }[] = [];
  let pushed = 0;
  const detector = new VoiceActivityDetector(
    rate,
    () => undefined,
    (cut) => {
      utterances.push({ startMs: Math.round(((pushed - cut.samples) / rate) * 1000), lengthMs: Math.round(cut.lengthMs), counted: cut.counted });
    },
  );
  for (let at = 0; at + kBlockSamples <= samples.length; at += kBlockSamples) {
    pushed += kBlockSamples;
    detector.push(samples.subarray(at, at + kBlockSamples));
  }
  return { rate, blockMs: (kBlockSamples / rate) * 1000, utterances };
}

export function dumpResample(args: string[]): { length: number; minSpan: number; maxSpan: number; interpolated: boolean } {
  const rate = positive(args[0], "resample RATE");
  const n = positive(args[1], "resample N");
  const input = Float32Array.from({ length: n }, (_, i) => Math.sin(i / 7));
  const output = resampleTo16k(input, rate);
  const ratio = rate / kSpeechRate;
  if (ratio <= 1) return { length: output.length, minSpan: 2, maxSpan: 2, interpolated: true };
  let minSpan = Number.POSITIVE_INFINITY;
  let maxSpan = 0;
  for (let i = 0; i < output.length; i++) {
    const [from, to] = inputSpan(i, n, ratio);
    minSpan = Math.min(minSpan, to - from);
    maxSpan = Math.max(maxSpan, to - from);
  }
  return { length: output.length, minSpan: output.length ? minSpan : 0, maxSpan, interpolated: false };
}

// STATE: {engineerEnabled, maxEnabled, output, following, playing: tier or null}; EVENT: an
// engineer event payload.
export function dumpRoute(args: string[]): string {
  const state = json(args[0], "route STATE") as Record<string, unknown>;
  const call = readCall(json(args[1], "route EVENT"));
  if (!call) return "drop";
  const playing = state.playing === "info" || state.playing === "important" || state.playing === "critical" ? (state.playing as Tier) : null;
  return route(
    {
      settings: { engineerEnabled: state.engineerEnabled === true, maxEnabled: state.maxEnabled === true, output: String(state.output ?? "app"), volume: 1, lang: "en" },
      following: state.following === true,
      playing,
    },
    call,
  ).action;
}

// Median ms per call of two functions measured in alternating rounds, so that a change of the
// machine's load falls on both alike.
function medians(first: () => void, second: () => void, rounds: number, inner: number): [number, number] {
  const times: [number[], number[]] = [[], []];
  for (let r = 0; r < rounds; r++) {
    [first, second].forEach((run, which) => {
      const start = performance.now();
      for (let i = 0; i < inner; i++) run();
      times[which]?.push((performance.now() - start) / inner);
    });
  }
  const mid = (values: number[]) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)] as number;
  return [mid(times[0]), mid(times[1])];
}

// The detector on one 2,048-sample block beside a bare RMS of the same block, and the
// utterance encoding of 8 s at 48 kHz beside a bare 16-bit conversion and base64 of the same
// samples; both ratios last.
export function dumpVoiceBench(): Record<string, number | number[]> {
  const rate = 48_000;
  const block = Float32Array.from({ length: kBlockSamples }, (_, i) => 0.2 * Math.sin(i / 5));
  const detector = new VoiceActivityDetector(rate, () => undefined);
  let sink = 0;
  const bareRms = () => {
    let sum = 0;
    for (let i = 0; i < block.length; i++) sum += (block[i] as number) * (block[i] as number);
    sink += Math.sqrt(sum / block.length);
  };
  const detect = () => {
    detector.push(block);
    if (detector.speaking) detector.reset();
  };
  const utterance = Float32Array.from({ length: 8 * rate }, (_, i) => 0.3 * Math.sin(i / 11));
  const bareEncode = () => {
    sink += base64Bytes(toPcm16(utterance)).length;
  };
  const encode = () => {
    sink += utterancePcm(utterance, rate).length;
  };
  for (let i = 0; i < 2000; i++) {
    bareRms();
    detect();
  }
  encode();
  bareEncode();
  const [bareRmsMs, detectorMs] = medians(bareRms, detect, 31, 1000);
  const bareRmsUs = bareRmsMs * 1000;
  const detectorUs = detectorMs * 1000;
  const [bareEncodeMs, encodeMs] = medians(bareEncode, encode, 15, 1);
  if (sink === Number.NEGATIVE_INFINITY) console.error(sink);
  const round = (value: number) => Math.round(value * 1000) / 1000;
  return {
    load: loadavg().map(round),
    detectorUs: round(detectorUs),
    bareRmsUs: round(bareRmsUs),
    encodeMs: round(encodeMs),
    bareEncodeMs: round(bareEncodeMs),
    detectorRatio: round(detectorUs / bareRmsUs),
    encodeRatio: round(encodeMs / bareEncodeMs),
  };
}
