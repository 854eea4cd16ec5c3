// The two message tables against the key list, and the lookup's rules.
import { readFileSync } from "node:fs";

import { afterEach, describe, expect, it } from "vitest";

import {
  backupText,
  carDisplayName,
  fillPlaceholders,
  noticeText,
  pick,
  placeholderNames,
  raceHistoryText,
  readMessageValues,
  referenceText,
  relativeTime,
  requestErrorText,
  statusText,
  storedTextIn,
  t,
  tables,
  trackDisplayName,
  translate,
} from "../../src/i18n";
import { settings } from "../../src/settings/current";
import { registry } from "../../src/registry";
import type { Language } from "../../src/settings/defaults";
import fixedTexts from "../fixtures/fixed_texts.json";

const keyList = readFileSync(new URL("../../src/i18n/keys.txt", import.meta.url), "utf8")
  .trimEnd()
  .split("\n");
const languages: Language[] = ["en", "pt-BR"];

// Words a Portuguese text may share with its English one: product, game and unit names, and
// the racing and computing words Brazilian Portuguese uses as they are.
const kSameWords = new Set(
  [
    "OK",
    "Delta",
    "RPM",
    "ABS",
    "Demo",
    "Varnell",
    "Max",
    "Discord",
    "Bot",
    "Online",
    "Widget",
    "Zoom",
    "Editor",
    "Monitor",
    "Normal",
    "Volume",
    "Stint",
    "Stints",
    "Drift",
    "BOX",
    "APP",
    "Pos",
    "X",
    // the "x" of the address field's "192.168.x.x"
    "x",
    "Y",
    "P",
    "A",
    "B",
  ].concat(registry.games.flatMap((game) => game.short.split(/\s+/))),
);
const words = (text: string) => text.replace(/\{[A-Za-z0-9]+\}/g, " ").match(/\p{L}+/gu) ?? [];

describe("the message tables", () => {
  it("hold exactly the 2,123 keys of the key list, in both languages", () => {
    expect(keyList).toHaveLength(2123);
    expect(new Set(keyList).size).toBe(keyList.length);
    for (const lang of languages) expect(Object.keys(tables[lang]).sort()).toEqual([...keyList].sort());
  });

  it("use the same placeholders per key, named with letters and digits only", () => {
    for (const key of keyList) {
      const en = tables.en[key] as string;
      const pt = tables["pt-BR"][key] as string;
      expect(placeholderNames(pt).sort(), key).toEqual(placeholderNames(en).sort());
      for (const text of [en, pt]) {
        const braces = text.match(/\{[^}]*\}/g) ?? [];
        for (const brace of braces) expect(brace, key).toMatch(/^\{[A-Za-z0-9]+\}$/);
      }
    }
  });

  it("have no empty or placeholder-only wording left to write", () => {
    for (const lang of languages)
      for (const key of keyList) {
        const text = tables[lang][key] as string;
        expect(text.trim(), `${lang} ${key}`).not.toBe("");
        expect(text, `${lang} ${key}`).not.toMatch(/\bTODO\b|\bFIXME\b|\bTBD\b/i);
      }
  });

  it("leave no English in Portuguese: a text equal in both languages is made of shared words", () => {
    const same = keyList.filter((key) => tables.en[key] === tables["pt-BR"][key]);
    for (const key of same) for (const word of words(tables.en[key] as string)) expect(kSameWords.has(word), `${key}: ${word}`).toBe(true);
  });

  it("use every text the design fixes, English and Portuguese", () => {
    const fixed = fixedTexts as Record<string, { en: string; pt?: string }>;
    expect(Object.keys(fixed).length).toBeGreaterThan(250);
    for (const [key, text] of Object.entries(fixed)) {
      expect(tables.en[key], key).toBe(text.en);
      if (text.pt !== undefined) expect(tables["pt-BR"][key], key).toBe(text.pt);
    }
    // Quoted texts from every family that has one, spelled out here too.
    expect(tables.en["maintenance.title"]).toBe("Updating local data");
    expect(tables.en["error.page"]).toBe("Something went wrong on this screen.");
    expect(tables.en["screen.default.5"]).toBe("Stream overlay");
    expect(tables.en["updates.blocker.recording"]).toBe("Stop recording before updating.");
    expect(tables.en["share.fileType"]).toBe("Varnell session");
    expect(tables.en["tour.intro.title"]).toBe("Welcome to Varnell!");
    expect(tables.en["app.name"]).toBe("Varnell");
    expect(tables["pt-BR"]["common.delete"]).toBe("Excluir");
  });
});

