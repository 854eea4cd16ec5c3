// The built page's voice player and Max listener in headless Chromium: a fake microphone
// playing a spoken question from a WAV file once, the fake desktop bridge with Max on, the
// output in the app and the model ready, and synthetic WAV clips served at the clip addresses
// (decoding sniffs the bytes, so the ".mp3" names hold WAV data).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { shootElement } from "./policy_probe";
import { serveFile } from "./static_server";
import { until } from "./waiting";
import { padWithSilence, readWav, writeWav } from "./wav";

export interface VoiceReport {
  maxAudioRequests: number;
  pcmSeconds: number;
  spokenSeconds: number;
  answerFetches: string[];
  slotFreed: boolean;
  criticalInterrupted: boolean;
  badClipFetched: boolean;
  questionFrom: "espeak-ng" | "synthetic";
  logs: string[];
  consoleErrors: string[];
  // The Settings page's Max block: its status line listening, then with the microphone refused.
  maxLines: (string | null)[];
  screenshots: string[];
}

function tone(seconds: number, rate = 22_050): Float32Array {
  return Float32Array.from({ length: Math.round(seconds * rate) }, (_, i) => 0.3 * Math.sin((2 * Math.PI * 440 * i) / rate));
}

// The question: espeak-ng's voice where it is installed, else a voiced signal of our own (a
// 140 Hz pulse train through a moving formant, in syllables).
function question(dir: string): { wav: Uint8Array; spoken: number; from: VoiceReport["questionFrom"] } {
  try {
    const file = join(dir, "q0.wav");
    execFileSync("espeak-ng", ["-v", "en", "-w", file, "Max, how much fuel do I have"], { stdio: "ignore" });
    const spoken = readWav(new Uint8Array(readFileSync(file)));
    const padded = padWithSilence(spoken, 1);
    return { wav: writeWav(padded.samples, padded.rate), spoken: spoken.samples.length / spoken.rate, from: "espeak-ng" };
  } catch {
    const rate = 22_050;
    const samples = Float32Array.from({ length: 2 * rate }, (_, i) => {
      const t = i / rate;
      const syllable = Math.sin(Math.PI * ((t * 4) % 1)) ** 2;
      return 0.4 * syllable * Math.sin(2 * Math.PI * (500 + 300 * Math.sin(t * 9)) * t) * (Math.sin(2 * Math.PI * 140 * t) > 0.6 ? 1 : 0.2);
    });
    const padded = padWithSilence({ rate, samples }, 1);
    return { wav: writeWav(padded.samples, padded.rate), spoken: 2, from: "synthetic" };
  }
}

const kSettings = JSON.stringify({
  wizardDone: true,
  language: "en",
  engine: { engineerEnabled: true },
  voice: { output: "app", volume: 0.8, lang: "en", max: { enabled: true, comments: true } },
});

// Every address the page fetches, recorded by a wrapper around its fetch (the resource timing
// buffer fills up with the page's own chunks and fonts).
function recordFetches(): void {
  const fetched: string[] = [];
  const original = window.fetch.bind(window);
  Object.defineProperty(window, "__fetched", { value: fetched });
  window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    fetched.push(new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url, location.href).pathname);
    return original(input, init);
  };
}

const fetchedClips = (page: Page) => page.evaluate(() => ((window as unknown as { __fetched: string[] }).__fetched ?? []).filter((path) => path.startsWith("/voice/")));

const maxLine = (page: Page) => page.evaluate(() => document.querySelector(".max-block [data-max-line]")?.getAttribute("data-max-line") ?? null);

// The Settings page's Max block while Max listens, then after Max is switched off and on again
// with the microphone refused.
async function shootMaxBlock(page: Page): Promise<{ maxLines: (string | null)[]; screenshots: string[] }> {
  const screenshots: string[] = [];
  await page.click('[data-tour="nav-settings"]');
  await page.waitForSelector('.settings-page [data-section="engineer"]', { timeout: 10_000 });
  await page.evaluate(() => {
    const head = document.querySelector<HTMLButtonElement>('[data-section="engineer"] h4 button');
    if (head?.getAttribute("aria-expanded") === "false") head.click();
  });
  const listening = await until("the listening line", async () => ((await maxLine(page)) === "max.listening" ? "max.listening" : undefined)).catch(() => maxLine(page));
  await shootElement(page, ".max-block", "settings-max-listening", screenshots);
  await page.evaluate(() => window.__fakeBridge.answer("ensure_microphone", { granted: false }));
  await page.click('[data-setting="maxEnabled"] input');
  await page.click('[data-setting="maxEnabled"] input');
  const refused = await until("the microphone error", async () => ((await maxLine(page)) === "max.micError" ? "max.micError" : undefined)).catch(() => maxLine(page));
  await shootElement(page, ".max-block", "settings-max-mic-error", screenshots);
  return { maxLines: [listening, refused], screenshots };
}

