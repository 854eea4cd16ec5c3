// The overlay server as the browser overlays meet it, for tests on 127.0.0.1 only: the release
// page under the overlay policy (connect-src adding its own "ws://127.0.0.1:" + port) and "/ws"
// on the same origin, which answers the reading requests from a table, records every request
// and pushes events and frames to every socket.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";

import { type WebSocket, WebSocketServer } from "ws";

import { cspHeader } from "./policy";
import { serveFile } from "./static_server";

export interface OverlayServer {
  origin: string;
  requests: { method: string; params: unknown }[];
  answer: (method: string, value: unknown) => void;
  push: (message: unknown) => void;
  // Frames of the given value list at `hz` until `stopFrames`.
  feed: (values: (number | null)[], hz: number, cap?: number) => void;
  stopFrames: () => void;
  close: () => Promise<void>;
}

export function overlayPolicy(port: number): string {
  return cspHeader("release")
    .split("; ")
    .map((directive) => (directive.startsWith("connect-src ") ? `${directive} ws://127.0.0.1:${port}` : directive))
    .join("; ");
}

export async function startOverlayServer(dist: string, answers: Record<string, unknown>): Promise<OverlayServer> {
  let csp = "";
  const table = { ...answers };
  const server = createServer((req, res) => {
    serveFile(dist, csp, {}, req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  const sockets = new Set<WebSocket>();
  const wss = new WebSocketServer({ noServer: true });
  const requests: OverlayServer["requests"] = [];
  server.on("upgrade", (req, socket, head) => {
    if (req.url !== "/ws") {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      sockets.add(ws);
      ws.on("close", () => sockets.delete(ws));
      ws.on("message", (data) => {
        let request: { id?: unknown; method?: unknown; params?: unknown };
        try {
          request = JSON.parse(String(data)) as typeof request;
        } catch {
          return;
        }
        const method = String(request.method);
        requests.push({ method, params: request.params });
        const known = Object.prototype.hasOwnProperty.call(table, method);
        ws.send(
          JSON.stringify(known ? { t: "reply", id: request.id, ok: true, result: table[method] } : { t: "reply", id: request.id, ok: false, error: `unknown request: ${method}` }),
        );
      });
    });
  });
  await new Promise<void>((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => done());
  });
  const port = (server.address() as AddressInfo).port;
  csp = overlayPolicy(port);
  let timer: ReturnType<typeof setInterval> | undefined;
  const push = (message: unknown) => {
    const text = typeof message === "string" ? message : JSON.stringify(message);
    for (const socket of sockets) socket.send(text);
  };
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    answer: (method, value) => {
      table[method] = value;
    },
    push,
    feed: (values, hz, cap = 4) => {
      clearInterval(timer);
      let seq = 0;
      timer = setInterval(() => {
        seq += 1;
        push({ t: "frame", d: { seq, t: seq, cap, source: 1, v: values } });
      }, 1000 / hz);
    },
    stopFrames: () => clearInterval(timer),
    close: () =>
      new Promise((done) => {
        clearInterval(timer);
        for (const socket of sockets) socket.terminate();
        wss.close();
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
