// The track maps card: the pack and world summaries in the title's tooltip, the update button
// (only when the build names a dataset) with its progress, and the data credits.
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import type { Progress } from "./datasets";

export interface PackInfo {
  layouts: number;
  surveyed: number;
  built: string;
}

export interface WorldInfo {
  circuits: number;
  built: string;
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const text = (value: unknown) => (typeof value === "string" ? value : "");

export function readPackInfo(answer: unknown): PackInfo | null {
  return isRecord(answer) ? { layouts: count(answer.layouts), surveyed: count(answer.surveyed), built: text(answer.built) } : null;
}

export function readWorldInfo(answer: unknown): WorldInfo | null {
  return isRecord(answer) ? { circuits: count(answer.circuits), built: text(answer.built) } : null;
}

// A year-month-day date in the user's language; "—" when absent or not a date.
export function dateText(built: string, language: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(built);
  if (!match) return "—";
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  if (Number.isNaN(date.getTime())) return "—";
  return date.toLocaleDateString(language === "pt-BR" ? "pt-BR" : "en-US", { timeZone: "UTC" });
}

export function packTooltip(pack: PackInfo | null, world: WorldInfo | null, language: string): string {
  const parts: string[] = [];
  if (pack) parts.push(t("tracks.pack.summary", { layouts: pack.layouts, surveyed: pack.surveyed, date: dateText(pack.built, language) }));
  parts.push(world ? t("tracks.pack.world", { n: world.circuits, date: dateText(world.built, language) }) : t("tracks.pack.worldNone"));
  return parts.join(" ");
}

export function progressText(step: Progress): string {
  return step.key === "tracks.pack.downloading" ? t(step.key, { n: step.n, total: step.total }) : t(step.key);
}

interface PackCardProps {
  pack: PackInfo | null;
  world: WorldInfo | null;
  language: string;
  canUpdate: boolean;
  progress: Progress | null;
  onUpdate: () => void;
}

export function PackCard({ pack, world, language, canUpdate, progress, onUpdate }: PackCardProps) {
  return (
    <section class="tracks-card" data-section="pack">
      <h3 title={packTooltip(pack, world, language)}>{t("tracks.pack.title")}</h3>
      {canUpdate && (
        <button type="button" data-action="update" title={t("tracks.pack.updateTip")} disabled={progress !== null} onClick={onUpdate}>
          {progress ? progressText(progress) : t("tracks.pack.update")}
        </button>
      )}
      <details>
        <summary>{t("tracks.pack.creditsTitle")}</summary>
        <p class="tracks-hint">{t("tracks.pack.credits")}</p>
      </details>
    </section>
  );
}
