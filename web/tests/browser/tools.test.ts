import { describe, expect, it } from "vitest";

import { launchChromium } from "../support/chromium";
import { bundleEntry } from "../support/entry_bundle";
import { type FakeBridgeRecord, installFakeBridge } from "../support/fake_bridge";
import { distDir, screenshotPath } from "../support/policy_probe";
import { kSavedSetup, kToolsSession, probeTools, toolsAnswers } from "../support/tools_probe";
import { until } from "../support/waiting";

describe("the Tools page on the release page", () => {
  it("suggests a setup for each game with a calculator, shows F1 25's setup in the car, plans from a session's measured pit stop and keeps the setup library", async () => {
    const report = await probeTools(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.texts.gt7).toContain("Tools · GT7");
    expect(report.texts.gt7).toContain("Front natural frequency");
    expect(report.texts.gt7).toContain("2.62 Hz");
    expect(report.texts.forza).toContain("Front rebound stiffness");
    expect(report.texts.forza).toContain("Type the spring range the tuning screen shows");
    expect(report.texts.fh).toContain("Surface");
    expect(report.texts.acc).toContain("In this game the setup is loaded from setup files");
    expect(report.texts.acc).not.toContain("Suggested");
    // Wings 30 and 24 against 28 and 24; the front pressure the mean of 24.2 and 24.0 (24.1)
    // against 24.0.
    expect(report.f1InGame).toBe(true);
    expect(report.f1Changed).toBe(2);
    expect(report.texts.f1).toContain("24.1 psi");
    // The captured stints answer: a 118.4 s in-lap against a 90 s median.
    expect(report.pitLine).toBe("Pit stop time measured in this session: 28.4 s (1 stop(s)).");
    expect(report.savedManual).toEqual([expect.objectContaining({ key: "gt7:suzuka", trackName: "Suzuka Circuit", seconds: 28.4 })]);
    // The library: "2,5" is sent as 2.5, the 64th row disables "Add parameter", and the delete
    // goes out only after its question.
    expect(report.librarySaved).toEqual({ sessionId: "s-suzuka", name: "Wet", notes: "", trackSpecific: false, parameters: [{ key: "gt7.springFront", value: 2.5, unit: "Hz" }] });
    expect(report.addDisabledAt64).toBe(true);
    expect(report.deleteAsked).toBe(true);
    expect(report.deleted).toEqual({ id: "setup-1" });
    // The A/B tab: against the race A only the other race; A's three laps and B's one as dots.
    expect(report.offeredB).toEqual(["s-race-2"]);
    expect(report.compared).toEqual({ sessionA: "s-race-1", sessionB: "s-race-2", includeUnknownPit: false });
    expect(report.cards[0]).toContain("A · Suzuka base");
    expect(report.cards[0]).toContain("3 of 5 inspected laps eligible · 0 with unknown pit coverage");
    expect(report.cards[0]).toContain("Observed pit laps: 1");
    expect(report.cards[0]).not.toContain("Fewer than three eligible laps");
    expect(report.cards[1]).toContain("B · Stiffer rear");
    expect(report.cards[1]).toContain("Fewer than three eligible laps");
    expect(report.dots).toEqual({ a: 3, b: 1 });
    expect(report.dotTitle).toBe("B · 2 · 1:29.650");
    expect(report.changedParameters).toEqual(["Front natural frequency\t2.62 Hz\t2.7 Hz\t+0.08 Hz"]);
    expect(report.texts.comparison).toContain("Observed time differences do not isolate the setup's effect.");
    expect(report.texts.comparison).toContain("A: solid line · B: dashed line");
    expect(report.texts.comparison).toContain("1:29.876");
    expect(report.screenshots).toHaveLength(7);
  });
});

const bundle = () => bundleEntry(new URL("../support/tools_entry.tsx", import.meta.url), "VarnellTools");

declare global {
  interface Window {
    VarnellTools: { mount: (sessionId: string) => Promise<void>; follow: (driver: string, state: string) => void };
  }
}

describe("the session setup panel", () => {
  it("warns that the associated copy no longer fits, replaces and removes it only after its question, and turns read-only and afresh with the follow role", async () => {
    const script = await bundle();
    const chromium = await launchChromium();
    try {
      const page = await chromium.browser.newPage();
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(String(error)));
      // The associated copy is of another car: the session's context has changed since.
      const answers = { ...toolsAnswers("gt7"), session_setup: { setup: { ...kSavedSetup, id: "copy-1", name: "Old car", carKey: "c9" }, assignedMs: 1 }, setup_assign: null };
      await page.evaluateOnNewDocument(installFakeBridge, answers);
      await page.goto("about:blank");
      await page.addScriptTag({ content: script });
      await page.evaluate((id) => window.VarnellTools.mount(id), kToolsSession.id);
      await page.waitForSelector('[data-setup-panel="assigned"]');
      const calls = async (method: string) => ((await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[]).filter((call) => call.method === method);
      const text = () => page.$eval("body", (body) => body.innerText);
      expect(await text()).toContain("The session context has changed since this setup was associated.");
      expect(await text()).toContain("Old car");
      expect(await page.$$eval('[name="session-setup"] option', (list) => list.map((option) => (option as HTMLOptionElement).value))).toEqual(["", "setup-1"]);

      await page.select('[name="session-setup"]', "setup-1");
      await page.click('[data-action="assign-setup"]');
      expect(await text()).toContain("Replace the setup copy associated with this session?");
      expect(await calls("setup_assign")).toEqual([]);
      const loads = (await calls("session_setup")).length;
      await page.click('[data-action="confirm-setup-change"]');
      await until("the association", async () => ((await calls("setup_assign")).length === 1 ? true : undefined));
      expect((await calls("setup_assign"))[0]?.params).toEqual({ sessionId: kToolsSession.id, setupId: "setup-1" });
      // A successful change reads the panel's data again.
      await until("the reload", async () => ((await calls("session_setup")).length > loads ? true : undefined));
      await page.waitForSelector('[data-action="remove-setup"]');

      await page.click('[data-action="remove-setup"]');
      expect(await text()).toContain("Remove the setup association from this session? The library entry will be preserved.");
      await page.click('[data-action="confirm-setup-change"]');
      await until("the removal", async () => ((await calls("setup_assign")).length === 2 ? true : undefined));
      expect((await calls("setup_assign"))[1]?.params).toEqual({ sessionId: kToolsSession.id, setupId: null });
      await page.waitForSelector('[data-setup-panel="assigned"]');

      // Following: read-only, and built afresh for each link state.
      for (const state of ["connected", "reconnecting"]) {
        const before = (await calls("session_setup")).length;
        await page.evaluate((linkState) => window.VarnellTools.follow("Bia", linkState), state);
        await until(`the panel for ${state}`, async () => ((await calls("session_setup")).length > before ? true : undefined));
        await page.waitForSelector('[data-setup-panel="assigned"]');
        expect(await text()).toContain("You can view the driver's setups while following.");
        expect(await page.$('[name="session-setup"]')).toBeNull();
        expect(await page.$('[data-action="remove-setup"]')).toBeNull();
      }
      await page.screenshot({ path: screenshotPath("tools-session-setup") as `${string}.png`, fullPage: true });
      expect(errors).toEqual([]);
    } finally {
      await chromium.close();
    }
  });
});
