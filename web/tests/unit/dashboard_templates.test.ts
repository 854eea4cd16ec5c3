// Template screens and default documents per game and language.
import { describe, expect, it } from "vitest";

import { normalizeDocument, parseDashboard } from "../../src/dashboard/document";
import { newId } from "../../src/dashboard/uuid";
import { defaultDashboard, defaultScreenNames, gameFeatures, templateScreen, templateScreenFor } from "../../src/dashboard/templates";
import { gameFillsChannel, registry } from "../../src/registry";

describe("race screens", () => {
  it("gt7: 18 widgets, no position, flag, gap or pressure", () => {
    const screen = templateScreen(0, "en", "gt7");
    expect(screen.nodes).toHaveLength(18);
    const types = screen.nodes.map((node) => node.type);
    for (const type of ["race.position", "session.flag", "race.gapAhead", "race.gapBehind", "tyres.pressure4"]) expect(types).not.toContain(type);
    expect(screen.nodes.map((node) => node.zIndex)).toEqual(Array.from({ length: 18 }, (_, at) => at + 1));
  });

  it("acc: the 23-place layout with race.gapAhead at 1130, 395", () => {
    const screen = templateScreen(0, "en", "acc");
    expect(screen.nodes).toHaveLength(23);
    expect(screen.nodes.find((node) => node.type === "race.gapAhead")).toMatchObject({ x: 1130, y: 395, width: 300, height: 85 });
  });

  it("every game: consecutive z numbers and only widgets it can use as main choices", () => {
    for (const game of registry.games) {
      expect(gameFeatures(game.id).simRaceTemplate).toBe(game.id !== "gt7");
      for (let position = 0; position < 6; ++position) {
        const screen = templateScreen(position, "en", game.id);
        expect(screen.nodes.map((node) => node.zIndex)).toEqual(screen.nodes.map((_, at) => at + 1));
      }
    }
  });

  it("a place none of whose types the game can use is skipped", () => {
    const race = templateScreen(0, "en", "forza");
    const gapPlace = race.nodes.filter((node) => node.x === 1130 && node.y === 395);
    expect(gapPlace).toHaveLength(1);
    const expected = gameFillsChannel("forza", "race.gapAhead") ? "race.gapAhead" : "delta.bar";
    expect(gapPlace[0]?.type).toBe(expected);
  });
});

describe("template details", () => {
  it("extra options, values and names in the language", () => {
    const qualifying = templateScreen(1, "pt-BR", "gt7");
    expect(qualifying.name).toBe("Classificação");
    expect(qualifying.templateId).toBe("qualifying");
    expect(qualifying.nodes.find((node) => node.type === "delta.number")?.value).toEqual({ label: "" });
    expect(qualifying.nodes.find((node) => node.type === "delta.bar")?.config).toEqual({ range: 1.5, showValue: false });
    expect(qualifying.nodes.find((node) => node.type === "delta.bar")?.name).toBe("Barra de delta ao vivo");
    expect(templateScreen(3, "en", "gt7").nodes.find((node) => node.type === "timing.lapTable")?.config).toEqual({ maxRows: 14 });
  });

  it("overlay screens are transparent and named in English", () => {
    const screens = [4, 5].map((position) => templateScreen(position, "en", "gt7"));
    expect(screens.map((screen) => [screen.name, screen.background, screen.templateId])).toEqual([
      ["Game overlay", "transparent", "gameOverlay"],
      ["Stream overlay", "transparent", "streamOverlay"],
    ]);
    expect(templateScreen(0, "en", "gt7").background).toBe("");
  });

  it("on 1280 × 720 rpm.bar sits at 240, 61.33 and the invariants round it to 61", () => {
    const screen = templateScreenFor(0, "en", { width: 1280, height: 720 }, "gt7");
    const rpm = screen.nodes.find((node) => node.type === "rpm.bar");
    expect(rpm?.x).toBe(240);
    expect(rpm?.y).toBeCloseTo(61.33, 2);
    const doc = normalizeDocument({ ...defaultDashboard("en", "gt7"), canvas: { width: 1280, height: 720 }, screens: [screen] });
    expect(doc.screens[0]?.nodes.find((node) => node.type === "rpm.bar")?.y).toBe(61);
  });

  it("screen names fall back to the English table", () => {
    expect(defaultScreenNames("en")).toEqual(["Race", "Qualifying", "Engineering", "Strategy", "Game overlay", "Stream overlay"]);
  });
});

describe("default documents", () => {
  it("gt7 in English", () => {
    const doc = defaultDashboard("en", "gt7");
    expect(doc.name).toBe("My GT7 Dashboard");
    expect(doc.screens.map((screen) => screen.name)).toEqual(["Race", "Qualifying", "Engineering", "Strategy", "Game overlay", "Stream overlay"]);
    expect(doc.alerts.map((alert) => alert.name)).toEqual(["Low fuel", "Fuel deficit", "Connection lost", "Off track", "Rev limit", "Excessive slip", "Wheel lock"]);
    expect(doc.alerts[2]).toMatchObject({ channel: "connection.state", op: "==", value: 6, value2: 0, message: "GT7 CONNECTION LOST", severity: "critical", sound: false });
    expect(doc.alerts[1]?.showSec).toBe(8);
    expect(doc.alerts[5]).toMatchObject({ abs: true, enabled: false, value: 20 });
    expect(doc).not.toHaveProperty("theme");
  });

  it("gt7 in Portuguese names GT7 in the connection alert and keeps English alert names", () => {
    const doc = defaultDashboard("pt-BR", "gt7");
    expect(doc.alerts[2]?.message).toBe("CONEXÃO COM O GT7 PERDIDA");
    expect(doc.alerts[2]?.name).toBe("Connection lost");
  });

  it("every game: only alerts on channels it fills, and the document reads back unchanged", () => {
    for (const game of registry.games) {
      const doc = defaultDashboard("en", game.id);
      for (const alert of doc.alerts) expect(gameFillsChannel(game.id, alert.channel)).toBe(true);
      const back = parseDashboard(JSON.stringify(doc), defaultScreenNames("en"));
      expect(back.ok && JSON.stringify(back.value)).toBe(JSON.stringify(doc));
    }
  });
});

describe("ids", () => {
  it("falls back to getRandomValues for a version-4 UUID", () => {
    const source = { getRandomValues: <T extends ArrayBufferView>(bytes: T) => bytes } as unknown as Crypto;
    expect(newId(source)).toBe("00000000-0000-4000-8000-000000000000");
  });
});
