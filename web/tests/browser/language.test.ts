import { describe, expect, it } from "vitest";

import { probeLanguage } from "../support/language_probe";
import { distDir, screenshotPath } from "../support/policy_probe";

describe("switching the language", () => {
  it("changes the page's texts and lang at once on the none host, without a reload", async () => {
    const report = await probeLanguage(distDir(), screenshotPath("language-pt-BR"));
    expect(report.consoleErrors.filter((text) => !text.includes("WebSocket"))).toEqual([]);
    expect(report.host).toBe("none");
    expect(report.before).toEqual({
      lang: "en",
      title: "Settings",
      status: "Disconnected",
      games: "Game",
      language: "Language",
    });
    expect(report.portuguese).toEqual({
      lang: "pt-BR",
      title: "Configurações",
      status: "Desconectado",
      games: "Jogo",
      language: "Idioma",
    });
    expect(report.english).toEqual(report.before);
    expect(report.reloaded).toBe(false);
    expect(report.storedLanguage).toBe("pt-BR");
    expect(report.tablesBuildMs.en).not.toBeNull();
    expect(report.tablesBuildMs.ptBR).not.toBeNull();
    // Only English ships with the first script; a page started in Portuguese shows it.
    expect(report.englishPageFetchedPortuguese).toBe(false);
    expect(report.storedPortuguese).toEqual(report.portuguese);
    expect(report.portugueseTableFetched).toBe(true);
  });
});
