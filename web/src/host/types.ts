// The one link a page has to the back end, whatever carries it.
export type HostKind = "desktop" | "ws" | "none";

export interface Host {
  kind: HostKind;
  // Whether native services (dialogs, files, the OS) are there behind the host.
  native: boolean;
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
}

// One event of the back end's stream: its type and payload.
export interface Envelope {
  t: string;
  d: unknown;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// An event as the back end sends it, from its text or already parsed; undefined for anything
// else (a text that is not JSON, an object without a text `t`).
export function parseEnvelope(message: unknown): Envelope | undefined {
  let value = message;
  if (typeof message === "string") {
    try {
      value = JSON.parse(message) as unknown;
    } catch {
      return undefined;
    }
  }
  if (!isRecord(value) || typeof value.t !== "string") return undefined;
  return { t: value.t, d: value.d };
}

// Own keys only: texts from outside may name "__proto__" or "constructor".
export function hasOwn(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}
