// The two overlay bars' rules: where the game overlay's buttons show, and the OBS address of the
// stream overlay (only from a real port).
export const kObsPath = "/?overlay=1&screen=6";

export function gameBarControls(hostKind: string, phone: boolean): boolean {
  return hostKind === "desktop" && !phone;
}

// `overlay_status`'s port only when it is an integer 1..65535.
export function validPort(port: unknown): number | undefined {
  return typeof port === "number" && Number.isInteger(port) && port >= 1 && port <= 65535 ? port : undefined;
}

export function obsAddress(status: unknown): string | undefined {
  const port = status !== null && typeof status === "object" ? validPort((status as { port?: unknown }).port) : undefined;
  return port === undefined ? undefined : `http://127.0.0.1:${port}${kObsPath}`;
}

export interface OverlayState {
  shown: boolean;
  editing: boolean;
}

export function readOverlayState(value: unknown, before: OverlayState): OverlayState {
  if (value === null || typeof value !== "object") return before;
  const { shown, editing } = value as { shown?: unknown; editing?: unknown };
  return { shown: typeof shown === "boolean" ? shown : before.shown, editing: typeof editing === "boolean" ? editing : before.editing };
}
