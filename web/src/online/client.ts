// The online service's client: one POST per call to the build's endpoint with the token as a
// bearer header, no cookies, no redirects, 25 s for the answer and its body together. The
// token lives in this object only (never in storage, a log, an address or an error text), so
// the driver signs in again after the program restarts.
import { readAnswer } from "./answer";
import { readBodyCapped } from "./body";
import { resolveEndpoint } from "./endpoint";

export const kCallTimeoutMs = 25_000;
const kMiB = 1024 * 1024;
export const kSessionBodyCap = 16 * kMiB; // `session.get` carries a whole session
export const kBodyCap = 2 * kMiB; // every other answer

// A failure of the service or of the way there; its message is the code and nothing else.
export class OnlineError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(code);
    this.name = "OnlineError";
    this.code = code;
  }
}

// The failure's code: an `OnlineError`'s or a request error's own, else `unavailable`.
export function onlineCode(failure: unknown): string {
  const code = typeof failure === "object" && failure !== null ? (failure as { code?: unknown }).code : undefined;
  return typeof code === "string" && code !== "" ? code : "unavailable";
}

export interface OnlineResponse {
  status: number;
  redirected?: boolean;
  type?: string;
  headers?: { get(name: string): string | null };
  body?: ReadableStream<Uint8Array> | null;
  text?: () => Promise<string>;
}

export type OnlineFetch = (url: string, init: RequestInit) => Promise<OnlineResponse>;

export interface OnlineClientOptions {
  // The build's endpoint as written; read at each call so that a window's deployment values
  // that arrive after the client was made still count.
  endpoint: () => string | Promise<string>;
  fetch: OnlineFetch;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

export interface SignedInUser {
  id: number;
  name: string;
  username: string;
}

// A bearer token the header can carry: visible ASCII, bounded.
const kTokenPattern = /^[\x21-\x7e]{1,4096}$/;

function readUser(value: unknown): SignedInUser | null {
  if (typeof value !== "object" || value === null) return null;
  const { id, name, username } = value as Record<string, unknown>;
  if (typeof id !== "number" || !Number.isFinite(id) || typeof name !== "string" || typeof username !== "string") return null;
  return { id, name, username };
}

// Owned by one page's event loop.
export class OnlineClient {
  private token: string | null = null;
  private revisionCount = 0;
  private readonly options: OnlineClientOptions;

  constructor(options: OnlineClientOptions) {
    this.options = options;
  }

  get revision(): number {
    return this.revisionCount;
  }

  get hasToken(): boolean {
    return this.token !== null;
  }

  async call(method: string, params: Record<string, unknown> = {}): Promise<unknown> {
    const endpoint = resolveEndpoint(await this.options.endpoint());
    if (endpoint === null) throw new OnlineError("invalidURL");
    const outcome = await this.post(endpoint, method, params);
    if ("error" in outcome) {
      if (outcome.error === "unauthorized") this.clear();
      throw new OnlineError(outcome.error);
    }
    return outcome.data;
  }

  // The answer without its token, which stays here; a sign-in overtaken by another sign-in or
  // by a clear fails with `cancelled` and installs nothing.
  async signIn(method: string, params: Record<string, unknown>): Promise<{ user: SignedInUser }> {
    const revision = ++this.revisionCount;
    const data = await this.call(method, params);
    if (this.revisionCount !== revision) throw new OnlineError("cancelled");
    const record = typeof data === "object" && data !== null ? (data as Record<string, unknown>) : {};
    const user = readUser(record.user);
    if (typeof record.token !== "string" || !kTokenPattern.test(record.token) || !user) throw new OnlineError("unavailable");
    this.token = record.token;
    return { user };
  }

  clear(): void {
    ++this.revisionCount;
    this.token = null;
  }

  private post(endpoint: string, method: string, params: Record<string, unknown>) {
    const later = this.options.setTimeout ?? ((run, ms) => setTimeout(run, ms));
    const cancel = this.options.clearTimeout ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    const abort = new AbortController();
    const headers: Record<string, string> = { "content-type": "application/json" };
    if (this.token !== null) headers.authorization = `Bearer ${this.token}`;
    const cap = method === "session.get" ? kSessionBodyCap : kBodyCap;
    const work = (async () => {
      try {
        const response = await this.options.fetch(endpoint, {
          method: "POST",
          headers,
          body: JSON.stringify({ version: 1, method, params }),
          credentials: "omit",
          redirect: "error",
          cache: "no-store",
          signal: abort.signal,
        });
        const redirected = response.redirected === true || response.type === "opaqueredirect";
        const body = redirected ? null : await readBodyCapped(response, cap);
        return readAnswer(response.status, body, redirected);
      } catch {
        return { error: "unavailable" } as const;
      }
    })();
    // The limit holds even for a fetch that ignores its abort signal.
    let timer: unknown;
    const limit = new Promise<{ error: string }>((done) => {
      timer = later(() => {
        abort.abort();
        done({ error: "unavailable" });
      }, kCallTimeoutMs);
    });
    return Promise.race([work, limit]).finally(() => cancel(timer));
  }
}
