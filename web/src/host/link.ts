// Everything a page holds of its back-end link: the host in force, the event routing, the
// listener groups, the save handshake and the log memory. The page makes one (index.ts);
// tests make their own with a fake world.
import { createDesktopHost, findDesktopBridge, nextAnimationFrame } from "./desktop";
import type { EngineerCall, Event, Notice, UpdaterStatus } from "../../generated/events";
import { errorText } from "./errors";
import { eventMismatch, mismatchText } from "./event_check";
import { createNoneHost, documentKey, kSettingsKey, writeStorage, type StorageLike } from "./none";
import { TelemetryStore } from "./telemetry";
import { isRecord, parseEnvelope, type Envelope, type Host } from "./types";
import { bridgeUrl, connectWsHost, type SocketFactory } from "./ws";

export type LogLevel = "error" | "warn" | "info";

// At most this many distinct texts go to the back end's log per page load.
export const kLogLimit = 501;

const kRemoteKinds = new Set(["remote", "driverState", "engineerMessage", "engineerScreen", "remoteDocument"]);

export interface LinkWorld {
  // The page's global object: the desktop shell's bridge appears on it.
  scope: unknown;
  location: { search: string; protocol: string; host: string };
  storage: StorageLike | undefined;
  openSocket: SocketFactory | undefined;
  random: (bytes: Uint32Array) => Uint32Array;
  now?: () => number;
  schedule?: (callback: () => void) => void;
  telemetry?: TelemetryStore;
}

type Listener<A extends unknown[]> = (...args: A) => void;
type Settling = () => unknown;

// 8 lowercase base-36 characters.
export function makeOriginId(random: (bytes: Uint32Array) => Uint32Array): string {
  const bytes = random(new Uint32Array(8));
  let id = "";
  for (const value of bytes) id += (value % 36).toString(36);
  return id;
}

// Runs every listener on its own and tells whether all of them succeeded.
async function settleAll(listeners: Iterable<Settling>): Promise<boolean> {
  const runs = [...listeners].map((listener) => new Promise((done) => done(listener())));
  const results = await Promise.allSettled(runs);
  return results.every((result) => result.status === "fulfilled");
}

