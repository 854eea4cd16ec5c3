// A static file server on 127.0.0.1 over a built page, sending the program's security policy
// and MIME types. Test use only: it never listens on another address.
import { readFile, stat } from "node:fs/promises";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { join, resolve, sep } from "node:path";

import { mimeFor } from "./mime";

// The file a request path names below `root`, or undefined when the path is not one of ours:
// a query is ignored, "/" is "/index.html", and a path that escapes the root, names a hidden
// or backslashed part, or holds NUL or bad escapes names nothing.
export function resolveRequestPath(root: string, url: string): string | undefined {
  const pathPart = url.split("?", 1)[0]?.split("#", 1)[0] ?? "";
  if (!pathPart.startsWith("/")) return undefined;
  let decoded: string;
  try {
    decoded = decodeURIComponent(pathPart);
  } catch {
    return undefined;
  }
  if (decoded === "/") decoded = "/index.html";
  if (decoded.includes("\0") || decoded.includes("\\") || decoded.includes("//")) return undefined;
  const parts = decoded.slice(1).split("/");
  if (parts.some((part) => part === "" || part === "." || part === ".." || part.startsWith("."))) return undefined;
  const base = resolve(root);
  const full = resolve(join(base, ...parts));
  if (!full.startsWith(base + sep)) return undefined;
  return full;
}

export interface StaticServer {
  origin: string;
  hits: () => number;
  close: () => Promise<void>;
}

export async function serveFile(root: string, csp: string, extra: Record<string, string>, req: IncomingMessage, res: ServerResponse) {
  const file = req.method === "GET" || req.method === "HEAD" ? resolveRequestPath(root, req.url ?? "") : undefined;
  const mime = file ? mimeFor(file) : undefined;
  if (!file || !mime || !(await stat(file).catch(() => undefined))?.isFile()) {
    res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8", "Content-Security-Policy": csp });
    res.end("not found");
    return;
  }
  const body = await readFile(file);
  res.writeHead(200, {
    "Content-Type": mime,
    "Content-Length": body.length,
    "Content-Security-Policy": csp,
    "X-Content-Type-Options": "nosniff",
    "Cache-Control": "no-store",
    ...extra,
  });
  res.end(req.method === "HEAD" ? undefined : body);
}

function listen(server: Server): Promise<string> {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address() as AddressInfo;
      done(`http://127.0.0.1:${address.port}`);
    });
  });
}

function closer(server: Server): () => Promise<void> {
  return () =>
    new Promise((done) => {
      server.closeAllConnections();
      server.close(() => done());
    });
}

// A route that records every request under `prefix` and answers it from `files` (by the path
// below the prefix), 404 otherwise: an outside host's fake on the page's own origin.
export interface RecordingRoute {
  prefix: string;
  files: ReadonlyMap<string, string | Uint8Array>;
  seen: { path: string; cookie: boolean }[];
}

function serveRecorded(route: RecordingRoute, csp: string, req: IncomingMessage, res: ServerResponse): void {
  const path = (req.url ?? "").slice(route.prefix.length);
  route.seen.push({ path, cookie: req.headers.cookie !== undefined });
  const body = req.method === "GET" ? route.files.get(path) : undefined;
  if (body === undefined) {
    res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8", "Content-Security-Policy": csp });
    res.end("not found");
    return;
  }
  res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": Buffer.byteLength(body), "Cache-Control": "no-store", "Content-Security-Policy": csp });
  res.end(body);
}

// A route that answers its exact path by a handler of its own (the fake online service).
export interface HandlerRoute {
  prefix: string;
  handle: (req: IncomingMessage, res: ServerResponse) => void;
}

// Serves `root` with `csp` (and the `extra` headers) on every answer; requests under a
// recording route's prefix go to that route, a handler route's path to its handler.
export async function startStaticServer(root: string, csp: string, extra: Record<string, string> = {}, route?: RecordingRoute, handler?: HandlerRoute): Promise<StaticServer> {
  let hits = 0;
  const server = createServer((req, res) => {
    ++hits;
    if (handler && (req.url ?? "").split("?")[0] === handler.prefix) {
      handler.handle(req, res);
      return;
    }
    if (route && (req.url ?? "").startsWith(route.prefix)) {
      serveRecorded(route, csp, req, res);
      return;
    }
    serveFile(root, csp, extra, req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  const origin = await listen(server);
  return { origin, hits: () => hits, close: closer(server) };
}

// A server that answers everything with 200 and counts what reached it: the target of a
// request the policy must refuse.
export async function startCountingServer(): Promise<StaticServer> {
  let hits = 0;
  const server = createServer((_req, res) => {
    ++hits;
    res.writeHead(200, { "Content-Type": "text/plain; charset=utf-8", "Access-Control-Allow-Origin": "*" });
    res.end("reached");
  });
  const origin = await listen(server);
  return { origin, hits: () => hits, close: closer(server) };
}
