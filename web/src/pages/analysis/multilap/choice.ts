// The choices of the multi-lap tab: two to four slots, the channels, the alignment and the
// candidates' page offset, and the request they make. Pure, so the slot rules are testable.
import type { SessionRow } from "../../sessions/answers";
import { sameKnownContext } from "../../sessions/compare";

export const kMaxSlots = 4;
export const kMaxChannels = 6;
export const kDefaultChannels = ["vehicle.speed", "inputs.throttle", "inputs.brake", "transmission.gear"];

export interface Slot {
  session: SessionRow | null;
  lapId: string;
}

export type Alignment = "distance" | "time";

export interface MultilapChoice {
  slots: Slot[];
  channels: string[];
  alignment: Alignment;
  offset: number;
}

export type MultilapRequest = {
  laps: { sessionId: string; lapId: string }[];
  channels: string[];
  alignment: Alignment;
};

const empty = (): Slot => ({ session: null, lapId: "" });

export const initialChoice = (): MultilapChoice => ({ slots: [empty(), empty()], channels: [...kDefaultChannels], alignment: "distance", offset: 0 });

// A new slot A clears every other slot whose session is not of A's known context (all of them
// when A is cleared) and goes back to the first page; other slots change alone. The channels
// and the alignment stay.
export function chooseSlot(choice: MultilapChoice, at: number, slot: Slot): MultilapChoice {
  if (at !== 0) return { ...choice, slots: choice.slots.map((s, i) => (i === at ? slot : s)) };
  const a = slot.session;
  const slots = choice.slots.map((s, i) => (i === 0 ? slot : a && s.session && sameKnownContext(a, s.session) ? s : empty()));
  return { ...choice, slots, offset: 0 };
}

export const addSlot = (choice: MultilapChoice): MultilapChoice => (choice.slots.length >= kMaxSlots ? choice : { ...choice, slots: [...choice.slots, empty()] });

// Only slots C and D can be removed.
export const removeSlot = (choice: MultilapChoice, at: number): MultilapChoice => (at < 2 ? choice : { ...choice, slots: choice.slots.filter((_, i) => i !== at) });

export function multilapRequest(choice: MultilapChoice): MultilapRequest {
  return {
    laps: choice.slots.map((s) => ({ sessionId: s.session?.id ?? "", lapId: s.lapId })),
    channels: choice.channels,
    alignment: choice.alignment,
  };
}

// Why Load is not offered: a slot without a lap, or two slots holding the same saved lap.
export function loadBlock(choice: MultilapChoice): "incomplete" | "duplicate" | null {
  const filled = choice.slots.filter((s) => s.session !== null && s.lapId !== "").map((s) => `${s.session?.id}|${s.lapId}`);
  if (new Set(filled).size !== filled.length) return "duplicate";
  return filled.length === choice.slots.length ? null : "incomplete";
}
