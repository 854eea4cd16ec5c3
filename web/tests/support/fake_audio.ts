// A fake audio world for the voice player and Max tests: an audio context whose clips decode to
// a duration the test names, a fetch over a table of clip addresses, media elements, a manual
// clock for the watchdogs, and a log.
import type { MediaLike, PlayerWorld, ResponseLike, TimerId } from "../../src/voice/slot";
import type { VoiceSettings } from "../../src/voice/clips";

export const flush = () => new Promise<void>((resolve) => setImmediate(resolve));

export class ManualClock {
  now = 0;
  private next = 1;
  private timers = new Map<number, { at: number; run: () => void }>();

  set = (run: () => void, ms: number): TimerId => {
    const id = this.next++;
    this.timers.set(id, { at: this.now + ms, run });
    return id as unknown as TimerId;
  };

  clear = (id: TimerId): void => {
    this.timers.delete(id as unknown as number);
  };

  pending(): number {
    return this.timers.size;
  }

  // Runs every timer due within ms, in time order, timers they set included.
  advance(ms: number): void {
    const end = this.now + ms;
    for (;;) {
      let first: [number, { at: number; run: () => void }] | undefined;
      for (const entry of this.timers) if (entry[1].at <= end && (!first || entry[1].at < first[1].at)) first = entry;
      if (!first) break;
      this.timers.delete(first[0]);
      this.now = first[1].at;
      first[1].run();
    }
    this.now = end;
  }
}

export interface FakeSource {
  buffer: { duration: number; address: string } | null;
  startedAt: number | undefined;
  stopped: boolean;
  ended: boolean;
  onended: (() => void) | null;
  gain: FakeGain | undefined;
}

export interface FakeGain {
  gain: { value: number };
}

export class FakeAudioContext {
  state: string = "running";
  currentTime = 10;
  destination = {};
  sources: FakeSource[] = [];
  resumes = 0;

  createGain() {
    const node: FakeGain & { connect: () => unknown } = { gain: { value: 1 }, connect: () => node };
    return node;
  }

  createBufferSource() {
    const context = this;
    const source: FakeSource & Record<string, unknown> = {
      buffer: null,
      startedAt: undefined,
      stopped: false,
      ended: false,
      onended: null,
      gain: undefined,
      connect(gain: FakeGain) {
        source.gain = gain;
        return gain;
      },
      start(at?: number) {
        source.startedAt = at ?? context.currentTime;
        context.sources.push(source);
      },
      stop() {
        source.stopped = true;
      },
    };
    return source;
  }

  decodeAudioData(bytes: ArrayBuffer): Promise<unknown> {
    const text = new TextDecoder().decode(bytes);
    const [address, duration] = text.split("|");
    if (duration === "bad") return Promise.reject(new Error("undecodable"));
    return Promise.resolve({ duration: Number(duration), address });
  }

  resume(): Promise<void> {
    this.resumes++;
    this.state = "running";
    return Promise.resolve();
  }

  // The sound of each source that started and was not stopped, by address.
  playing(): string[] {
    return this.sources.filter((source) => !source.stopped && !source.ended).map((source) => source.buffer?.address ?? "?");
  }

  // Ends every started source that is not stopped, in start order.
  endAll(): void {
    for (const source of [...this.sources]) {
      if (source.stopped || source.ended) continue;
      source.ended = true;
      source.onended?.();
    }
  }
}

export class FakeMedia implements MediaLike {
  volume = 1;
  onended: (() => void) | null = null;
  onerror: (() => void) | null = null;
  paused = false;
  constructor(
    readonly address: string,
    private readonly refuse: boolean,
  ) {}
  play(): Promise<void> {
    return this.refuse ? Promise.reject(new Error("NotAllowedError")) : Promise.resolve();
  }
  pause(): void {
    this.paused = true;
  }
}

export function defaultVoice(change: Partial<VoiceSettings> = {}): VoiceSettings {
  return { engineerEnabled: true, output: "app", volume: 0.5, lang: "en", maxEnabled: true, ...change };
}

export class FakeVoiceWorld {
  clock = new ManualClock();
  context: FakeAudioContext | null = new FakeAudioContext();
  voice = defaultVoice();
  following = false;
  logs: string[] = [];
  fetched: string[] = [];
  media: FakeMedia[] = [];
  refuseMedia = false;
  // Clip durations in seconds by address; a missing address answers 404, "bad" fails decoding.
  clips = new Map<string, number | "bad">();

  world(): PlayerWorld {
    return {
      settings: () => this.voice,
      following: () => this.following,
      audio: () => this.context as unknown as AudioContext | null,
      fetch: (address) => {
        this.fetched.push(address);
        const duration = this.clips.get(address);
        const response: ResponseLike = {
          ok: duration !== undefined,
          status: duration === undefined ? 404 : 200,
          arrayBuffer: () => Promise.resolve(new TextEncoder().encode(`${address}|${duration}`).buffer as ArrayBuffer),
        };
        return Promise.resolve(response);
      },
      media: (address) => {
        const element = new FakeMedia(address, this.refuseMedia);
        this.media.push(element);
        return element;
      },
      log: (text) => this.logs.push(text),
      setTimer: this.clock.set,
      clearTimer: this.clock.clear,
    };
  }
}
