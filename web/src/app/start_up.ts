// The start-up of the main window and of pane windows, run once after the first render.
import type { EngineStatus } from "../host/telemetry";
import type { HostKind } from "../host/types";
import type { AppSettings } from "../settings/defaults";
import { validAccessKey } from "./access_key";
import { autoConnect, type ConnectWorld } from "./auto_connect";
import { kPages, isPanePage, nameKey, type PageId } from "./pages";
import { clampScreen, startScreen, type UiStore } from "./ui_store";
import type { WindowMode } from "./window_mode";

export const kStatusWaitMs = 1500;
const kPhones = new Set(["ios", "android"]);

export interface StartWorld extends ConnectWorld {
  mode: WindowMode;
  connectHost: () => Promise<{ kind: HostKind }>;
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
  platform: (kind: HostKind) => Promise<string>;
  loadSettings: () => Promise<void>;
  settings: () => AppSettings;
  status: () => EngineStatus | null;
  onStatus: (listener: () => void) => () => void;
  // Loads the settings' game's dashboard document (and saves it when it came from the templates).
  loadDocument: () => Promise<void>;
  ui: UiStore;
  restoreReload: boolean;
  openPane: (page: PageId) => Promise<void>;
  log: (level: "warn", message: string) => void;
  translate: (key: string) => string;
  setTitle: (title: string) => void;
  schedule?: (run: () => void, ms: number) => unknown;
}

export function panesAllowed(platform: string, host: HostKind): boolean {
  return !kPhones.has(platform) && host !== "none";
}

export function paneTitle(page: string, translate: (key: string) => string): string {
  const known = kPages.some((entry) => entry.id === page);
  return `Varnell — ${translate(nameKey(known ? (page as PageId) : "dashboard"))}`;
}

function waitForStatus(world: StartWorld): Promise<void> {
  if (world.status()) return Promise.resolve();
  return new Promise((resolve) => {
    const schedule = world.schedule ?? setTimeout;
    let stop: () => void = () => undefined;
    const done = () => {
      stop();
      resolve();
    };
    stop = world.onStatus(() => {
      if (world.status()) done();
    });
    schedule(done, kStatusWaitMs);
  });
}

const errorMessage = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export async function reopenPanes(world: Pick<StartWorld, "settings" | "openPane" | "log">): Promise<void> {
  for (const page of world.settings().pitwall.windows) {
    if (!isPanePage(page)) continue;
    try {
      await world.openPane(page);
    } catch (failure) {
      world.log("warn", `pit wall: ${page}: ${errorMessage(failure)}`);
    }
  }
}

// Steps 1 to 9; the window is ready when the promise settles, whichever way.
export async function runStartUp(world: StartWorld): Promise<void> {
  const host = await world.connectHost();
  const platform = await world.platform(host.kind);
  await world.loadSettings();
  const mode = world.mode;
  if (mode.kind === "pane") {
    await world.loadDocument();
    world.ui.setScreen(clampScreen(world.settings().lastScreen));
    world.ui.setPage(mode.page);
    world.setTitle(paneTitle(mode.page, world.translate));
    return;
  }
  let settings = world.settings();
  if (settings.overlay.enabled && host.kind !== "none" && !kPhones.has(platform)) {
    const key = settings.overlay.phoneKey;
    const params = settings.overlay.phone && validAccessKey(key) ? { lanKey: key } : undefined;
    await world.call("overlay_start", params).catch(() => undefined);
  }
  await world.loadDocument();
  settings = world.settings();
  world.ui.setScreen(startScreen(settings.defaultScreen, settings.lastScreen));
  if (host.kind !== "none") {
    world.engineCommand({ type: "setSettings", settings: settings.engine });
    world.engineCommand({ type: "setAutoRecord", enabled: settings.autoRecord });
    if (!world.restoreReload && settings.retentionDays > 0) await world.call("apply_retention", { days: settings.retentionDays }).catch(() => undefined);
    world.engineCommand({ type: "requestSnapshot" });
    await waitForStatus(world);
    const status = world.status();
    settings = world.settings();
    if ((!status || status.source === "none") && !world.restoreReload && settings.autoConnect && settings.wizardDone) await autoConnect(settings, world);
    world.engineCommand({ type: "requestSnapshot" });
  }
  settings = world.settings();
  if (settings.pitwall.reopen && settings.pitwall.windows.length > 0 && panesAllowed(platform, host.kind)) await reopenPanes(world);
}

// The overlay's phone key as the settings keep it (16 to 64 letters and digits).
