// A WebSocket bridge for tests on 127.0.0.1: it records every connection and request, answers
// each request with a reply, and can drop its connections.
import type { AddressInfo } from "node:net";

import { WebSocketServer, type WebSocket } from "ws";

export interface TestBridge {
  port: number;
  connections: number[];
  messages: unknown[];
  dropAll: () => number;
  close: () => Promise<void>;
}

export async function startTestBridge(answers: Record<string, unknown> = { load_app_settings: null }): Promise<TestBridge> {
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await new Promise<void>((done, fail) => {
    server.once("listening", done);
    server.once("error", fail);
  });
  const sockets = new Set<WebSocket>();
  const bridge: TestBridge = {
    port: (server.address() as AddressInfo).port,
    connections: [],
    messages: [],
    dropAll: () => {
      for (const socket of sockets) socket.close();
      return performance.now();
    },
    close: () =>
      new Promise((done) => {
        for (const socket of sockets) socket.terminate();
        server.close(() => done());
      }),
  };
  server.on("connection", (socket) => {
    sockets.add(socket);
    bridge.connections.push(performance.now());
    socket.on("close", () => sockets.delete(socket));
    socket.on("message", (data) => {
      let request: { id?: unknown; method?: unknown };
      try {
        request = JSON.parse(String(data)) as typeof request;
      } catch {
        return;
      }
      bridge.messages.push(request);
      const method = String(request.method);
      socket.send(
        JSON.stringify(
          Object.prototype.hasOwnProperty.call(answers, method)
            ? { t: "reply", id: request.id, ok: true, result: answers[method] }
            : { t: "reply", id: request.id, ok: false, error: `unknown request: ${method}` },
        ),
      );
    });
  });
  return bridge;
}
