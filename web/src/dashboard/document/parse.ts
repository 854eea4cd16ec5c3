// Reading a stored dashboard document: any text gives either a clear error or a repaired
// document that keeps everything valid the text held.
import { finite, flag, idText, isRecord, text } from "./fields";
import { normalizeDocument } from "./layout";
import { readCondition, readScreen } from "./read_screen";
import { kRegularScreens, kScreenCount, type CarProfile, type DashboardAlert, type DashboardDocument, type DashboardScreen, type DashboardTheme, type ParseResult } from "./types";

export const kDefaultCanvas = { width: 1920, height: 1080 } as const;
const kProfileScreens = 4;

export function defaultScreenName(names: readonly string[], position: number): string {
  return names[position] ?? `Screen ${position + 1}`;
}

function readJson(textValue: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(textValue) as unknown };
  } catch {
    return { ok: false };
  }
}

function readCanvas(value: unknown): { width: number; height: number } {
  const stored = isRecord(value) ? value : {};
  return { width: finite(stored.width, kDefaultCanvas.width), height: finite(stored.height, kDefaultCanvas.height) };
}

const kBorders = ["off", "accent", "category"] as const;

// An invalid theme object is dropped whole; missing fields take their defaults.
function readTheme(value: unknown): DashboardTheme | undefined {
  if (!isRecord(value)) return undefined;
  const { preset = "carbon", border = "off", borderColor = "", borderWidth = 2 } = value;
  if (typeof preset !== "string" || preset.length > 40) return undefined;
  if (!kBorders.includes(border as DashboardTheme["border"])) return undefined;
  if (typeof borderColor !== "string" || (borderColor !== "" && !/^#[0-9a-fA-F]{3,8}$/.test(borderColor))) return undefined;
  if (typeof borderWidth !== "number" || !(borderWidth >= 1 && borderWidth <= 12)) return undefined;
  return { preset, border: border as DashboardTheme["border"], borderColor, borderWidth };
}

export function readAlert(value: unknown): DashboardAlert | undefined {
  if (!isRecord(value)) return undefined;
  const alert: DashboardAlert = {
    id: idText(value.id),
    name: text(value.name, "Alert"),
    enabled: flag(value.enabled, true),
    ...readCondition(value, "<"),
    message: text(value.message, ""),
    severity: value.severity === "critical" ? "critical" : "warning",
    sound: flag(value.sound, false),
  };
  const showSec = value.showSec;
  if (typeof showSec === "number" && showSec >= 0 && showSec <= 120) alert.showSec = showSec;
  else if (alert.channel === "fuel.surplusLaps") alert.showSec = 8;
  return alert;
}

function readProfile(value: unknown, names: readonly string[]): CarProfile | undefined {
  if (!isRecord(value) || !Number.isInteger(value.carCode)) return undefined;
  const screens = Array.isArray(value.screens) ? value.screens.slice(0, kProfileScreens) : [];
  return { carCode: value.carCode as number, screens: screens.map((screen, at) => readScreen(screen, defaultScreenName(names, at))) };
}

// A document of the first format: named layouts of nodes, nothing else.
function fromLegacy(value: Record<string, unknown>): Record<string, unknown> {
  const layouts = isRecord(value.layouts) ? Object.entries(value.layouts) : [];
  return {
    schemaVersion: 1,
    name: text(value.name, "Imported dashboard"),
    canvas: value.canvas,
    screens: layouts.map(([name, nodes]) => ({ name, nodes })),
    alerts: [],
    profiles: [],
    updatedAt: Date.now(),
  };
}

export function readScreens(stored: readonly unknown[], names: readonly string[]): DashboardScreen[] {
  const count = Math.max(kRegularScreens, Math.min(stored.length, kScreenCount));
  const screens: DashboardScreen[] = [];
  for (let at = 0; at < count; ++at) screens.push(readScreen(stored[at] ?? {}, defaultScreenName(names, at)));
  return screens;
}

export function parseDashboard(textValue: string, names: readonly string[]): ParseResult<DashboardDocument> {
  const json = readJson(textValue);
  if (!json.ok) return { ok: false, error: "not JSON" };
  if (!isRecord(json.value)) return { ok: false, error: "not an object" };
  let stored = json.value;
  const version = stored.schemaVersion;
  if (typeof version !== "number" || version === 0 || Number.isNaN(version)) stored = fromLegacy(stored);
  if (!Array.isArray(stored.screens) || !Number.isInteger(stored.schemaVersion)) return { ok: false, error: "schema" };
  if ((stored.schemaVersion as number) > 1) return { ok: false, error: "created by a newer version" };
  const warnings: string[] = [];
  if (stored.screens.length > kScreenCount) warnings.push("extra screens ignored");
  const canvas = readCanvas(stored.canvas);
  const doc: DashboardDocument = {
    schemaVersion: 1,
    name: text(stored.name, "My Dashboard"),
    canvas: { width: Math.max(320, canvas.width), height: Math.max(240, canvas.height) },
    screens: readScreens(stored.screens, names),
    alerts: Array.isArray(stored.alerts) ? stored.alerts.flatMap((alert) => readAlert(alert) ?? []) : [],
    profiles: Array.isArray(stored.profiles) ? stored.profiles.flatMap((profile) => readProfile(profile, names) ?? []) : [],
    updatedAt: finite(stored.updatedAt, 0),
  };
  const theme = readTheme(stored.theme);
  if (theme) doc.theme = theme;
  return { ok: true, warnings, value: normalizeDocument(doc) };
}

export { readJson };
