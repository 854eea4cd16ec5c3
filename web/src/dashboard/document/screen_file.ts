// One screen exchanged as a file, and the names files are offered under.
import { isRecord } from "./fields";
import { readJson } from "./parse";
import { readScreen } from "./read_screen";
import { kScreenFileKind, type Canvas, type DashboardDocument, type DashboardScreen, type ParseResult, type ScreenFile } from "./types";

export function parseScreenFile(textValue: string): ParseResult<ScreenFile> {
  const json = readJson(textValue);
  if (!json.ok) return { ok: false, error: "not JSON" };
  const stored = json.value;
  if (!isRecord(stored) || stored.kind !== kScreenFileKind) return { ok: false, error: "not a screen file" };
  const canvas = isRecord(stored.canvas) ? stored.canvas : {};
  // A size not above 0 would scale an import by an infinite or negative factor: it takes the
  // default as a missing one does.
  const size = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : fallback);
  return {
    ok: true,
    warnings: [],
    value: {
      schemaVersion: 1,
      kind: kScreenFileKind,
      canvas: { width: size(canvas.width, 1920), height: size(canvas.height, 1080) },
      screen: readScreen(stored.screen, "Imported"),
    },
  };
}

// Every run of characters other than ASCII letters, digits, "_" and "-" as one "_".
export function cleanFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9_-]+/g, "_");
}

export function screenFileName(screen: Pick<DashboardScreen, "name">): string {
  return `${cleanFileName(screen.name)}.gt7screen.json`;
}

export function documentFileName(doc: Pick<DashboardDocument, "name">): string {
  return `${cleanFileName(doc.name) || "dashboard"}.orvane7.json`;
}

export function screenFileText(screen: DashboardScreen, canvas: Canvas): string {
  const file: ScreenFile = { schemaVersion: 1, kind: kScreenFileKind, canvas: { width: canvas.width, height: canvas.height }, screen };
  return JSON.stringify(file, null, 2);
}

export function documentFileText(doc: DashboardDocument): string {
  return JSON.stringify(doc, null, 2);
}
