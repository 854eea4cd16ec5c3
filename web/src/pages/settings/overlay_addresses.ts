// The overlay server's status answer, its addresses and the phone page's access key. The key
// is a secret: it appears only in the phone address the user copies and in `overlay.phoneKey`.
import { isRecord } from "../../host/types";

const kKeyAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
export const kKeyLength = 24;
// 248 = 4 × 62: a byte at or above it is drawn again, so each of the 62 characters is
// equally likely (a plain modulo favours the first eight).
const kUnbiasedLimit = 248;

export type RandomBytes = (bytes: Uint8Array) => Uint8Array;

const systemRandom: RandomBytes = (bytes) => crypto.getRandomValues(bytes);

export { validAccessKey } from "../../app/access_key";

export function newAccessKey(random: RandomBytes = systemRandom): string {
  let key = "";
  const bytes = new Uint8Array(32);
  while (key.length < kKeyLength) {
    random(bytes);
    for (const byte of bytes) {
      if (byte >= kUnbiasedLimit) continue;
      key += kKeyAlphabet[byte % kKeyAlphabet.length];
      if (key.length === kKeyLength) break;
    }
  }
  return key;
}

// A port the page may put in an address: an integer 1..65535, else null.
export function overlayPort(value: unknown): number | null {
  return typeof value === "number" && Number.isInteger(value) && value >= 1 && value <= 65535 ? value : null;
}

function localAddress(port: number, params: [string, string][]): string {
  const url = new URL(`http://127.0.0.1:${port}/`);
  url.search = new URLSearchParams(params).toString();
  return url.toString();
}

// The OBS browser source: `screen` −1 follows the app's screen.
export function obsAddress(port: number, screen: number): string {
  const params: [string, string][] = [["overlay", "1"]];
  if (screen >= 0) params.push(["screen", String(screen + 1)]);
  return localAddress(port, params);
}

export function widgetAddress(port: number, screen: number, widgetId: string): string {
  return localAddress(port, [
    ["overlay", "1"],
    ["screen", String(screen + 1)],
    ["widget", widgetId],
  ]);
}

// The phone page on the LAN address; null when the address is not a plain host.
export function phoneAddress(lanIp: string, port: number, screen: number, key: string): string | null {
  let url: URL;
  try {
    url = new URL(`http://${lanIp}:${port}/`);
  } catch {
    return null;
  }
  if (url.hostname === "" || url.username !== "" || url.pathname !== "/" || url.search !== "" || url.hash !== "") return null;
  url.search = new URLSearchParams([
    ["overlay", "1"],
    ["phone", "1"],
    ["screen", String(Math.max(screen, 0) + 1)],
    ["key", key],
  ]).toString();
  return url.toString();
}

// `port` null: the server is stopped.
export interface ServerState {
  port: number | null;
  lanIp: string | null;
}

export const kStopped: ServerState = { port: null, lanIp: null };

export function readOverlayStatus(answer: unknown): ServerState {
  if (!isRecord(answer)) return kStopped;
  return { port: overlayPort(answer.port), lanIp: typeof answer.lanIp === "string" && answer.lanIp !== "" ? answer.lanIp : null };
}
