// Opens the built page under the program's policy and tries what the policy must allow and
// refuse. Every server it uses listens on 127.0.0.1.
import { existsSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { startCountingServer, startStaticServer } from "./static_server";

const webDir = fileURLToPath(new URL("../..", import.meta.url));
export const repoDir = resolve(webDir, "..");

// The build output the browser tests open: $VARNELL_WEB_DIST, else build/web/dist.
export function distDir(): string {
  const dir = process.env.VARNELL_WEB_DIST ? resolve(process.env.VARNELL_WEB_DIST) : join(repoDir, "build/web/dist");
  if (!existsSync(join(dir, "index.html"))) throw new Error(`${dir}/index.html missing: run npm run build -- --outDir ${dir} --emptyOutDir first`);
  return dir;
}

export function screenshotPath(test: string): string {
  return join(repoDir, "build/web/screenshots", `${test}.png`);
}

// A screenshot of what `selector` finds (the whole page when it finds nothing), its path
// added to `shots`.
export async function shootElement(page: Page, selector: string, name: string, shots: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  const element = await page.$(selector);
  await (element ?? page).screenshot({ path: path as `${string}.png` });
  shots.push(path);
}

export interface PolicyReport {
  consoleErrors: number;
  blockedFetch: boolean;
  dataImage: boolean;
  evalBlocked: boolean;
  otherOriginHits: number;
  violations: string[];
  title: string;
  games: number;
  consoleTexts: string[];
}

// A 1x1 PNG.
const kDataImage = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg==";

export async function probePolicy(dist: string, screenshot?: string): Promise<PolicyReport> {
  const csp = cspHeader("release");
  const site = await startStaticServer(dist, csp);
  const other = await startCountingServer();
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    const consoleTexts: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") consoleTexts.push(message.text());
    });
    page.on("pageerror", (error) => consoleTexts.push(String(error)));
    // The release page runs inside the desktop shell, whose bridge is there before any script.
    await page.evaluateOnNewDocument(installFakeBridge);
    await page.goto(`${site.origin}/`, { waitUntil: "networkidle0" });
    // The game list lives on the settings page.
    await page.waitForSelector('[data-tour="nav-settings"]', { timeout: 10_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement).click());
    await page.waitForSelector('.connection-panel [data-field="game"]', { timeout: 10_000 });
    // What the page itself logged while loading; the probes below log their refusals.
    const loadTexts = [...consoleTexts];
    const consoleErrors = loadTexts.length;
    const title = await page.title();
    const games = await page.$$eval('.connection-panel [data-field="game"] option', (items) => items.length);
    if (screenshot) {
      await mkdir(dirname(screenshot), { recursive: true });
      await page.screenshot({ path: screenshot as `${string}.png` });
    }

    const probe = await page.evaluate(
      async (otherOrigin: string, image: string) => {
        const violations: string[] = [];
        document.addEventListener("securitypolicyviolation", (event) => {
          violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
        });
        let blockedFetch = false;
        try {
          await fetch(`${otherOrigin}/probe`, { mode: "cors", cache: "no-store" });
        } catch {
          blockedFetch = true;
        }
        const dataImage = await new Promise<boolean>((done) => {
          const element = new Image();
          element.onload = () => done(element.naturalWidth === 1);
          element.onerror = () => done(false);
          element.src = image;
        });
        let evalBlocked = false;
        try {
          (0, eval)("1 + 1");
        } catch (error) {
          evalBlocked = error instanceof EvalError;
        }
        // Violation reports are queued as tasks: let them arrive.
        await new Promise((done) => setTimeout(done, 100));
        return { blockedFetch, dataImage, evalBlocked, violations };
      },
      other.origin,
      kDataImage,
    );
    await page.close();
    return {
      consoleErrors,
      blockedFetch: probe.blockedFetch && probe.violations.some((v) => v.startsWith("connect-src ")),
      dataImage: probe.dataImage,
      evalBlocked: probe.evalBlocked,
      otherOriginHits: other.hits(),
      violations: probe.violations,
      title,
      games,
      consoleTexts: loadTexts,
    };
  } finally {
    await chromium.close();
    await site.close();
    await other.close();
  }
}
