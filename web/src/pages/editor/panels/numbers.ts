// Number fields of the panels: what a typed text commits (a comma is the decimal point, the
// value clamped to the field's bounds, an emptied field giving its empty value) and one arrow
// step (ten with Shift).

export interface NumberBounds {
  min?: number | undefined;
  max?: number | undefined;
  step?: number | undefined;
}

// What an emptied field commits: a number, null (stored as null, read as automatic) or
// "keep" (the field goes back to the stored value and nothing is committed).
export type Emptied = number | null | "keep";

export type NumberCommit = { kind: "value"; value: number | null } | { kind: "keep" };

export function clampTo(value: number, bounds: NumberBounds): number {
  let result = value;
  if (bounds.min !== undefined) result = Math.max(bounds.min, result);
  if (bounds.max !== undefined) result = Math.min(bounds.max, result);
  return result;
}

export function readNumberText(text: string, bounds: NumberBounds, emptied: Emptied): NumberCommit {
  const trimmed = text.trim();
  if (trimmed === "") return emptied === "keep" ? { kind: "keep" } : { kind: "value", value: emptied };
  const value = Number(trimmed.replace(",", "."));
  if (!Number.isFinite(value)) return { kind: "keep" };
  return { kind: "value", value: clampTo(value, bounds) };
}

// Steps from the shown value (or the minimum, else 0, for an empty one) and rounds away the
// binary fraction a step of 0.05 leaves behind.
export function stepNumber(current: number | null, direction: 1 | -1, shift: boolean, bounds: NumberBounds): number {
  const step = bounds.step ?? 1;
  const from = current ?? bounds.min ?? 0;
  const raw = from + direction * step * (shift ? 10 : 1);
  const decimals = Math.min(6, (String(step).split(".")[1] ?? "").length + 1);
  return clampTo(Number(raw.toFixed(decimals)), bounds);
}

// A stored value as the field shows it: numbers as written, anything else empty.
export function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}
