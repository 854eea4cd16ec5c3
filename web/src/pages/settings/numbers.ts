// The settings' number fields: a comma reads as the decimal point, a committed value is
// clamped to its bounds, an emptied or unreadable field goes back to the value it had, and the
// arrow keys step (ten steps with Shift).

// The value to store, or null when the field keeps its previous value and sends nothing.
export function committedNumber(text: string, min: number, max: number): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return null;
  return Math.min(max, Math.max(min, value));
}

// One arrow-key step from `value`, rounded to the step's decimals so 0.1 + 0.2 stays 0.3.
export function steppedNumber(value: number, step: number, direction: 1 | -1, shift: boolean, min: number, max: number): number {
  const decimals = (String(step).split(".")[1] ?? "").length;
  const next = value + direction * step * (shift ? 10 : 1);
  return Math.min(max, Math.max(min, Number(next.toFixed(decimals))));
}
