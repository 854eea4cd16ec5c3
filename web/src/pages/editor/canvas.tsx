// The editor's canvas: the screen drawn as the viewer draws it, in editor mode, under the grid,
// the selection marks, the guides and the marquee, with the mouse, pen and touch gestures.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { lookupWidget } from "../../dashboard/catalogue";
import type { DashboardDocument, DashboardScreen, WidgetNode } from "../../dashboard/document/types";
import { boundingBox, type Rect } from "../../dashboard/edit";
import { dropPosition, fitZoom, type Handle, kHandles, pinchScroll, pinchZoom, type Point, type Size } from "../../dashboard/edit/geometry";
import { telemetry } from "../../host";
import { t } from "../../i18n";
import type { RenderContext } from "../../viewer/renderer";
import { ScreenView } from "../../viewer/screen_view";
import type { AppliedTheme } from "../../viewer/themes";
import { finishGesture, type Gesture, type Outcome, pressSelection, startMove, startResize, startResizeSeveral, stepGesture, topAncestor } from "./gestures";

export const kWidgetDragType = "application/x-varnell-widget";
const kLongPressMs = 550;
const kLongPressSlopPx = 8;
const kGuideColour = "#ff2d8a";

export interface CanvasProps {
  doc: DashboardDocument;
  screen: DashboardScreen | undefined;
  context: RenderContext;
  theme: AppliedTheme;
  grid: { on: boolean; snap: boolean; size: number };
  touch: boolean;
  onOutcome: (outcome: Outcome) => void;
  onDropWidget: (type: string, at: Point) => void;
  onMenu: (at: Point) => void;
  onCloseMenu: () => void;
  onTemplate: () => void;
}

function useAreaSize(ref: { current: HTMLElement | null }): Size | undefined {
  const [size, setSize] = useState<Size | undefined>(undefined);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      if (next.width > 0) setSize((before) => (before && before.width === next.width && before.height === next.height ? before : next));
    };
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : undefined;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);
  return size;
}

const rectOf = (node: WidgetNode): Rect => ({ x: node.x, y: node.y, width: node.width, height: node.height });

interface Fingers {
  points: Map<number, Point>;
  pan?: { id: number; from: Point; scroll: Point } | undefined;
  pinch?: { zoom: number; distance: number; mid: Point; scroll: Point } | undefined;
}

