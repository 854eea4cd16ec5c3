// The fuel calculator: the race length, lap time and fuel per lap in, the fuel to start with
// and, past one tank, the stops and what to add at each.
import { useState } from "preact/hooks";

import { telemetry } from "../../host";
import { t } from "../../i18n";
import { type FuelInput, fuelPlan, gameFuelUnit, sessionNumbers } from "../../strategy/fuel";
import { parseLapTime } from "../../strategy/lap_time";
import { lapTimeText } from "../../viewer/time_text";
import { toolsText } from "./texts";

const fuelText = (value: number, unit: string) => `${value.toFixed(1)} ${unit}`;

function readNumbers(unit: string) {
  return sessionNumbers(
    {
      avgRolling: telemetry.readId("fuel.avgRolling"),
      avgAll: telemetry.readId("fuel.avgAll"),
      perLapGame: telemetry.readId("fuel.perLapGame"),
      capacity: telemetry.readId("fuel.capacity"),
      lapTimes: (telemetry.session?.laps ?? []).map((lap) => ({ timeMs: lap.timeMs ?? Number.NaN, valid: lap.valid })),
    },
    unit,
  );
}

// A number field's value: `empty` when emptied, else the number within [low, high].
function fieldNumber(text: string, empty: number, low: number, high: number): number {
  if (text.trim() === "") return empty;
  const value = Number(text);
  return Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : empty;
}

export function FuelCalculator({ game }: { game: string }) {
  const unit = gameFuelUnit(game);
  const [input, setInput] = useState<FuelInput>({ mode: "laps", laps: 20, minutes: 30, lapMs: 90_000, extraLap: true, perLap: unit === "%" ? 5 : 2.5, tank: 100, marginLaps: 1 });
  const [lapText, setLapText] = useState(lapTimeText(90_000));
  const change = (patch: Partial<FuelInput>) => setInput((old) => ({ ...old, ...patch }));
  const plan = fuelPlan(input);
  const known = readNumbers(unit);
  const useSession = () => {
    const numbers = readNumbers(unit);
    const patch: Partial<FuelInput> = {};
    if (numbers.perLap !== null) patch.perLap = numbers.perLap;
    if (numbers.tank !== null) patch.tank = numbers.tank;
    if (numbers.lapMs !== null) {
      patch.lapMs = numbers.lapMs;
      setLapText(lapTimeText(numbers.lapMs));
    }
    change(patch);
  };
  const number = (name: keyof FuelInput, empty: number, low: number, high: number, step: number, label: string) => (
    <label class="tools-field">
      <span>{label}</span>
      <input
        type="number"
        name={name}
        min={low}
        max={high === Number.POSITIVE_INFINITY ? undefined : high}
        step={step}
        value={String(input[name])}
        onChange={(event) => change({ [name]: fieldNumber(event.currentTarget.value, empty, low, high) })}
      />
    </label>
  );
  return (
    <section class="tools-card" data-tool="fuel">
      <h3>{t("tools.fuel")}</h3>
      <p class="tools-hint">{t("tools.fuelHint", { unit })}</p>
      <div class="tools-form">
        <fieldset class="tools-field">
          <legend>{toolsText("fuel.raceLength")}</legend>
          <label class="tools-check">
            <input type="radio" name="fuel-mode" checked={input.mode === "laps"} onChange={() => change({ mode: "laps" })} />
            {t("tools.byLaps")}
          </label>
          <label class="tools-check">
            <input type="radio" name="fuel-mode" checked={input.mode === "time"} onChange={() => change({ mode: "time" })} />
            {t("tools.byTime")}
          </label>
        </fieldset>
        {input.mode === "laps" ? (
          number("laps", 1, 1, 2000, 1, toolsText("fuel.laps"))
        ) : (
          <>
            {number("minutes", 1, 1, 1440, 1, `${toolsText("fuel.duration")} (min)`)}
            <label class="tools-check">
              <input type="checkbox" name="extraLap" checked={input.extraLap} onChange={(event) => change({ extraLap: event.currentTarget.checked })} />
              {t("tools.extraLap")}
            </label>
          </>
        )}
        <label class="tools-field">
          <span>{toolsText("fuel.lapTime")}</span>
          <input
            type="text"
            name="lapTime"
            placeholder="1:30.000"
            value={lapText}
            onInput={(event) => setLapText(event.currentTarget.value)}
            onBlur={() => {
              const ms = parseLapTime(lapText);
              if (ms !== null && ms > 0) change({ lapMs: ms });
              setLapText(lapTimeText(ms !== null && ms > 0 ? ms : input.lapMs));
            }}
          />
        </label>
        {number("perLap", 0, 0, Number.POSITIVE_INFINITY, 0.1, `${toolsText("fuel.perLap")} (${unit})`)}
        {number("tank", 0, 0, Number.POSITIVE_INFINITY, 1, `${toolsText("fuel.tank")} (${unit})`)}
        {number("marginLaps", 0, 0, 10, 0.5, toolsText("fuel.margin"))}
        <button type="button" data-action="use-session" disabled={known.perLap === null && known.lapMs === null} onClick={useSession}>
          {t("tools.fromSession")}
        </button>
      </div>
      {plan === null ? (
        <p class="tools-hint" data-fuel="missing">
          {t("tools.fuelMissing")}
        </p>
      ) : (
        <div class="tools-result" data-fuel="plan">
          <p>
            {t("tools.startWith")} <strong data-fuel="start">{fuelText(plan.stints[0]?.fuelAtStart ?? 0, unit)}</strong>
          </p>
          <p>{toolsText("fuel.lapsTotal", { n: plan.raceLaps, v: fuelText(plan.total, unit) })}</p>
          {plan.overTank && <p class="tools-warning">{t("tools.overTank")}</p>}
          {plan.stops > 0 && (
            <>
              <p>{toolsText("fuel.stops", { n: plan.stops })}</p>
              <table class="tools-table" data-table="fuel-stints">
                <tbody>
                  {plan.stints.map((stint, at) => (
                    <tr key={String(at)}>
                      <th>{at + 1}</th>
                      <td>
                        {stint.laps} {t("tools.lapsUnit")}
                      </td>
                      <td>{at === 0 ? `${fuelText(stint.fuelAtStart, unit)} ${toolsText("fuel.start")}` : `+${fuelText(stint.add, unit)}`}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </>
          )}
        </div>
      )}
    </section>
  );
}
