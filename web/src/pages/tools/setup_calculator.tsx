// The setup calculator: the car's details and how it feels in, a starting setup out, beside the
// setup in the car when F1 25 reports it. Its inputs live here and reset with the game.
import { useState } from "preact/hooks";

import { telemetry } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { differsFromSuggestion, inGameValue, readCarSetup } from "../../setups/in_game";
import {
  type Balance,
  type CarClass,
  type Drivetrain,
  kSetupCalcDefaults,
  type Priority,
  type SetupCalcInput,
  type SetupKind,
  type Surface,
  suggestSetup,
  type TrackKind,
} from "../../setups/setup_calc";
import { formatWithDigits, setupLabel } from "../../setups/setup_items";
import { kDash } from "../../viewer/time_text";
import { useTelemetryPart } from "../sessions/live";
import { toolsText } from "./texts";

const kDrivetrains: Drivetrain[] = ["FR", "MR", "RR", "FF", "AWD"];
const kBalances: Balance[] = ["understeer", "neutral", "oversteer"];
const kClasses: CarClass[] = ["road", "sport", "race"];
const kTracks: TrackKind[] = ["fast", "mixed", "tight"];
const kSurfaces: Surface[] = ["road", "dirt"];
const kPriorities: Priority[] = ["quali", "race"];

// An emptied number field: `empty` (50 for the front share, 0 for a spring bound).
function fieldNumber(text: string, empty: number): number {
  if (text.trim() === "") return empty;
  const value = Number(text);
  return Number.isFinite(value) ? value : empty;
}

function Choice<T extends string>({
  label,
  value,
  options,
  text,
  onChange,
  name,
}: {
  label: string;
  value: T;
  options: readonly T[];
  text: (option: T) => string;
  onChange: (value: T) => void;
  name: string;
}) {
  return (
    <label class="tools-field">
      <span>{label}</span>
      <select name={name} value={value} onChange={(event) => onChange(event.currentTarget.value as T)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {text(option)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function SetupCalculator({ kind }: { kind: SetupKind }) {
  const [input, setInput] = useState<SetupCalcInput>(kSetupCalcDefaults);
  const [frontText, setFrontText] = useState(String(kSetupCalcDefaults.frontPct));
  const [springText, setSpringText] = useState({ min: "", max: "" });
  const change = (patch: Partial<SetupCalcInput>) => setInput((old) => ({ ...old, ...patch }));
  const setupText = useTelemetryPart("meta", () => telemetry.text("car.setup") ?? "");
  const inGame = kind === "f1" ? readCarSetup(setupText) : [];
  const items = suggestSetup(kind, input);
  const forza = kind === "forza" || kind === "fh";
  const rangeValid = input.springMax > input.springMin && input.springMin >= 0;
  const language = currentLanguage();
  return (
    <section class="tools-card" data-tool="setup">
      <h3>{t("tools.setup")}</h3>
      <div class="tools-form">
        {kind !== "f1" && (
          <>
            <label class="tools-field">
              <span>{t("tools.frontWeight")}</span>
              <span class="tools-unit-field">
                <input
                  type="number"
                  name="frontPct"
                  min={30}
                  max={70}
                  value={frontText}
                  onInput={(event) => {
                    setFrontText(event.currentTarget.value);
                    change({ frontPct: fieldNumber(event.currentTarget.value, 50) });
                  }}
                />
                %
              </span>
            </label>
            <Choice
              name="drivetrain"
              label={t("tools.drivetrain")}
              value={input.drivetrain}
              options={kDrivetrains}
              text={(dt) => t(`tools.dt.${dt}`)}
              onChange={(drivetrain) => change({ drivetrain })}
            />
          </>
        )}
        {kind === "gt7" && (
          <Choice
            name="carClass"
            label={t("tools.carClass")}
            value={input.carClass}
            options={kClasses}
            text={(c) => t(`tools.class.${c}`)}
            onChange={(carClass) => change({ carClass })}
          />
        )}
        {kind === "fh" && (
          <Choice
            name="surface"
            label={t("tools.surface")}
            value={input.surface}
            options={kSurfaces}
            text={(s) => t(`tools.surface.${s}`)}
            onChange={(surface) => change({ surface })}
          />
        )}
        {forza && (
          <fieldset class="tools-field">
            <legend>{t("tools.springRange")}</legend>
            {(["min", "max"] as const).map((end) => (
              <input
                key={end}
                type="number"
                name={`spring-${end}`}
                min={0}
                placeholder={toolsText(end === "min" ? "spring.min" : "spring.max")}
                value={springText[end]}
                onInput={(event) => {
                  const text = event.currentTarget.value;
                  setSpringText((old) => ({ ...old, [end]: text }));
                  change(end === "min" ? { springMin: fieldNumber(text, 0) } : { springMax: fieldNumber(text, 0) });
                }}
              />
            ))}
          </fieldset>
        )}
        {kind === "f1" && (
          <>
            <Choice name="track" label={t("tools.trackKind")} value={input.track} options={kTracks} text={(k) => t(`tools.track.${k}`)} onChange={(track) => change({ track })} />
            <label class="tools-check">
              <input type="checkbox" name="wet" checked={input.wet} onChange={(event) => change({ wet: event.currentTarget.checked })} />
              {t("tools.wet")}
            </label>
          </>
        )}
        <Choice
          name="balance"
          label={t("tools.balance")}
          value={input.balance}
          options={kBalances}
          text={(b) => t(`tools.balance.${b}`)}
          onChange={(balance) => change({ balance })}
        />
        <Choice
          name="priority"
          label={t("tools.priority")}
          value={input.priority}
          options={kPriorities}
          text={(p) => t(`tools.priority.${p}`)}
          onChange={(priority) => change({ priority })}
        />
      </div>
      <table class="tools-table" data-table="setup">
        <thead>
          <tr>
            <th>{t("tools.item")}</th>
            <th>{t("tools.suggested")}</th>
            {inGame.length > 0 && <th>{t("tools.inGame")}</th>}
          </tr>
        </thead>
        <tbody>
          {items.map((item) => {
            const now = inGame.length > 0 ? inGameValue(inGame, item.key) : null;
            const changed = now !== null && differsFromSuggestion(now, item);
            return (
              <tr key={item.key} data-setup-key={item.key}>
                <th>{setupLabel(item.key, language)}</th>
                <td>{formatWithDigits(item.value, item.digits, item.unit)}</td>
                {inGame.length > 0 && (
                  <td class={changed ? "tools-changed" : undefined} data-changed={changed ? "true" : undefined}>
                    {now === null ? kDash : formatWithDigits(now, item.digits, item.unit)}
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
      <ul class="tools-tips">
        {forza && !rangeValid && <li>{t("tools.tip.springRange")}</li>}
        <li>{t("tools.tip.rideHeight")}</li>
        {kind === "f1" && inGame.length === 0 && <li>{t("tools.tip.f1Live")}</li>}
        <li>{t("tools.tip.oneChange")}</li>
      </ul>
    </section>
  );
}
