// The comparison's recorded context: the badge of counts, the cautions and the table of fields.
import { isRecord } from "../../host/types";
import { currentLanguage, t } from "../../i18n";
import { carDisplayName, trackDisplayName } from "../../i18n/names";
import { gameShortName } from "../../dashboard/templates/build";
import { fixed } from "../../report/format";
import { formatSetupValue, setupLabel } from "../../setups/setup_items";
import { isSessionType } from "../sessions/filters";
import { compareContext, type ContextRow, type ContextRowId, knownText, usableSetup } from "./compare_context";

const kSources: Record<string, string> = { live: "compare.context.live", imported: "compare.context.imported", demo: "compare.context.demo", replay: "compare.context.replay" };
const kOrigins: Record<string, string> = { telemetry: "compare.context.telemetry", manual: "compare.context.manual", legacy: "compare.context.legacy" };
const kUnrecorded: readonly ContextRowId[] = ["gameVersion", "bop", "weather", "tyreCompound"];

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (isRecord(v) ? v : {});

function cellText(id: ContextRowId, c: Rec): string {
  const lang = currentLanguage();
  const session = rec(c.session);
  const unknown = t("compare.context.unknown");
  if (kUnrecorded.includes(id)) return t("compare.context.notRecorded");
  switch (id) {
    case "game":
      return knownText(session.gameId) ? gameShortName(session.gameId) : unknown;
    case "car":
      return knownText(session.carKey) && knownText(session.carName) ? carDisplayName(session.carName, lang) : unknown;
    case "track":
      return knownText(session.trackKey) && knownText(session.trackName) ? trackDisplayName(session.trackName, lang) : unknown;
    case "sessionType":
      return knownText(session.sessionType) && isSessionType(session.sessionType) ? t(`history.type.${session.sessionType}`) : unknown;
    case "source":
      return typeof session.source === "string" && kSources[session.source] ? t(kSources[session.source] as string) : unknown;
    case "contextOrigin":
      return typeof session.contextOrigin === "string" && kOrigins[session.contextOrigin] ? t(kOrigins[session.contextOrigin] as string) : unknown;
    case "fuel": {
      const fuel = rec(c.fuelAtFirstSample);
      if (typeof fuel.value !== "number" || !Number.isFinite(fuel.value)) return unknown;
      const unit = knownText(c.fuelUnit) ? c.fuelUnit : t("compare.context.unknownUnit");
      const at = typeof fuel.atMs === "number" && Number.isFinite(fuel.atMs) ? ` · ${t("compare.context.sampleAt", { seconds: fixed(lang, fuel.atMs / 1000, 2) })}` : "";
      return `${fixed(lang, fuel.value, 1)} ${unit}${at}`;
    }
    case "setup": {
      const setup = usableSetup(rec(c.summary).setup);
      return setup ? t("compare.context.setupCount", { n: setup.size }) : unknown;
    }
    default:
      return unknown;
  }
}

function statusText(row: ContextRow): string {
  const base = t(`compare.context.${row.status}`);
  return row.partial && row.status !== "unknown" ? `${base} · ${t("compare.context.partial")}` : base;
}

function setupValue(setup: unknown, key: string): string {
  const found = Array.isArray(setup) ? setup.find((item) => isRecord(item) && item.key === key) : undefined;
  return isRecord(found) && typeof found.value === "number" && Number.isFinite(found.value) ? formatSetupValue(key, found.value) : t("compare.context.unknown");
}

export function ContextPanel({ contexts, names }: { contexts: readonly unknown[]; names: readonly [string, string] }) {
  const [ca, cb] = [rec(contexts[0]), rec(contexts[1])];
  const cmp = compareContext(ca, cb);
  const warn = cmp.counts.different > 0 || cmp.cautions.length > 0;
  return (
    <section class="analysis-context" data-part="context">
      <h4>
        {t("compare.context.title")}{" "}
        <span class={warn ? "analysis-badge analysis-badge-warn" : "analysis-badge"} data-context="counts">
          {t("compare.context.counts", cmp.counts)}
        </span>
      </h4>
      <p class="analysis-hint">{t("compare.context.hint")}</p>
      {cmp.cautions.length > 0 && (
        <ul class="analysis-cautions">
          {cmp.cautions.map((c) => (
            <li key={`${c.side}-${c.kind}`} data-caution={c.kind}>
              {t(`compare.context.caution.${c.kind}`, { side: c.side === 0 ? "A" : "B" })}
            </li>
          ))}
        </ul>
      )}
      <details>
        <summary>{t("compare.context.inspect")}</summary>
        <table class="analysis-table">
          <thead>
            <tr>
              <th>{t("compare.context.field")}</th>
              <th>A · {names[0]}</th>
              <th>B · {names[1]}</th>
              <th>{t("compare.context.status")}</th>
            </tr>
          </thead>
          <tbody>
            {cmp.rows.map((row) => (
              <tr key={row.id} data-row={row.id} data-status={row.status}>
                <td>{t(`compare.context.${row.id}`)}</td>
                <td>{cellText(row.id, ca)}</td>
                <td>{cellText(row.id, cb)}</td>
                <td>{statusText(row)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p class="analysis-hint">{t("compare.context.limits")}</p>
        <p class="analysis-hint">{t("compare.context.setupHint")}</p>
        {cmp.setupDifferences.length > 0 && (
          <details>
            <summary>{t("compare.context.setupChanges")}</summary>
            <table class="analysis-table">
              <tbody>
                {cmp.setupDifferences.map((key) => (
                  <tr key={key}>
                    <td>{setupLabel(key, currentLanguage())}</td>
                    <td>{setupValue(rec(ca.summary).setup, key)}</td>
                    <td>{setupValue(rec(cb.summary).setup, key)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </details>
        )}
      </details>
    </section>
  );
}
