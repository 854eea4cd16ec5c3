// The metadata form of an expanded row: its starting values and the `patch` it sends.
import type { CatalogRow, SessionRow } from "./answers";
import { isSessionType, type SessionType } from "./filters";

export const kMaxTitle = 120;
export const kMaxNotes = 8000;
export const kMaxContextName = 120;

export interface MetadataForm {
  title: string;
  notes: string;
  excludedFromStats: boolean;
  // The catalog row's session id to take the context from; empty keeps the session's own.
  associated: string;
  // Empty: no game chosen ("Unknown").
  gameId: string;
  carName: string;
  trackName: string;
  sessionType: SessionType;
}

export function rowSessionType(row: Pick<SessionRow, "sessionType">): SessionType {
  return isSessionType(row.sessionType) ? row.sessionType : "unknown";
}

export function initialForm(row: SessionRow): MetadataForm {
  return {
    title: row.title,
    notes: row.notes,
    excludedFromStats: row.excludedFromStats,
    associated: "",
    gameId: row.gameId,
    carName: row.carName,
    trackName: row.trackName,
    sessionType: rowSessionType(row),
  };
}

const cut = (value: string, max: number) => [...value].slice(0, max).join("");

export function metadataPatch(row: SessionRow, form: MetadataForm): Record<string, unknown> {
  const patch: Record<string, unknown> = { title: cut(form.title, kMaxTitle), notes: cut(form.notes, kMaxNotes), excludedFromStats: form.excludedFromStats };
  if (form.associated !== "") patch.contextSessionId = form.associated;
  else {
    if (form.gameId !== "" && form.gameId !== row.gameId) patch.gameId = form.gameId;
    const carName = cut(form.carName, kMaxContextName);
    const trackName = cut(form.trackName, kMaxContextName);
    if (carName !== row.carName) patch.carName = carName;
    if (trackName !== row.trackName) patch.trackName = trackName;
  }
  if (form.sessionType !== rowSessionType(row)) patch.sessionType = form.sessionType;
  return patch;
}

// "GT7 · car · track" for the association choices.
export function catalogLabel(row: CatalogRow): string {
  return `${row.gameId.toUpperCase()} · ${row.carName} · ${row.trackName}`;
}
