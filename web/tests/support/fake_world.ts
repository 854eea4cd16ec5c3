// A page's surroundings for the host link in unit tests: storage, a fake desktop bridge and
// fake sockets that the test drives by hand.
import type { LinkWorld } from "../../src/host/link";
import type { SocketLike } from "../../src/host/ws";

export class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
}

export class FakeSocket implements SocketLike {
  readyState = 0;
  readonly sent: string[] = [];
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  constructor(readonly url: string) {}
  send(text: string): void {
    if (this.readyState !== 1) throw new Error("socket is not open");
    this.sent.push(text);
  }
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }
  receive(data: unknown): void {
    this.onmessage?.({ data });
  }
  close(): void {
    this.readyState = 3;
    this.onclose?.({});
  }
}

export interface Invocation {
  command: string;
  args: Record<string, unknown>;
}

export class FakeBridge {
  readonly invocations: Invocation[] = [];
  channel: { onmessage: ((message: unknown) => void) | null } | undefined;
  answers: Record<string, (params: Record<string, unknown>) => unknown> = {};
  readonly Channel: new () => { onmessage: ((message: unknown) => void) | null };
  constructor() {
    const bridge = this;
    this.Channel = class {
      onmessage: ((message: unknown) => void) | null = null;
      constructor() {
        bridge.channel = this;
      }
    };
  }
  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.invocations.push({ command, args });
    if (command !== "request") return Promise.resolve(null);
    const answer = this.answers[args.method as string];
    try {
      return Promise.resolve(answer ? answer(args.params as Record<string, unknown>) : null);
    } catch (error) {
      // As the desktop bridge rejects: a {code, message} failure as it is, another as its text.
      if (typeof error === "object" && error !== null && "code" in error) return Promise.reject(error);
      return Promise.reject(error instanceof Error ? error.message : String(error));
    }
  }
  requests(method?: string): Invocation[] {
    return this.invocations.filter((i) => i.command === "request" && (!method || i.args.method === method));
  }
  push(message: unknown): void {
    this.channel?.onmessage?.(message);
  }
}

export function counterRandom(bytes: Uint32Array): Uint32Array {
  bytes.forEach((_, at) => (bytes[at] = at * 7 + 3));
  return bytes;
}

export function world(overrides: Partial<LinkWorld> = {}): LinkWorld {
  return {
    scope: {},
    location: { search: "", protocol: "http:", host: "127.0.0.1:5173" },
    storage: new MemoryStorage(),
    openSocket: undefined,
    random: counterRandom,
    ...overrides,
  };
}
