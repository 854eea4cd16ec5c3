// Frame times of the renderers in Chromium: the built page with the fake bridge, a document
// whose first screen holds the widgets, the race world pushed once, then frames at 60 per
// second with a moving car. Each displayed frame is measured in the page from the start of
// its first animation-frame callback to the first task after its rendering, plus the time the
// frames delivered since the previous one took to arrive (the viewer's own method).
import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { startStaticServer } from "./static_server";
import { frameValues } from "./viewer_feed";
import { centre, raceValues, session, standings, trackMapAnswer } from "./widgets_world";

export interface FrameFigures {
  frames: number;
  p50: number;
  p95: number;
  max: number;
  taskMsPerFrame: number;
}

const percentile = (sorted: number[], p: number) => (sorted.length === 0 ? Number.NaN : (sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] as number));

function markFrameStarts(): void {
  const own = window.requestAnimationFrame.bind(window);
  let last = Number.NaN;
  const marks = window as unknown as { __frameStartAt: number };
  marks.__frameStartAt = 0;
  window.requestAnimationFrame = (callback) =>
    own((time) => {
      if (time !== last) {
        last = time;
        marks.__frameStartAt = performance.now();
      }
      callback(time);
    });
}

// Runs in the page: the car drives round the oval's centre line at `hz` frames a second.
function measureInPage(values: (number | null)[], at: { x: number; z: number; speed: number }, line: [number, number][], hz: number, count: number): Promise<number[]> {
  return new Promise((done) => {
    const times: number[] = [];
    let delivery = 0;
    let seq = 0;
    const frame = values.slice();
    const feed = setInterval(() => {
      seq += 1;
      const p = line[Math.floor(seq / 6) % line.length] as [number, number];
      frame[at.x] = p[0];
      frame[at.z] = p[1];
      frame[at.speed] = 40 + 20 * Math.sin(seq / 30);
      const text = JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: frame } });
      const start = performance.now();
      window.__fakeBridge.push(text);
      delivery += performance.now() - start;
    }, 1000 / hz);
    const channel = new MessageChannel();
    let frameStart = 0;
    let owed = 0;
    const marks = window as unknown as { __frameStartAt: number };
    channel.port1.onmessage = () => {
      times.push(performance.now() - frameStart + owed);
      if (times.length >= count) {
        clearInterval(feed);
        done(times);
        return;
      }
      requestAnimationFrame(onFrame);
    };
    const onFrame = () => {
      frameStart = marks.__frameStartAt;
      owed = delivery;
      delivery = 0;
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(onFrame);
  });
}

export async function measureWidgetFrames(dist: string, documents: Record<string, string>, frames: number): Promise<Record<string, FrameFigures>> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const ids = (await import("../../generated/registry.json")).default.channels.map((channel: { id: string }) => channel.id);
  const at = { x: ids.indexOf("motion.position.x"), z: ids.indexOf("motion.position.z"), speed: ids.indexOf("vehicle.speed") };
  const results: Record<string, FrameFigures> = {};
  try {
    for (const [name, json] of Object.entries(documents)) {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width: 1920, height: 1080 });
      await page.evaluateOnNewDocument(installFakeBridge, { load_document: json, track_map: trackMapAnswer() });
      await page.evaluateOnNewDocument(markFrameStarts);
      await page.goto(`${site.origin}/`);
      await page.waitForSelector(".viewer", { timeout: 15_000 });
      await page.evaluate(
        (events) => {
          for (const event of events) window.__fakeBridge.push(event);
        },
        [
          { t: "status", d: { state: "CONNECTED", source: "live", game: "gt7" } },
          { t: "session", d: session },
          { t: "standings", d: standings() },
        ],
      );
      const cdp = await page.createCDPSession();
      await cdp.send("Performance.enable");
      const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration")?.value ?? 0;
      await page.evaluate(measureInPage, frameValues(raceValues), at, centre, 60, 60);
      const before = await task();
      const times = await page.evaluate(measureInPage, frameValues(raceValues), at, centre, 60, frames);
      const taskSeconds = (await task()) - before;
      const sorted = [...times].sort((a, b) => a - b);
      results[name] = {
        frames: times.length,
        p50: percentile(sorted, 0.5),
        p95: percentile(sorted, 0.95),
        max: sorted[sorted.length - 1] ?? Number.NaN,
        taskMsPerFrame: (taskSeconds * 1000) / Math.max(1, times.length),
      };
      await page.close();
    }
  } finally {
    await chromium.close();
    await site.close();
  }
  return results;
}
