// The page's one host link. Every page calls `connectHost` at start; everything else in the
// interface reaches the back end through `call` and the helpers here.
import { createLink, type Link } from "./link";
import type { SocketLike } from "./ws";

function pageStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

const link: Link = createLink({
  scope: window,
  location: window.location,
  storage: pageStorage(),
  openSocket: typeof WebSocket === "function" ? (url) => new WebSocket(url) as unknown as SocketLike : undefined,
  random: (bytes) => crypto.getRandomValues(bytes),
});

export const telemetry = link.telemetry;
export const originId = link.origin;
export const connectHost = link.connectHost;
export const currentHost = link.currentHost;
export const call = link.call;
export const engineCommand = link.engineCommand;
export const saveDocument = link.saveDocument;
export const saveSettings = link.saveSettings;
export const log = link.log;
export const ensureLocalNetwork = link.ensureLocalNetwork;
export const onUpdate = link.onUpdate;
export const onNotice = link.onNotice;
export const onOverlay = link.onOverlay;
export const onEngineer = link.onEngineer;
export const onRemote = link.onRemote;
export const onSynced = link.onSynced;
export const onFlush = link.onFlush;
export const onPaneFlush = link.onPaneFlush;

export { type ErrorCode, errorCode, errorText, RequestError } from "./errors";
export { openRecording, openTextFile, pickOpenPath, saveBinaryFile, saveTextFile } from "./files";
export { applyPlatform, currentPlatform, normalizePlatform, shortcutText, type Platform } from "./platform";
export { TelemetryStore, type TelemetryTopic } from "./telemetry";
export type { Envelope, Host, HostKind } from "./types";
