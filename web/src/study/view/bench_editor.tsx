// The workbench editor: the panel library, the canvas with the selected panel, its inspector,
// undo, "Restore default" and "Done"; every change is written to `trackBench` at once.
import { useEffect, useRef, useState } from "preact/hooks";

import { t } from "../../i18n";
import { type BenchPanel, benchBottom, clampPanel, freshId, gridToBench, kBenchWidth, kPanelTypes, newPanel, type PanelType } from "../bench";
import { defaultTrackLayout } from "../../settings/defaults";

const kUndoDepth = 50;
export const kPanelDragType = "application/x-varnell-bench-panel";

export function addPanel(panels: readonly BenchPanel[], type: PanelType, at?: { x: number; y: number }): { panels: BenchPanel[]; id: string } {
  const id = freshId(type, panels);
  const bottom = panels.length ? benchBottom(panels) + 10 : 0;
  const panel = clampPanel(newPanel(type, id, at?.x ?? 0, at?.y ?? bottom));
  return { panels: [...panels, panel], id };
}

export function BenchEditor({ panels, single, save, close }: { panels: readonly BenchPanel[]; single: boolean; save(panels: BenchPanel[]): void; close(): void }) {
  const [selected, setSelected] = useState<string | null>(null);
  const undo = useRef<BenchPanel[][]>([]);
  const redo = useRef<BenchPanel[][]>([]);
  const stage = useRef<HTMLDivElement>(null);
  const change = (next: BenchPanel[]) => {
    undo.current = [...undo.current, [...panels]].slice(-kUndoDepth);
    redo.current = [];
    save(next);
  };
  const latest = useRef({ panels, selected, change });
  latest.current = { panels, selected, change };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target?.closest?.("input, textarea, select")) return;
      const mod = event.ctrlKey || event.metaKey;
      const { panels: now, selected: id, change: apply } = latest.current;
      if (mod && event.key.toLowerCase() === "z" && !event.shiftKey) {
        const previous = undo.current.pop();
        if (previous) {
          redo.current.push([...now]);
          save(previous);
        }
      } else if (mod && (event.key.toLowerCase() === "y" || (event.key.toLowerCase() === "z" && event.shiftKey))) {
        const next = redo.current.pop();
        if (next) {
          undo.current.push([...now]);
          save(next);
        }
      } else if (id && mod && event.key.toLowerCase() === "d") {
        const panel = now.find((p) => p.id === id);
        if (!panel) return;
        const copy = clampPanel({ ...panel, id: freshId(panel.type, now), x: panel.x + 20, y: panel.y + 20 });
        apply([...now, copy]);
        setSelected(copy.id);
      } else if (id && (event.key === "Delete" || event.key === "Backspace")) {
        apply(now.filter((p) => p.id !== id));
        setSelected(null);
      } else if (event.key === "Escape") setSelected(null);
      else if (id && event.key.startsWith("Arrow")) {
        const by = event.shiftKey ? 10 : 1;
        const dx = event.key === "ArrowLeft" ? -by : event.key === "ArrowRight" ? by : 0;
        const dy = event.key === "ArrowUp" ? -by : event.key === "ArrowDown" ? by : 0;
        apply(now.map((p) => (p.id === id ? clampPanel({ ...p, x: p.x + dx, y: p.y + dy }) : p)));
      } else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const add = (type: PanelType, at?: { x: number; y: number }) => {
    const result = addPanel(panels, type, at);
    change(result.panels);
    setSelected(result.id);
  };
  const width = stage.current?.clientWidth ?? kBenchWidth;
  const scale = Math.max(0.2, (width - 48) / kBenchWidth);
  const chosen = panels.find((panel) => panel.id === selected) ?? null;
  const update = (patch: Partial<BenchPanel>) => chosen && change(panels.map((p) => (p.id === chosen.id ? clampPanel({ ...p, ...patch }) : p)));
  return (
    <div class="study-editor" data-study="editor">
      <aside class="study-library">
        {kPanelTypes.map((type) => (
          // biome-ignore lint/a11y/noStaticElementInteractions: dragging a kind onto the canvas is a mouse shortcut; keyboard users press its Add button
          <div key={type} class="study-library-item" draggable data-add={type} onDragStart={(event) => event.dataTransfer?.setData(kPanelDragType, type)}>
            <strong>{t(`track.panel.${type}`)}</strong>
            <span>{t(`track.panelDesc.${type}`)}</span>
            {/* Enter on the button adds as a click does; a double click on it adds once, not twice. */}
            <button type="button" data-action="add-panel" onClick={(event) => event.detail < 2 && add(type)} onDblClick={() => add(type)}>
              {t("track.add")}
            </button>
          </div>
        ))}
      </aside>
      <div
        ref={stage}
        class="study-stage"
        role="application"
        style={{ height: `${Math.max(700, (benchBottom(panels) + 240) * scale)}px` }}
        onDragOver={(event) => event.preventDefault()}
        onDrop={(event) => {
          const type = event.dataTransfer?.getData(kPanelDragType) as PanelType;
          if (!kPanelTypes.includes(type)) return;
          event.preventDefault();
          const rect = stage.current?.getBoundingClientRect();
          add(type, rect ? { x: (event.clientX - rect.left - 24) / scale, y: (event.clientY - rect.top - 24) / scale } : undefined);
        }}
      >
        {panels.length === 0 && <p class="study-note">{t("track.editHint")}</p>}
        {panels.map((panel) => (
          <div
            key={panel.id}
            class={`study-edit-panel${panel.id === selected ? " selected" : ""}`}
            data-panel={panel.id}
            style={{ left: `${24 + panel.x * scale}px`, top: `${24 + panel.y * scale}px`, width: `${panel.w * scale}px`, height: `${panel.h * scale}px` }}
            onPointerDown={() => setSelected(panel.id)}
          >
            {t(`track.panel.${panel.type}`)}
          </div>
        ))}
      </div>
      <aside class="study-inspector">
        {chosen ? (
          <>
            {(["x", "y", "w", "h"] as const).map((key) => (
              <label key={key}>
                {key.toUpperCase()}
                <input type="number" value={chosen[key]} onChange={(event) => update({ [key]: Number((event.currentTarget as HTMLInputElement).value) })} />
              </label>
            ))}
            {chosen.type === "map" && !single && (
              <select value={chosen.laps} onChange={(event) => update({ laps: (event.currentTarget as HTMLSelectElement).value as "both" | "a" | "b" })}>
                <option value="both">A + B</option>
                <option value="a">A only</option>
                <option value="b">B only</option>
              </select>
            )}
            <button type="button" data-action="remove-panel" onClick={() => change(panels.filter((p) => p.id !== chosen.id))}>
              {t("track.remove")}
            </button>
          </>
        ) : (
          <p class="study-note">{t("track.editHint")}</p>
        )}
        <button type="button" data-action="restore-default" onClick={() => change(gridToBench(defaultTrackLayout()))}>
          {t("track.reset")}
        </button>
        <button type="button" data-action="done" onClick={close}>
          {t("track.done")}
        </button>
      </aside>
    </div>
  );
}
