// Reading a stored settings document: any text gives a whole, valid document. Values of the
// wrong type, outside their choices or outside their ranges take their defaults.
import { gameById } from "../registry";
import { hasOwn, isRecord } from "../host/types";
import { defaultSettings, languageFor, type AppSettings, type Language } from "./defaults";
import { readFloatPos, readManualPitLosses, readPitLosses } from "./helpers";

const kMissing = Symbol("missing");

type Kind = "number" | "string" | "boolean" | "object" | "other";

// Null and lists count as objects; a number must be finite to count as one.
function kindOf(value: unknown): Kind {
  if (typeof value === "number") return Number.isFinite(value) ? "number" : "other";
  if (typeof value === "string" || typeof value === "boolean") return typeof value as Kind;
  if (typeof value === "object") return "object";
  return "other";
}

// The stored value filtered against its default, or kMissing when the default holds.
function filter(defaults: unknown, stored: unknown): unknown {
  if (defaults === null) return stored === null || kindOf(stored) === "number" ? stored : null;
  if (Array.isArray(defaults)) {
    if (!Array.isArray(stored)) return kMissing;
    if (defaults.length === 0) return stored;
    const kind = kindOf(defaults[0]);
    return stored.every((item) => kindOf(item) === kind) ? stored : kMissing;
  }
  if (isRecord(defaults)) {
    if (!isRecord(stored)) return kMissing;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(defaults)) {
      if (!hasOwn(stored, key)) continue;
      const value = filter(defaults[key], stored[key]);
      if (value !== kMissing) out[key] = value;
    }
    return out;
  }
  return kindOf(stored) === kindOf(defaults) ? stored : kMissing;
}

function choice<T>(value: T, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value) ? value : fallback;
}

function inRange(value: number, min: number, max: number, fallback: number): number {
  return value >= min && value <= max ? value : fallback;
}

function port(value: number, fallback: number): number {
  return Number.isInteger(value) && value >= 1024 && value <= 65535 ? value : fallback;
}

const kIpv4Part = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const kIpv4 = new RegExp(`^${kIpv4Part}(\\.${kIpv4Part}){3}$`);

export function isIpv4(text: string): boolean {
  return kIpv4.test(text);
}

const kPhoneKey = /^[A-Za-z0-9]{16,64}$/;

function parse(text: string | null | undefined): Record<string, unknown> {
  if (typeof text !== "string") return {};
  try {
    const value = JSON.parse(text) as unknown;
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

// The whole document from a stored text; `browserLanguage` decides the language when the
// document names none.
export function readSettings(text: string | null | undefined, browserLanguage?: unknown): AppSettings {
  const raw = parse(text);
  if (isRecord(raw.voice) && !hasOwn(raw.voice, "output") && typeof raw.voice.local === "boolean") raw.voice = { ...raw.voice, output: raw.voice.local ? "app" : "discord" };
  const rawFloatPos = raw.floatPos;
  const defaults = defaultSettings(browserLanguage);
  const stored = filter(defaults, raw) as Partial<AppSettings>;
  const fallbackLanguage = languageFor(browserLanguage);
  const s: AppSettings = { ...defaults, language: fallbackLanguage, ...stored };

  s.language = choice<Language>(s.language, ["en", "pt-BR"], fallbackLanguage);
  const units = { ...defaults.units, ...stored.units };
  s.units = {
    speed: choice(units.speed, ["kmh", "mph", "ms"], defaults.units.speed),
    temperature: choice(units.temperature, ["c", "f"], defaults.units.temperature),
    pressure: choice(units.pressure, ["psi", "bar", "kpa"], defaults.units.pressure),
  };
  s.psIp = isIpv4(s.psIp) ? s.psIp : "";
  s.packetMode = choice(s.packetMode, ["AUTO", "C", "TILDE", "B", "A"], defaults.packetMode);
  s.uiScale = choice(s.uiScale, [0.85, 0.9, 1, 1.1, 1.25], defaults.uiScale);
  s.theme = choice(s.theme, ["dark", "oled", "contrast"], defaults.theme);
  s.viewerFps = choice(s.viewerFps, [120, 60, 30], defaults.viewerFps);
  s.viewerFit = choice(s.viewerFit, ["fill", "fit"], defaults.viewerFit);
  s.viewerRotate = choice(s.viewerRotate, ["adapt", "keep"], defaults.viewerRotate);
  s.viewerNav = choice(s.viewerNav, ["always", "auto", "hidden"], defaults.viewerNav);
  s.fullscreenStyle = choice(s.fullscreenStyle, ["fullscreen", "borderless"], defaults.fullscreenStyle);
  if (s.recent.length > 8) s.recent = defaults.recent;
  s.retentionDays = inRange(s.retentionDays, 0, 3650, defaults.retentionDays);

  s.engine = { ...defaults.engine, ...stored.engine };
  s.engine.engineerLevel = s.engine.engineerLevel === "essential" ? "essential" : "normal";
  s.game = gameById(s.game) ? s.game : "gt7";

  const gameConn = { ...defaults.gameConn, ...stored.gameConn };
  s.gameConn = {
    f1Port: port(gameConn.f1Port, defaults.gameConn.f1Port),
    forzaPort: port(gameConn.forzaPort, defaults.gameConn.forzaPort),
    acIp: isIpv4(gameConn.acIp) ? gameConn.acIp : "",
  };
  s.editor = { ...defaults.editor, ...stored.editor };
  s.shortcuts = { ...defaults.shortcuts, ...stored.shortcuts };
  if (s.shortcuts.screens.length !== 4) s.shortcuts.screens = defaults.shortcuts.screens;
  s.remote = { ...defaults.remote, ...stored.remote };
  s.engineerDesk = { ...defaults.engineerDesk, ...stored.engineerDesk };
  s.pitwall = { ...defaults.pitwall, ...stored.pitwall };

  const overlay = { ...defaults.overlay, ...stored.overlay };
  s.overlay = {
    enabled: overlay.enabled,
    screen: choice(overlay.screen, [-1, 0, 1, 2, 3, 5], defaults.overlay.screen),
    bgOpacity: inRange(overlay.bgOpacity, 0, 1, defaults.overlay.bgOpacity),
    gameOpacity: inRange(overlay.gameOpacity, 0, 1, defaults.overlay.gameOpacity),
    phone: stored.overlay?.phone === true,
    phoneKey: kPhoneKey.test(overlay.phoneKey) ? overlay.phoneKey : "",
  };

  const voice = { ...defaults.voice, ...stored.voice };
  const storedMax: Partial<AppSettings["voice"]["max"]> = stored.voice?.max ?? {};
  s.voice = {
    output: voice.output === "discord" || voice.output === "both" ? "discord" : "app",
    volume: inRange(voice.volume, 0, 1, defaults.voice.volume),
    lang: voice.lang === "en" ? "en" : "pt-BR",
    max: { enabled: storedMax.enabled === true, comments: storedMax.comments !== false },
  };

  s.pitLosses = readPitLosses(stored.pitLosses);
  s.pitLossManual = readManualPitLosses(stored.pitLossManual);
  s.floatPos = readFloatPos(rawFloatPos);
  s.notify = {
    enabled: stored.notify?.enabled ?? true,
    kinds: { ...defaults.notify.kinds, ...stored.notify?.kinds },
  };
  return s;
}
