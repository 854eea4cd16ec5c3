// The race strategy planner, on the Tools page and in the stints view: a baseline from a stored
// session (pace, fuel, the measured pit loss), the race inputs, up to three scenarios compared
// by a modelled race time and the selected plan's stint and pit schedule.
import { useEffect, useState } from "preact/hooks";

import { call, currentHost } from "../host";
import { isRecord } from "../host/types";
import { t } from "../i18n";
import { readSessionRow, type SessionRow } from "../pages/sessions/answers";
import { settings } from "../settings/current";
import { updateManualPitLoss } from "../settings/helpers";
import { lapTimeText } from "../viewer/time_text";
import { type Baseline, stintsBaseline } from "./baseline";
import { clockText, fuelAmount, gapText, raceTimeText, shortNumber } from "./format";
import { parseLapTime } from "./lap_time";
import { offeredPitLoss, rememberPitLoss, sessionTrackKey } from "./pit_loss";
import { kStrategyDefaults, type Plan, planStrategy, type StrategyInput } from "./plan";
import { readStints, type StintsAnswer } from "./stints";
import { plannerText } from "./texts";

export interface StrategyPlannerProps {
  // A fixed fuel unit; absent: the user chooses one.
  unit?: string;
  // A stints answer when embedded in the stints view, with its session.
  source?: StintsAnswer;
  sessionId?: string;
  // The current game (the Tools page).
  game?: string;
}

const kMaxChoices = 60;
const kUnits = ["", "L", "kg", "%"];

interface Track {
  key: string | null;
  name: string;
}

function choiceName(row: SessionRow): string {
  const date = Number.isFinite(row.startedMs) ? new Date(row.startedMs).toLocaleDateString() : "";
  return [row.trackName || row.trackKey, row.carName || row.carKey, date, `${row.laps} ${plannerText("laps")}`].filter((part) => part !== "").join(" · ");
}

function trackOf(row: SessionRow | undefined): Track {
  if (!row) return { key: null, name: "" };
  return { key: sessionTrackKey(row.gameId, row.trackKey, row.trackName), name: row.trackName || row.trackKey };
}

function readRows(answer: unknown): SessionRow[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .slice(0, 10_000)
    .map(readSessionRow)
    .filter((row): row is SessionRow => row !== undefined);
}

