// Max's listener state for the settings page, and the requests that keep it: the voice-settings
// sync, the speech-model status and its 700 ms poll while downloading, and the utterance sender
// (one `max_audio` in flight, one utterance waiting). One per page, on the page's event loop.
import { signal } from "@preact/signals";

import { isRecord } from "../host/types";
import { utterancePcm } from "./pcm";

export type ModelState = "missing" | "unavailable" | "downloading" | "ready" | "error";

export interface MaxState {
  model: ModelState;
  got: number; // bytes of the speech model downloaded so far
  total: number; // bytes of the speech model in all
  error: string | null; // the microphone error name or text, or the status answer's error
  hearError: string | null; // the text of the last `max_audio` failure
  heard: string | null; // the last text the back end recognised
  listening: boolean;
  level: number; // 0–1, for the meter
}

export const kStatusPollMs = 700;

export function initialMaxState(): MaxState {
  return { model: "missing", got: 0, total: 0, error: null, hearError: null, heard: null, listening: false, level: 0 };
}

// The voice settings the sync sends.
export interface MaxVoiceSettings {
  maxEnabled: boolean;
  lang: string;
  comments: boolean;
  output: string;
}

export interface MaxWorld {
  call(method: string, params?: Record<string, unknown>): Promise<unknown>;
  hostKind(): string;
  log(text: string): void;
  setTimer(run: () => void, ms: number): ReturnType<typeof setTimeout>;
}

const kModels: readonly ModelState[] = ["missing", "downloading", "ready", "error"];

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class MaxStore {
  readonly state = signal<MaxState>(initialMaxState());
  private pollScheduled = false;
  private inFlight = false;
  private waiting: string | null = null; // base64 pcm of the utterance that waits

  constructor(private readonly world: MaxWorld) {}

  patch(change: Partial<MaxState>): void {
    this.state.value = { ...this.state.value, ...change };
  }

  syncSettings(voice: MaxVoiceSettings): void {
    if (this.world.hostKind() !== "desktop") {
      this.patch({ model: "unavailable" });
      return;
    }
    const config = { enabled: voice.maxEnabled, lang: voice.lang, comments: voice.comments, discord: voice.output === "discord" };
    this.world.call("max_config", config).catch(() => undefined);
    if (voice.maxEnabled) this.askStatus("max_prepare");
  }

  // The settings page's retry button.
  retry(): void {
    this.askStatus("max_prepare");
  }

  private askStatus(method: "max_prepare" | "max_status"): void {
    this.world.call(method).then(
      (answer) => this.takeStatus(answer),
      () => undefined,
    );
  }

  private takeStatus(answer: unknown): void {
    if (!isRecord(answer)) return;
    const model = kModels.find((name) => name === answer.model);
    const change: Partial<MaxState> = {};
    if (model) change.model = model;
    if (typeof answer.got === "number" && Number.isFinite(answer.got)) change.got = answer.got;
    if (typeof answer.total === "number" && Number.isFinite(answer.total)) change.total = answer.total;
    if ("error" in answer) change.error = typeof answer.error === "string" && answer.error !== "" ? answer.error : null;
    this.patch(change);
    if (this.state.value.model === "downloading" && !this.pollScheduled) {
      this.pollScheduled = true;
      this.world.setTimer(() => {
        this.pollScheduled = false;
        this.askStatus("max_status");
      }, kStatusPollMs);
    }
  }

  // One utterance from the detector, at the capture's sample rate.
  sendUtterance(samples: Float32Array, rate: number): void {
    const pcm = utterancePcm(samples, rate);
    if (this.inFlight) {
      this.waiting = pcm;
      return;
    }
    this.send(pcm);
  }

  private send(pcm: string): void {
    this.inFlight = true;
    const settle = () => {
      this.inFlight = false;
      const next = this.waiting;
      this.waiting = null;
      if (next !== null) this.send(next);
    };
    this.world.call("max_audio", { pcm }).then(
      (answer) => {
        const text = isRecord(answer) && typeof answer.text === "string" ? answer.text : "";
        this.patch(text !== "" ? { heard: text, hearError: null } : { hearError: null });
        settle();
      },
      (error: unknown) => {
        const message = failureText(error);
        this.world.log(`max: could not understand the audio: ${message}`);
        this.patch({ hearError: message });
        settle();
      },
    );
  }
}

// Whether the microphone is wanted: desktop host, Max on, output in the app, model ready and
// not following a driver.
export interface ListeningInputs {
  hostKind: string;
  maxEnabled: boolean;
  output: string;
  model: ModelState;
  following: boolean;
}

export function wantsMicrophone(inputs: ListeningInputs): boolean {
  return inputs.hostKind === "desktop" && inputs.maxEnabled && inputs.output === "app" && inputs.model === "ready" && !inputs.following;
}
