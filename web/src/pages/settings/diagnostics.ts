// The connection diagnostics: label and value rows from the engine's status, "—" for what is
// not known.
import type { EngineStatus } from "../../../generated/events";
import { packetName } from "../../app/status_badge";
import { gameById } from "../../registry";

export interface DiagnosticRow {
  key: string; // the label's message key
  value: string;
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

const kDash = "—";

const known = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// "n ms" under a second, else seconds with one decimal.
export function ageText(ms: number | null | undefined): string {
  if (!known(ms)) return kDash;
  return ms < 1000 ? `${Math.round(ms)} ms` : `${(ms / 1000).toFixed(1)} s`;
}

const count = (value: unknown, locale: string) => (known(value) ? Math.round(value).toLocaleString(locale) : kDash);
const rate = (value: unknown) => (known(value) ? `${Math.round(value)} Hz` : kDash);
const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : kDash);

export function diagnosticRows(status: Partial<EngineStatus> | null, game: string, t: Translate, locale = "en", pcIp = ""): DiagnosticRow[] {
  const s = status ?? {};
  const rows: DiagnosticRow[] = [];
  const add = (key: string, value: string) => rows.push({ key, value });
  if (game !== "gt7") {
    add("diag.game", gameById(game)?.name ?? game);
    add("diag.port", known(s.localPort) && s.localPort > 0 ? String(s.localPort) : kDash);
    add("diag.packets", count(s.packetsReceived, locale));
    add("diag.rate", rate(s.packetRate));
    add("diag.age", ageText(s.lastPacketAgeMs));
    add("diag.ignored", count(s.ignoredPackets ?? 0, locale));
    if (pcIp !== "") add("diag.pcIp", pcIp);
    if (typeof s.lastError === "string" && s.lastError !== "") add("diag.lastError", s.lastError);
    return rows;
  }
  add("diag.psip", text(s.psIp));
  add("diag.port", String(known(s.localPort) && s.localPort > 0 ? s.localPort : 33740));
  add("diag.requested", s.requested ? packetName(s.requested) : kDash);
  add("diag.type", s.packetType ? packetName(s.packetType) : kDash);
  add("diag.packets", count(s.packetsReceived, locale));
  add("diag.rate", rate(s.packetRate));
  add("diag.age", ageText(s.lastPacketAgeMs));
  add("diag.id", known(s.packetId) ? String(s.packetId) : kDash);
  add("diag.dropped", count(s.droppedEstimate, locale));
  add("diag.loss", known(s.packetLossPct) ? `${s.packetLossPct.toFixed(1)} %` : kDash);
  add("diag.heartbeat", known(s.heartbeatsSent) ? t("diag.heartbeatSent", { n: s.heartbeatsSent, age: ageText(s.heartbeatAgeMs) }) : kDash);
  add("diag.decryptErrors", count(s.decryptErrors, locale));
  add("diag.ignored", count(s.ignoredPackets ?? 0, locale));
  if (typeof s.lastError === "string" && s.lastError !== "") add("diag.lastError", s.lastError);
  return rows;
}