export async function probeVoice(dist: string): Promise<VoiceReport> {
  const chromiumDir = await mkdtemp(join(tmpdir(), "varnell-voice-q-"));
  try {
    const clips: Record<string, number> = {
      "radio/bip_in": 0.2,
      "radio/bip_out": 0.2,
      "en/max/f_fuel": 0.3,
      "en/max/fl_12": 0.3,
      "en/max/c_laps": 0.3,
      "en/box_01": 4,
      "en/bandeira_01": 0.3,
      "en/volta_01": 0.3,
    };
    const clipFiles = new Map(Object.entries(clips).map(([name, seconds]) => [`/voice/${name}.mp3`, writeWav(tone(seconds), 22_050)]));
    const q = question(chromiumDir);
    const qFile = join(chromiumDir, "q.wav");
    await writeFile(qFile, q.wav);
    // The built page from `dist`, the clips from memory at their addresses.
    const csp = cspHeader("release");
    const server = createServer((req, res) => {
      const clip = clipFiles.get(new URL(req.url ?? "/", "http://localhost").pathname);
      if (clip) {
        res.writeHead(200, { "Content-Type": "audio/mpeg", "Content-Length": clip.length, "Content-Security-Policy": csp });
        res.end(clip);
        return;
      }
      serveFile(dist, csp, {}, req, res).catch(() => {
        if (!res.headersSent) res.writeHead(500);
        res.end();
      });
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    const site = {
      origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
      close: () =>
        new Promise<void>((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
    };
    const chromium = await launchChromium([
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${qFile}%noloop`,
      "--autoplay-policy=no-user-gesture-required",
    ]);
    const consoleErrors: string[] = [];
    try {
      const page = await chromium.browser.newPage();
      page.on("console", (message) => {
        if (message.type() === "error") consoleErrors.push(message.text());
      });
      page.on("pageerror", (error) => consoleErrors.push(String(error)));
      const ready = { model: "ready", got: 1, total: 1, error: null };
      await page.evaluateOnNewDocument(recordFetches);
      await page.evaluateOnNewDocument(installFakeBridge, {
        load_app_settings: kSettings,
        max_prepare: ready,
        max_status: ready,
        max_config: null,
        ensure_microphone: { granted: true },
        max_audio: { text: "max how much fuel do i have" },
      } as never);
      await page.goto(`${site.origin}/`);
      await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
      const calls = () => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
      const audio = await until(
        "a max_audio request",
        async () => {
          const sent = (await calls()).filter((c) => c.method === "max_audio");
          return sent.length > 0 ? sent : undefined;
        },
        20_000,
      );
      // The file plays once; wait for anything more the detector might send.
      await new Promise((done) => setTimeout(done, 3_000));
      const sent = (await calls()).filter((c) => c.method === "max_audio");
      const pcm = String((audio[0]?.params as { pcm?: unknown } | undefined)?.pcm ?? "");
      const pcmSeconds = Buffer.from(pcm, "base64").length / 2 / 16_000;
      const push = (d: unknown) => page.evaluate((m) => window.__fakeBridge.push(m), { t: "engineer", d } as never);
      await push({ id: "max_answer", tier: "important", clips: ["f_fuel", "fl_12", "c_laps"] });
      await new Promise((done) => setTimeout(done, 2_500));
      const answerFetches = (await fetchedClips(page)).map((path) => path.replace(/^.*\//, "").replace(/\.mp3$/, ""));
      // The slot is free once the answer ended: a callout plays at once.
      await push({ id: "volta_01", tier: "info" });
      const slotFreed = await until("volta_01", async () => ((await fetchedClips(page)).includes("/voice/en/volta_01.mp3") ? true : undefined), 3_000).catch(() => false);
      // A 4 s callout, then a critical one half a second in: it is fetched before the first ends.
      await push({ id: "box_01", tier: "important" });
      await new Promise((done) => setTimeout(done, 500));
      await push({ id: "bandeira_01", tier: "critical" });
      const criticalInterrupted = await until("bandeira_01", async () => ((await fetchedClips(page)).includes("/voice/en/bandeira_01.mp3") ? true : undefined), 1_500).catch(
        () => false,
      );
      await push({ id: "../x", tier: "critical" });
      await new Promise((done) => setTimeout(done, 500));
      const badClipFetched = (await fetchedClips(page)).some((path) => path.includes("x.mp3"));
      const { maxLines, screenshots } = await shootMaxBlock(page);
      return {
        maxAudioRequests: sent.length,
        pcmSeconds: Math.round(pcmSeconds * 100) / 100,
        spokenSeconds: Math.round(q.spoken * 100) / 100,
        answerFetches,
        slotFreed,
        criticalInterrupted,
        badClipFetched,
        questionFrom: q.from,
        logs: (await calls()).filter((c) => c.method === "log").map((c) => `${Math.round(c.at)} ${JSON.stringify(c.params)}`),
        consoleErrors,
        maxLines,
        screenshots,
      };
    } finally {
      await chromium.close();
      await site.close();
    }
  } finally {
    await rm(chromiumDir, { recursive: true, force: true });
  }
}
