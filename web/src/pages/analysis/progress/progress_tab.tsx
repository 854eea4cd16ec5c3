// "Progress": lap-time figures of one own car and track over time, corner by corner progress
// and the evolution study over the sessions' best laps.
import { useEffect, useState } from "preact/hooks";

import { persistence } from "../../../app/persistence";
import { ui } from "../../../app/ui_store";
import { followingDriver } from "../../../dashboard/document/follow";
import { call } from "../../../host";
import { currentLanguage, t } from "../../../i18n";
import { carDisplayName, trackDisplayName } from "../../../i18n/names";
import { fixed, kmhText } from "../../../report/format";
import { useBestLaps, useLapZones } from "../../../report/lap_hooks";
import type { StudyLap } from "../../../report/study_laps";
import { StudyPanel } from "../../../report/view/study_panel";
import { settings } from "../../../settings/current";
import { lapTimeText, signedSeconds } from "../../../viewer/time_text";
import { mediumDateTime, shortDateTime } from "../rows";
import { type CornerProgress, dayEndMs, dayStartMs, firstMeasured, type ProgressSession, readCornerProgress, readProgress } from "./answers";
import { ProgressChart } from "./progress_chart";

interface Combo {
  gameId: string;
  carKey: string;
  trackKey: string;
  carName: string;
  trackName: string;
}

const comboKey = (c: Combo) => `${c.gameId}|${c.carKey}|${c.trackKey}`;

function readCombos(answer: unknown): Combo[] {
  if (!Array.isArray(answer)) return [];
  const seen = new Set<string>();
  const out: Combo[] = [];
  for (const v of answer) {
    if (typeof v !== "object" || v === null) continue;
    const r = v as Record<string, unknown>;
    if (r.own !== true) continue;
    const c = {
      gameId: String(r.gameId ?? ""),
      carKey: String(r.carKey ?? ""),
      trackKey: String(r.trackKey ?? ""),
      carName: String(r.carName ?? ""),
      trackName: String(r.trackName ?? ""),
    };
    if (seen.has(comboKey(c))) continue;
    seen.add(comboKey(c));
    out.push(c);
  }
  return out;
}

type Load<T> = { state: "loading" } | { state: "failed" } | { state: "ready"; value: T };

