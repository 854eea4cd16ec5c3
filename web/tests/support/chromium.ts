// Debian's Chromium driven by puppeteer-core: never a downloaded browser. The browser reaches
// nothing but 127.0.0.1: every other host name fails to resolve, and its own background
// traffic (updates, sync, field trials) is switched off.
import { accessSync, constants } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

import puppeteer, { type Browser } from "puppeteer-core";

// $VARNELL_CHROMIUM, else the first `chromium` on PATH.
export function findChromium(): string {
  const configured = process.env.VARNELL_CHROMIUM;
  if (configured) return configured;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    if (!dir) continue;
    const candidate = join(dir, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  throw new Error("chromium not found: install Debian's chromium (scripts/setup.sh) or set VARNELL_CHROMIUM");
}

export interface LaunchedBrowser {
  browser: Browser;
  close: () => Promise<void>;
}

// `extraArgs`: switches a measurement needs on top of these (a benchmark's heap probe).
export async function launchChromium(extraArgs: readonly string[] = []): Promise<LaunchedBrowser> {
  const profile = await mkdtemp(join(tmpdir(), "varnell-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-proxy-server",
    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // Chromium refuses to start as root with its sandbox on; users never run it as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  let browser: Browser;
  try {
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      pipe: true,
      args,
    });
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => undefined);
      await rm(profile, { recursive: true, force: true });
    },
  };
}
