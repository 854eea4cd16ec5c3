// The workbench editor's changes as pure steps over the panel list: moving and resizing with the
// dashboard editor's snapping, guides and rectangle rule, the layer order, duplicates, arrow-key
// steps and a 50-layout undo history. The list order is the drawing order: the last is in front.
import { type Guide, type Handle, moveStep, rectRule } from "../dashboard/edit/geometry";
import { type BenchPanel, benchBottom, clampPanel, freshId, kBenchMaxHeight, kBenchWidth, minSize, newPanel, type PanelType } from "./bench";

export const kBenchCanvas = { width: kBenchWidth, height: kBenchMaxHeight };
export const kUndoDepth = 50;

// What the editor setting `editor` gives the workbench: the grid step while snapping, else 0.
export const snapGrid = (editor: { snap: boolean; gridSize: number }) => (editor.snap && editor.gridSize > 0 ? editor.gridSize : 0);

const rectOf = (panel: BenchPanel) => ({ x: panel.x, y: panel.y, width: panel.w, height: panel.h });

// A new panel of a type at a place (top left), else at x 0 ten pixels below the lowest panel.
export function addPanel(panels: readonly BenchPanel[], type: PanelType, at?: { x: number; y: number }): { panels: BenchPanel[]; id: string } {
  const id = freshId(type, panels);
  const bottom = panels.length ? benchBottom(panels) + 10 : 0;
  const panel = clampPanel(newPanel(type, id, at?.x ?? 0, at?.y ?? bottom));
  return { panels: [...panels, panel], id };
}

// Moving a panel by a pointer offset (canvas pixels) at a stage scale.
export function movePanel(
  panels: readonly BenchPanel[],
  id: string,
  start: BenchPanel,
  dx: number,
  dy: number,
  options: { scale: number; grid: number; shift: boolean; alt: boolean; moved: boolean },
): { panels: BenchPanel[]; guides: Guide[]; moved: boolean } {
  const others = panels.filter((panel) => panel.id !== id).map(rectOf);
  const step = moveStep({
    dx,
    dy,
    zoom: options.scale,
    moved: options.moved,
    shift: options.shift,
    alt: options.alt,
    grid: options.grid,
    box: rectOf(start),
    others,
    canvas: kBenchCanvas,
  });
  if (!step.moved) return { panels: [...panels], guides: [], moved: false };
  const moved = clampPanel({ ...start, x: start.x + step.offset.x, y: start.y + step.offset.y });
  return { panels: panels.map((panel) => (panel.id === id ? moved : panel)), guides: step.guides, moved: true };
}

// Pulling one of the eight handles by a pointer offset, never below the type's minimum size.
export function resizePanel(panels: readonly BenchPanel[], start: BenchPanel, handle: Handle, dx: number, dy: number, grid: number, shift: boolean): BenchPanel[] {
  const min = minSize(start.type);
  const rect = rectRule(rectOf(start), handle, dx, dy, { width: min.w, height: min.h }, grid, shift, kBenchCanvas);
  const resized = clampPanel({ ...start, x: rect.x, y: rect.y, w: rect.width, h: rect.height });
  return panels.map((panel) => (panel.id === start.id ? resized : panel));
}

// Bring forward (+1) or send backward (−1): a swap with the neighbour in the list.
export function swapLayer(panels: readonly BenchPanel[], id: string, direction: 1 | -1): BenchPanel[] {
  const at = panels.findIndex((panel) => panel.id === id);
  const to = at + direction;
  if (at < 0 || to < 0 || to >= panels.length) return [...panels];
  const out = [...panels];
  [out[at], out[to]] = [out[to] as BenchPanel, out[at] as BenchPanel];
  return out;
}

// A copy with a new id, 20 pixels right and down.
export function duplicatePanel(panels: readonly BenchPanel[], id: string): { panels: BenchPanel[]; id: string } | null {
  const panel = panels.find((entry) => entry.id === id);
  if (!panel) return null;
  const copy = clampPanel({ ...panel, id: freshId(panel.type, panels), x: panel.x + 20, y: panel.y + 20 });
  return { panels: [...panels, copy], id: copy.id };
}

// An arrow key's step: 1 pixel; with Shift twice the grid while snapping, else 10.
export const arrowStep = (shift: boolean, grid: number) => (shift ? (grid > 0 ? 2 * grid : 10) : 1);

// The previous 50 layouts and the undone ones; a new change clears redo.
export class BenchHistory {
  private undoList: BenchPanel[][] = [];
  private redoList: BenchPanel[][] = [];

  record(before: readonly BenchPanel[]): void {
    this.undoList = [...this.undoList, [...before]].slice(-kUndoDepth);
    this.redoList = [];
  }

  undo(current: readonly BenchPanel[]): BenchPanel[] | null {
    const previous = this.undoList.pop();
    if (previous) this.redoList.push([...current]);
    return previous ?? null;
  }

  redo(current: readonly BenchPanel[]): BenchPanel[] | null {
    const next = this.redoList.pop();
    if (next) this.undoList.push([...current]);
    return next ?? null;
  }

  get depth(): number {
    return this.undoList.length;
  }
}
