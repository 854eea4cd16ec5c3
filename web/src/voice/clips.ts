// Clip addresses and the routing decision of one engineer event, pure. Every clip is an
// embedded asset of the page's own origin, and only a well-formed name becomes an address.
import { isRecord } from "../host/types";

// The back end's call tiers (CallTier): only "critical" interrupts.
export type Tier = "info" | "important" | "critical";
export type VoiceLanguage = "pt-BR" | "en";

// The settings the player reads at each event and each clip start.
export interface VoiceSettings {
  engineerEnabled: boolean;
  output: string; // "app" or "discord"
  volume: number; // 0–1 (clamped where used)
  lang: string;
  maxEnabled: boolean;
}

// An engineer event as the player uses it, after `readCall` checked its shape.
export interface Call {
  id: string;
  tier: Tier;
  clips?: string[];
  note?: string;
}

export const kBipIn = "/voice/radio/bip_in.mp3";
export const kBipOut = "/voice/radio/bip_out.mp3";
export const kRadioOpen = "radio:open";
const kClipName = /^[a-z0-9_]{1,64}$/;

export function voiceLanguage(lang: unknown): VoiceLanguage {
  return lang === "en" ? "en" : "pt-BR";
}

export function isClipName(name: unknown): name is string {
  return typeof name === "string" && kClipName.test(name);
}

export function calloutAddress(lang: VoiceLanguage, id: string): string {
  return `/voice/${lang}/${id}.mp3`;
}

export function maxClipAddress(lang: VoiceLanguage, clip: string): string {
  return `/voice/${lang}/max/${clip}.mp3`;
}

export function clampVolume(volume: unknown): number {
  return typeof volume === "number" && Number.isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 0;
}

// Max's "I am listening" signal: the bip-in alone.
export function isRadioOpen(call: Call): boolean {
  return call.clips?.length === 1 && call.clips[0] === kRadioOpen;
}

export function isAnswer(call: Call): boolean {
  return (call.clips?.length ?? 0) > 0 && !isRadioOpen(call);
}

// The event payload as a call, or null when it is not one (the event check lets only
// well-typed payloads through; this is the player's own guard).
export function readCall(payload: unknown): Call | null {
  if (!isRecord(payload) || typeof payload.id !== "string") return null;
  const tier: Tier = payload.tier === "critical" || payload.tier === "important" ? payload.tier : "info";
  const call: Call = { id: payload.id, tier };
  if (Array.isArray(payload.clips)) call.clips = payload.clips.map((clip) => (typeof clip === "string" ? clip : String(clip)));
  if (typeof payload.note === "string") call.note = payload.note;
  return call;
}

// The first name of the call that would become an address and is not a clip name.
export function badClipName(call: Call): string | undefined {
  if (isRadioOpen(call)) return undefined;
  if (isAnswer(call)) return call.clips?.find((clip) => !isClipName(clip));
  return isClipName(call.id) ? undefined : call.id;
}

export function badClipWarning(name: string): string {
  return `voice: clip ${name.slice(0, 64)} could not be played: bad clip name`;
}

export type RouteAction = "play" | "pending" | "drop" | "stop-all";

export interface RouteState {
  settings: VoiceSettings;
  following: boolean;
  playing: Tier | null; // the tier of the playback in the slot, or null when it is empty
}

export interface Route {
  action: RouteAction;
  bad?: string; // set when the call was dropped for a bad clip name
}

export function route(state: RouteState, call: Call): Route {
  const clipList = (call.clips?.length ?? 0) > 0;
  const wanted = clipList ? state.settings.maxEnabled : state.settings.engineerEnabled;
  if (!wanted || state.settings.output !== "app" || state.following) return { action: clipList ? "drop" : "stop-all" };
  const bad = badClipName(call);
  if (bad !== undefined) return { action: "drop", bad };
  if (state.playing === null) return { action: "play" };
  if (call.tier === "critical" && state.playing !== "critical") return { action: "play" };
  return { action: "pending" };
}
