// Max's microphone capture: opens the microphone while the listening rule holds, hands
// 2,048-sample blocks to the voice-activity detector (never while the engineer speaks), publishes
// the level and keeps itself alive (health check, device loss, retries). One per page, on the
// page's event loop.
import { VoiceActivityDetector } from "./vad";

export const kBlockSamples = 2048;
export const kLevelEveryMs = 200;
export const kHealthEveryMs = 2_000;
export const kStallMs = 5_000;
export const kSuspendedLimitMs = 6_000;
export const kRestartMs = 1_000;
export const kRefusedRetryMs = 5_000;
export const kWorkletAddress = "/assets/max_capture_worklet.js";

export interface CaptureWorld {
  ensureMicrophone(): Promise<boolean>; // a failed request counts as granted
  openMicrophone(): Promise<MediaStream>;
  makeContext(): AudioContext;
  isPlaying(): boolean; // the voice player occupies its slot
  visible(): boolean;
  now(): number; // ms
  log(text: string): void;
  setTimer(run: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimer(id: ReturnType<typeof setTimeout>): void;
  onUtterance(samples: Float32Array, rate: number): void;
  onState(change: { listening?: boolean; error?: string | null; level?: number }): void;
}

interface Running {
  stream: MediaStream;
  context: AudioContext;
  source: AudioNode;
  node: AudioNode;
  detector: VoiceActivityDetector;
}

function failureName(error: unknown): string {
  if (error instanceof Error || (typeof error === "object" && error !== null && "name" in error)) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    if (typeof name === "string" && name !== "" && name !== "Error") return name;
    if (typeof message === "string" && message !== "") return message;
  }
  return String(error);
}

export class MicrophoneCapture {
  private wanted = false;
  private starting = false;
  private running: Running | null = null;
  private startTimer: ReturnType<typeof setTimeout> | undefined;
  private healthTimer: ReturnType<typeof setTimeout> | undefined;
  private lastBlockAt = 0;
  private lastLevelAt = Number.NEGATIVE_INFINITY;
  private suspendedSince: number | undefined;

  constructor(private readonly world: CaptureWorld) {}

  get listening(): boolean {
    return this.running !== null;
  }

  // The listening rule's value; capture follows it.
  want(wanted: boolean): void {
    if (!wanted && !this.wanted) return;
    this.wanted = wanted;
    if (wanted) void this.start();
    else this.stop();
  }

  async start(): Promise<void> {
    if (!this.wanted || this.running || this.starting) return;
    this.starting = true;
    let stream: MediaStream | undefined;
    let context: AudioContext | undefined;
    try {
      if (!(await this.world.ensureMicrophone())) throw Object.assign(new Error("microphone refused"), { name: "NotAllowedError" });
      stream = await this.world.openMicrophone();
      if (!this.wanted) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      context = this.world.makeContext();
      if (context.state === "suspended") context.resume().catch(() => undefined);
      const source = context.createMediaStreamSource(stream);
      const rate = context.sampleRate;
      const detector = new VoiceActivityDetector(rate, (samples) => this.world.onUtterance(samples, rate));
      const node = await this.blockNode(context, (block) => this.onBlock(detector, block));
      source.connect(node).connect(context.destination);
      if (!this.wanted) {
        this.release({ stream, context, source, node, detector });
        return;
      }
      this.running = { stream, context, source, node, detector };
      for (const track of stream.getAudioTracks()) {
        track.onended = () => {
          if (this.running?.stream !== stream) return;
          this.world.log("max: microphone disconnected; restarting");
          this.restart();
        };
      }
      this.lastBlockAt = this.world.now();
      this.suspendedSince = undefined;
      this.scheduleHealth();
      this.world.onState({ listening: true, error: null });
    } catch (error) {
      if (stream) for (const track of stream.getTracks()) track.stop();
      context?.close().catch(() => undefined);
      const name = failureName(error);
      this.world.onState({ listening: false, error: name });
      if (this.wanted) this.scheduleStart(name === "NotAllowedError" ? kRefusedRetryMs : kRestartMs);
    } finally {
      this.starting = false;
    }
  }

  // The block source: the AudioWorklet module where the web view has one, else a script
  // processor of 2,048 frames; both write silence.
  private async blockNode(context: AudioContext, onBlock: (block: Float32Array) => void): Promise<AudioNode> {
    const Worklet = (globalThis as { AudioWorkletNode?: typeof AudioWorkletNode }).AudioWorkletNode;
    if (Worklet && context.audioWorklet) {
      try {
        await context.audioWorklet.addModule(kWorkletAddress);
        const node = new Worklet(context, "max-capture", { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
        node.port.onmessage = (message: MessageEvent) => {
          if (message.data instanceof Float32Array) onBlock(message.data);
        };
        return node;
      } catch {
        // no worklet here: the script processor below
      }
    }
    const processor = context.createScriptProcessor(kBlockSamples, 1, 1);
    processor.onaudioprocess = (event: AudioProcessingEvent) => {
      onBlock(event.inputBuffer.getChannelData(0).slice());
      event.outputBuffer.getChannelData(0).fill(0);
    };
    return processor;
  }

  private onBlock(detector: VoiceActivityDetector, block: Float32Array): void {
    if (this.running?.detector !== detector) return;
    const now = this.world.now();
    this.lastBlockAt = now;
    if (now - this.lastLevelAt >= kLevelEveryMs) {
      this.lastLevelAt = now;
      this.world.onState({ level: Math.min(1, 8 * detector.lastLevel) });
    }
    // Max never hears the engineer.
    if (this.world.isPlaying()) {
      detector.reset();
      return;
    }
    detector.push(block);
  }

  private scheduleStart(ms: number): void {
    if (this.startTimer !== undefined) return;
    this.startTimer = this.world.setTimer(() => {
      this.startTimer = undefined;
      void this.start();
    }, ms);
  }

  private scheduleHealth(): void {
    this.healthTimer = this.world.setTimer(() => {
      this.healthTimer = undefined;
      this.checkHealth();
    }, kHealthEveryMs);
  }

  private checkHealth(): void {
    const running = this.running;
    if (!running) return;
    const now = this.world.now();
    const state = running.context.state as string;
    let trouble: string | undefined;
    if (state === "closed") trouble = "closed";
    else if (state === "suspended") {
      this.suspendedSince ??= now;
      if (now - this.suspendedSince < kSuspendedLimitMs) running.context.resume().catch(() => undefined);
      else trouble = "suspended";
    } else if (this.world.visible() && now - this.lastBlockAt > kStallMs) trouble = "stalled";
    else this.suspendedSince = undefined;
    if (trouble) {
      this.world.log(`max: microphone ${trouble}; restarting`);
      this.restart();
      return;
    }
    this.scheduleHealth();
  }

  private restart(): void {
    this.stop();
    if (this.wanted) this.scheduleStart(kRestartMs);
  }

  private release(running: Running): void {
    try {
      running.source.disconnect();
      running.node.disconnect();
    } catch {
      // already disconnected
    }
    for (const track of running.stream.getTracks()) track.stop();
    running.context.close().catch(() => undefined);
  }

  stop(): void {
    if (this.startTimer !== undefined) this.world.clearTimer(this.startTimer);
    this.startTimer = undefined;
    if (this.healthTimer !== undefined) this.world.clearTimer(this.healthTimer);
    this.healthTimer = undefined;
    const running = this.running;
    this.running = null;
    if (running) {
      running.detector.reset();
      this.release(running);
    }
    this.world.onState({ listening: false, level: 0 });
  }
}
