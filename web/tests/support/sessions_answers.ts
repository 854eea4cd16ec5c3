// The back end's answers for the sessions page's browser test and benchmark, captured from
// `varnell-devtools request` on a data directory of two stored three-lap GT7 demo sessions
// (tests/fixtures/sessions/; the lap export's CSV is cut to its first lines).
import { readFileSync } from "node:fs";

const fixture = (name: string): unknown => JSON.parse(readFileSync(new URL(`../fixtures/sessions/${name}.json`, import.meta.url), "utf8"));

export const kQuerySessions = fixture("query_sessions") as { items: Record<string, unknown>[]; total: number };
export const kSessionCatalog = fixture("session_catalog");
export const kStorageInfo = fixture("storage_info");
export const kFirstLaps = fixture("list_laps_first") as Record<string, unknown>[];
export const kLapExport = fixture("export_laps_lap") as { name: string; content: string };
// The back end's refusal of a file that is no session file (import_session of '{"nope":1}').
export const kImportRefusal = { code: "failed", message: "not a Varnell session file" };
