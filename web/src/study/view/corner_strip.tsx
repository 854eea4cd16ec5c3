// The braking-zone strip: one chip per corner, or the focused corner with where each lap braked,
// was slowest and went back on the throttle, and the board the braking point reads against.
import type { ComponentChildren } from "preact";

import { t } from "../../i18n";
import type { BoardRef } from "../boards";
import type { Corner, CornerMarks } from "../corners";
import { BoardsLegend } from "../../boards";
import type { StudyModel } from "./model";

export interface CornerStripProps {
  model: StudyModel;
  // A's time lost over each corner by zone (ms); none without a given B.
  deltas: ReadonlyMap<number, number> | null;
  boardRefs: readonly [BoardRef | null, BoardRef | null];
  // A speed of the trace (m/s) in the speed unit with the unit.
  speedText(ms: number): string;
  note?: ComponentChildren;
  // Whether any braking board is known on this track: the board legend shows then.
  anyBoard: boolean;
}

const kChipColourMs = 30;

function deltaTitle(name: string, delta: number): string {
  return t(delta > 0 ? "corner.lost" : "corner.gained", { name, s: (Math.abs(delta) / 1000).toFixed(2) });
}

function metres(fraction: number | null, len: number): string {
  return fraction === null ? "—" : `${Math.round(fraction * len)} m`;
}

export function CornerStrip({ model, deltas, boardRefs, speedText, note, anyBoard }: CornerStripProps) {
  const { corners, focused } = model;
  if (corners.length === 0) return null;
  const legend = anyBoard ? <BoardsLegend /> : null;
  if (!focused) {
    return (
      <div class="study-corners" data-study="corners">
        <button type="button" data-action="corner-start" onClick={() => model.focusZone(corners[0]?.zone ?? null)}>
          {t("corner.start")}
        </button>
        {corners.map((corner) => {
          const delta = deltas?.get(corner.zone);
          const colour = delta !== undefined && Math.abs(delta) >= kChipColourMs ? (delta > 0 ? model.colors[1] : model.colors[0]) : undefined;
          const title = `${t("track.zone", { n: corner.zone })}${delta !== undefined ? ` · ${deltaTitle(model.names[0], delta)}` : ""}`;
          return (
            <button
              type="button"
              key={corner.zone}
              data-corner={corner.zone}
              title={title}
              style={colour ? { borderColor: colour, color: colour } : undefined}
              onClick={() => model.focusZone(corner.zone)}
            >
              {corner.zone}
            </button>
          );
        })}
        {deltas && (
          <p class="study-corner-hint" data-study="corner-hint">
            {t("corner.chipsHint", { a: model.names[0], b: model.names[1] })}
          </p>
        )}
        {legend}
      </div>
    );
  }
  const at = corners.findIndex((corner) => corner.zone === focused.zone);
  const delta = deltas?.get(focused.zone);
  const lines: [string, CornerMarks | null, number, BoardRef | null][] = model.single
    ? [[model.names[0], model.marks[0], model.a.len, boardRefs[0]]]
    : [
        ["A", model.marks[0], model.a.len, boardRefs[0]],
        ["B", model.marks[1], model.b.len, boardRefs[1]],
      ];
  const go = (corner: Corner | undefined) => corner && model.focusZone(corner.zone);
  return (
    <div class="study-corners" data-study="corners" data-focused={focused.zone}>
      <button type="button" data-action="corner-prev-zone" disabled={at <= 0} onClick={() => go(corners[at - 1])}>
        {t("corner.prev")}
      </button>
      <strong>{t("track.zone", { n: focused.zone })}</strong>
      <span>{t("corner.of", { n: at + 1, total: corners.length })}</span>
      <button type="button" data-action="corner-next-zone" disabled={at >= corners.length - 1} onClick={() => go(corners[at + 1])}>
        {t("corner.next")}
      </button>
      {delta !== undefined && Math.abs(delta) >= 1 && <span>{deltaTitle(model.names[0], delta)}</span>}
      <button type="button" data-action="corner-whole" onClick={() => model.focusZone(null)}>
        {t("corner.whole")}
      </button>
      {lines.map(([label, marks, len, ref]) => (
        <div class="study-corner-line" key={label}>
          <b>{label}</b>
          <span>{`${t("corner.brake")} ${metres(marks?.brake ?? null, len)}`}</span>
          {ref && (
            <span class={`study-board study-board-${ref.source}`} data-board-source={ref.source}>
              {t(ref.key, ref.values)}
            </span>
          )}
          <span>{`${t("corner.min")} ${marks?.minSpeed === null || marks?.minSpeed === undefined ? "—" : speedText(marks.minSpeed)}`}</span>
          <span>{`${t("corner.throttle")} ${metres(marks?.throttle ?? null, len)}`}</span>
        </div>
      ))}
      {note}
      {legend}
    </div>
  );
}
