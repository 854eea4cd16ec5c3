// The workbench editor: the panel library, the stage with the panels to select, move and resize
// (snapping and guides as in the dashboard editor), the layers and inspector tabs, undo,
// "Restore default" and "Done"; every change is written to `trackBench` at once.
import { useEffect, useRef, useState } from "preact/hooks";

import { type Guide, type Handle, kHandles } from "../../dashboard/edit/geometry";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { defaultTrackLayout } from "../../settings/defaults";
import { type BenchPanel, benchBottom, clampPanel, gridToBench, kBenchWidth, kPanelTypes, type PanelType } from "../bench";
import { addPanel, arrowStep, BenchHistory, duplicatePanel, movePanel, resizePanel, snapGrid, swapLayer } from "../bench_edit";
import { snap } from "../../dashboard/edit/geometry";
import { BenchSideTabs } from "./bench_inspector";

export const kPanelDragType = "application/x-varnell-bench-panel";
// The stage's inset around the 1,200-pixel canvas (screen pixels).
const kInset = 24;

interface Gesture {
  id: string;
  handle: Handle | null;
  x: number;
  y: number;
  start: BenchPanel;
  moved: boolean;
}

export function BenchEditor({ panels, single, save, close }: { panels: readonly BenchPanel[]; single: boolean; save(panels: BenchPanel[]): void; close(): void }) {
  const [selected, setSelected] = useState<string | null>(null);
  const [preview, setPreview] = useState<{ panels: BenchPanel[]; guides: Guide[] } | null>(null);
  const history = useRef(new BenchHistory());
  const stage = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const [stageWidth, setStageWidth] = useState(kBenchWidth + 2 * kInset);
  const grid = snapGrid(settings.state.value.editor);
  const change = (next: BenchPanel[]) => {
    history.current.record(panels);
    save(next);
  };
  const latest = useRef({ panels, selected, change, grid });
  latest.current = { panels, selected, change, grid };

  useEffect(() => {
    const element = stage.current;
    if (!element) return;
    const measure = () => setStageWidth(element.clientWidth || kBenchWidth + 2 * kInset);
    measure();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target?.closest?.("input, textarea, select, [contenteditable='true']")) return;
      const mod = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      const { panels: now, selected: id, change: apply, grid: step } = latest.current;
      if (mod && key === "z" && !event.shiftKey) {
        const previous = history.current.undo(now);
        if (previous) save(previous);
      } else if (mod && (key === "y" || (key === "z" && event.shiftKey))) {
        const next = history.current.redo(now);
        if (next) save(next);
      } else if (id && mod && key === "d") {
        const copy = duplicatePanel(now, id);
        if (!copy) return;
        apply(copy.panels);
        setSelected(copy.id);
      } else if (id && (event.key === "Delete" || event.key === "Backspace")) {
        apply(now.filter((p) => p.id !== id));
        setSelected(null);
      } else if (event.key === "Escape") setSelected(null);
      else if (id && !mod && event.key.startsWith("Arrow")) {
        const by = arrowStep(event.shiftKey, step);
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
  const scale = Math.max(0.2, (stageWidth - 2 * kInset) / kBenchWidth);
  const shown = preview?.panels ?? panels;
  const chosen = panels.find((panel) => panel.id === selected) ?? null;
  const update = (patch: Partial<BenchPanel>) => chosen && change(panels.map((p) => (p.id === chosen.id ? clampPanel({ ...p, ...patch }) : p)));

  const press = (event: PointerEvent, panel: BenchPanel, handle: Handle | null) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    setSelected(panel.id);
    gesture.current = { id: panel.id, handle, x: event.clientX, y: event.clientY, start: panel, moved: false };
  };
  const drag = (event: PointerEvent) => {
    const at = gesture.current;
    if (!at) return;
    const dx = (event.clientX - at.x) / scale;
    const dy = (event.clientY - at.y) / scale;
    if (at.handle) {
      at.moved = true;
      setPreview({ panels: resizePanel(panels, at.start, at.handle, dx, dy, grid, event.shiftKey), guides: [] });
      return;
    }
    const step = movePanel(panels, at.id, at.start, dx, dy, { scale, grid, shift: event.shiftKey, alt: event.altKey, moved: at.moved });
    if (!step.moved) return;
    at.moved = true;
    setPreview({ panels: step.panels, guides: step.guides });
  };
  const release = () => {
    const at = gesture.current;
    gesture.current = null;
    if (at?.moved && preview) change(preview.panels);
    setPreview(null);
  };

  return (
    <div class="study-editor" data-study="editor">
      <aside class="study-library">
        {kPanelTypes.map((type) => (
          // biome-ignore lint/a11y/noStaticElementInteractions: dragging a kind onto the canvas and double-clicking it are mouse shortcuts; keyboard users press its Add button
          <div
            key={type}
            class="study-library-item"
            draggable
            data-add={type}
            onDragStart={(event) => event.dataTransfer?.setData(kPanelDragType, type)}
            onDblClick={() => add(type)}
          >
            <strong>{t(`track.panel.${type}`)}</strong>
            <span>{t(`track.panelDesc.${type}`)}</span>
            <button type="button" data-action="add-panel" onClick={(event) => event.detail < 2 && add(type)} onDblClick={(event) => event.stopPropagation()}>
              {t("track.add")}
            </button>
          </div>
        ))}
      </aside>
      <div
        ref={stage}
        class="study-stage"
        role="application"
        style={{ height: `${Math.max(700, (benchBottom(shown) + 240) * scale)}px` }}
        onPointerDown={() => setSelected(null)}
        onPointerMove={drag}
        onPointerUp={release}
        onPointerCancel={release}
        onDragOver={(event) => event.preventDefault()}
        onDrop={(event) => {
          const type = event.dataTransfer?.getData(kPanelDragType) as PanelType;
          if (!kPanelTypes.includes(type)) return;
          event.preventDefault();
          const rect = stage.current?.getBoundingClientRect();
          const x = rect ? (event.clientX - rect.left - kInset) / scale : 0;
          const y = rect ? (event.clientY - rect.top - kInset + (stage.current?.scrollTop ?? 0)) / scale : 0;
          add(type, { x: snap(x, grid), y: snap(y, grid) });
        }}
      >
        <div
          class="study-stage-canvas"
          style={{ left: `${kInset}px`, top: `${kInset}px`, width: `${kBenchWidth * scale}px`, height: `${Math.max(benchBottom(shown) + 240, 700 / scale) * scale}px` }}
        />
        {shown.map((panel) => (
          <div
            key={panel.id}
            class={`study-edit-panel${panel.id === selected ? " selected" : ""}`}
            data-panel={panel.id}
            style={{ left: `${kInset + panel.x * scale}px`, top: `${kInset + panel.y * scale}px`, width: `${panel.w * scale}px`, height: `${panel.h * scale}px` }}
            onPointerDown={(event) => press(event, panel, null)}
          >
            {t(`track.panel.${panel.type}`)}
            {panel.id === selected &&
              kHandles.map((handle) => (
                <span key={handle} class={`study-handle study-handle-${handle}`} data-handle={handle} onPointerDown={(event) => press(event, panel, handle)} />
              ))}
          </div>
        ))}
        {preview?.guides.map((guide) => (
          <div
            key={`${guide.axis}${guide.pos}`}
            class={`study-guide study-guide-${guide.axis}`}
            style={guide.axis === "x" ? { left: `${kInset + guide.pos * scale}px` } : { top: `${kInset + guide.pos * scale}px` }}
          />
        ))}
      </div>
      <aside class="study-inspector">
        <BenchSideTabs
          panels={panels}
          selected={chosen}
          single={single}
          select={setSelected}
          update={update}
          layer={(id, direction) => change(swapLayer(panels, id, direction))}
          duplicate={(id) => {
            const copy = duplicatePanel(panels, id);
            if (!copy) return;
            change(copy.panels);
            setSelected(copy.id);
          }}
          remove={(id) => {
            change(panels.filter((p) => p.id !== id));
            if (id === selected) setSelected(null);
          }}
        />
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
