import { describe, expect, it } from "vitest";

import { type CaptureWorld, MicrophoneCapture } from "../../src/max/capture";
import { base64Bytes, resampleTo16k, toPcm16, utterancePcm } from "../../src/max/pcm";
import { MaxStore, wantsMicrophone } from "../../src/max/store";
import { VoiceActivityDetector } from "../../src/max/vad";
import { flush, ManualClock } from "../support/fake_audio";

const kRate = 48_000;
const kBlock = 2048;
const blockMs = (kBlock / kRate) * 1000;

// A block of a 300 Hz tone (passes the 180 Hz high-pass) at the given peak, or silence.
function tone(amplitude: number, phase = { at: 0 }): Float32Array {
  const block = new Float32Array(kBlock);
  for (let i = 0; i < kBlock; i++) block[i] = amplitude * Math.sin((2 * Math.PI * 300 * phase.at++) / kRate);
  return block;
}

function feed(detector: VoiceActivityDetector, ms: number, amplitude: number, phase: { at: number }): void {
  for (let t = 0; t < ms; t += blockMs) detector.push(tone(amplitude, phase));
}

describe("VoiceActivityDetector", () => {
  it("cuts one second of speech between silences into one utterance with its pre-roll", () => {
    const heard: Float32Array[] = [];
    const detector = new VoiceActivityDetector(kRate, (samples) => heard.push(samples));
    const phase = { at: 0 };
    feed(detector, 1000, 0, phase);
    feed(detector, 1000, 0.3, phase);
    feed(detector, 1000, 0, phase);
    expect(heard.length).toBe(1);
    const ms = ((heard[0]?.length ?? 0) / kRate) * 1000;
    // 24 blocks of speech, at most 6 quiet blocks of pre-roll before them, 700 ms of quiet and
    // at most a block more after
    const speechMs = 24 * blockMs;
    expect(ms).toBeGreaterThan(speechMs + 700);
    expect(ms).toBeLessThanOrEqual(speechMs + 6 * blockMs + 700 + 2 * blockMs);
  });

  // Regression: the quiet pre-roll counted as speech, so a click after silence was sent.
  it("drops a 300 ms click followed by silence", () => {
    const heard: Float32Array[] = [];
    const detector = new VoiceActivityDetector(kRate, (samples) => heard.push(samples));
    const phase = { at: 0 };
    feed(detector, 500, 0, phase);
    feed(detector, 300, 0.5, phase);
    feed(detector, 1500, 0, phase);
    expect(heard).toEqual([]);
    expect(detector.speaking).toBe(false);
  });

  it("drops a 10 s monologue without a 250 ms pause and raises the floor to half its mean loudness", () => {
    const heard: Float32Array[] = [];
    const detector = new VoiceActivityDetector(kRate, (samples) => heard.push(samples));
    const phase = { at: 0 };
    feed(detector, 10_000, 0.2, phase);
    expect(heard).toEqual([]);
    // the tone's RMS after the filter is about 0.2 / √2 × the filter's gain at 300 Hz
    expect(detector.floor).toBeGreaterThan(0.05);
    // a quieter voice under the new floor no longer starts speech
    feed(detector, 2000, 0.05, phase);
    expect(detector.speaking).toBe(false);
  });

  it("keeps a long utterance that had a breath, cut at 8 s", () => {
    const heard: Float32Array[] = [];
    const detector = new VoiceActivityDetector(kRate, (samples) => heard.push(samples));
    const phase = { at: 0 };
    feed(detector, 3000, 0.3, phase);
    feed(detector, 300, 0, phase);
    feed(detector, 6000, 0.3, phase);
    expect(heard.length).toBe(1);
    expect(((heard[0]?.length ?? 0) / kRate) * 1000).toBeLessThanOrEqual(8000 + blockMs);
  });

  it("survives NaN and infinite samples without losing its floor", () => {
    const detector = new VoiceActivityDetector(kRate, () => undefined);
    const bad = new Float32Array(kBlock).fill(Number.NaN);
    bad[3] = Number.POSITIVE_INFINITY;
    detector.push(bad);
    expect(Number.isFinite(detector.floor)).toBe(true);
    expect(Number.isFinite(detector.lastLevel)).toBe(true);
  });
});

