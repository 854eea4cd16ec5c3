// The report as a text file, in the language the settings name.
import { cleanFileName } from "../dashboard/document/screen_file";
import { translate } from "../i18n";
import { lapTimeText } from "../viewer/time_text";
import { type BlockFormat, distanceText, fixed, kmhText } from "./format";
import { findingTexts } from "./finding_text";
import { groupFindings } from "./groups";
import type { SessionReport } from "./types";

const seconds2 = (f: BlockFormat, ms: number | null) => fixed(f.lang, ms === null ? null : ms / 1000, 2, " s");

export function reportText(f: BlockFormat, report: SessionReport, title: string): string {
  const tr = (key: string, values?: Record<string, string | number>) => translate(f.lang, key, values);
  const lines: string[] = [`${tr("report.title")} — ${title}`, ""];
  if (report.bestLap) {
    lines.push(`${tr("report.bestLap")}: ${lapTimeText(report.bestLap.timeMs)} (${tr("sessions.lap")} ${report.bestLap.lap})`);
  }
  if (report.theoreticalBestMs !== null) lines.push(`${tr("report.theoretical")}: ${lapTimeText(report.theoreticalBestMs)}`);
  if (report.consistencyMs !== null) lines.push(`${tr("report.consistency")}: ±${seconds2(f, report.consistencyMs)}`);
  lines.push("", tr("report.findings"));

  // A setup text is written at the first finding of its variant only.
  const setupShown = new Set<string>();
  const setupOnce = (variant: string, setup: string) => {
    if (!setup || setupShown.has(variant)) return "";
    setupShown.add(variant);
    return setup;
  };
  groupFindings(report.findings, "lap").forEach((group, i) => {
    const gain = group.gainMs !== null ? ` (≈ ${seconds2(f, group.gainMs)})` : "";
    const zone = group.zone !== null ? report.zones.find((z) => z.zone === group.zone) : undefined;
    if (group.zone !== null) {
      const at = zone ? fixed(f.lang, zone.startM, 0) : "—";
      lines.push(`${i + 1}. ${tr("report.zoneHead", { n: group.zone, m: at })}${gain}`);
      for (const finding of group.items) {
        const texts = findingTexts(f, finding, zone);
        lines.push(`   • ${texts.title}`);
        if (texts.how) lines.push(`     ${tr("report.how")} ${texts.how}`);
        const setup = setupOnce(texts.variant, texts.setup);
        if (setup) lines.push(`     ${tr("report.setup")} ${setup}`);
      }
      return;
    }
    const [finding] = group.items;
    if (!finding) return;
    const texts = findingTexts(f, finding);
    lines.push(`${i + 1}. ${texts.title}${gain}`);
    if (texts.how) lines.push(`   ${tr("report.how")} ${texts.how}`);
    const setup = setupOnce(texts.variant, texts.setup);
    if (setup) lines.push(`   ${tr("report.setup")} ${setup}`);
  });

  if (report.notes.length > 0) {
    lines.push("", tr("report.notes"));
    for (const note of report.notes) {
      const texts = findingTexts(f, note);
      lines.push(`• ${texts.title}${texts.how ? ` — ${texts.how}` : ""}`);
      if (texts.setup) lines.push(`  ${tr("report.setup")} ${texts.setup}`);
    }
  }
  if (report.zones.length > 0) {
    lines.push("", tr("report.zones"));
    for (const z of report.zones) {
      lines.push(
        `${tr("report.zone", { n: z.zone })} (${distanceText(f.lang, z.startM)}): ` +
          `${tr("report.brakePoint")} ${distanceText(f.lang, z.typical.startM)} / ${distanceText(f.lang, z.best.startM)} · ` +
          `${tr("report.minSpeed")} ${kmhText(f, z.typical.minKmh)} / ${kmhText(f, z.best.minKmh)} · ` +
          `${tr("report.loss")} ${seconds2(f, z.typicalLossMs)}`,
      );
    }
  }
  if (report.missing.length > 0) {
    const list = report.missing.map((group) => tr(`report.missing.${group}`)).join(", ");
    lines.push("", tr("report.missingNote", { list }));
  }
  return lines.join("\n");
}

// "relatorio-" and the session id's first eight characters, made safe for a file name.
export const reportFileName = (sessionId: string) => `relatorio-${cleanFileName(sessionId.slice(0, 8))}.txt`;
