// The Settings page's overlay, backup and voice sections' dump kinds: the access keys, the
// overlay addresses, the backup warnings and the voice section's rules.
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";

import { backupWarnings } from "../src/app/backup_warnings";
import { newAccessKey, obsAddress, overlayPort, phoneAddress } from "../src/pages/settings/overlay_addresses";
import { discordErrorKey, discordLineKey, discordWanted, micErrorKey } from "../src/pages/settings/voice_rules";
import type { Language } from "../src/settings/defaults";
import { probeSettingsSections } from "../tests/support/sections_probe";

const integer = (text: string | undefined, what: string): number => {
  const value = Number(text);
  if (!Number.isInteger(value)) throw new Error(`${what}: not an integer`);
  return value;
};

const port = (text: string | undefined): number => {
  const value = overlayPort(Number(text));
  if (value === null) throw new Error("PORT: not 1..65535");
  return value;
};

// COUNT new keys: their lengths, each character's count, the time making them took and the
// load average;
// the spread (largest distance of a count from the mean, in per cent) comes last.
export function dumpAccessKeys(args: string[]): unknown {
  const count = integer(args[0] ?? "100000", "COUNT");
  if (count < 1 || count > 10_000_000) throw new Error("COUNT: 1..10000000");
  const counts = new Map<string, number>();
  const lengths = new Map<number, number>();
  const start = performance.now();
  const keys = Array.from({ length: count }, () => newAccessKey());
  const ms = performance.now() - start;
  for (const key of keys) {
    lengths.set(key.length, (lengths.get(key.length) ?? 0) + 1);
    for (const c of key) counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  const total = [...counts.values()].reduce((sum, n) => sum + n, 0);
  const mean = total / 62;
  const spread = Math.max(...[...counts.values()].map((n) => Math.abs(n - mean) / mean)) * 100;
  return {
    keys: count,
    lengths: Object.fromEntries(lengths),
    characters: counts.size,
    counts: Object.fromEntries([...counts].sort(([a], [b]) => (a < b ? -1 : 1))),
    ms: Math.round(ms),
    loadAverage: loadavg().map((value) => Number(value.toFixed(2))),
    mean,
    spreadPercent: Number(spread.toFixed(3)),
  };
}

export function dumpObsAddress(args: string[]): string {
  return obsAddress(port(args[0]), integer(args[1], "SCREEN"));
}

export function dumpPhoneAddress(args: string[]): string | null {
  return phoneAddress(args[0] ?? "", port(args[1]), integer(args[2], "SCREEN"), args[3] ?? "");
}

// FILE: a JSON list of the back end's warning texts.
export function dumpWarnings(args: string[]): string[] {
  const lang: Language = args[0] === "pt-BR" ? "pt-BR" : "en";
  if (args[1] === undefined) throw new Error("FILE: missing");
  const list: unknown = JSON.parse(readFileSync(args[1], "utf8"));
  if (!Array.isArray(list)) throw new Error("FILE: not a list");
  return backupWarnings(list, lang, false);
}

const parsed = (text: string | undefined, what: string): unknown => {
  if (text === undefined) throw new Error(`${what}: missing`);
  return JSON.parse(text);
};

// STATUS-JSON: a discord_status answer; the state line's key.
export const dumpDiscordLine = (args: string[]): string => discordLineKey(parsed(args[0], "STATUS-JSON"));
export const dumpDiscordError = (args: string[]): string => discordErrorKey(args[0] ?? "");
export const dumpMicError = (args: string[]): string => micErrorKey(args[0] ?? "");

// SETTINGS-JSON: {engineerEnabled, maxEnabled, output}; what discord_enable is sent.
export function dumpEnableRule(args: string[]): { enabled: boolean } {
  const value = parsed(args[0], "SETTINGS-JSON") as Record<string, unknown> | null;
  return { enabled: discordWanted({ engineerEnabled: value?.engineerEnabled === true, maxEnabled: value?.maxEnabled === true, output: String(value?.output ?? "") }) };
}

// The sections on the built page in Chromium with the fake desktop bridge: the overlay's failed
// start, the preview discarded on Cancel and on leaving, the Discord wizard's steps, whether the
// bot token or the access key reached the console; the screenshot paths last.
export async function dumpSectionsPage(dist: string): Promise<Record<string, unknown>> {
  const report = await probeSettingsSections(dist);
  if (report.consoleErrors.length > 0) throw new Error(`console errors: ${report.consoleErrors.join("; ")}`);
  return {
    overlayFailedToast: report.overlayFailedToast,
    discardOnCancel: report.discardOnCancel,
    discardOnLeave: report.discardOnLeave,
    wizardSteps: report.wizard.steps.length,
    tokenLogged: report.tokenLogged,
    keyLogged: report.keyLogged,
    screenshots: report.screenshots,
  };
}
