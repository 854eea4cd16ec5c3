// Desktop notifications while the window is in the background, with their throttle. Owned by
// one window; the throttle is in memory and starts again on reload.
import type { AppSettings } from "../settings/defaults";

export type NotifyKind = keyof AppSettings["notify"]["kinds"];

export const kNotifyKinds: readonly NotifyKind[] = ["engineerMessage", "engineers", "driverLink", "sessionEnded", "bestLap", "connectionLost"];

// One notification per throttle key every 20 s.
export const kNotifyGapMs = 20_000;

export interface NotifyWorld {
  settings: () => Pick<AppSettings, "notify">;
  hidden: () => boolean; // the page's visibility is "hidden"
  desktop: () => boolean; // the host is the desktop shell
  send: (title: string, body: string) => Promise<unknown>;
}

// The throttle key: the kind; an engineer's message also by its text, and an engineer joining
// or leaving by its title and text, so two engineers joining at once both show.
export function throttleKey(kind: NotifyKind, title: string, body: string): string {
  if (kind === "engineerMessage") return `${kind}\n${body}`;
  if (kind === "engineers") return `${kind}\n${title}\n${body}`;
  return kind;
}

export class Notifier {
  private readonly last = new Map<string, number>();

  constructor(private readonly world: NotifyWorld) {}

  // Whether the notification was sent. A failed request is ignored.
  notify(kind: NotifyKind, title: string, body: string, now: number = Date.now()): boolean {
    const options = this.world.settings().notify;
    if (!options.enabled || options.kinds[kind] !== true) return false;
    if (!this.world.hidden() || !this.world.desktop()) return false;
    const key = throttleKey(kind, title, body);
    const before = this.last.get(key);
    if (before !== undefined && now - before < kNotifyGapMs) return false;
    this.last.set(key, now);
    this.world.send(title, body).catch(() => undefined);
    return true;
  }
}

// Asks the shell for the permission; true only when the answer is exactly true, a failure
// counts as refused.
export async function askNotifyPermission(call: (method: string, params: Record<string, unknown>) => Promise<unknown>): Promise<boolean> {
  try {
    return (await call("notify_permission", { ask: true })) === true;
  } catch {
    return false;
  }
}
