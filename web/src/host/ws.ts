// The host over a WebSocket bridge (the overlay server, or a development bridge): requests
// with ids and replies, events in between, reconnecting while the page lives.
import { asError } from "./errors";
import { isRecord, type Host } from "./types";

export const kNotConnected = "bridge not connected";
export const kTimeoutPrefix = "bridge response timeout: ";
export const kDisconnected = "bridge disconnected";
export const kUnavailableBridge = "dev bridge unavailable";
export const kCallTimeoutMs = 10_000;
export const kReconnectMs = 1_000;
export const kDevBridgePort = 37840;

export interface SocketLike {
  readonly readyState: number;
  send: (text: string) => void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

const kOpen = 1;

// The bridge a page outside the desktop shell talks to.
export function bridgeUrl(location: { search: string; protocol: string; host: string }): string {
  const query = new URLSearchParams(location.search);
  const devbridge = query.get("devbridge");
  if (query.has("overlay") && devbridge === null && location.protocol === "http:") return `ws://${location.host}/ws`;
  if (devbridge !== null && /^[0-9]{4,5}$/.test(devbridge)) return `ws://127.0.0.1:${devbridge}`;
  return `ws://127.0.0.1:${kDevBridgePort}`;
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}

// Resolves with the host on the first open; fails with "dev bridge unavailable" when the first
// socket closes without opening. `route` gets every message that is not a reply, parsed.
export function connectWsHost(url: string, open: SocketFactory, route: (message: unknown) => void): Promise<Host> {
  return new Promise<Host>((resolve, reject) => {
    const pending = new Map<number, Pending>();
    let nextId = 1;
    let opened = false;
    let socket: SocketLike;

    const onMessage = (event: { data: unknown }) => {
      if (typeof event.data !== "string") return;
      let message: unknown;
      try {
        message = JSON.parse(event.data) as unknown;
      } catch {
        return;
      }
      if (isRecord(message) && message.t === "reply") {
        const entry = typeof message.id === "number" ? pending.get(message.id) : undefined;
        if (!entry) return;
        pending.delete(message.id as number);
        clearTimeout(entry.timer);
        if (message.ok === true) entry.resolve(message.result ?? null);
        else entry.reject(asError({ message: typeof message.error === "string" ? message.error : "error", code: message.code }));
        return;
      }
      route(message);
    };

    const connect = () => {
      socket = open(url);
      socket.onopen = () => {
        if (!opened) {
          opened = true;
          resolve(host);
        }
      };
      socket.onmessage = onMessage;
      socket.onerror = () => undefined;
      socket.onclose = () => {
        for (const entry of pending.values()) {
          clearTimeout(entry.timer);
          entry.reject(new Error(kDisconnected));
        }
        pending.clear();
        if (opened) setTimeout(reconnect, kReconnectMs);
        else reject(new Error(kUnavailableBridge));
      };
    };
    const reconnect = () => {
      try {
        connect();
      } catch {
        setTimeout(reconnect, kReconnectMs);
      }
    };

    const host: Host = {
      kind: "ws",
      native: false,
      call: (method, params = {}) =>
        new Promise<unknown>((done, fail) => {
          if (socket.readyState !== kOpen) {
            fail(new Error(kNotConnected));
            return;
          }
          const id = nextId++;
          const timer = setTimeout(() => {
            pending.delete(id);
            fail(new Error(kTimeoutPrefix + method));
          }, kCallTimeoutMs);
          pending.set(id, { resolve: done, reject: fail, timer });
          try {
            socket.send(JSON.stringify({ id, method, params }));
          } catch (failure) {
            clearTimeout(timer);
            pending.delete(id);
            fail(asError(failure));
          }
        }),
    };

    connect();
  });
}
