// The automatic rearrangement of a screen for another canvas size: units (a top-level node
// with its descendants) in reading order, laid out in lines at the largest scale that fits.
import type { WidgetNode } from "../dashboard/document/types";
import type { Rect } from "./widget_frame";

interface Unit {
  top: WidgetNode;
  members: WidgetNode[];
}

interface Placed {
  unit: Unit;
  width: number;
  height: number;
  wide: boolean;
}

function unitsOf(nodes: readonly WidgetNode[]): Unit[] {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const topOf = (node: WidgetNode): WidgetNode => {
    let at = node;
    const seen = new Set<string>();
    while (at.parentId !== null && byId.has(at.parentId) && !seen.has(at.id)) {
      seen.add(at.id);
      at = byId.get(at.parentId) as WidgetNode;
    }
    return at;
  };
  const units = new Map<string, Unit>();
  for (const node of nodes) {
    const top = topOf(node);
    let unit = units.get(top.id);
    if (!unit) units.set(top.id, (unit = { top, members: [] }));
    if (node !== top) unit.members.push(node);
  }
  return [...units.values()];
}

// Rows by vertical overlap, each read left to right.
function readingOrder(units: Unit[]): Unit[] {
  const sorted = [...units].sort((a, b) => a.top.y - b.top.y || a.top.x - b.top.x);
  const rows: { bottom: number; units: Unit[] }[] = [];
  for (const unit of sorted) {
    const row = rows[rows.length - 1];
    const centre = unit.top.y + unit.top.height / 2;
    if (row && centre < row.bottom) {
      row.units.push(unit);
      row.bottom = Math.max(row.bottom, unit.top.y + unit.top.height);
    } else rows.push({ bottom: unit.top.y + unit.top.height, units: [unit] });
  }
  return rows.flatMap((row) => row.units.sort((a, b) => a.top.x - b.top.x));
}

function isWide(node: WidgetNode): boolean {
  return node.width > 6 * node.height;
}

function linesAt(units: readonly Unit[], scale: number, usable: number, gap: number): Placed[][] {
  const lines: Placed[][] = [];
  let line: Placed[] = [];
  let lineWidth = 0;
  for (const unit of units) {
    let width = unit.top.width * scale;
    let height = unit.top.height * scale;
    if (width > usable) {
      if (unit.top.width <= 2.5 * unit.top.height) height *= usable / width;
      width = usable;
    }
    const placed: Placed = { unit, width, height, wide: isWide(unit.top) };
    const last = line[line.length - 1];
    if (last && (placed.wide || last.wide || lineWidth + gap + width > usable + 0.5)) {
      lines.push(line);
      line = [];
      lineWidth = 0;
    }
    lineWidth += (line.length > 0 ? gap : 0) + width;
    line.push(placed);
  }
  if (line.length > 0) lines.push(line);
  return lines;
}

function tallest(line: readonly Placed[]): number {
  return line.reduce((most, placed) => Math.max(most, placed.height), 0);
}

function heightOf(lines: readonly Placed[][], gap: number): number {
  return lines.reduce((sum, line) => sum + tallest(line), 0) + gap * Math.max(0, lines.length - 1);
}

export function autoReflow(nodes: readonly WidgetNode[], width: number, height: number): Map<string, Rect> {
  const result = new Map<string, Rect>();
  const units = readingOrder(unitsOf(nodes));
  if (units.length === 0) return result;
  const gap = Math.round(0.02 * Math.min(width, height));
  const usable = width - 2 * gap;
  const reserve = height > width ? Math.round(0.045 * height) : 0;
  const usableHeight = height - 2 * gap - reserve;
  const fits = (scale: number) => heightOf(linesAt(units, scale, usable, gap), gap) <= usableHeight;
  let scale = 1.25;
  if (!fits(scale)) {
    let low = 0.05;
    let high = 1.25;
    for (let step = 0; step < 24; ++step) {
      const middle = (low + high) / 2;
      if (fits(middle)) low = middle;
      else high = middle;
    }
    scale = low;
  }
  const lines = linesAt(units, scale, usable, gap);
  const used = heightOf(lines, gap);
  const stretchable = lines.filter((line) => !(line[0] as Placed).wide).reduce((sum, line) => sum + tallest(line), 0);
  const spare = usableHeight - used;
  const stretch = spare > 0 && stretchable > 0 ? Math.min(1.6, 1 + spare / stretchable) : 1;
  let y = gap + reserve;
  for (const line of lines) {
    const wideLine = (line[0] as Placed).wide;
    const lineHeight = wideLine ? tallest(line) : tallest(line) * stretch;
    const gaps = gap * (line.length - 1);
    const widths = line.reduce((sum, placed) => sum + placed.width, 0);
    const widen = wideLine || widths === 0 ? 1 : (usable - gaps) / widths;
    const lineWidth = widths * widen + gaps;
    let x = gap + (usable - lineWidth) / 2;
    for (const placed of line) {
      const w = placed.width * widen;
      const h = wideLine ? placed.height : lineHeight;
      place(result, placed.unit, { x, y, width: w, height: h });
      x += w + gap;
    }
    y += lineHeight + gap;
  }
  return result;
}

function rounded(rect: Rect): Rect {
  return { x: Math.round(rect.x), y: Math.round(rect.y), width: Math.max(4, Math.round(rect.width)), height: Math.max(4, Math.round(rect.height)) };
}

// The unit's members keep their places relative to its top-level node, scaled.
function place(into: Map<string, Rect>, unit: Unit, rect: Rect): void {
  const top = unit.top;
  const fx = top.width > 0 ? rect.width / top.width : 1;
  const fy = top.height > 0 ? rect.height / top.height : 1;
  into.set(top.id, rounded(rect));
  for (const member of unit.members)
    into.set(member.id, rounded({ x: rect.x + (member.x - top.x) * fx, y: rect.y + (member.y - top.y) * fy, width: member.width * fx, height: member.height * fy }));
}
