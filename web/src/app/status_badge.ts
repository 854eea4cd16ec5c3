// The connection status badge of the top bar and the connection panel: tone, text and detail
// from the engine's status.
import type { EngineStatus } from "../../generated/events";
import { gameById } from "../registry";

export type BadgeTone = "ok" | "info" | "neutral" | "warn" | "err";

export interface Badge {
  tone: BadgeTone;
  text: string;
  detail: string;
}

type Translate = (key: string, values?: Record<string, string | number>) => string;
type BadgeStatus = Partial<Pick<EngineStatus, "state" | "source" | "game" | "discovering" | "messageKey" | "packetType" | "packetRate">>;

export function packetName(packet: string | null | undefined): string {
  return packet === "TILDE" ? "~" : (packet ?? "");
}

export function badgeTone(status: BadgeStatus | null): BadgeTone {
  const state = status?.state ?? "DISCONNECTED";
  if (state === "CONNECTED") return status?.source === "demo" ? "info" : "ok";
  if (state === "DISCONNECTED") return "neutral";
  if (state === "CONNECTING" || state === "WAITING_FOR_GAME") return "warn";
  return "err";
}

export function statusBadge(status: BadgeStatus | null, t: Translate): Badge {
  const tone = badgeTone(status);
  const state = status?.state ?? "DISCONNECTED";
  const source = status?.source ?? "none";
  const game = gameById(status?.game ?? "gt7");
  let text: string;
  if (source === "demo") text = t("status.demo");
  else if (source === "replay") text = t("status.replay");
  else if (status?.discovering === true && status.messageKey === "conn.msg.detecting") text = t("status.detecting");
  else text = t(`conn.state.${state}`, game ? { game: game.short } : undefined);
  let detail = "";
  const running = source !== "none";
  if (running && game && game.id !== "gt7") detail += ` · ${game.short}`;
  if (state === "CONNECTED") {
    const rate = Math.round(Number.isFinite(status?.packetRate) ? (status?.packetRate as number) : 0);
    const packet = !game || game.id === "gt7" ? packetName(status?.packetType) : "";
    detail += packet === "" ? ` · ${rate} Hz` : ` · ${packet} · ${rate} Hz`;
  }
  return { tone, text, detail };
}
