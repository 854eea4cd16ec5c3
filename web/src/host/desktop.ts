// The host inside the desktop shell's web view: the shell's two commands `subscribe` and
// `request`, and one event channel for the window's life.
import { asError } from "./errors";
import type { Envelope, Host } from "./types";

export interface ShellChannel {
  onmessage: ((message: unknown) => void) | null;
}

export interface DesktopBridge {
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  Channel: new () => ShellChannel;
}

// The shell's bridge when the page runs in its web view.
export function findDesktopBridge(scope: unknown): DesktopBridge | undefined {
  if (typeof scope !== "object" || scope === null) return undefined;
  const bridge = (scope as { __VARNELL_IPC__?: unknown }).__VARNELL_IPC__;
  if (typeof bridge !== "object" || bridge === null) return undefined;
  const { invoke, Channel } = bridge as Partial<DesktopBridge>;
  return typeof invoke === "function" && typeof Channel === "function" ? (bridge as DesktopBridge) : undefined;
}

// Runs `callback` before the next repaint, or after 16 ms where the page has no repaints.
export function nextAnimationFrame(callback: () => void): void {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => callback());
  else setTimeout(callback, 16);
}

function invoke(bridge: DesktopBridge, command: string, args: Record<string, unknown>): Promise<unknown> {
  try {
    return Promise.resolve(bridge.invoke(command, args)).catch((failure: unknown) => Promise.reject(asError(failure)));
  } catch (failure) {
    return Promise.reject(asError(failure));
  }
}

// `route` hands each message to the page and returns the event it held. Frames are
// acknowledged once per animation frame: the shell sends the next one only after that.
export async function createDesktopHost(
  bridge: DesktopBridge,
  route: (message: unknown) => Envelope | undefined,
  schedule: (callback: () => void) => void = nextAnimationFrame,
): Promise<Host> {
  const call = (method: string, params: Record<string, unknown> = {}) => invoke(bridge, "request", { method, params });
  const channel = new bridge.Channel();
  let ackPending = false;
  const acknowledge = () => {
    ackPending = false;
    call("frame_ack").catch(() => undefined);
  };
  channel.onmessage = (message) => {
    const event = route(message);
    if (event?.t === "frame" && !ackPending) {
      ackPending = true;
      schedule(acknowledge);
    }
  };
  await invoke(bridge, "subscribe", { onEvent: channel });
  return { kind: "desktop", native: true, call };
}