describe("resampling and encoding", () => {
  it("averages 48 kHz input over 3 samples per output sample", () => {
    const input = Float32Array.from({ length: 4800 }, (_, i) => i % 3);
    const output = resampleTo16k(input, 48_000);
    expect(output.length).toBe(1600);
    expect([...output].every((value) => value === 1)).toBe(true);
  });

  it("interpolates 8 kHz input", () => {
    const input = Float32Array.from({ length: 800 }, (_, i) => i / 800);
    const output = resampleTo16k(input, 8_000);
    expect(output.length).toBe(1600);
    expect(output[1]).toBeCloseTo(0.5 / 800, 7);
    expect(output[1599]).toBeCloseTo(799 / 800, 7);
  });

  it("rounds to 16 bits little-endian with a clamp", () => {
    const bytes = toPcm16(Float32Array.from([1, -1, 2, -2, 0.5, Number.NaN]));
    const view = new DataView(bytes.buffer);
    expect([0, 1, 2, 3, 4, 5].map((i) => view.getInt16(i * 2, true))).toEqual([32767, -32767, 32767, -32768, 16384, 0]);
  });

  it("base64 over chunk edges matches the standard encoding", () => {
    const bytes = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7) & 255);
    expect(base64Bytes(bytes)).toBe(Buffer.from(bytes).toString("base64"));
    expect(Buffer.from(utterancePcm(new Float32Array(48), 48_000), "base64").length).toBe(32);
  });
});

function maxWorld(answers: Record<string, (params?: Record<string, unknown>) => Promise<unknown>>, host = "desktop") {
  const clock = new ManualClock();
  const calls: { method: string; params?: Record<string, unknown> | undefined }[] = [];
  const logs: string[] = [];
  const store = new MaxStore({
    call: (method, params) => {
      calls.push({ method, params });
      return answers[method]?.(params) ?? Promise.resolve(null);
    },
    hostKind: () => host,
    log: (text) => logs.push(text),
    setTimer: clock.set,
  });
  return { store, calls, logs, clock };
}

