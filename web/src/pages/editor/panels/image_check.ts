// The image option's file check: the type is read from the file's first bytes, never from its
// name, and only PNG, JPEG, WebP and SVG up to 2,000,000 bytes are taken. The data URL this
// makes is drawn only as an <img>, where an SVG's scripts do not run.
import { imageSource } from "../../../dashboard/document";

export const kMaxImageBytes = 2_000_000;

export type ImageMime = "image/png" | "image/jpeg" | "image/webp" | "image/svg+xml";

export interface ImageCheck {
  ok: boolean;
  mime: ImageMime | null;
  bytes: number;
}

const kPng = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const kJpeg = [0xff, 0xd8, 0xff];
// An SVG text: optional white space (and a byte-order mark), an optional XML declaration, then
// the root element. Only the head is read.
const kSvgHead = /^\uFEFF?\s*(?:<\?xml[^>]*\?>\s*)?<svg[\s>/]/;
const kSvgHeadBytes = 1024;

function startsWith(bytes: Uint8Array, prefix: readonly number[], at = 0): boolean {
  if (bytes.length < at + prefix.length) return false;
  return prefix.every((byte, index) => bytes[at + index] === byte);
}

const ascii = (text: string) => Array.from(text, (char) => char.charCodeAt(0));

export function sniffImage(bytes: Uint8Array): ImageMime | null {
  if (startsWith(bytes, kPng)) return "image/png";
  if (startsWith(bytes, kJpeg)) return "image/jpeg";
  if (startsWith(bytes, ascii("RIFF")) && startsWith(bytes, ascii("WEBP"), 8)) return "image/webp";
  const head = new TextDecoder("utf-8", { fatal: false }).decode(bytes.subarray(0, kSvgHeadBytes));
  return kSvgHead.test(head) ? "image/svg+xml" : null;
}

export function checkImage(bytes: Uint8Array): ImageCheck {
  const mime = bytes.length > kMaxImageBytes ? null : sniffImage(bytes);
  return { ok: mime !== null, mime, bytes: bytes.length };
}

function base64(bytes: Uint8Array): string {
  const chunk = 0x8000;
  let binary = "";
  for (let at = 0; at < bytes.length; at += chunk) binary += String.fromCharCode(...bytes.subarray(at, at + chunk));
  return btoa(binary);
}

// The option's stored text, or null for a file that is refused.
export function imageDataUrl(bytes: Uint8Array): string | null {
  const check = checkImage(bytes);
  if (!check.ok || check.mime === null) return null;
  const url = `data:${check.mime};base64,${base64(bytes)}`;
  return imageSource(url) === url ? url : null;
}

// Reads a chosen file and stores it as a data URL, or refuses it (the option is unchanged
// then). A file over the limit is refused before it is read.
export async function readImageFile(file: Pick<Blob, "size" | "arrayBuffer">, store: (url: string) => void, refuse: () => void): Promise<void> {
  const url = file.size > kMaxImageBytes ? null : imageDataUrl(new Uint8Array(await file.arrayBuffer()));
  if (url === null) refuse();
  else store(url);
}
