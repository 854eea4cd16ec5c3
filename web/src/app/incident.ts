// An incident: an error the user may report, with an id that the log line and the report share.
import { newId } from "../dashboard/uuid";

export interface Incident {
  id: string;
  message: string;
  where: string;
  occurredAt: string;
}

// biome-ignore lint/suspicious/noControlCharactersInRegex: control characters are what this strips
const kControlCharacters = /[\u0000-\u001f\u007f-\u009f]/g;

// Control characters become blanks, then the text is trimmed and cut.
export function cleanText(text: string, limit: number): string {
  return text.replace(kControlCharacters, " ").trim().slice(0, limit);
}

export function failureText(failure: unknown): string {
  if (failure instanceof Error) return `${failure.name}: ${failure.message}`;
  if (typeof failure === "string") return failure;
  try {
    const text = JSON.stringify(failure);
    return typeof text === "string" ? text : "Unknown error";
  } catch {
    return "Unknown error";
  }
}

function incidentId(): string {
  try {
    return `vn-${newId()}`;
  } catch {
    return `id-${Math.floor(Math.random() * 1e9)}${Date.now()}`;
  }
}

export function makeIncident(failure: unknown, where: string, now: () => Date = () => new Date()): Incident {
  const message = cleanText(failureText(failure), 600);
  return { id: incidentId(), message: message || "Unknown error", where: cleanText(where, 80), occurredAt: now().toISOString() };
}
