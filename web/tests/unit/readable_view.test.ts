import { describe, expect, it } from "vitest";

import { runningGame, wantedGame } from "../../src/app/game_following";
import type { EngineStatus } from "../../src/host/telemetry";
import { contrastRatio, kMinTextContrast, textOnColour } from "../../src/viewer/contrast";
import { kTextFloorPx } from "../../src/viewer/readable";
import { rampColour } from "../../src/viewer/ramp";
import { kThemePresets, type Palette } from "../../src/viewer/themes";
import { tableRowsThatFit, tableTextPx } from "../../src/widgets/race";
import { statusPayload } from "../support/event_payloads";

const palette = (colours: Record<string, string>) => ({ ...colours, white: "#ffffff", muted: colours.dim }) as unknown as Palette;

describe("text on a coloured cell", () => {
  // The fault: the tyre corners wrote white on the temperature colour (1.5 to 3.1:1).
  it("takes a text colour of at least 4.5:1 for every theme and every colour along the tyre ramp", () => {
    const weak: string[] = [];
    for (const theme of kThemePresets) {
      const p = palette(theme.colours);
      const stops = [p.blue, p.green, p.amber, p.red];
      for (let at = 0; at <= 40; ++at) {
        const cell = rampColour(stops, at / 40, p.track);
        const text = textOnColour([cell], p);
        const ratio = contrastRatio(text, cell) ?? 0;
        if (ratio < kMinTextContrast) weak.push(`${theme.id} ${cell}: ${text} ${ratio.toFixed(2)}`);
      }
      for (const key of ["green", "red", "amber", "blue", "purple", "accent", "track"] as const) {
        const text = textOnColour([p[key]], p);
        if ((contrastRatio(text, p[key]) ?? 0) < kMinTextContrast) weak.push(`${theme.id} ${key}`);
      }
    }
    expect(weak).toEqual([]);
  });

  it("reads a gradient by its worst stop and keeps the theme's own colours where they reach 4.5:1", () => {
    const carbon = palette((kThemePresets[0] as { colours: Record<string, string> }).colours);
    expect(textOnColour(["#3d8bff"], carbon)).toBe("#050608");
    const onGradient = textOnColour(["#ffffff", "#000000"], carbon);
    expect(["#000000", "#ffffff", "#050608"]).toContain(onGradient);
    expect(textOnColour(["transparent"], carbon)).toBe(carbon.text);
  });

  // The fault: the Day theme's "Learning track" banner read 1.5:1.
  it("the track map's banner text stands out on the theme's screen colour in every theme", () => {
    for (const theme of kThemePresets) expect(contrastRatio(theme.colours.text, theme.colours.screen), theme.id).toBeGreaterThanOrEqual(kMinTextContrast);
  });
});

describe("the tables' readable rows", () => {
  it.each([
    // height, maxRows, rows shown, why
    [210, 8, 6, "the race screen's low lap table shows the newest rows that fit"],
    [700, 14, 14, "the strategy screen's tall table shows all its rows, larger"],
    [20, 8, 1, "a box lower than one row still shows one"],
  ])("a %i px box with %i rows wanted shows %i", (height, wanted, shown) => {
    expect(tableRowsThatFit(height, wanted)).toBe(shown);
    expect(tableTextPx(height, 800, shown, 5)).toBeGreaterThanOrEqual(kTextFloorPx);
  });

  it("the text grows with the box instead of stopping at 9.8 px", () => {
    expect(tableTextPx(700, 920, 14, 5)).toBeGreaterThan(30);
  });
});

describe("the game whose document the window holds", () => {
  const demo = (game: string) => ({ source: "demo", state: "CONNECTED", game });
  it.each([
    [demo("f1"), true, false, "gt7", "f1", "a demo's game wins over the settings' one"],
    [{ source: "live", state: "CONNECTED", game: "acc" }, true, false, "gt7", "acc", "a followed live game wins"],
    [{ source: "live", state: "CONNECTED", game: "acc" }, false, false, "gt7", "gt7", "a live game not followed leaves the settings' game"],
    [{ source: "live", state: "WAITING_FOR_GAME", game: "acc" }, true, false, "gt7", "gt7", "a game not yet sending is not running"],
    [demo("f1"), true, true, "gt7", "gt7", "following a driver leaves the settings' game"],
    [null, true, false, "ams2", "ams2", "no status: the settings' game"],
  ] as [EngineStatus | null, boolean, boolean, string, string, string][])("%j, auto %s, following %s, settings %s: %s (%s)", (status, auto, following, settingsGame, wanted) => {
    expect(wantedGame(status, auto, following, settingsGame)).toBe(wanted);
  });

  it("a replay's game runs whatever the automatic switch", () => {
    expect(runningGame(statusPayload({ source: "replay", state: "CONNECTED", game: "gt7" }), false)).toBe("gt7");
  });
});