// The session list and the chosen session's baseline; answers for an older choice are dropped.
function useBaseline(props: StrategyPlannerProps) {
  const [rows, setRows] = useState<SessionRow[]>([]);
  const [chosen, setChosen] = useState(props.sessionId ?? "");
  const [answer, setAnswer] = useState<StintsAnswer | null>(props.source ?? null);
  const [track, setTrack] = useState<Track>({ key: null, name: "" });
  const embedded = props.source !== undefined;
  useEffect(() => {
    if (embedded || currentHost().kind === "none") return;
    let current = true;
    call("list_sessions").then(
      (value) => {
        if (!current) return;
        const list = readRows(value)
          .filter((row) => row.laps > 0 && row.driver === null && (!props.game || row.gameId === "" || row.gameId === props.game))
          .slice(0, kMaxChoices);
        setRows(list);
        setChosen((old) => old || list[0]?.id || "");
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [props.game, embedded]);
  useEffect(() => {
    const row = rows.find((entry) => entry.id === chosen);
    if (embedded) {
      setAnswer(props.source ?? null);
    } else setAnswer(null);
    setTrack(trackOf(row));
    if (chosen === "" || currentHost().kind === "none") return;
    let current = true;
    if (!row)
      call("session_metadata", { sessionId: chosen }).then(
        (value) => {
          if (current && isRecord(value)) {
            const meta = readSessionRow({ id: chosen, ...value });
            if (meta) setTrack(trackOf(meta));
          }
        },
        () => undefined,
      );
    if (!embedded)
      call("session_stints", { sessionId: chosen }).then(
        (value) => {
          if (current) setAnswer(readStints(value));
        },
        () => undefined,
      );
    return () => {
      current = false;
    };
  }, [chosen, rows, embedded ? props.source : null]);
  return { rows, chosen, setChosen, answer, track, embedded };
}

const kNoBaseline: Baseline = { lapMs: null, perLap: null, paceSamples: 0, fuelSamples: 0, unknownPit: 0, losses: [], medianS: null };

export function StrategyPlanner(props: StrategyPlannerProps) {
  const { rows, chosen, setChosen, answer, track, embedded } = useBaseline(props);
  const [input, setInput] = useState<StrategyInput>(kStrategyDefaults);
  const [lapText, setLapText] = useState("");
  const [ownUnit, setOwnUnit] = useState("");
  const [selected, setSelected] = useState<number | null>(null);
  const unit = props.unit ?? ownUnit;
  const baseline = answer ? stintsBaseline(answer) : kNoBaseline;
  const sessionId = embedded ? (props.sessionId ?? "") : chosen;
  const { pitLosses, pitLossManual } = settings.value;
  const manual = track.key === null ? undefined : pitLossManual.find((entry) => entry.key === track.key);
  const learned = track.key === null ? undefined : pitLosses.find((entry) => entry.key === track.key);
  const offered = offeredPitLoss(track.key, baseline.medianS, pitLosses, pitLossManual);
  useEffect(() => {
    if (!answer || sessionId === "") return;
    const next = rememberPitLoss(settings.value.pitLosses, track.key, track.name, sessionId, baseline, Date.now());
    if (next !== settings.value.pitLosses) settings.set({ pitLosses: next });
  }, [answer, track.key, sessionId]);

  const change = (patch: Partial<StrategyInput>) => {
    setInput((old) => ({ ...old, ...patch }));
    setSelected(null);
  };
  const result = unit === "" ? null : planStrategy(input, unit);
  const best = result?.plans.find((plan) => plan.stops === result.bestStops);
  const shown = result?.plans.find((plan) => plan.stops === (selected ?? result.bestStops));
  const fuelMax = unit === "%" ? 100 : 10_000;
  const tankMax = unit === "%" ? 100 : 1_000_000;
  const number = (name: keyof StrategyInput, label: string, max: number, step = 1) => (
    <label class="tools-field">
      <span>{label}</span>
      <input
        type="number"
        name={name}
        min={0}
        max={max}
        step={step}
        value={String(input[name])}
        onChange={(event) => {
          const text = event.currentTarget.value;
          const value = text.trim() === "" ? 0 : Number(text);
          change({ [name]: Number.isFinite(value) ? Math.min(max, Math.max(0, value)) : 0 });
        }}
      />
    </label>
  );
  const useMeasured = () => {
    const patch: Partial<StrategyInput> = {};
    if (baseline.lapMs !== null) {
      patch.lapMs = Math.round(baseline.lapMs);
      setLapText(lapTimeText(patch.lapMs));
    }
    if (baseline.perLap !== null && answer?.fuelUnit === unit) patch.perLap = Math.round(baseline.perLap * 10_000) / 10_000;
    if (offered) patch.pitLossSeconds = offered.seconds;
    change(patch);
  };
  const trackName = track.name || track.key || "";
  return (
    <section class="tools-card strategy-planner" data-tool="strategy">
      <h3>{t("strategy.title")}</h3>
      {!embedded && (
        <label class="tools-field">
          <span>{t("strategy.fromSession")}</span>
          <select name="strategy-session" value={chosen} onChange={(event) => setChosen(event.currentTarget.value)}>
            <option value="">{plannerText("none")}</option>
            {rows.map((row) => (
              <option key={row.id} value={row.id}>
                {choiceName(row)}
              </option>
            ))}
          </select>
        </label>
      )}
      {answer && (
        <div class="tools-baseline" data-strategy="baseline">
          <p>{plannerText("baselineLine", { pace: baseline.paceSamples, fuel: baseline.fuelSamples })}</p>
          <p data-strategy="pit-line">
            {manual
              ? t("strategy.pitManual", { track: trackName, s: manual.seconds })
              : baseline.medianS === null
                ? learned
                  ? t("strategy.pitRemembered", { track: trackName, s: learned.seconds, n: learned.stops })
                  : t("strategy.pitUnknown")
                : t("strategy.pitMeasured", { s: baseline.medianS, n: baseline.losses.length })}
          </p>
          {(baseline.unknownPit > 0 || answer.truncated || answer.traceLimited) && <p class="tools-hint">{t("strategy.partial")}</p>}
          <button type="button" data-action="use-measured" disabled={baseline.lapMs === null && baseline.perLap === null && offered === null} onClick={useMeasured}>
            {t("strategy.usePit")}
          </button>
        </div>
      )}
      {props.unit === undefined && (
        <label class="tools-field">
          <span>{t("strategy.unit")}</span>
          <select
            name="strategy-unit"
            value={ownUnit}
            onChange={(event) => {
              setOwnUnit(event.currentTarget.value);
              change({ perLap: 0, tank: 0 });
            }}
          >
            {kUnits.map((choice) => (
              <option key={choice} value={choice}>
                {choice === "" ? "—" : choice}
              </option>
            ))}
          </select>
        </label>
      )}
      <div class="tools-form">
        <fieldset class="tools-field">
          <legend>{plannerText("raceLength")}</legend>
          <label class="tools-check">
            <input type="radio" name="strategy-mode" checked={input.mode === "laps"} onChange={() => change({ mode: "laps" })} />
            {t("tools.byLaps")}
          </label>
          <label class="tools-check">
            <input type="radio" name="strategy-mode" checked={input.mode === "time"} onChange={() => change({ mode: "time" })} />
            {t("tools.byTime")}
          </label>
        </fieldset>
        {input.mode === "laps" ? (
          number("laps", plannerText("raceLaps"), 2000)
        ) : (
          <>
            {number("minutes", plannerText("duration"), 1440)}
            <label class="tools-check">
              <input type="checkbox" name="strategy-extraLap" checked={input.extraLap} onChange={(event) => change({ extraLap: event.currentTarget.checked })} />
              {t("tools.extraLap")}
            </label>
          </>
        )}
        <label class="tools-field">
          <span>{t("strategy.lapTime")}</span>
          <input
            type="text"
            name="strategy-lapTime"
            placeholder="1:30.000"
            value={lapText}
            onInput={(event) => setLapText(event.currentTarget.value)}
            onChange={(event) => change({ lapMs: parseLapTime(event.currentTarget.value) ?? 0 })}
          />
        </label>
        {number("perLap", plannerText("perLap", { unit }), fuelMax, 0.1)}
        {number("tank", plannerText("tank", { unit }), tankMax)}
        {number("marginLaps", t("strategy.reserve"), 10, 0.5)}
        <label class="tools-check">
          <input type="checkbox" name="refuelling" checked={input.refuelling} onChange={(event) => change({ refuelling: event.currentTarget.checked })} />
          {t("strategy.refuelling")}
        </label>
        {number("pitLossSeconds", t("strategy.pitLoss"), 3600)}
        {number("minimumStops", t("strategy.minimumStops"), 50)}
        {number("maxStintLaps", t("strategy.maxStint"), 2000)}
        {number("degradationSeconds", t("strategy.degradation"), 120, 0.1)}
      </div>
      {track.key !== null && input.pitLossSeconds > 0 && input.pitLossSeconds !== manual?.seconds && (
        <button
          type="button"
          data-action="save-pit"
          onClick={() => settings.set({ pitLossManual: updateManualPitLoss(settings.value.pitLossManual, track.key ?? "", trackName, input.pitLossSeconds, Date.now()) })}
        >
          {t("strategy.pitManualSave", { s: shortNumber(input.pitLossSeconds, 1), track: trackName })}
        </button>
      )}
      {manual && (
        <button
          type="button"
          data-action="clear-pit"
          onClick={() => settings.set({ pitLossManual: updateManualPitLoss(settings.value.pitLossManual, track.key ?? "", trackName, null, Date.now()) })}
        >
          {t("strategy.pitManualClear")}
        </button>
      )}
      <p class="tools-hint">{t("strategy.assumptions")}</p>
      {input.mode === "time" && <p class="tools-hint">{t("strategy.timed")}</p>}
      {result === null ? (
        <p class="tools-hint" data-strategy="unit">
          {t("strategy.chooseUnit")}
        </p>
      ) : result.error !== null ? (
        <p class="tools-warning" data-strategy-error={result.error}>
          {t(`strategy.error.${result.error}`)}
        </p>
      ) : (
        <Scenarios plans={result.plans} best={best} shown={shown} unit={unit} timed={input.mode === "time"} onSelect={setSelected} />
      )}
    </section>
  );
}

function Scenarios({
  plans,
  best,
  shown,
  unit,
  timed,
  onSelect,
}: {
  plans: Plan[];
  best: Plan | undefined;
  shown: Plan | undefined;
  unit: string;
  timed: boolean;
  onSelect: (stops: number) => void;
}) {
  return (
    <>
      <h4>{t("strategy.comparison")}</h4>
      <table class="tools-table" data-table="scenarios">
        <thead>
          <tr>
            <th>{t("strategy.stops")}</th>
            <th>{t("strategy.startFuel")}</th>
            <th>{t("strategy.totalTime")}</th>
            <th>{t("strategy.delta")}</th>
          </tr>
        </thead>
        <tbody>
          {plans.map((plan) => (
            <tr key={String(plan.stops)} data-stops={plan.stops} aria-selected={plan === shown}>
              <td>
                <button type="button" aria-pressed={plan === shown} onClick={() => onSelect(plan.stops)}>
                  {plannerText("stopsN", { n: plan.stops })}
                </button>
                {plan === best && <small>{t("strategy.fastest")}</small>}
              </td>
              <td>{fuelAmount(plan.startFuel, unit)}</td>
              <td>{raceTimeText(plan.totalMs)}</td>
              <td>{gapText(plan.totalMs - (best?.totalMs ?? plan.totalMs))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {shown && <PlanDetail plan={shown} unit={unit} timed={timed} />}
    </>
  );
}

function PlanDetail({ plan, unit, timed }: { plan: Plan; unit: string; timed: boolean }) {
  return (
    <div data-strategy="plan">
      <h4>{plannerText("plan", { n: plan.stops })}</h4>
      <p>
        {plannerText("summary", {
          laps: plan.raceLaps,
          pit: `${shortNumber(plan.pitMs / 1000, 1)} s`,
          degradation: `${shortNumber(plan.degradationMs / 1000, 1)} s`,
          fuel: fuelAmount(plan.finishFuel, unit),
        })}
      </p>
      <h4>{t("strategy.schedule")}</h4>
      <table class="tools-table" data-table="schedule">
        <thead>
          <tr>
            <th>{plannerText("lapsColumn")}</th>
            <th>{t("strategy.startFuel")}</th>
            <th>{plannerText("added")}</th>
            <th>{plannerText("endFuel")}</th>
            <th>{plannerText("clock")}</th>
            <th>{plannerText("action")}</th>
          </tr>
        </thead>
        <tbody>
          {plan.stints.map((stint, at) => (
            <tr key={String(at)}>
              <td>{`${stint.fromLap}–${stint.toLap}`}</td>
              <td>{fuelAmount(stint.fuelAtStart, unit)}</td>
              <td>{fuelAmount(stint.add, unit)}</td>
              <td>{fuelAmount(stint.fuelAtEnd, unit)}</td>
              <td>{`${clockText(stint.clockStartMs)} → ${clockText(stint.clockEndMs)}`}</td>
              <td>
                {at === plan.stints.length - 1
                  ? t("strategy.finish")
                  : timed
                    ? t("strategy.pitAtClock", { n: stint.toLap, time: clockText(stint.clockEndMs) })
                    : t("strategy.pitAfter", { n: stint.toLap })}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
