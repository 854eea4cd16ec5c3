// The link's status as the `remote` event and `remote_status` carry it, read as outside input:
// anything that is not one of the three forms is role `off`.
export interface EngineerEntry {
  id: string;
  name: string;
  path: string;
}

export type RemoteStatus =
  | { role: "off" }
  | { role: "sharing"; code: string; engineers: EngineerEntry[] }
  | { role: "engineer"; state: "connecting" | "connected" | "reconnecting"; driver: string; path: string; error: string | undefined };

export const kOffStatus: RemoteStatus = { role: "off" };

// More engineers than this cannot be connected; a longer list from the other side is cut.
const kMaxEngineers = 16;

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function readEngineers(value: unknown): EngineerEntry[] {
  if (!Array.isArray(value)) return [];
  const out: EngineerEntry[] = [];
  for (const item of value.slice(0, kMaxEngineers)) {
    if (item === null || typeof item !== "object") continue;
    const { id, name, path } = item as Record<string, unknown>;
    const key = typeof id === "string" ? id : typeof id === "number" && Number.isFinite(id) ? String(id) : "";
    if (key === "") continue;
    out.push({ id: key, name: text(name), path: text(path) });
  }
  return out;
}

export function readRemoteStatus(value: unknown): RemoteStatus {
  if (value === null || typeof value !== "object") return kOffStatus;
  const raw = value as Record<string, unknown>;
  if (raw.role === "sharing") return { role: "sharing", code: text(raw.code), engineers: readEngineers(raw.engineers) };
  if (raw.role === "engineer") {
    const state = raw.state === "connected" || raw.state === "reconnecting" ? raw.state : "connecting";
    const error = typeof raw.error === "string" && raw.error !== "" ? raw.error : undefined;
    return { role: "engineer", state, driver: text(raw.driver), path: text(raw.path), error };
  }
  return kOffStatus;
}
