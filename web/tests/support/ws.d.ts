// The part of the `ws` package the test bridges use (the package ships no types).
declare module "ws" {
  import type { IncomingMessage } from "node:http";
  import type { AddressInfo } from "node:net";
  import type { Duplex } from "node:stream";

  export class WebSocket {
    send(data: string): void;
    close(): void;
    terminate(): void;
    on(event: "message", listener: (data: Buffer) => void): this;
    on(event: "close", listener: () => void): this;
  }

  export class WebSocketServer {
    constructor(options: { host: string; port: number } | { noServer: true });
    handleUpgrade(request: IncomingMessage, socket: Duplex, head: Buffer, callback: (socket: WebSocket) => void): void;
    address(): AddressInfo | string;
    close(callback?: () => void): void;
    once(event: "listening", listener: () => void): this;
    once(event: "error", listener: (error: Error) => void): this;
    on(event: "connection", listener: (socket: WebSocket) => void): this;
  }
}
