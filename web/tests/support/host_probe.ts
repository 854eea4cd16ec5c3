// Drives the built page's host link in Chromium: once inside a fake desktop shell under the
// release policy, once against the test WebSocket bridge under the development policy (the
// release policy refuses a socket to another port), once against a closed port.
import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge, type FakeBridgeRecord } from "./fake_bridge";
import { cspHeader } from "./policy";
import { startStaticServer } from "./static_server";
import { freePort, sleep, until } from "./waiting";
import { startTestBridge } from "./ws_bridge";

export interface HostReport {
  subscribe: boolean;
  desktopOrder: string[];
  acksFor5Frames: number;
  flushed: unknown;
  unknownRequest: unknown;
  unansweredRequest: unknown;
  desktopHost: string | null;
  desktopPlatform: string | null;
  firstWs: unknown;
  wsHost: string | null;
  reconnectMs: number;
  closedPortHost: string | null;
  closedPortSockets: number;
  consoleErrors: string[];
}

const hostKind = (page: Page) => until("the host", () => page.evaluate(() => document.documentElement.dataset.host ?? undefined));

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;

export async function probeHost(dist: string): Promise<HostReport> {
  const release = await startStaticServer(dist, cspHeader("release"));
  const development = await startStaticServer(dist, cspHeader("development"));
  const bridge = await startTestBridge();
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const watch = (page: Page) => {
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
  };
  try {
    // Inside the desktop shell.
    const desktop = await chromium.browser.newPage();
    watch(desktop);
    await desktop.evaluateOnNewDocument(installFakeBridge);
    await desktop.goto(`${release.origin}/`);
    const desktopHost = await hostKind(desktop);
    await until("load_app_settings", async () => ((await calls(desktop)).some((c) => c.method === "load_app_settings") ? true : undefined));
    const before = await calls(desktop);
    const desktopOrder = before.map((c) => c.method ?? c.command);
    const desktopPlatform = await until("the platform", () => desktop.evaluate(() => document.documentElement.dataset.platform ?? undefined));
    await desktop.evaluate(() => {
      for (let seq = 1; seq <= 5; ++seq) window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: [seq, null] } }));
    });
    await desktop.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)))));
    const acksFor5Frames = (await calls(desktop)).filter((c) => c.method === "frame_ack").length;
    await desktop.evaluate(() => window.__fakeBridge.push({ t: "flush", d: { requestId: 7 } }));
    const flushed = await until("flushed", async () => (await calls(desktop)).find((c) => c.method === "flushed")?.params);
    // A name the program does not answer is refused as the shell refuses it; one it answers
    // but the fake does not, null.
    const ask = (method: string) =>
      desktop.evaluate(
        (name) =>
          (window as unknown as { __VARNELL_IPC__: { invoke: (c: string, a: unknown) => Promise<unknown> } }).__VARNELL_IPC__.invoke("request", { method: name, params: {} }).then(
            (value) => ({ value }),
            (failure: unknown) => ({ failure }),
          ),
        method,
      );
    const unknownRequest = await ask("no_such_method");
    const unansweredRequest = await ask("version_list");
    await desktop.close();

    // A WebSocket bridge.
    const ws = await chromium.browser.newPage();
    watch(ws);
    await ws.goto(`${development.origin}/?devbridge=${bridge.port}`);
    const wsHost = await hostKind(ws);
    const firstWs = await until("the first request", async () => bridge.messages[0]);
    await until("start-up", () => ws.evaluate(() => document.documentElement.dataset.platform ?? undefined));
    const dropped = bridge.dropAll();
    await until("the reconnection", async () => (bridge.connections.length > 1 ? true : undefined), 5_000);
    const reconnectMs = Math.round((bridge.connections[1] as number) - dropped);
    await ws.close();

    // A bridge port where nothing listens.
    const closed = await chromium.browser.newPage();
    watch(closed);
    const cdp = await closed.createCDPSession();
    await cdp.send("Network.enable");
    let closedPortSockets = 0;
    cdp.on("Network.webSocketCreated", () => ++closedPortSockets);
    await closed.goto(`${development.origin}/?devbridge=${await freePort()}`);
    const closedPortHost = await hostKind(closed);
    await sleep(2_000);
    await closed.close();

    return {
      subscribe: before[0]?.command === "subscribe" && before[0].channel === true,
      desktopOrder,
      acksFor5Frames,
      flushed,
      unknownRequest,
      unansweredRequest,
      desktopHost,
      desktopPlatform,
      firstWs,
      wsHost,
      reconnectMs,
      closedPortHost,
      closedPortSockets,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await bridge.close();
    await release.close();
    await development.close();
  }
}
