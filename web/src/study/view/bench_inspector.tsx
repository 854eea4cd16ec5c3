// The workbench editor's side tabs: the layers from front to back with their order and remove
// buttons, and the inspector of the selected panel (place, size and its kind's options).
import { useState } from "preact/hooks";

import { t } from "../../i18n";
import { type BenchPanel, type ChartChannel, kChartChannels } from "../bench";
import { studyText } from "./texts";

export interface InspectorProps {
  panels: readonly BenchPanel[];
  selected: BenchPanel | null;
  single: boolean;
  select(id: string | null): void;
  update(patch: Partial<BenchPanel>): void;
  layer(id: string, direction: 1 | -1): void;
  duplicate(id: string): void;
  remove(id: string): void;
}

const kLapChoices = [
  ["both", "track.laps.both"],
  ["a", "track.laps.a"],
  ["b", "track.laps.b"],
] as const;
const kLineModes = ["styles", "colors", "plain"] as const;

const value = (event: Event) => (event.currentTarget as HTMLInputElement | HTMLSelectElement).value;

function Layers({ panels, selected, select, layer, remove }: InspectorProps) {
  // Front to back: the list draws its last panel on top.
  const order = [...panels].reverse();
  return (
    <ol class="study-layers" data-study="layers">
      {order.map((panel, at) => (
        <li key={panel.id} data-layer={panel.id} class={panel.id === selected?.id ? "selected" : undefined}>
          <button type="button" class="study-layer-name" onClick={() => select(panel.id)}>
            {`${t(`track.panel.${panel.type}`)} · ${panel.id}`}
          </button>
          <button type="button" data-action="layer-forward" title={t("track.front")} disabled={at === 0} onClick={() => layer(panel.id, 1)}>
            ↑
          </button>
          <button type="button" data-action="layer-backward" title={t("track.back")} disabled={at === order.length - 1} onClick={() => layer(panel.id, -1)}>
            ↓
          </button>
          <button type="button" data-action="layer-remove" title={t("track.remove")} onClick={() => remove(panel.id)}>
            ×
          </button>
        </li>
      ))}
    </ol>
  );
}

function Inspector({ selected: panel, single, update, duplicate, remove }: InspectorProps & { selected: BenchPanel }) {
  const channels = kChartChannels.filter((channel) => !single || (channel !== "gap" && channel !== "speedGap"));
  const number = (key: "x" | "y" | "w" | "h", label: string) => (
    <label key={key}>
      {label}
      <input type="number" data-field={key} value={panel[key]} onChange={(event) => update({ [key]: Number(value(event)) })} />
    </label>
  );
  return (
    <div class="study-inspector-fields" data-study="inspector" data-panel={panel.id}>
      {number("x", "X")}
      {number("y", "Y")}
      {number("w", t("track.insp.width"))}
      {number("h", t("track.insp.height"))}
      {panel.type === "map" && !single && (
        <label>
          {t("track.opt.laps")}
          <select data-field="laps" value={panel.laps ?? "both"} onChange={(event) => update({ laps: value(event) as NonNullable<BenchPanel["laps"]> })}>
            {kLapChoices.map(([choice, key]) => (
              <option key={choice} value={choice}>
                {t(key)}
              </option>
            ))}
          </select>
        </label>
      )}
      {panel.type === "map" && (
        <label>
          {t("track.mode")}
          <select data-field="lines" value={panel.lines ?? "styles"} onChange={(event) => update({ lines: value(event) as NonNullable<BenchPanel["lines"]> })}>
            {kLineModes.map((mode) => (
              <option key={mode} value={mode}>
                {t(`track.mode.${mode}`)}
              </option>
            ))}
          </select>
        </label>
      )}
      {panel.type === "chart" && (
        <label>
          {t("track.opt.channel")}
          <select data-field="channel" value={panel.channel ?? "speed"} onChange={(event) => update({ channel: value(event) as ChartChannel })}>
            {channels.map((channel) => (
              <option key={channel} value={channel}>
                {t(`track.ch.${channel}`)}
              </option>
            ))}
          </select>
        </label>
      )}
      {panel.type === "chart" && (
        <label>
          {t("track.opt.strips")}
          <select data-field="strips" value={panel.strips === false ? "off" : "on"} onChange={(event) => update({ strips: value(event) === "on" })}>
            <option value="on">{t("track.insp.on")}</option>
            <option value="off">{t("track.insp.off")}</option>
          </select>
        </label>
      )}
      <button type="button" data-action="duplicate-panel" onClick={() => duplicate(panel.id)}>
        {t("track.duplicate")}
      </button>
      <button type="button" data-action="remove-panel" onClick={() => remove(panel.id)}>
        {t("track.remove")}
      </button>
    </div>
  );
}

export function BenchSideTabs(props: InspectorProps) {
  const [tab, setTab] = useState<"layers" | "inspector">("inspector");
  return (
    <div class="study-side-tabs">
      <div class="study-tabs" role="tablist">
        <button type="button" role="tab" data-tab="layers" aria-selected={tab === "layers"} onClick={() => setTab("layers")}>
          {t("track.insp.layout")}
        </button>
        <button type="button" role="tab" data-tab="inspector" aria-selected={tab === "inspector"} onClick={() => setTab("inspector")}>
          {t("track.insp.options")}
        </button>
      </div>
      {props.panels.length === 0 ? (
        <p class="study-note">{studyText("noPanels")}</p>
      ) : tab === "layers" ? (
        <Layers {...props} />
      ) : props.selected ? (
        <Inspector {...props} selected={props.selected} />
      ) : (
        <p class="study-note">{t("track.editHint")}</p>
      )}
    </div>
  );
}
