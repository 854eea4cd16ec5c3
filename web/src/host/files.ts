// Saving and opening files: the shell's dialogs on a native host, the browser's download and
// file chooser elsewhere.
import type { Host } from "./types";
import { isRecord } from "./types";

function download(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = name;
  anchor.rel = "noopener";
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function saved(answer: unknown): boolean {
  return isRecord(answer) && answer.saved === true;
}

export async function saveTextFile(host: Host, defaultName: string, content: string, filterName = "JSON", ext = "json"): Promise<boolean> {
  if (host.native) return saved(await host.call("save_text_file", { defaultName, content, filterName, ext }));
  download(defaultName, new Blob([content], { type: ext === "json" ? "application/json" : "text/plain" }));
  return true;
}

export async function saveBinaryFile(host: Host, defaultName: string, base64: string, filterName: string, ext: string): Promise<boolean> {
  if (host.native) return saved(await host.call("save_text_file", { defaultName, base64, filterName, ext }));
  const raw = atob(base64);
  const bytes = new Uint8Array(raw.length);
  for (let at = 0; at < raw.length; ++at) bytes[at] = raw.charCodeAt(at);
  download(defaultName, new Blob([bytes], { type: "application/octet-stream" }));
  return true;
}

export async function pickOpenPath(host: Host, filterName: string, ext: string): Promise<string | null> {
  if (!host.native) return null;
  const answer = await host.call("pick_open_path", { filterName, ext });
  return typeof answer === "string" ? answer : null;
}

function chooseFile(ext: string): Promise<File | null> {
  return new Promise((done) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = `.${ext}`;
    input.addEventListener("change", () => done(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => done(null), { once: true });
    input.click();
  });
}

export async function openTextFile(host: Host, filterName = "JSON", ext = "json"): Promise<string | null> {
  if (host.native) {
    const path = await pickOpenPath(host, filterName, ext);
    if (path === null) return null;
    const text = await host.call("read_text_file", { path });
    return typeof text === "string" ? text : null;
  }
  const file = await chooseFile(ext);
  return file ? file.text() : null;
}

export async function openRecording(host: Host): Promise<unknown> {
  return host.native ? host.call("open_recording") : null;
}
