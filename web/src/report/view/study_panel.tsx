// The small study panel: two lap choices, each in its driver colour, above the compact lap
// study of the two picks (B none when both are the same lap). The report and the analysis
// page's evolution study use it.
import type { ComponentChildren } from "preact";

import { t } from "../../i18n";
import { driverColor } from "../../settings/helpers";
import { settings } from "../../settings/current";
import type { Zone } from "../../study/corners";
import { type LapPick, pickKey } from "../../study/picks";
import { StudyView } from "../../study/view/study_view";
import { lapTimeText } from "../../viewer/time_text";
import type { StudyLap } from "../study_laps";

export type { StudyLap };

export interface StudyPanelProps {
  laps: readonly StudyLap[];
  a: StudyLap | null;
  b: StudyLap | null;
  pick: (side: 0 | 1, lap: StudyLap) => void;
  zones: readonly Zone[];
  focusZone: number | null;
  setFocusZone: (zone: number | null) => void;
  cornerNote?: (zone: number) => ComponentChildren;
  names?: readonly [string, string];
  choiceLabels?: readonly [string, string];
}

// An entry is its session, lap id (or number) and time.
const entryKey = (lap: LapPick) => `${lap.sessionId}|${lap.lapId ?? lap.lap}|${lap.timeMs}`;

function LapChoice({ side, label, laps, value, pick }: { side: 0 | 1; label: string; laps: readonly StudyLap[]; value: StudyLap | null; pick: StudyPanelProps["pick"] }) {
  const color = driverColor(settings.state.value.driverColors, side);
  return (
    <label class="report-study-choice" data-side={side} style={{ borderColor: color }}>
      <span style={{ color }}>{label}</span>
      <select
        value={value ? entryKey(value) : ""}
        onChange={(event) => {
          const chosen = laps.find((lap) => entryKey(lap) === event.currentTarget.value);
          if (chosen) pick(side, chosen);
        }}
      >
        {laps.map((lap) => (
          <option key={entryKey(lap)} value={entryKey(lap)}>
            {lap.label} · {lapTimeText(lap.timeMs)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function StudyPanel(props: StudyPanelProps) {
  const [labelA, labelB] = props.choiceLabels ?? [t("report.lapStudied"), t("report.compareWith")];
  const { a, b } = props;
  const sameLap = a !== null && b !== null && pickKey(a) === pickKey(b);
  return (
    <div class="report-study" data-part="study">
      <div class="report-study-choices">
        <LapChoice side={0} label={labelA} laps={props.laps} value={a} pick={props.pick} />
        <LapChoice side={1} label={labelB} laps={props.laps} value={b} pick={props.pick} />
      </div>
      {a ? (
        <StudyView
          key={`${pickKey(a)}/${sameLap ? "" : pickKey(b)}`}
          a={a}
          b={sameLap ? null : b}
          names={props.names ?? [a.label || "A", (sameLap ? null : b?.label) || "B"]}
          zones={props.zones}
          compact
          cornerNote={props.cornerNote}
          focusZone={props.focusZone}
          onFocusZone={props.setFocusZone}
        />
      ) : (
        <p class="report-hint">{t("analysis.pickLap")}</p>
      )}
    </div>
  );
}
