// Placeholder values read from outside text (a tool's argument): a JSON object whose members
// are strings, numbers, booleans or null.
import type { MessageValue, MessageValues } from "./placeholders";

export function readMessageValues(text: string): MessageValues {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error("values must be a JSON object");
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) throw new Error("values must be a JSON object");
  const values: Record<string, MessageValue> = Object.create(null) as Record<string, MessageValue>;
  for (const [name, value] of Object.entries(parsed)) {
    if (value !== null && typeof value === "object") throw new Error(`value "${name}" must be a string, number, boolean or null`);
    values[name] = value as MessageValue;
  }
  return values;
}