export function EditorCanvas(props: CanvasProps) {
  const { doc, screen, context, theme, grid, touch } = props;
  const areaRef = useRef<HTMLDivElement>(null);
  const stageRef = useRef<HTMLDivElement>(null);
  const area = useAreaSize(areaRef);
  const canvas = doc.canvas;
  const zoomSetting = ui.zoom.value;
  const zoom = zoomSetting === "fit" ? fitZoom(area ? { width: area.width, height: area.height } : undefined, canvas) : zoomSetting;
  const preview = ui.preview.value;
  const guides = ui.guides.value;
  const selection = ui.selection.value;
  const nodes = screen?.nodes ?? [];
  const gesture = useRef<Gesture | undefined>(undefined);
  const [marquee, setMarquee] = useState<Rect | undefined>(undefined);
  const fingers = useRef<Fingers>({ points: new Map() });
  const longPress = useRef<{ timer: ReturnType<typeof setTimeout>; at: Point; client: Point; node: string | undefined } | undefined>(undefined);
  const gridStep = grid.snap ? grid.size : 0;

  useEffect(() => () => clearTimeout(longPress.current?.timer), []);
  // The page's own clean-up when it goes away mid-gesture.
  useEffect(
    () => () => {
      ui.preview.value = null;
      ui.guides.value = [];
    },
    [],
  );

  const toCanvas = (clientX: number, clientY: number): Point => {
    const origin = stageRef.current?.getBoundingClientRect();
    return { x: (clientX - (origin?.left ?? 0)) / zoom, y: (clientY - (origin?.top ?? 0)) / zoom };
  };

  const clearGesture = () => {
    gesture.current = undefined;
    ui.preview.value = null;
    ui.guides.value = [];
    setMarquee(undefined);
  };

  const cancelLongPress = () => {
    clearTimeout(longPress.current?.timer);
    longPress.current = undefined;
  };

  const menuSelection = (nodeId: string | undefined) => {
    if (nodeId === undefined) return;
    const top = topAncestor(nodes, nodeId)?.id ?? nodeId;
    if (!ui.selection.value.includes(top)) ui.selection.value = [top];
  };

  const armLongPress = (event: PointerEvent, nodeId: string | undefined) => {
    cancelLongPress();
    const client = { x: event.clientX, y: event.clientY };
    const timer = setTimeout(() => {
      longPress.current = undefined;
      if (fingers.current.pinch) return;
      gesture.current = undefined;
      fingers.current.pan = undefined;
      ui.preview.value = null;
      ui.guides.value = [];
      setMarquee(undefined);
      menuSelection(nodeId);
      props.onMenu(client);
    }, kLongPressMs);
    longPress.current = { timer, at: toCanvas(client.x, client.y), client, node: nodeId };
  };

  const startGesture = (event: PointerEvent, target: Element | null): boolean => {
    if (!screen) return false;
    const at = toCanvas(event.clientX, event.clientY);
    const handle = target?.closest<HTMLElement>("[data-handle]")?.dataset.handle as Handle | undefined;
    if (handle) {
      const selected = nodes.filter((node) => ui.selection.value.includes(node.id));
      if (selected.length === 1 && selected[0]) gesture.current = startResize(nodes, selected[0], handle, at);
      else if (selected.length > 1) gesture.current = startResizeSeveral(nodes, ui.selection.value, handle, at);
      return true;
    }
    const hit = target?.closest<HTMLElement>("[data-node]")?.dataset.node;
    if (hit !== undefined && nodes.some((node) => node.id === hit)) {
      const toggle = event.shiftKey || event.ctrlKey || event.metaKey || ui.multiSelect.value;
      const next = pressSelection(nodes, hit, ui.selection.value, toggle);
      ui.selection.value = next;
      gesture.current = startMove(nodes, next, at);
      return true;
    }
    return false;
  };

  const onPointerDown = (event: PointerEvent) => {
    props.onCloseMenu();
    const target = event.target as Element | null;
    if (event.pointerType === "touch") {
      fingers.current.points.set(event.pointerId, { x: event.clientX, y: event.clientY });
      const count = fingers.current.points.size;
      if (count === 2) {
        cancelLongPress();
        clearGesture();
        fingers.current.pan = undefined;
        const [a, b] = [...fingers.current.points.values()] as [Point, Point];
        const scroller = areaRef.current;
        fingers.current.pinch = {
          zoom,
          distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
          mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 },
          scroll: { x: scroller?.scrollLeft ?? 0, y: scroller?.scrollTop ?? 0 },
        };
        return;
      }
      if (count > 2) return;
      armLongPress(event, target?.closest<HTMLElement>("[data-node]")?.dataset.node);
      (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
      if (!startGesture(event, target)) {
        ui.selection.value = [];
        const scroller = areaRef.current;
        fingers.current.pan = { id: event.pointerId, from: { x: event.clientX, y: event.clientY }, scroll: { x: scroller?.scrollLeft ?? 0, y: scroller?.scrollTop ?? 0 } };
      }
      return;
    }
    if (event.pointerType === "mouse" && event.button !== 0) return;
    if (!screen) return;
    if (event.pointerType === "pen") armLongPress(event, target?.closest<HTMLElement>("[data-node]")?.dataset.node);
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    if (startGesture(event, target)) return;
    const base = event.shiftKey ? [...ui.selection.value] : [];
    ui.selection.value = base;
    gesture.current = { kind: "marquee", start: toCanvas(event.clientX, event.clientY), base };
  };

  const onPointerMove = (event: PointerEvent) => {
    if (longPress.current && Math.hypot(event.clientX - longPress.current.client.x, event.clientY - longPress.current.client.y) > kLongPressSlopPx) cancelLongPress();
    if (event.pointerType === "touch") {
      const state = fingers.current;
      if (!state.points.has(event.pointerId)) return;
      state.points.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (state.pinch && state.points.size >= 2) {
        const [a, b] = [...state.points.values()] as [Point, Point];
        const next = pinchZoom(state.pinch.zoom, state.pinch.distance, Math.hypot(a.x - b.x, a.y - b.y));
        ui.zoom.value = next;
        const scroller = areaRef.current;
        const box = scroller?.getBoundingClientRect();
        const stage = stageRef.current;
        if (scroller && box && stage) {
          const origin = { x: stage.offsetLeft, y: stage.offsetTop };
          const start = { x: state.pinch.mid.x - box.left, y: state.pinch.mid.y - box.top };
          const mid = { x: (a.x + b.x) / 2 - box.left, y: (a.y + b.y) / 2 - box.top };
          const scroll = pinchScroll(state.pinch.scroll, start, mid, state.pinch.zoom, next, origin);
          scroller.scrollLeft = scroll.x;
          scroller.scrollTop = scroll.y;
        }
        return;
      }
      if (state.pan && state.pan.id === event.pointerId) {
        const scroller = areaRef.current;
        if (scroller) {
          scroller.scrollLeft = state.pan.scroll.x - (event.clientX - state.pan.from.x);
          scroller.scrollTop = state.pan.scroll.y - (event.clientY - state.pan.from.y);
        }
        return;
      }
    }
    const running = gesture.current;
    if (!running) return;
    const step = stepGesture(running, toCanvas(event.clientX, event.clientY), { shift: event.shiftKey, alt: event.altKey }, { nodes, canvas, zoom, grid: gridStep });
    if (running.kind === "marquee") {
      setMarquee(step.marquee);
      if (step.selection) ui.selection.value = step.selection;
      return;
    }
    ui.preview.value = step.preview;
    ui.guides.value = step.guides;
  };

  const release = () => {
    const running = gesture.current;
    const shown = ui.preview.value;
    clearGesture();
    if (running) props.onOutcome(finishGesture(running, shown));
  };

  const onPointerUp = (event: PointerEvent) => {
    cancelLongPress();
    if (event.pointerType === "touch") {
      const state = fingers.current;
      if (!state.points.delete(event.pointerId)) return;
      if (state.pinch) {
        if (state.points.size < 2) state.pinch = undefined;
        return;
      }
      if (state.pan) {
        state.pan = undefined;
        return;
      }
    }
    release();
  };

  const onPointerCancel = (event: PointerEvent) => {
    cancelLongPress();
    fingers.current.points.delete(event.pointerId);
    if (fingers.current.points.size < 2) fingers.current.pinch = undefined;
    fingers.current.pan = undefined;
    clearGesture();
  };

  // The pointer capture of the press makes the stage the target of the clicks that follow, so
  // the node is looked up under the pointer.
  const onDoubleClick = (event: MouseEvent) => {
    const hit = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>("[data-node]")?.dataset.node;
    if (hit !== undefined && nodes.some((node) => node.id === hit)) ui.selection.value = [hit];
  };

  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    if (fingers.current.points.size > 0) return;
    menuSelection((event.target as Element | null)?.closest<HTMLElement>("[data-node]")?.dataset.node);
    props.onMenu({ x: event.clientX, y: event.clientY });
  };

  const onDragOver = (event: DragEvent) => {
    if (event.dataTransfer?.types.includes(kWidgetDragType)) event.preventDefault();
  };
  const onDrop = (event: DragEvent) => {
    const type = event.dataTransfer?.getData(kWidgetDragType);
    if (!type) return;
    event.preventDefault();
    const entry = lookupWidget(type);
    if (!entry) return;
    props.onDropWidget(type, dropPosition(toCanvas(event.clientX, event.clientY), entry.defaultSize, gridStep));
  };

  const shownRect = (node: WidgetNode): Rect => preview?.get(node.id) ?? rectOf(node);
  const selected = nodes.filter((node) => selection.includes(node.id));
  const unlocked = selected.filter((node) => !node.locked);
  const single = selected.length === 1 ? selected[0] : undefined;
  const box = selected.length > 1 ? boundingBox(unlocked.map(shownRect)) : undefined;
  const px = (value: number) => value / zoom;
  const handleSize = touch ? 22 : 10;
  const background = screen?.background || theme.palette.screen;
  const transparent = background === "transparent";

  const handles = (rect: Rect) =>
    kHandles.map((handle) => {
      const x = handle.includes("w") ? rect.x : handle.includes("e") ? rect.x + rect.width : rect.x + rect.width / 2;
      const y = handle.includes("n") ? rect.y : handle.includes("s") ? rect.y + rect.height : rect.y + rect.height / 2;
      const size = px(handleSize);
      const reach = px(handleSize + 14);
      return (
        <div key={handle} class="ed-handle-hit" data-handle={handle} style={{ left: `${x - reach / 2}px`, top: `${y - reach / 2}px`, width: `${reach}px`, height: `${reach}px` }}>
          <div class={`ed-handle${touch ? " ed-handle-touch" : ""}`} style={{ width: `${size}px`, height: `${size}px`, borderWidth: `${px(1.5)}px` }} />
        </div>
      );
    });

  const sizeLabel = (rect: Rect) => (
    <div class="ed-size" style={{ left: `${rect.x}px`, top: `${rect.y + rect.height + px(6)}px`, fontSize: `${px(12)}px`, padding: `${px(2)}px ${px(6)}px` }}>
      {`${Math.round(rect.width)} × ${Math.round(rect.height)}`}
    </div>
  );

  const gridStyle = useMemo(() => {
    if (!grid.on || grid.size <= 0) return undefined;
    const fine = grid.size;
    const coarse = grid.size * 8;
    return {
      backgroundImage: [
        "linear-gradient(to right, rgba(255,255,255,0.16) 1px, transparent 1px)",
        "linear-gradient(to bottom, rgba(255,255,255,0.16) 1px, transparent 1px)",
        "linear-gradient(to right, rgba(255,255,255,0.07) 1px, transparent 1px)",
        "linear-gradient(to bottom, rgba(255,255,255,0.07) 1px, transparent 1px)",
      ].join(","),
      backgroundSize: `${coarse}px ${coarse}px, ${coarse}px ${coarse}px, ${fine}px ${fine}px, ${fine}px ${fine}px`,
    };
  }, [grid.on, grid.size]);

  return (
    <div ref={areaRef} class="ed-area" data-zoom={zoom}>
      <div class="ed-scroll" style={{ width: `${canvas.width * zoom + 48}px`, height: `${canvas.height * zoom + 48}px` }}>
        {/* biome-ignore lint/a11y/noStaticElementInteractions: the canvas is a pointer surface; the keyboard reaches every command through the page's shortcuts */}
        <div
          ref={stageRef}
          class={`ed-stage${transparent ? " ed-checker" : ""}`}
          data-screen={ui.screen.value}
          style={{ width: `${canvas.width}px`, height: `${canvas.height}px`, transform: `scale(${zoom})`, backgroundColor: transparent ? undefined : background }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerCancel}
          onDblClick={onDoubleClick}
          onContextMenu={onContextMenu}
          onDragOver={onDragOver}
          onDrop={onDrop}
        >
          {screen && <ScreenView screen={screen} context={context} theme={theme} store={telemetry} preview={preview ?? undefined} />}
          {gridStyle && <div class="ed-grid" style={gridStyle} />}
          {selected.map((node) => {
            const rect = shownRect(node);
            return (
              <div
                key={node.id}
                class={`ed-outline${node.type === "group" ? " ed-outline-group" : ""}${node.locked ? " ed-outline-locked" : ""}`}
                data-outline={node.id}
                style={{
                  left: `${rect.x}px`,
                  top: `${rect.y}px`,
                  width: `${rect.width}px`,
                  height: `${rect.height}px`,
                  borderWidth: `${px(1.5)}px`,
                  transform: node.rotation ? `rotate(${node.rotation}deg)` : undefined,
                }}
              />
            );
          })}
          {single && !single.locked && handles(shownRect(single))}
          {single && sizeLabel(shownRect(single))}
          {box && (
            <>
              <div
                class="ed-box"
                style={{ left: `${box.x - px(3)}px`, top: `${box.y - px(3)}px`, width: `${box.width + px(6)}px`, height: `${box.height + px(6)}px`, borderWidth: `${px(1.5)}px` }}
              />
              {handles(box)}
              {sizeLabel(box)}
            </>
          )}
          {guides.map((guide) => (
            <div
              key={`${guide.axis}${guide.pos}`}
              class="ed-guide"
              data-axis={guide.axis}
              style={
                guide.axis === "x"
                  ? { left: `${guide.pos}px`, top: 0, width: `${px(1)}px`, height: "100%", background: kGuideColour }
                  : { top: `${guide.pos}px`, left: 0, height: `${px(1)}px`, width: "100%", background: kGuideColour }
              }
            />
          ))}
          {marquee && (
            <div
              class="ed-marquee"
              style={{ left: `${marquee.x}px`, top: `${marquee.y}px`, width: `${marquee.width}px`, height: `${marquee.height}px`, borderWidth: `${px(1)}px` }}
            />
          )}
        </div>
      </div>
      {screen && nodes.length === 0 && (
        <div class="ed-empty">
          <h2>{t("editor.empty.title")}</h2>
          <p>{t("editor.empty.body")}</p>
          <button type="button" class="primary" onClick={props.onTemplate}>
            {t("editor.empty.template")}
          </button>
        </div>
      )}
    </div>
  );
}
