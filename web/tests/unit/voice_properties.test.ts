// Property tests of the voice-activity detector, the resampler and the voice routing on input
// from anywhere: microphone blocks of any level and length (NaN and infinities included), any
// capture rate, and engineer payloads of any shape.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { kSpeechRate, resampleTo16k } from "../../src/max/pcm";
import { kMaxUtteranceMs, kMinSpeechMs, VoiceActivityDetector } from "../../src/max/vad";
import { createVoicePlayer } from "../../src/voice/player";
import { FakeVoiceWorld, flush } from "../support/fake_audio";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

// A chunk's time on a loaded machine: well past the runner's default of 5 s.
const kChunkMs = 120_000;

const sample = fc.oneof(
  { weight: 20, arbitrary: fc.float({ min: -1, max: 1, noNaN: true }) },
  { weight: 1, arbitrary: fc.constantFrom(Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY, 1e30) },
);
// Runs of blocks at a few loudness levels, so that speech starts, breathes and ends.
const blockRun = fc.record({
  level: fc.constantFrom(0, 0.001, 0.02, 0.3, 1),
  length: fc.integer({ min: 0, max: 4096 }),
  count: fc.integer({ min: 1, max: 40 }),
  odd: fc.option(fc.array(sample, { minLength: 1, maxLength: 16 }), { freq: 4 }),
});

// A run feeds up to half a million samples: a tenth of the runs of the cheaper properties.
const kDetectorRuns = Math.ceil(kRuns / 10);

describe("the voice-activity detector on any blocks", () => {
  it.each(chunks(kDetectorRuns, 113, 250))(
    "never throws; every utterance ends by 8,000 ms plus one block and a counted one holds 400 ms of speech (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.constantFrom(8_000, 16_000, 44_100, 48_000), fc.array(blockRun, { maxLength: 8 }), (rate, runs) => {
          const cuts: { lengthMs: number; counted: boolean; samples: number }[] = [];
          const heard: number[] = [];
          const detector = new VoiceActivityDetector(
            rate,
            (samples) => heard.push(samples.length),
            (cut) => cuts.push(cut),
          );
          let longestMs = 0;
          let phase = 0;
          for (const run of runs) {
            longestMs = Math.max(longestMs, (run.length / rate) * 1000);
            for (let b = 0; b < run.count; b++) {
              const block = new Float32Array(run.length);
              for (let i = 0; i < block.length; i++) block[i] = run.level * Math.sin(phase++ / 9);
              run.odd?.forEach((value, i) => {
                if (i < block.length) block[i] = value;
              });
              detector.push(block);
              expect(Number.isFinite(detector.floor)).toBe(true);
            }
          }
          for (const cut of cuts) {
            expect(cut.lengthMs).toBeLessThanOrEqual(kMaxUtteranceMs + longestMs + 1e-6);
            if (cut.counted) expect((cut.samples / rate) * 1000).toBeGreaterThanOrEqual(kMinSpeechMs - 1e-6);
          }
          expect(heard.length).toBe(cuts.filter((cut) => cut.counted).length);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

describe("the resampler at any rate", () => {
  it.each(chunks(kRuns, 1130, 2_000))(
    "gives floor(n × 16,000 / rate) samples, finite and within −1..1 (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.integer({ min: 8_000, max: 96_000 }), fc.array(fc.float({ min: -1, max: 1, noNaN: true }), { maxLength: 3_000 }), (rate, values) => {
          const output = resampleTo16k(Float32Array.from(values), rate);
          expect(output.length).toBe(Math.floor((values.length * kSpeechRate) / rate));
          for (const value of output) expect(Number.isFinite(value) && value >= -1 && value <= 1).toBe(true);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

const kAddress = /^\/voice\/(?:(?:en|pt-BR)\/(?:max\/)?[a-z0-9_]{1,64}|radio\/bip_(?:in|out))\.mp3$/;
const name = fc.oneof(fc.constantFrom("volta_01", "f_fuel", "radio:open", "../x", "A", "", "x".repeat(65), "a/b", "%2e%2e"), fc.string({ maxLength: 70 }));
const anyValue = fc.oneof(fc.constant(null), fc.integer(), fc.double(), fc.boolean(), name);
const payload = fc.oneof(
  {
    weight: 8,
    arbitrary: fc.record(
      {
        id: fc.oneof(name, anyValue),
        tier: fc.oneof(fc.constantFrom("info", "important", "critical"), anyValue),
        clips: fc.oneof(fc.array(fc.oneof(name, anyValue), { maxLength: 5 }), anyValue),
        note: fc.oneof(fc.string({ maxLength: 8 }), anyValue),
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);

describe("the voice routing on any engineer payload", () => {
  it.each(chunks(kRuns, 1131, 1_000))(
    "never throws and turns only well-formed names into addresses (chunk $at)",
    async ({ options }) => {
      await fc.assert(
        fc.asyncProperty(fc.array(payload, { maxLength: 6 }), fc.constantFrom("en", "pt-BR", "es"), async (events, lang) => {
          const fake = new FakeVoiceWorld();
          fake.voice = { ...fake.voice, lang };
          fake.clips.set("/voice/radio/bip_in.mp3", 0.2);
          const player = createVoicePlayer(fake.world());
          for (const event of events) player.handle(event);
          await flush();
          fake.context?.endAll();
          await flush();
          for (const address of fake.fetched) expect(address).toMatch(kAddress);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
