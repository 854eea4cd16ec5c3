import { describe, expect, it } from "vitest";

import { launchChromium } from "../support/chromium";
import { bundleEntry } from "../support/entry_bundle";
import { type FakeBridgeRecord, installFakeBridge } from "../support/fake_bridge";
import { distDir } from "../support/policy_probe";
import { kQuerySessions } from "../support/sessions_answers";
import { sessionAnswers } from "../support/sessions_probe";
import { probeSessions } from "../support/sessions_probe";
import { until } from "../support/waiting";

describe("the sessions page on the release page", () => {
  it("lists the back end's sessions, refilters from offset 0, opens a row's laps, exports a lap, shows a refused import and asks before deleting", async () => {
    const report = await probeSessions(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.rows).toBe(2);
    expect(report.offsets).toEqual([0, 50, 0]);
    expect(report.filterQuery).toEqual({ filters: { search: "", origin: "own", favoritesOnly: false }, offset: 0, limit: 50, sort: "newest" });
    expect(report.laps).toBe(3);
    expect(report.csvSaved).toBe(true);
    expect(report.csvSave).toMatchObject({ filterName: "CSV", ext: "csv" });
    expect(report.importRefusedToast).toBe(true);
    expect(report.recordDisabled).toBe(true);
    expect(report.deleteAsked).toBe(true);
    expect(report.deleted).toEqual({ id: "9ce94e0f-aaaa-45d7-8c38-c5d98fd05b87" });
    // Newest lap first, the reference marked and the other lap offered as one.
    expect(report.currentCard).toMatch(/^Current session · Unknown track/);
    expect(report.currentCard).toContain("Reference · Lap 1 · 0:50.633 · Best valid lap · Recorded trajectory");
    expect(report.currentCard.indexOf("0:50.883")).toBeLessThan(report.currentCard.indexOf("REF"));
    expect(report.screenshots).toHaveLength(4);
  });
});

const bundle = () => bundleEntry(new URL("../support/sessions_entry.tsx", import.meta.url), "VarnellSessions");

declare global {
  interface Window {
    VarnellSessions: { mount: () => Promise<void> };
  }
}

describe("the sessions page while following a driver", () => {
  it("hides the editing controls, keeps named references read-only and downloads the page's sessions under the driver's name", async () => {
    const script = await bundle();
    const chromium = await launchChromium();
    try {
      const page = await chromium.browser.newPage();
      const row = kQuerySessions.items[0] as Record<string, unknown>;
      const saved = { ...row, id: "ref-1", name: "Race pace", sessionId: row.id, lapId: "l1", lap: 1, timeMs: 50_633, hasTrace: true };
      await page.evaluateOnNewDocument(installFakeBridge, {
        ...sessionAnswers(),
        export_session: '{"kind":"varnell-session"}',
        copy_session: { sessionId: "copy" },
        reference_laps: [saved],
      });
      await page.goto("about:blank");
      await page.addScriptTag({ content: script });
      await page.evaluate(() => window.VarnellSessions.mount());
      await page.waitForSelector("tr[data-session]");
      const shown = async (selector: string) => page.$$eval(selector, (list) => list.length);
      expect(await shown('[data-action="favorite"]')).toBe(0);
      expect(await shown('[data-action="delete"]')).toBe(0);
      expect(await shown('[data-action="import"]')).toBe(0);
      expect(await shown('[data-action="download"]')).toBe(2);
      const all = await page.$eval('[data-action="download-all"]', (button) => button.textContent);
      expect(all).toBe("Download these sessions to this device");
      await page.click('tr[data-session] [data-action="expand"]');
      await page.waitForSelector(".sessions-expanded tr[data-lap]");
      expect(await shown('[data-section="metadata"]')).toBe(0);
      // Named references are read-only: no save form, rename or delete; open and apply stay.
      await page.waitForSelector('[data-panel="references"] [data-reference="ref-1"]');
      expect(await shown('[data-panel="references"] [data-line="read-only"]')).toBe(1);
      expect(await shown('[data-panel="references"] [data-action="save-reference"]')).toBe(0);
      expect(await shown('[data-panel="references"] [data-action="rename"]')).toBe(0);
      expect(await shown('[data-panel="references"] [data-action="delete"]')).toBe(0);
      expect(await shown('[data-panel="references"] [data-action="open-lap"]')).toBe(1);
      expect(await shown('[data-panel="references"] [data-action="apply"]')).toBe(1);

      await page.click('[data-action="download-all"]');
      const calls = () => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
      await until("both copies", async () => ((await calls()).filter((call) => call.method === "copy_session").length === 2 ? true : undefined));
      const exports = (await calls()).filter((call) => call.method === "export_session").map((call) => call.params);
      expect(exports).toEqual([
        { sessionId: "9ce94e0f-aaaa-45d7-8c38-c5d98fd05b87", driver: "Bia" },
        { sessionId: "1d424ced-a829-405d-a200-13f836f3917b", driver: "Bia" },
      ]);
      expect((await calls()).find((call) => call.method === "copy_session")?.params).toEqual({ json: '{"kind":"varnell-session"}' });
    } finally {
      await chromium.close();
    }
  });
});
