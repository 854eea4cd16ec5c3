// The editor's keyboard in the moment it first draws: the keys Mod+A and Mod+D are pressed in
// the task that sees the first widget frames, before the page has painted them, then the
// frames and the document saves that follow are read.
import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface FirstKeysReport {
  before: number;
  after: number;
  // Screen 0's node count of each save_document, in order.
  saved: number[];
}

const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false });

// Runs in the page before its scripts: presses the keys once the first frames are in the DOM.
function pressOnFirstFrames(): void {
  const observer = new MutationObserver(() => {
    const frames = document.querySelectorAll(".ed-stage .w-frame[data-node]").length;
    if (frames === 0) return;
    observer.disconnect();
    (window as unknown as { __framesBefore: number }).__framesBefore = frames;
    for (const key of ["a", "d"]) window.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
  });
  document.addEventListener("DOMContentLoaded", () => observer.observe(document.body, { subtree: true, childList: true }));
}

export async function probeFirstKeys(dist: string): Promise<FirstKeysReport> {
  const chromium = await launchChromium();
  const site = await startStaticServer(dist, cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: kSettings });
    await page.evaluateOnNewDocument(pressOnFirstFrames);
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-editor"]', { timeout: 15_000 });
    await page.click('[data-tour="nav-editor"]');
    const before = await until("the first frames", () => page.evaluate(() => (window as unknown as { __framesBefore?: number }).__framesBefore));
    // Past the automatic save's 800 ms.
    await sleep(1_500);
    const after = await page.evaluate(() => document.querySelectorAll(".ed-stage .w-frame[data-node]").length);
    const calls = (await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[];
    const saved = calls
      .filter((call) => call.method === "save_document")
      .map((call) => (JSON.parse((call.params as { json: string }).json) as { screens: { nodes: unknown[] }[] }).screens[0]?.nodes.length ?? -1);
    return { before, after, saved };
  } finally {
    await chromium.close();
    await site.close();
  }
}
