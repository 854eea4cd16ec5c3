// The setup library's data as the views read it: the saved setups, the session setup and the
// session rows, each answer read field by field (a value of the wrong type reading as empty or
// absent), and the rules the library tab and the session panel apply to them.
import { isRecord } from "../host/types";
import { setupNumber } from "./in_game";

export interface SetupParameter {
  key: string;
  value: number;
  unit: string;
}

export interface SavedSetup {
  id: string;
  name: string;
  notes: string;
  gameId: string;
  carKey: string;
  carName: string;
  trackKey: string;
  trackName: string;
  createdMs: number;
  parameters: SetupParameter[];
}

export interface SessionSetup {
  setup: SavedSetup;
  assignedMs: number;
}

export interface LibraryRow {
  id: string;
  title: string;
  driver: string | null;
  source: string;
  gameId: string;
  carKey: string;
  carName: string;
  trackKey: string;
  trackName: string;
}

// Bounds on what an answer may make the page hold.
const kMaxSetups = 5000;
const kMaxParameters = 500;
const kMaxRows = 10_000;

const text = (value: unknown) => (typeof value === "string" ? value : "");
const finiteOr = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

function readParameter(value: unknown): SetupParameter | undefined {
  if (!isRecord(value) || typeof value.key !== "string") return undefined;
  const number = typeof value.value === "number" && Number.isFinite(value.value) ? value.value : null;
  return number === null ? undefined : { key: value.key, value: number, unit: text(value.unit) };
}

export function readSavedSetup(value: unknown): SavedSetup | undefined {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return undefined;
  const parameters = Array.isArray(value.parameters)
    ? value.parameters
        .slice(0, kMaxParameters)
        .map(readParameter)
        .filter((entry): entry is SetupParameter => entry !== undefined)
    : [];
  return {
    id: value.id,
    name: text(value.name),
    notes: text(value.notes),
    gameId: text(value.gameId),
    carKey: text(value.carKey),
    carName: text(value.carName),
    trackKey: text(value.trackKey),
    trackName: text(value.trackName),
    createdMs: finiteOr(value.createdMs, Number.NaN),
    parameters,
  };
}

export function readLibrary(value: unknown): SavedSetup[] {
  if (!Array.isArray(value)) return [];
  return value
    .slice(0, kMaxSetups)
    .map(readSavedSetup)
    .filter((entry): entry is SavedSetup => entry !== undefined);
}

export function readSessionSetup(value: unknown): SessionSetup | null {
  if (!isRecord(value)) return null;
  const setup = readSavedSetup(value.setup);
  return setup ? { setup, assignedMs: finiteOr(value.assignedMs, Number.NaN) } : null;
}

export function readLibraryRows(value: unknown): LibraryRow[] {
  if (!Array.isArray(value)) return [];
  const rows: LibraryRow[] = [];
  for (const entry of value.slice(0, kMaxRows)) {
    if (!isRecord(entry) || typeof entry.id !== "string" || entry.id === "") continue;
    rows.push({
      id: entry.id,
      title: text(entry.title),
      driver: typeof entry.driver === "string" ? entry.driver : null,
      source: text(entry.source),
      gameId: text(entry.gameId),
      carKey: text(entry.carKey),
      carName: text(entry.carName),
      trackKey: text(entry.trackKey),
      trackName: text(entry.trackName),
    });
  }
  return rows;
}

// The user's own live sessions of the game with an identified car.
export function sourceSessions(rows: readonly LibraryRow[], game: string): LibraryRow[] {
  return rows.filter((row) => row.driver === null && row.source === "live" && row.gameId === game && row.carKey !== "");
}

// The setups of the game and, with a source chosen, of its car.
export function listedSetups(library: readonly SavedSetup[], game: string, source: LibraryRow | undefined): SavedSetup[] {
  return library.filter((setup) => setup.gameId === game && (!source || setup.carKey === source.carKey));
}

// Whether a setup fits a session: same game and car, and no track or the session's track.
export function setupFits(setup: SavedSetup, row: LibraryRow): boolean {
  return setup.gameId === row.gameId && setup.carKey === row.carKey && (setup.trackKey === "" || setup.trackKey === row.trackKey);
}

export interface ParameterRow {
  key: string;
  value: string;
  unit: string;
}

export const kMaxParameterRows = 64;
export const kMaxName = 120;
export const kMaxNotes = 2000;

// A parameter row's value with its first comma read as a point, or null.
export const parameterValue = (row: ParameterRow) => (row.value.trim() === "" ? null : setupNumber(row.value));

export interface SetupForm {
  name: string;
  notes: string;
  trackSpecific: boolean;
  rows: ParameterRow[];
  // The setup whose name and notes are edited, or null for a new one.
  editing: string | null;
}

export const emptyForm = (): SetupForm => ({ name: "", notes: "", trackSpecific: false, rows: [{ key: "", value: "", unit: "" }], editing: null });

export function formValid(form: SetupForm, hasSource: boolean): boolean {
  if (form.name.trim() === "" || form.notes.length > kMaxNotes) return false;
  if (form.editing !== null) return true;
  if (!hasSource || form.rows.length === 0) return false;
  return form.rows.every((row) => row.key.trim() !== "" && parameterValue(row) !== null);
}

// The `setup_save` parameters of a valid new setup: values as numbers, keys and units as typed.
export function saveParams(form: SetupForm, sessionId: string) {
  return {
    sessionId,
    name: form.name,
    notes: form.notes,
    trackSpecific: form.trackSpecific,
    parameters: form.rows.map((row) => ({ key: row.key, value: parameterValue(row) as number, unit: row.unit })),
  };
}

// "Duplicate setup": the setup's name with " (copy)", notes, track flag and parameters, and as
// source the first session of its car (and of its track when it is track-specific), or none.
export function duplicateForm(setup: SavedSetup, sources: readonly LibraryRow[], copyWord: string): { form: SetupForm; sourceId: string } {
  const source = sources.find((row) => row.carKey === setup.carKey && (setup.trackKey === "" || row.trackKey === setup.trackKey));
  return {
    form: {
      name: `${setup.name} ${copyWord}`.slice(0, kMaxName),
      notes: setup.notes,
      trackSpecific: setup.trackKey !== "",
      rows: setup.parameters.slice(0, kMaxParameterRows).map((parameter) => ({ key: parameter.key, value: String(parameter.value), unit: parameter.unit })),
      editing: null,
    },
    sourceId: source?.id ?? "",
  };
}

// The session row a setup may be associated with: the user's own live session with a game and
// a car; undefined for another driver's, an imported or an unidentified one.
export function associableSession(rows: readonly LibraryRow[], sessionId: string): LibraryRow | undefined {
  const row = rows.find((entry) => entry.id === sessionId);
  return row && row.driver === null && row.source === "live" && row.gameId !== "" && row.carKey !== "" ? row : undefined;
}

// Whether the associated copy no longer fits its session (its car or track changed since).
export function contextChanged(snapshot: SessionSetup | null, rows: readonly LibraryRow[], sessionId: string): boolean {
  const row = rows.find((entry) => entry.id === sessionId);
  return snapshot !== null && row !== undefined && !setupFits(snapshot.setup, row);
}
