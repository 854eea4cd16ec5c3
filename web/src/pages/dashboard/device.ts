// What the viewer asks of the device while it is shown: the screen kept awake, immersive mode
// on phones, and full screen. Every refusal is ignored.
import { call, currentHost, currentPlatform } from "../../host";
import { settings } from "../../settings/current";

interface WakeLockSentinelLike {
  release(): Promise<void>;
}

function isPhone(): boolean {
  const platform = currentPlatform();
  return platform === "ios" || platform === "android";
}

function quietly(request: Promise<unknown>): void {
  request.catch(() => undefined);
}

// Keeps the screen awake (and immersive on phones) until the returned function runs.
export function holdScreen(): () => void {
  const native = currentHost().kind === "desktop";
  let lock: WakeLockSentinelLike | undefined;
  const acquire = () => {
    if (native) {
      quietly(call("keep_awake", { on: true }));
      if (isPhone()) quietly(call("set_immersive", { on: true }));
      return;
    }
    const wakeLock = (navigator as { wakeLock?: { request(kind: "screen"): Promise<WakeLockSentinelLike> } }).wakeLock;
    if (!wakeLock) return;
    wakeLock
      .request("screen")
      .then((sentinel) => {
        lock = sentinel;
      })
      .catch(() => undefined);
  };
  const onVisible = () => {
    if (document.visibilityState === "visible") acquire();
  };
  acquire();
  document.addEventListener("visibilitychange", onVisible);
  return () => {
    document.removeEventListener("visibilitychange", onVisible);
    if (native) {
      quietly(call("keep_awake", { on: false }));
      if (isPhone()) quietly(call("set_immersive", { on: false }));
    }
    lock?.release().catch(() => undefined);
  };
}

export async function isFullscreen(): Promise<boolean> {
  if (currentHost().kind !== "desktop") return document.fullscreenElement !== null;
  try {
    return (await call("is_fullscreen")) === true;
  } catch {
    return false;
  }
}

export async function setFullscreen(on: boolean): Promise<boolean> {
  if (currentHost().kind === "desktop") {
    const current = settings.value;
    try {
      await call("set_fullscreen", { fullscreen: on, monitor: current.fullscreenMonitor, borderless: current.fullscreenStyle === "borderless" });
    } catch {
      return !on;
    }
    return on;
  }
  try {
    if (on && !document.fullscreenElement) await document.documentElement.requestFullscreen();
    if (!on && document.fullscreenElement) await document.exitFullscreen();
  } catch {
    // refused by the browser
  }
  return document.fullscreenElement !== null;
}

export { isPhone };
