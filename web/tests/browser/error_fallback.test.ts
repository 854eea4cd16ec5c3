import { describe, expect, it } from "vitest";

import { launchChromium } from "../support/chromium";
import { bundleEntry } from "../support/entry_bundle";
import { installFakeBridge, type FakeBridgeRecord } from "../support/fake_bridge";

const bundle = () => bundleEntry(new URL("../support/fallback_entry.tsx", import.meta.url), "VarnellFallback");

declare global {
  interface Window {
    VarnellFallback: { mount: () => Promise<void>; heal: () => void };
  }
}

describe("a page's error fallback", () => {
  it("replaces a page that throws while drawing, logs the incident once, and draws it again on retry", async () => {
    const script = await bundle();
    const chromium = await launchChromium();
    try {
      const page = await chromium.browser.newPage();
      await page.evaluateOnNewDocument(installFakeBridge);
      await page.goto("about:blank");
      await page.addScriptTag({ content: script });
      await page.evaluate(() => window.VarnellFallback.mount());
      await page.waitForSelector(".page-fallback");
      const texts = await page.$eval(".page-fallback", (box) => (box as HTMLElement).innerText);
      expect(texts).toContain("Something went wrong on this screen.");
      expect(texts).toContain("The rest of the app keeps working. Try again, or go back to the dashboard.");
      expect(texts).toContain("Back to the dashboard");
      expect(texts).toMatch(/Error ID: vn-[0-9a-f-]{36}/);
      await new Promise((done) => setTimeout(done, 100));
      const logs = ((await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[]).filter((c) => c.method === "log").map((c) => c.params);
      expect(logs).toHaveLength(1);
      expect(logs[0]).toEqual({ level: "error", message: expect.stringMatching(/^\[vn-[0-9a-f-]{36}\] ui: tools page: boom/) });
      expect(texts).toContain((logs[0] as { message: string }).message.slice(1, 40));
      await page.evaluate(() => window.VarnellFallback.heal());
      await page.click(".page-fallback-buttons button");
      await page.waitForSelector(".drawn");
    } finally {
      await chromium.close();
    }
  });
});