function useRequest<T>(method: string, params: unknown, read: (a: unknown) => T, key: string): [Load<T>, () => void] {
  const [retry, setRetry] = useState(0);
  const [load, setLoad] = useState<Load<T>>({ state: "loading" });
  useEffect(() => {
    if (params === null) return;
    let live = true;
    setLoad({ state: "loading" });
    call(method as "session_progress", params as never).then(
      (answer) => live && setLoad({ state: "ready", value: read(answer) }),
      () => live && setLoad({ state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [key, retry]);
  return [load, () => setRetry((n) => n + 1)];
}

type Metric = "bestLapMs" | "averageMs" | "consistencyMs";
type CornerMetric = "sectionMs" | "minSpeedKmh" | "brakePointM";

function Retry({ text, retry }: { text: string; retry: () => void }) {
  return (
    <p class="study-note study-warning">
      {text}{" "}
      <button type="button" onClick={retry}>
        {t("cornerProgress.retry")}
      </button>
    </p>
  );
}

function CornerSection({ data, dateText }: { data: CornerProgress; dateText: (ms: number) => string }) {
  const lang = currentLanguage();
  const f = { lang, units: settings.state.value.units, fuelUnit: "" };
  const [zone, setZone] = useState<number | null>(null);
  const [metric, setMetric] = useState<CornerMetric>("sectionMs");
  if (!data.reference || data.corners.length === 0) return <p class="study-note">{t("cornerProgress.empty")}</p>;
  const corner = data.corners.find((c) => c.zone === zone) ?? data.corners[0];
  if (!corner) return null;
  const format = (v: number) => (metric === "sectionMs" ? lapTimeText(v) : metric === "minSpeedKmh" ? kmhText(f, v) : fixed(lang, v, 1, " m"));
  const values = data.sessions.map((s) => s.corners.get(corner.zone)?.[metric] ?? null);
  const base = firstMeasured(values);
  const measured = values.filter((v) => v !== null).length;
  const reference = data.reference;
  const versus = (v: number | null) => {
    if (v === null || base === null) return "—";
    if (metric === "sectionMs") return `${signedSeconds((v - base) / 1000, 3)} s`;
    const d = v - base;
    const shown = metric === "minSpeedKmh" ? kmhText(f, d) : fixed(lang, d, 1, " m");
    return d > 0 ? `+${shown}` : shown;
  };
  return (
    <div data-progress="corners">
      {data.limited && <p class="analysis-hint">{t("cornerProgress.limited")}</p>}
      <p class="analysis-hint">{t("cornerProgress.method")}</p>
      <p class="analysis-hint">{t("cornerProgress.sections")}</p>
      <p class="analysis-hint">{t("cornerProgress.reference", { date: shortDateTime(reference.startedMs, lang), lap: reference.lap })}</p>
      <div class="analysis-toolbar">
        <select value={corner.zone} onChange={(event) => setZone(Number(event.currentTarget.value))}>
          {data.corners.map((c) => (
            <option key={c.zone} value={c.zone}>
              {t("report.zone", { n: c.zone })} · {fixed(lang, c.positionM, 0, " m")}
            </option>
          ))}
        </select>
        <button type="button" onClick={() => ui.openAnalysis({ tab: "lap", lap: reference, focus: { ...reference, fraction: corner.fromFraction } })}>
          {t("cornerProgress.openReference")}
        </button>
        <select value={metric} onChange={(event) => setMetric(event.currentTarget.value as CornerMetric)}>
          {(["sectionMs", "minSpeedKmh", "brakePointM"] as const).map((m) => (
            <option key={m} value={m}>
              {t(`cornerProgress.${m}`)}
            </option>
          ))}
        </select>
      </div>
      {measured < 2 && <p class="analysis-hint">{t("cornerProgress.noTrend")}</p>}
      <ProgressChart
        inputs={data.sessions.map((s, at) => ({ id: s.sessionId, time: s.startedMs, value: values[at] ?? null }))}
        label={t("cornerProgress.title")}
        format={format}
        empty={t("cornerProgress.noMeasurements")}
        dateText={dateText}
      />
      <table class="analysis-table" data-progress="corner-table">
        <caption>{t("cornerProgress.table")}</caption>
        <thead>
          <tr>
            <th>{t("analysis.session")}</th>
            <th>{t("analysis.lap")}</th>
            <th>{t("cornerProgress.sectionMs")}</th>
            <th>{t("cornerProgress.minSpeedKmh")}</th>
            <th>{t("cornerProgress.brakePointM")}</th>
            <th>{t("cornerProgress.delta")}</th>
          </tr>
        </thead>
        <tbody>
          {data.sessions.map((s, at) => {
            const c = s.corners.get(corner.zone);
            const source = s.source;
            return (
              <tr key={s.sessionId}>
                <td>
                  {source ? (
                    <button type="button" onClick={() => ui.openAnalysis({ tab: "lap", lap: source, focus: { ...source, fraction: corner.fromFraction } })}>
                      {s.title || dateText(s.startedMs)}
                    </button>
                  ) : (
                    s.title || dateText(s.startedMs)
                  )}
                  {!s.distanceCompatible && <small> · {t("cornerProgress.distanceMismatch")}</small>}
                </td>
                <td>{source ? source.lap : "—"}</td>
                <td>{c?.sectionMs == null ? "—" : lapTimeText(c.sectionMs)}</td>
                <td>{c?.minSpeedKmh == null ? "—" : kmhText(f, c.minSpeedKmh)}</td>
                <td>{c?.brakePointM == null ? "—" : fixed(lang, c.brakePointM, 1, " m")}</td>
                <td>{versus(values[at] ?? null)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p class="analysis-hint">{t("cornerProgress.gaps")}</p>
    </div>
  );
}

function Evolution({ sessions, dateText }: { sessions: readonly ProgressSession[]; dateText: (ms: number) => string }) {
  const newest = [...sessions].sort((p, q) => q.startedMs - p.startedMs).map((s) => ({ sessionId: s.sessionId, label: s.title || dateText(s.startedMs) }));
  const laps = useBestLaps(newest);
  const [picked, setPicked] = useState<[StudyLap | null, StudyLap | null]>([null, null]);
  const [focus, setFocus] = useState<number | null>(null);
  const record = laps && laps.length > 0 ? laps.reduce((best, lap) => (lap.timeMs > 0 && lap.timeMs < best.timeMs ? lap : best)) : null;
  const labelled = (laps ?? []).map((lap) => (lap === record ? { ...lap, label: `${lap.label} ★ ${t("corner.personalBest")}` } : lap));
  const a = picked[0] ?? labelled[0] ?? null;
  const recordLap = labelled.find((lap) => lap.sessionId === record?.sessionId && lap.lap === record?.lap) ?? null;
  const b = picked[1] ?? (recordLap && a && recordLap.sessionId !== a.sessionId ? recordLap : (labelled[1] ?? null));
  const zones = useLapZones(a);
  if (!laps || laps.length < 2) return null;
  return (
    <section data-progress="evolution">
      <h4>{t("corner.evolution")}</h4>
      <p class="analysis-hint">{t("corner.evolutionHint")}</p>
      <StudyPanel
        laps={labelled}
        a={a}
        b={b}
        pick={(side, lap) => setPicked(([pa, pb]) => (side === 0 ? [lap, pb] : [pa, lap]))}
        zones={zones}
        focusZone={focus}
        setFocusZone={setFocus}
        choiceLabels={[t("analysis.session"), t("corner.against")]}
      />
    </section>
  );
}

export function ProgressTab() {
  const lang = currentLanguage();
  const revision = persistence.revision.value;
  const following = followingDriver.value;
  const dateText = (ms: number) => mediumDateTime(ms, lang);
  const shortText = (ms: number) => shortDateTime(ms, lang);
  const [catalog, retryCatalog] = useRequest("session_catalog", {}, readCombos, `${revision}:${following}`);
  const [chosen, setChosen] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [metric, setMetric] = useState<Metric>("bestLapMs");
  const combos = catalog.state === "ready" ? catalog.value : [];
  const combo = combos.find((c) => comboKey(c) === chosen) ?? combos[0] ?? null;
  const params = combo ? { gameId: combo.gameId, carKey: combo.carKey, trackKey: combo.trackKey, fromMs: dayStartMs(from), toMs: dayEndMs(to) } : null;
  const key = `${JSON.stringify(params)}:${revision}:${following}`;
  const [progress, retryProgress] = useRequest("session_progress", params, readProgress, key);
  const [corners, retryCorners] = useRequest("corner_progress", params, readCornerProgress, key);
  if (catalog.state === "failed") return <Retry text={t("progress.loadFailed")} retry={retryCatalog} />;
  if (catalog.state === "loading") return <p class="study-note">{t("track.loading")}</p>;
  if (!combo)
    return (
      <p class="study-note" data-tab-body="progress">
        {t("progress.empty")}{" "}
        <button type="button" onClick={() => ui.setPage("sessions")}>
          {t("progress.organize")}
        </button>
      </p>
    );
  const sessions = progress.state === "ready" ? progress.value : [];
  const formatMs = (v: number) => lapTimeText(v);
  return (
    <div class="analysis-progress" data-tab-body="progress">
      <div class="analysis-toolbar">
        <label class="analysis-field">
          <span>{t("progress.combination")}</span>
          <select value={comboKey(combo)} onChange={(event) => setChosen(event.currentTarget.value)}>
            {combos.map((c) => (
              <option key={comboKey(c)} value={comboKey(c)}>
                {carDisplayName(c.carName, lang)} · {trackDisplayName(c.trackName, lang)}
              </option>
            ))}
          </select>
        </label>
        <label class="analysis-field">
          <span>{t("history.from")}</span>
          <input type="date" value={from} max={to || undefined} onInput={(event) => setFrom(event.currentTarget.value)} />
        </label>
        <label class="analysis-field">
          <span>{t("history.to")}</span>
          <input type="date" value={to} min={from || undefined} onInput={(event) => setTo(event.currentTarget.value)} />
        </label>
        <button
          type="button"
          onClick={() => {
            setFrom("");
            setTo("");
          }}
        >
          {t("history.clear")}
        </button>
      </div>
      {progress.state === "failed" && <Retry text={t("progress.loadFailed")} retry={retryProgress} />}
      {progress.state === "loading" && <p class="study-note">{t("track.loading")}</p>}
      {progress.state === "ready" && sessions.length === 0 && <p class="study-note">{t("progress.noSessions")}</p>}
      {sessions.length > 0 && (
        <>
          <select value={metric} onChange={(event) => setMetric(event.currentTarget.value as Metric)}>
            {(["bestLapMs", "averageMs", "consistencyMs"] as const).map((m) => (
              <option key={m} value={m}>
                {t(`progress.metric.${m}`)}
              </option>
            ))}
          </select>
          <ProgressChart
            inputs={sessions.map((s) => ({ id: s.sessionId, time: s.startedMs, value: s[metric] }))}
            label={t(`progress.metric.${metric}`)}
            format={formatMs}
            dateText={dateText}
          />
          <table class="analysis-table">
            <caption>{t("progress.table")}</caption>
            <thead>
              <tr>
                <th>{t("analysis.session")}</th>
                <th>{t("progress.lapCounts")}</th>
                <th>{t("progress.metric.bestLapMs")}</th>
                <th>{t("progress.metric.averageMs")}</th>
                <th>{t("progress.metric.consistencyMs")}</th>
                <th>{t("progress.valid")}</th>
                <th>{t("progress.excludedLaps")}</th>
              </tr>
            </thead>
            <tbody>
              {sessions.map((s) => (
                <tr key={s.sessionId}>
                  <td>
                    <button type="button" onClick={() => ui.openAnalysis({ tab: "report", sessionId: s.sessionId })}>
                      {s.title || dateText(s.startedMs)}
                    </button>
                  </td>
                  <td>
                    {s.eligibleLaps ?? "—"}/{s.totalLaps ?? "—"}
                  </td>
                  <td>{s.bestLapMs === null ? "—" : lapTimeText(s.bestLapMs)}</td>
                  <td>{s.averageMs === null ? "—" : lapTimeText(s.averageMs)}</td>
                  <td>{s.consistencyMs === null ? "—" : `${Number((s.consistencyMs / 1000).toFixed(3))} s`}</td>
                  <td>{s.validPercent === null ? "—" : `${Number(s.validPercent.toFixed(1))}%`}</td>
                  <td>{t("progress.samples", { invalid: s.invalidLaps ?? 0, estimated: s.estimatedLaps ?? 0 })}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p class="analysis-hint">{t("progress.eligibility")}</p>
        </>
      )}
      <section>
        <h4>{t("cornerProgress.title")}</h4>
        {corners.state === "failed" && <Retry text={t("cornerProgress.error")} retry={retryCorners} />}
        {corners.state === "loading" && <p class="study-note">{t("cornerProgress.loading")}</p>}
        {corners.state === "ready" && <CornerSection data={corners.value} dateText={shortText} />}
      </section>
      {sessions.length > 0 && <Evolution sessions={sessions} dateText={shortText} />}
    </div>
  );
}