describe("the lookup", () => {
  afterEach(() => settings.set({ game: "gt7", language: "en" }));

  const pair = {
    en: { "a.both": "A {n} and {n}", "a.enOnly": "only English" },
    "pt-BR": { "a.both": "A {n} e {n}" },
  };

  it.each([
    ["a key missing in Portuguese reads as its English text", "pt-BR", "a.enOnly", "only English"],
    ["a key in both reads as the language's own", "pt-BR", "a.both", "A {n} e {n}"],
    ["a key missing in both is undefined (translate shows the key)", "pt-BR", "a.none", undefined],
  ] as const)("%s", (_, lang, key, expected) => {
    expect(storedTextIn(pair, lang, key)).toBe(expected);
  });

  it.each([
    ["a key in no table reads as itself", "en", "no.such.key", undefined, "no.such.key"],
    ["the caller's game overrides the settings' game", "en", "toast.gameDetected", { game: "ACC" }, "ACC detected — showing its dashboards."],
    ["the settings' game fills {game} by default", "pt-BR", "status.waiting", undefined, "AGUARDANDO O GT7"],
    ["every placeholder of a text filled", "en", "corner.of", { n: 3, total: 9 }, "3 of 9"],
    ["a placeholder without a value stays as written", "en", "corner.of", { n: 3 }, "3 of {total}"],
    ["a value holding a placeholder is inserted literally", "en", "toast.trackIdentified", { name: "{game} {n}" }, "Track identified: {game} {n}"],
    ["an inserted {game} is not filled from the settings", "en", "remote.connectedTo", { name: "{game}" }, "Connected to {game}"],
    ["numbers and booleans are written as text", "en", "tower.lapsDown", { n: 2 }, "+2 L"],
    ["an unknown language reads English", "xx" as Language, "common.save", undefined, "Save"],
  ] as const)("%s", (_, lang, key, values, expected) => {
    expect(translate(lang, key, values)).toBe(expected);
  });

  it("fills the same placeholder twice", () => {
    const text = storedTextIn(pair, "pt-BR", "a.both") as string;
    expect(fillPlaceholders(text, { n: 7 })).toBe("A 7 e 7");
    expect(fillPlaceholders("{n}{n}{game}", { n: "{n}" }, () => "GT7")).toBe("{n}{n}GT7");
  });

  it("follows the settings: language for the bound form, game for {game}", () => {
    settings.set({ language: "pt-BR", game: "iracing" });
    expect(t("common.delete")).toBe("Excluir");
    expect(t("status.waiting")).toBe("AGUARDANDO O iRacing");
    settings.set({ language: "en", game: "f1" });
    expect(t("status.waiting")).toBe("WAITING FOR F1 25");
  });

  it("switches with a document another window saved (what a synced reload hydrates)", () => {
    expect(t("common.delete")).toBe("Delete");
    settings.hydrate('{"language":"pt-BR","game":"ams2"}', "en");
    expect(t("common.delete")).toBe("Excluir");
    expect(t("status.waiting")).toBe("AGUARDANDO O AMS2");
  });

  it("translates what the back end sends as keys and keeps its sentences", () => {
    expect(statusText("conn.msg.searching", "en")).toBe(tables.en["conn.msg.searching"]);
    expect(statusText("conn.msg.fromTheFuture", "pt-BR")).toBe("conn.msg.fromTheFuture");
    expect(noticeText({ key: "error.fileWrite", detail: "disk full" }, "en")).toBe("Could not save the file: disk full");
    expect(noticeText({ key: "error.fileWrite", detail: "{detail}" }, "en")).toBe("Could not save the file: {detail}");
    expect(requestErrorText(new Error("reference.needTrack"), "pt-BR")).toBe(tables["pt-BR"]["reference.needTrack"]);
    expect(requestErrorText("compare.context.incompatible", "en")).toBe(tables.en["compare.context.incompatible"]);
    expect(requestErrorText("limit must be between 1 and 50", "pt-BR")).toBe("limit must be between 1 and 50");
    expect(requestErrorText("app data is being updated", "pt-BR")).toBe("app data is being updated");
  });

  it("reads the three module tables by their own rules", () => {
    // References: as stored, never filled.
    expect(referenceText("pt-BR", "needTrack")).toBe(tables["pt-BR"]["reference.needTrack"]);
    expect(referenceText("en", "noSuchName")).toBe("noSuchName");
    // Race history: every given value everywhere; no default game.
    expect(raceHistoryText("en", "eventCountPartial", { shown: 5, total: 9 })).toBe("Showing 5 of 9 recent events; older events are not loaded.");
    expect(raceHistoryText("pt-BR", "positionLabel", { position: "{count}" })).toBe("Posição {count}");
    // Backup: a placeholder without a value stays.
    expect(backupText("en", "counts", { sessions: 2, laps: 30 })).toBe("2 sessions · 30 laps · {references} references · {events} events");
    expect(backupText("pt-BR", "keptAsset", { path: "C:\\backups\\a.gt7backup" })).toBe("O arquivo local em C:\\backups\\a.gt7backup foi mantido.");
  });

  it.each([
    ["Unknown Track", "en", "track", "Unknown track"],
    ["Unknown Track", "pt-BR", "track", "Pista não identificada"],
    ["", "pt-BR", "track", "—"],
    ["Spa-Francorchamps", "pt-BR", "track", "Spa-Francorchamps"],
    ["Unknown Car", "en", "car", "Unknown car"],
    ["Unknown Car — ID 3412", "pt-BR", "car", "Carro não identificado (ID 3412)"],
    ["Unknown Car — ID 3412", "en", "car", "Unknown car (ID 3412)"],
    ["Unknown Car — ID ", "en", "car", "Unknown Car — ID "],
    ["Unknown Car — ID 12x", "en", "car", "Unknown Car — ID 12x"],
    ["", "en", "car", "—"],
    ["Porsche 911 GT3 RS", "pt-BR", "car", "Porsche 911 GT3 RS"],
  ] as const)("shows the name %j (%s, %s) as %j", (name, lang, kind, expected) => {
    expect(kind === "track" ? trackDisplayName(name, lang) : carDisplayName(name, lang)).toBe(expected);
  });

  it("picks the member of a pair for the language", () => {
    expect(pick({ en: "Speed", pt: "Velocidade" }, "pt-BR")).toBe("Velocidade");
    expect(pick({ en: "Speed", pt: "Velocidade" }, "en")).toBe("Speed");
    expect(pick(["Speed", "Velocidade"], "pt-BR")).toBe("Velocidade");
  });

  it.each([
    [4_000, "en", "just now"],
    [4_999, "pt-BR", "agora mesmo"],
    [5_000, "en", "5 seconds ago"],
    [59_000, "en", "59 seconds ago"],
    [59_999, "pt-BR", "há 59 segundos"],
    [90_000, "en", "2 min ago"],
    [89_000, "pt-BR", "há 1 min"],
    [-3_000, "en", "just now"],
    [Number.NaN, "en", "just now"],
  ] as const)("says %d ms ago in %s as %j", (ms, lang, expected) => {
    expect(relativeTime(ms, lang)).toBe(expected);
  });

  it("reads placeholder values from outside text, refusing anything but a flat object", () => {
    expect(readMessageValues('{"game":"ACC","n":2,"ok":true,"x":null}')).toEqual({ game: "ACC", n: 2, ok: true, x: null });
    for (const bad of ["", "[1]", "3", "null", '"a"', '{"a":{}}', '{"a":[1]}', "{"]) expect(() => readMessageValues(bad), bad).toThrow(Error);
    expect(Object.getPrototypeOf(readMessageValues('{"__proto__":"x"}'))).toBe(null);
  });
});
