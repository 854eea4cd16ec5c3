// The part of the `ws` package the test bridge uses (the package ships no types).
declare module "ws" {
  import type { AddressInfo } from "node:net";

  export class WebSocket {
    send(data: string): void;
    close(): void;
    terminate(): void;
    on(event: "message", listener: (data: Buffer) => void): this;
    on(event: "close", listener: () => void): this;
  }

  export class WebSocketServer {
    constructor(options: { host: string; port: number });
    address(): AddressInfo | string;
    close(callback?: () => void): void;
    once(event: "listening", listener: () => void): this;
    once(event: "error", listener: (error: Error) => void): this;
    on(event: "connection", listener: (socket: WebSocket) => void): this;
  }
}
