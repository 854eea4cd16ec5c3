// The alerts a new document starts with. Names stay in English; messages follow the language.
import type { Pair } from "../../i18n/names";
import type { DashboardAlert } from "../document/types";

type AlertTemplate = Omit<DashboardAlert, "id" | "message" | "value2" | "sound"> & { message: (game: string) => Pair };

const fixed = (en: string, pt: string) => () => ({ en, pt });

export const kDefaultAlerts: readonly AlertTemplate[] = [
  { name: "Low fuel", enabled: true, channel: "fuel.lapsRemaining", op: "<", value: 1.5, message: fixed("LOW FUEL", "COMBUSTÍVEL BAIXO"), severity: "warning" },
  {
    name: "Fuel deficit",
    enabled: true,
    channel: "fuel.surplusLaps",
    op: "<",
    value: 0,
    message: fixed("FUEL DEFICIT", "COMBUSTÍVEL NÃO CHEGA AO FIM"),
    severity: "critical",
    showSec: 8,
  },
  {
    name: "Connection lost",
    enabled: true,
    channel: "connection.state",
    op: "==",
    // 6 is CONNECTION_LOST.
    value: 6,
    message: (game) => ({ en: `${game} CONNECTION LOST`, pt: `CONEXÃO COM O ${game} PERDIDA` }),
    severity: "critical",
  },
  { name: "Off track", enabled: true, channel: "alerts.offTrackSurface", op: "true", value: 0, message: fixed("OFF TRACK", "FORA DA PISTA"), severity: "warning" },
  { name: "Rev limit", enabled: false, channel: "flags.revLimitAlert", op: "true", value: 0, message: fixed("REV LIMIT", "LIMITADOR"), severity: "warning" },
  {
    name: "Excessive slip",
    enabled: false,
    channel: "tyres.slipAvg",
    op: ">",
    // Percent, the display unit of slip.
    value: 20,
    abs: true,
    message: fixed("EXCESSIVE SLIP", "PATINAGEM EXCESSIVA"),
    severity: "warning",
  },
  { name: "Wheel lock", enabled: false, channel: "alerts.lockup", op: "true", value: 0, message: fixed("WHEEL LOCK", "RODA TRAVANDO"), severity: "warning" },
];
