// The detailed analysis: the finding groups in lap order, the notes, the braking zones table
// and the time lost per lap.
import type { ComponentChildren } from "preact";

import { t } from "../../i18n";
import { lapTimeText } from "../../viewer/time_text";
import { type BlockFormat, distanceText, fixed, kmhText, kNoValue } from "../format";
import { findingTexts } from "../finding_text";
import { groupFindings } from "../groups";
import type { SessionReport } from "../types";

const gainBadge = (f: BlockFormat, ms: number | null) =>
  ms === null ? null : (
    <span class="report-badge" data-badge="gain">
      ≈ {fixed(f.lang, ms / 1000, 2, " s")}
    </span>
  );

// A setup text is shown at the first finding of its variant across all groups.
function setupOnce() {
  const shown = new Set<string>();
  return (variant: string, setup: string) => {
    if (setup === "" || shown.has(variant)) return "";
    shown.add(variant);
    return setup;
  };
}

function FindingBody({ title, how, setup }: { title: ComponentChildren; how: string; setup: string }) {
  return (
    <>
      <p class="report-finding-title">{title}</p>
      {how !== "" && (
        <p>
          <strong>{t("report.how")}</strong> {how}
        </p>
      )}
      {setup !== "" && (
        <p class="report-setup">
          <strong>{t("report.setup")}</strong> {setup}
        </p>
      )}
    </>
  );
}

export function FindingGroups({ f, report, focus, focused }: { f: BlockFormat; report: SessionReport; focus?: ((zone: number) => void) | undefined; focused?: number | null }) {
  const groups = groupFindings(report.findings, "lap");
  const once = setupOnce();
  return (
    <section class="report-findings" data-part="findings">
      <h4>{t("report.findings")}</h4>
      {groups.length === 0 && <p data-state="no-findings">{t("report.noFindings")}</p>}
      {groups.map((group, at) => {
        if (group.zone === null) {
          const [finding] = group.items;
          if (!finding) return null;
          const texts = findingTexts(f, finding);
          return (
            <article class="report-group" data-group="none" key={`none-${at}`}>
              <FindingBody
                title={
                  <>
                    {texts.title} {gainBadge(f, group.gainMs)}
                  </>
                }
                how={texts.how}
                setup={once(texts.variant, texts.setup)}
              />
            </article>
          );
        }
        const zoneNumber = group.zone;
        const zone = report.zones.find((z) => z.zone === zoneNumber);
        return (
          // biome-ignore lint/a11y/useKeyWithClickEvents: the zone's card in the study does the same by keyboard
          <article
            class="report-group"
            data-group={zoneNumber}
            key={`zone-${zoneNumber}`}
            data-focused={focused === zoneNumber || undefined}
            onClick={focus ? () => focus(zoneNumber) : undefined}
          >
            <h5>
              {t("report.zoneFrom", { n: zoneNumber, at: distanceText(f.lang, zone?.startM) })} {gainBadge(f, group.gainMs)}
            </h5>
            {group.items.map((finding, i) => {
              const texts = findingTexts(f, finding, zone);
              return <FindingBody key={i} title={texts.title} how={texts.how} setup={once(texts.variant, texts.setup)} />;
            })}
          </article>
        );
      })}
    </section>
  );
}

export function NotesSection({ f, report }: { f: BlockFormat; report: SessionReport }) {
  if (report.notes.length === 0) return null;
  return (
    <section class="report-notes" data-part="notes">
      <h4>{t("report.notes")}</h4>
      {report.notes.map((note, i) => {
        const texts = findingTexts(f, note);
        return (
          <article class="report-group" key={i} data-note={texts.variant}>
            <FindingBody title={texts.title} how={texts.how} setup={texts.setup} />
          </article>
        );
      })}
    </section>
  );
}

export function ZonesTable({ f, report }: { f: BlockFormat; report: SessionReport }) {
  if (report.zones.length === 0) return null;
  const pair = (a: string, b: string) => `${a} / ${b}`;
  const pct = (v: number) => fixed(f.lang, v, 0, " %");
  return (
    <section class="report-zones" data-part="zones">
      <h4>{t("report.brakingZones")}</h4>
      <div class="report-scroll">
        <table>
          <thead>
            <tr>
              <th>{t("report.zoneCol")}</th>
              <th>{t("report.brakePoint")}</th>
              <th>{t("report.peak")}</th>
              <th>{t("report.minSpeed")}</th>
              <th>{t("report.fullThrottle")}</th>
              <th>{t("report.spread")}</th>
              <th>{t("report.loss")}</th>
              <th>{t("report.bestIn")}</th>
            </tr>
          </thead>
          <tbody>
            {report.zones.map((z) => (
              <tr key={z.zone} data-zone={z.zone}>
                <td>
                  {t("report.zone", { n: z.zone })} <small>{distanceText(f.lang, z.startM)}</small>
                </td>
                <td>{pair(distanceText(f.lang, z.typical.startM), distanceText(f.lang, z.best.startM))}</td>
                <td>{pair(pct(z.typical.peakBrake), pct(z.best.peakBrake))}</td>
                <td>{pair(kmhText(f, z.typical.minKmh), kmhText(f, z.best.minKmh))}</td>
                <td>{pair(distanceText(f.lang, z.typical.fullThrottleM), distanceText(f.lang, z.best.fullThrottleM))}</td>
                <td>±{distanceText(f.lang, z.brakePointSpreadM)}</td>
                <td>{z.typicalLossMs >= 1 ? `+${fixed(f.lang, z.typicalLossMs / 1000, 2, " s")}` : kNoValue}</td>
                <td>
                  {t("report.lapOf", { n: z.bestLap })}
                  {z.lockupLaps > 0 && (
                    <span class="report-badge" data-badge="lockup">
                      {t("report.lockup", { n: z.lockupLaps })}
                    </span>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p class="report-hint">{t("report.zonesHint")}</p>
    </section>
  );
}

// One bar per lap: its share of the largest loss (at least 1 ms), at least 2 % wide.
export function lossBarWidth(lossMs: number, largestMs: number): number {
  return Math.max(2, (lossMs / Math.max(1, largestMs)) * 100);
}

export function LapLosses({ f, report }: { f: BlockFormat; report: SessionReport }) {
  if (!report.laps.some((lap) => lap.lossMs !== null)) return null;
  const largest = Math.max(1, ...report.laps.map((lap) => lap.lossMs ?? 0));
  return (
    <section class="report-losses" data-part="losses">
      <h4>{t("report.lapLoss")}</h4>
      <table>
        <tbody>
          {report.laps.map((lap, i) => (
            <tr key={i} data-lap={lap.lap}>
              <td>{lap.lap}</td>
              <td>{lapTimeText(lap.timeMs)}</td>
              <td class="report-bar-cell">{lap.lossMs !== null && <span class="report-bar" style={{ width: `${lossBarWidth(lap.lossMs, largest)}%` }} />}</td>
              <td>{lap.lossMs !== null ? `+${fixed(f.lang, lap.lossMs / 1000, 2, " s")}` : lap.valid ? t("report.notCompared") : t("report.invalid")}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