describe("MaxStore", () => {
  const voice = { maxEnabled: true, lang: "en", comments: true, output: "app" };

  it("is unavailable off the desktop host and asks nothing", () => {
    const { store, calls } = maxWorld({}, "ws");
    store.syncSettings(voice);
    expect(store.state.value.model).toBe("unavailable");
    expect(calls).toEqual([]);
  });

  it("tells the back end discord true when the output is Discord, and prepares only with Max on", () => {
    const { store, calls } = maxWorld({});
    store.syncSettings({ ...voice, output: "discord", maxEnabled: false });
    expect(calls).toEqual([{ method: "max_config", params: { enabled: false, lang: "en", comments: true, discord: true } }]);
  });

  it("polls the status every 700 ms while the model downloads", async () => {
    let got = 0;
    const status = () => Promise.resolve({ model: got >= 300 ? "ready" : "downloading", got: (got += 100), total: 300, error: null });
    const { store, calls, clock } = maxWorld({ max_prepare: status, max_status: status });
    store.syncSettings(voice);
    await flush();
    expect(store.state.value).toMatchObject({ model: "downloading", got: 100, total: 300 });
    clock.advance(699);
    expect(calls.filter((c) => c.method === "max_status").length).toBe(0);
    clock.advance(1);
    await flush();
    clock.advance(700);
    await flush();
    clock.advance(700);
    await flush();
    expect(store.state.value.model).toBe("ready");
    clock.advance(5000);
    expect(calls.filter((c) => c.method === "max_status").length).toBe(3);
  });

  it("sends one utterance at a time; two ending while one runs leave only the second waiting", async () => {
    const pending: ((value: unknown) => void)[] = [];
    const { store, calls } = maxWorld({ max_audio: () => new Promise((resolve) => pending.push(resolve)) });
    const utterance = (value: number) => new Float32Array(160).fill(value);
    store.sendUtterance(utterance(0.1), 16_000);
    store.sendUtterance(utterance(0.2), 16_000);
    store.sendUtterance(utterance(0.3), 16_000);
    expect(calls.length).toBe(1);
    pending[0]?.({ text: "max how much fuel" });
    await flush();
    expect(store.state.value.heard).toBe("max how much fuel");
    expect(calls.length).toBe(2);
    expect(calls[1]?.params?.pcm).toBe(utterancePcm(utterance(0.3), 16_000));
  });

  it("a failed max_audio logs and sets hearError; an empty answer clears it and keeps heard", async () => {
    let fail = true;
    const { store, logs } = maxWorld({ max_audio: () => (fail ? Promise.reject(new Error("model busy")) : Promise.resolve({ text: "" })) });
    store.patch({ heard: "earlier" });
    store.sendUtterance(new Float32Array(16), 16_000);
    await flush();
    expect(logs).toEqual(["max: could not understand the audio: model busy"]);
    expect(store.state.value.hearError).toBe("model busy");
    fail = false;
    store.sendUtterance(new Float32Array(16), 16_000);
    await flush();
    expect(store.state.value).toMatchObject({ hearError: null, heard: "earlier" });
  });

  it.each([
    [{}, true, "all holds"],
    [{ hostKind: "ws" }, false, "not the desktop host"],
    [{ maxEnabled: false }, false, "Max off"],
    [{ output: "discord" }, false, "output in Discord"],
    [{ model: "downloading" as const }, false, "model not ready"],
    [{ following: true }, false, "following a driver"],
  ])("the listening rule %j is %s (%s)", (change, want, _why) => {
    expect(wantsMicrophone({ hostKind: "desktop", maxEnabled: true, output: "app", model: "ready", following: false, ...change })).toBe(want);
  });
});