function group<A extends unknown[]>() {
  const set = new Set<Listener<A>>();
  return {
    add(listener: Listener<A>): () => void {
      set.add(listener);
      return () => {
        set.delete(listener);
      };
    },
    emit(...args: A): void {
      for (const listener of set) {
        try {
          listener(...args);
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
}

function settlingGroup() {
  const set = new Set<Settling>();
  return {
    set,
    add(listener: Settling): () => void {
      set.add(listener);
      return () => {
        set.delete(listener);
      };
    },
  };
}

export function createLink(world: LinkWorld) {
  const telemetry = world.telemetry ?? new TelemetryStore();
  const origin = makeOriginId(world.random);
  const none = createNoneHost(world.storage, world.now);
  let current: Host = none;
  let connecting: Promise<Host> | undefined;
  const logged = new Set<string>();
  const dropped = new Set<string>();

  const listeners = {
    update: group<[UpdaterStatus]>(),
    notice: group<[Notice]>(),
    overlay: group<[unknown]>(),
    engineer: group<[EngineerCall]>(),
    remote: group<[Envelope]>(),
    synced: group<[string | undefined, string | undefined]>(),
  };
  const flushListeners = settlingGroup();
  const paneFlushListeners = settlingGroup();

  const call = (method: string, params?: Record<string, unknown>) => current.call(method, params);

  async function answerFlush(payload: unknown): Promise<void> {
    const request = isRecord(payload) ? payload : {};
    if (request.pane === true) await settleAll(paneFlushListeners.set);
    const ok = await settleAll(flushListeners.set);
    await call("flushed", { requestId: request.requestId, ok }).catch(() => undefined);
  }

  // An event that leaves its generated form is dropped whole and said once (to the console
  // and the back end's log); the store and the listeners keep what they had.
  function drop(text: string): void {
    if (dropped.has(text) || dropped.size >= kLogLimit) return;
    dropped.add(text);
    console.warn(text);
    log("warn", text);
  }

  // Hands one event to the store or its listeners; returns it (dropped or not, so that a frame
  // is still acknowledged), or undefined when the message was no event.
  function route(message: unknown): Envelope | undefined {
    const envelope = parseEnvelope(message);
    if (!envelope) return undefined;
    const mismatch = eventMismatch(envelope.t, envelope.d);
    if (mismatch) {
      drop(mismatchText(envelope.t, mismatch));
      return envelope;
    }
    const event = envelope as Event;
    switch (event.t) {
      case "frame":
        telemetry.applyFrame(event.d);
        break;
      case "status":
        telemetry.setStatus(event.d);
        break;
      case "session":
        telemetry.setSession(event.d);
        break;
      case "meta":
        telemetry.setMeta(event.d);
        break;
      case "tracks":
        telemetry.setTracks(event.d);
        break;
      case "standings":
        telemetry.setStandings(event.d);
        break;
      case "update":
        listeners.update.emit(event.d);
        break;
      case "notice":
        listeners.notice.emit(event.d);
        break;
      case "overlay":
        listeners.overlay.emit(event.d);
        break;
      case "engineer":
        listeners.engineer.emit(event.d);
        break;
      case "synced":
        if (event.d.origin !== origin) listeners.synced.emit(event.d.what, typeof event.d.game === "string" ? event.d.game : undefined);
        break;
      case "flush":
        void answerFlush(event.d);
        break;
      default:
        if (kRemoteKinds.has(event.t)) listeners.remote.emit(envelope);
    }
    return envelope;
  }

  async function choose(): Promise<Host> {
    try {
      const bridge = findDesktopBridge(world.scope);
      if (bridge) return await createDesktopHost(bridge, route, world.schedule ?? nextAnimationFrame);
      if (!world.openSocket) return none;
      return await connectWsHost(bridgeUrl(world.location), world.openSocket, route);
    } catch {
      return none;
    }
  }

  function log(level: LogLevel, message: string): void {
    if (current.kind === "none" || logged.has(message) || logged.size >= kLogLimit) return;
    logged.add(message);
    call("log", { level, message }).catch(() => undefined);
  }

  return {
    telemetry,
    origin,
    route,
    // Builds the host once; until it is up the page runs on the `none` host.
    connectHost(): Promise<Host> {
      connecting ??= choose().then((host) => (current = host));
      return connecting;
    },
    currentHost: (): Host => current,
    call,
    engineCommand(cmd: Record<string, unknown> & { type: string }): void {
      call("engine_command", { cmd }).catch(() => undefined);
    },
    async saveDocument(json: string, game = "gt7"): Promise<unknown> {
      if (current.kind === "none") writeStorage(world.storage, documentKey(game), json);
      return call("save_document", { json, game, origin });
    },
    async saveSettings(json: string): Promise<unknown> {
      if (current.kind === "none") writeStorage(world.storage, kSettingsKey, json);
      return call("save_app_settings", { json, origin });
    },
    log,
    async ensureLocalNetwork(): Promise<boolean> {
      if (!current.native) return true;
      try {
        const answer = await call("ensure_local_network");
        return !(isRecord(answer) && answer.granted === false);
      } catch (failure) {
        log("warn", `local network permission request failed: ${errorText(failure)}`);
        return false;
      }
    },
    onUpdate: listeners.update.add,
    onNotice: listeners.notice.add,
    onOverlay: listeners.overlay.add,
    onEngineer: listeners.engineer.add,
    onRemote: listeners.remote.add,
    onSynced: listeners.synced.add,
    onFlush: flushListeners.add,
    onPaneFlush: paneFlushListeners.add,
  };
}

export type Link = ReturnType<typeof createLink>;
