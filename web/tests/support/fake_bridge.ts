// The desktop shell's bridge as a page sees it, for the built page in Chromium: installed
// before the page's own scripts run, it records every command and lets the test push events.
// `installFakeBridge` runs inside the page, so it may use nothing from outside itself; `extra`
// (plain JSON) adds or replaces answers by method; its "__onRequest" ({method: [events]})
// pushes those events as soon as the page asks for that method, before the answer, and its
// "__delayMs" ({method: ms}) answers that method only after so many ms, as a busy shell does;
// its "__refuse" ({method: {code, message}}) fails that method so, as a shell without it;
// its "__sequence" ({method: [answers]}) answers that method's calls in turn, the last one
// again once the list is used up, as a back end whose state the calls change.
// Unless `extra` sets "__firstRun" true, the stored settings say the first run is done
// (welcome, terms, wizard and tour), so a probe of another page meets no first-run dialog.
// A method the program does not answer (generated/events.ts, `kRequestMethods`) and `extra`
// does not name is refused as the shell refuses it: {code: "unknownRequest", message:
// "unknown request: NAME"}; a program method without an answer here answers null.
import { kRequestMethods } from "../../generated/events";

export interface FakeBridgeRecord {
  command: string;
  method?: string;
  params?: unknown;
  channel?: boolean;
  at: number;
}

function fakeBridge(methods: readonly string[], extra: Record<string, unknown>): void {
  const known = new Set(methods);
  const calls: FakeBridgeRecord[] = [];
  let channel: { onmessage: ((message: unknown) => void) | null } | undefined;
  class Channel {
    onmessage: ((message: unknown) => void) | null = null;
  }
  const answers: Record<string, unknown> = {
    app_info: { appVersion: "0.7.0", platform: "windows", channelCount: 258 },
    load_app_settings: null,
    ensure_local_network: { granted: true },
    open_window: null,
    updater_status: null,
    updater_check: null,
    updater_apply: null,
    updater_restart: null,
    ...extra,
  };
  if (answers.__firstRun !== true) {
    const stored = answers.load_app_settings;
    let document: Record<string, unknown> | undefined;
    try {
      const parsed: unknown = typeof stored === "string" ? JSON.parse(stored) : {};
      document = typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : undefined;
    } catch {
      document = undefined;
    }
    if (document !== undefined && (stored === null || typeof stored === "string"))
      answers.load_app_settings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, ...document });
  }
  const bridge = {
    Channel,
    invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
      const at = performance.now();
      if (command === "subscribe") {
        channel = args.onEvent as typeof channel;
        calls.push({ command, channel: args.onEvent instanceof Channel, at });
        return Promise.resolve(null);
      }
      const method = String(args.method);
      calls.push({ command, method, params: args.params, at });
      const pushed = (answers.__onRequest as Record<string, unknown[]> | undefined)?.[method];
      if (Array.isArray(pushed)) pushed.forEach((message) => channel?.onmessage?.(message));
      const refused = (answers.__refuse as Record<string, unknown> | undefined)?.[method];
      if (refused !== undefined) return Promise.reject(refused);
      const sequence = (answers.__sequence as Record<string, unknown[]> | undefined)?.[method];
      const answered = Object.prototype.hasOwnProperty.call(answers, method) || Array.isArray(sequence);
      if (!answered && !known.has(method)) return Promise.reject({ code: "unknownRequest", message: `unknown request: ${method}` });
      const answer = Array.isArray(sequence) && sequence.length > 0 ? (sequence.length > 1 ? sequence.shift() : sequence[0]) : answered ? answers[method] : null;
      const delay = (answers.__delayMs as Record<string, number> | undefined)?.[method];
      if (typeof delay === "number") return new Promise((done) => setTimeout(() => done(answer), delay));
      return Promise.resolve(answer);
    },
  };
  Object.defineProperty(window, "__VARNELL_IPC__", { value: bridge });
  Object.defineProperty(window, "__fakeBridge", {
    value: {
      calls,
      push: (message: unknown) => channel?.onmessage?.(message),
      answer: (method: string, value: unknown) => {
        answers[method] = value;
      },
    },
  });
}

// Runs inside the page, which sees nothing of this module: the request table's names are
// written into the text the page runs.
export const installFakeBridge = new Function("extra", `(${fakeBridge.toString()})(${JSON.stringify(kRequestMethods)}, extra ?? {});`) as (extra?: Record<string, unknown>) => void;

declare global {
  interface Window {
    __fakeBridge: { calls: FakeBridgeRecord[]; push: (message: unknown) => void; answer: (method: string, value: unknown) => void };
  }
}