// A capture over fakes: a script processor whose blocks the test sends.
function captureWorld(options: { granted?: boolean; openError?: string } = {}) {
  const clock = new ManualClock();
  const logs: string[] = [];
  const states: Record<string, unknown>[] = [];
  const utterances: Float32Array[] = [];
  const tracks: { stopped: boolean; onended: (() => void) | null }[] = [];
  let processor: { onaudioprocess: ((event: unknown) => void) | null } | undefined;
  const contexts: { state: string; closed: boolean }[] = [];
  let opens = 0;
  let playing = false;
  const world: CaptureWorld = {
    ensureMicrophone: () => Promise.resolve(options.granted ?? true),
    openMicrophone: () => {
      opens++;
      if (options.openError) return Promise.reject(Object.assign(new Error("no"), { name: options.openError }));
      const track = { stopped: false, onended: null, stop: () => (track.stopped = true) };
      tracks.push(track);
      return Promise.resolve({ getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream);
    },
    makeContext: () => {
      const node = () => ({ connect: (next: unknown) => next ?? node(), disconnect: () => undefined });
      const context = {
        state: "running",
        closed: false,
        sampleRate: kRate,
        destination: {},
        resume: () => Promise.resolve(),
        close: () => {
          context.closed = true;
          context.state = "closed";
          return Promise.resolve();
        },
        createMediaStreamSource: () => node(),
        createScriptProcessor: () => {
          processor = { ...node(), onaudioprocess: null };
          return processor;
        },
      };
      contexts.push(context);
      return context as unknown as AudioContext;
    },
    isPlaying: () => playing,
    visible: () => true,
    now: () => clock.now,
    log: (text) => logs.push(text),
    setTimer: clock.set,
    clearTimer: clock.clear,
    onUtterance: (samples) => utterances.push(samples),
    onState: (change) => states.push(change),
  };
  const capture = new MicrophoneCapture(world);
  const send = (block: Float32Array) => {
    const out = new Float32Array(kBlock).fill(1);
    processor?.onaudioprocess?.({ inputBuffer: { getChannelData: () => block }, outputBuffer: { getChannelData: () => out } });
    return out;
  };
  return { capture, clock, logs, states, utterances, tracks, contexts, send, opens: () => opens, setPlaying: (p: boolean) => (playing = p) };
}

describe("MicrophoneCapture", () => {
  it("listens, writes silence, and sends an utterance spoken while the engineer is silent", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    expect(world.states.at(-1)).toEqual({ listening: true, error: null });
    const phase = { at: 0 };
    let out = new Float32Array(0);
    for (let t = 0; t < 1000; t += blockMs) out = world.send(tone(0.3, phase));
    for (let t = 0; t < 1000; t += blockMs) world.send(tone(0, phase));
    expect(world.utterances.length).toBe(1);
    expect([...out].every((v) => v === 0)).toBe(true);
  });

  it("never sends speech heard while the engineer speaks", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    world.setPlaying(true);
    const phase = { at: 0 };
    for (let t = 0; t < 1000; t += blockMs) world.send(tone(0.3, phase));
    world.setPlaying(false);
    for (let t = 0; t < 1000; t += blockMs) world.send(tone(0, phase));
    expect(world.utterances).toEqual([]);
  });

  it("publishes the level at most every 200 ms", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    for (let i = 0; i < 10; i++) {
      world.send(tone(0.1));
      world.clock.advance(50);
    }
    expect(world.states.filter((s) => "level" in s).length).toBe(3);
  });

  it('retries after 5 s when the shell refuses the microphone with "NotAllowedError"', async () => {
    const world = captureWorld({ granted: false });
    world.capture.want(true);
    await flush();
    expect(world.states.at(-1)).toEqual({ listening: false, error: "NotAllowedError" });
    expect(world.opens()).toBe(0);
    world.clock.advance(4_999);
    await flush();
    expect(world.states.length).toBe(1);
    world.clock.advance(1);
    await flush();
    expect(world.states.length).toBe(2);
  });

  it("retries after 1 s on another start failure, with its name as the error", async () => {
    const world = captureWorld({ openError: "NotFoundError" });
    world.capture.want(true);
    await flush();
    expect(world.states.at(-1)).toEqual({ listening: false, error: "NotFoundError" });
    world.clock.advance(1_000);
    await flush();
    expect(world.opens()).toBe(2);
  });

  it("restarts after a 5 s stall while the document is visible", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    world.clock.advance(4_000);
    expect(world.logs).toEqual([]);
    world.clock.advance(2_000);
    expect(world.logs).toEqual(["max: microphone stalled; restarting"]);
    expect(world.tracks[0]?.stopped).toBe(true);
    expect(world.contexts[0]?.closed).toBe(true);
    world.clock.advance(1_000);
    await flush();
    expect(world.opens()).toBe(2);
    expect(world.capture.listening).toBe(true);
  });

  it("restarts when the device goes away", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    world.tracks[0]?.onended?.();
    expect(world.logs).toEqual(["max: microphone disconnected; restarting"]);
    world.clock.advance(1_000);
    await flush();
    expect(world.opens()).toBe(2);
  });

  it("stops at once when the rule stops holding (output switched to Discord) and schedules nothing", async () => {
    const world = captureWorld();
    world.capture.want(true);
    await flush();
    world.capture.want(false);
    expect(world.tracks[0]?.stopped).toBe(true);
    expect(world.states.at(-1)).toEqual({ listening: false, level: 0 });
    expect(world.clock.pending()).toBe(0);
  });

  it("closes a microphone that opens after capture stopped being wanted", async () => {
    const world = captureWorld();
    world.capture.want(true);
    world.capture.want(false);
    await flush();
    expect(world.tracks[0]?.stopped).toBe(true);
    expect(world.capture.listening).toBe(false);
  });
});
