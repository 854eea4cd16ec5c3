// Readers of single fields of stored documents: a value of the wrong type, out of range or too
// long takes the default.
import { hasOwn, isRecord } from "../../host/types";
import { newId } from "../uuid";
import { kRuleOps, type RuleOp } from "./types";

export const kMaxText = 20_000;
export { hasOwn, isRecord };

export function text(value: unknown, fallback: string, limit = kMaxText): string {
  return typeof value === "string" && value.length <= limit ? value : fallback;
}

// An id as stored, else a new one.
export function idText(value: unknown): string {
  const id = text(value, "");
  return id === "" ? newId() : id;
}

export function finite(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

export function ruleOp(value: unknown, fallback: RuleOp): RuleOp {
  return kRuleOps.includes(value as RuleOp) ? (value as RuleOp) : fallback;
}

// Options are small JSON values; one nested deeper than this is dropped when read, because
// writing the document back (and every copy of it) walks the value recursively.
export const kMaxOptionDepth = 32;

// Whether a JSON value nests no deeper than the limit; walks without recursion.
export function nestsWithin(value: unknown, limit: number): boolean {
  const stack: [unknown, number][] = [[value, 0]];
  while (stack.length > 0) {
    const [at, depth] = stack.pop() as [unknown, number];
    if (typeof at !== "object" || at === null) continue;
    if (depth >= limit) return false;
    for (const inner of Array.isArray(at) ? at : Object.values(at)) if (typeof inner === "object" && inner !== null) stack.push([inner, depth + 1]);
  }
  return true;
}

// An options object as stored, without values nested too deep; anything else reads as empty.
export function record(value: unknown): Record<string, unknown> {
  if (!isRecord(value)) return {};
  // fromEntries defines own keys, so a stored "__proto__" stays plain data.
  return Object.fromEntries(Object.entries(value).filter(([, inner]) => typeof inner !== "object" || nestsWithin(inner, kMaxOptionDepth)));
}

const kStatusColours: Readonly<Record<string, string>> = {
  "#2fd46b": "$green",
  "#ff453a": "$red",
  "#ffb020": "$amber",
  "#3d8bff": "$blue",
  "#bf7bff": "$purple",
};

// The five status colours as their palette names; other values as they are.
export function colourName(value: unknown): unknown {
  if (typeof value === "string") {
    const lower = value.toLowerCase();
    return hasOwn(kStatusColours, lower) ? kStatusColours[lower] : value;
  }
  if (Array.isArray(value) && value.every((item) => typeof item === "string")) return value.map(colourName);
  return value;
}

const kImageSource = /^data:image\/(?:png|jpeg|webp|gif|svg\+xml);base64,[A-Za-z0-9+/=\s]*$/;

export function imageSource(value: unknown): unknown {
  return typeof value === "string" && value !== "" && !kImageSource.test(value) ? "" : value;
}
