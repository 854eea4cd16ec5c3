// The settings page's and the first run's dump kinds: the address and port fields, the search
// fold, the problem-report address, the notification throttle, the shortcut capture and the
// status badge.
import { readFileSync } from "node:fs";

import { Notifier, type NotifyKind } from "../src/app/notify";
import { reportAddress } from "../src/app/problem_report";
import { statusBadge } from "../src/app/status_badge";
import { isRecord } from "../src/host/types";
import { translate } from "../src/i18n";
import { captureCombo, type KeyPress } from "../src/pages/settings/key_capture";
import { ipv4Address, portValue } from "../src/pages/settings/fields";
import { fold } from "../src/pages/settings/search";
import { gameById } from "../src/registry";
import { defaultSettings } from "../src/settings/defaults";

const json = (text: string | undefined, what: string): unknown => {
  if (text === undefined) throw new Error(`${what}: missing`);
  return JSON.parse(text);
};

const str = (value: unknown) => (typeof value === "string" ? value : "");

export function dumpIpv4(args: string[]): string | false {
  return ipv4Address(args[0] ?? "") ?? false;
}

export function dumpPort(args: string[]): number | false {
  return portValue(args[0] ?? "") ?? false;
}

export function dumpFold(args: string[]): string {
  return fold(args[0] ?? "");
}

// STATE-JSON: {host, language, game, platform, screen, incident, version}; `incident` is an
// incident record or the text of a failure.
export function dumpReportUrl(args: string[]): string | null {
  const state = json(args[0], "STATE-JSON");
  if (!isRecord(state)) throw new Error("STATE-JSON: not an object");
  const game = str(state.game) || "gt7";
  const raw = state.incident;
  const incident = isRecord(raw)
    ? { id: str(raw.id), message: str(raw.message), where: str(raw.where), occurredAt: str(raw.occurredAt) }
    : typeof raw === "string"
      ? { id: "vn-00000000-0000-4000-8000-000000000000", message: raw, where: str(state.screen), occurredAt: "2026-01-01T00:00:00.000Z" }
      : null;
  return reportAddress({
    host: str(state.host),
    language: str(state.language) || "en",
    game,
    gameName: gameById(game)?.name ?? game,
    version: str(state.version),
    platform: str(state.platform),
    screen: str(state.screen) || "dashboard",
    incident,
  });
}

// EVENTS-FILE: a list of {kind, title, body, at}, all while the window is hidden on the
// desktop host with the default settings.
export function dumpThrottle(args: string[]): { sent: number; results: boolean[] } {
  if (args[0] === undefined) throw new Error("throttle EVENTS-FILE");
  const events = JSON.parse(readFileSync(args[0], "utf8")) as unknown;
  if (!Array.isArray(events)) throw new Error("EVENTS-FILE: not a list");
  const settings = defaultSettings("en");
  const notifier = new Notifier({ settings: () => settings, hidden: () => true, desktop: () => true, send: async () => null });
  const results = events.map((event) => {
    const entry = isRecord(event) ? event : {};
    return notifier.notify(str(entry.kind) as NotifyKind, str(entry.title), str(entry.body), typeof entry.at === "number" ? entry.at : 0);
  });
  return { sent: results.filter(Boolean).length, results };
}

export function dumpCombo(args: string[]): unknown {
  const press = json(args[0], "KEY-JSON");
  if (!isRecord(press)) throw new Error("KEY-JSON: not an object");
  return captureCombo({
    key: str(press.key),
    code: str(press.code),
    ctrlKey: press.ctrlKey === true,
    metaKey: press.metaKey === true,
    altKey: press.altKey === true,
    shiftKey: press.shiftKey === true,
  } satisfies KeyPress);
}

export function dumpBadge(args: string[]): unknown {
  const status = json(args[0], "STATUS-JSON");
  return statusBadge(isRecord(status) ? status : null, (key, values) => translate("en", key, values));
}
