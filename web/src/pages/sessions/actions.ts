// The page's requests that end in a file or a toast: lap exports, sharing, import and the
// download of a followed driver's sessions. Failures become error toasts with the back end's
// text; none of them changes the page's state.
import { toasts } from "../../app/stores";
import { call, currentHost, errorText, openTextFile, saveBinaryFile, saveTextFile } from "../../host";
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import { text } from "./answers";
import type { SessionRow } from "./answers";
import { kShareExtension, shareFileName } from "./share";

export interface LapParams {
  lapId: string;
  lap: number;
  timeMs: number;
}

// `export_laps` params: one lap's pick (its id omitted when empty), or none for every lap.
export function exportParams(sessionId: string, format: "csv" | "motec", lap?: LapParams): Record<string, unknown> {
  const params: Record<string, unknown> = { sessionId, format };
  if (lap) {
    if (lap.lapId !== "") params.lapId = lap.lapId;
    params.lap = lap.lap;
    params.timeMs = lap.timeMs;
  }
  return params;
}

export async function exportLaps(sessionId: string, format: "csv" | "motec", lap?: LapParams): Promise<void> {
  try {
    const answer = await call("export_laps", exportParams(sessionId, format, lap));
    const record = isRecord(answer) ? answer : {};
    const name = text(record.name);
    const host = currentHost();
    const saved =
      typeof record.base64 === "string" ? await saveBinaryFile(host, name, record.base64, "MoTeC i2", "ld") : await saveTextFile(host, name, text(record.content), "CSV", "csv");
    if (saved) toasts.push(t("export.saved", { name }), "success");
  } catch (failure) {
    toasts.push(t("export.failed", { error: errorText(failure) }), "error");
  }
}

export async function shareSession(row: SessionRow, driver: string): Promise<void> {
  try {
    const file = await call("export_session", { sessionId: row.id, driver });
    const saved = await saveTextFile(currentHost(), shareFileName(row, driver), text(file), t("share.fileType"), kShareExtension);
    if (saved) toasts.push(t("share.exported"), "success");
  } catch (failure) {
    toasts.push(errorText(failure), "error");
  }
}

// The imported session's id, or undefined when nothing was chosen or the import failed.
export async function importSession(): Promise<string | undefined> {
  try {
    const file = await openTextFile(currentHost(), t("share.fileType"), kShareExtension);
    if (file === null) return undefined;
    const answer = await call("import_session", { json: file });
    const record = isRecord(answer) ? answer : {};
    const laps = typeof record.laps === "number" && Number.isFinite(record.laps) ? record.laps : 0;
    toasts.push(t("share.imported", { name: text(record.driver), laps }), "success");
    return text(record.sessionId);
  } catch (failure) {
    toasts.push(errorText(failure), "error");
    return undefined;
  }
}

// Copies the rows with laps one after another; the first failure ends the run. `progress` hears
// the label ("i/N", or the session id for one) and null at the end.
export async function downloadSessions(rows: readonly SessionRow[], driver: string, progress: (label: string | null) => void): Promise<void> {
  const candidates = rows.filter((row) => row.laps > 0);
  let copied = 0;
  try {
    for (const [at, row] of candidates.entries()) {
      progress(candidates.length > 1 ? `${at + 1}/${candidates.length}` : row.id);
      const file = await call("export_session", { sessionId: row.id, driver });
      await call("copy_session", { json: text(file) });
      copied += 1;
    }
    toasts.push(t("bench.copied", { n: copied }), "success");
  } catch (failure) {
    toasts.push(`${t("bench.copyFailed")} ${errorText(failure)}`, "error");
  } finally {
    progress(null);
  }
}
