import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";
import { messagesPlugin } from "../../scripts/messages_plugin";
import { describe, expect, it } from "vitest";

import { launchChromium } from "../support/chromium";
import { installFakeBridge, type FakeBridgeRecord } from "../support/fake_bridge";

async function bundle(): Promise<string> {
  const out = await mkdtemp(join(tmpdir(), "varnell-fallback-"));
  try {
    await build({
      configFile: false,
      plugins: [messagesPlugin(fileURLToPath(new URL("../../", import.meta.url)))],
      logLevel: "silent",
      esbuild: { jsx: "automatic", jsxImportSource: "preact" },
      build: {
        outDir: out,
        emptyOutDir: true,
        lib: {
          entry: fileURLToPath(new URL("../support/fallback_entry.tsx", import.meta.url)),
          name: "VarnellFallback",
          formats: ["iife"],
          fileName: () => "fallback.js",
        },
      },
    });
    return await readFile(join(out, "fallback.js"), "utf8");
  } finally {
    await rm(out, { recursive: true, force: true });
  }
}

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
