// Braking boards on a drawn track: number badges when the map is large enough to read them,
// small dots otherwise, each in its source's style.
import type { MapContext, Projection } from "./context";
import type { BoardSource, MapBoard } from "./map";

export interface BoardStyle {
  fill: string;
  text: string;
  edge: string;
  dashed: boolean;
}

export const kBoardStyles: Readonly<Record<BoardSource, BoardStyle>> = {
  estimated: { fill: "rgba(20,22,26,0.82)", text: "#e8eaee", edge: "#9aa3af", dashed: true },
  confirmed: { fill: "#f4f5f7", text: "#111318", edge: "#111318", dashed: false },
  community: { fill: "#1f9d55", text: "#ffffff", edge: "#0e5c30", dashed: false },
  mine: { fill: "#f59e0b", text: "#1b1204", edge: "#8a5a06", dashed: false },
};

export const kBadgeScale = 0.9;
const kBadgeFont = "700 9px system-ui, sans-serif";
const kBadgeHeight = 13;
const kCorner = 2;

export const boardText = (board: Pick<MapBoard, "n" | "feet">) => (board.feet ? `${board.n}ft` : `${board.n}`);

export function roundedRect(context: Pick<MapContext, "beginPath" | "moveTo" | "arcTo" | "closePath">, x: number, y: number, w: number, h: number, r: number): void {
  context.beginPath();
  context.moveTo(x + r, y);
  context.arcTo(x + w, y, x + w, y + h, r);
  context.arcTo(x + w, y + h, x, y + h, r);
  context.arcTo(x, y + h, x, y, r);
  context.arcTo(x, y, x + w, y, r);
  context.closePath();
}

export function drawBoards(context: MapContext, boards: readonly Pick<MapBoard, "n" | "feet" | "x" | "z" | "source">[], project: Projection, scale: number): void {
  if (boards.length === 0) return;
  const badges = scale >= kBadgeScale;
  context.save();
  context.lineWidth = 1;
  if (badges) {
    context.font = kBadgeFont;
    context.textAlign = "center";
    context.textBaseline = "middle";
  }
  for (const board of boards) {
    const style = kBoardStyles[board.source] ?? kBoardStyles.estimated;
    const [x, y] = project(board.x, board.z);
    context.setLineDash(style.dashed ? [2, 2] : []);
    context.fillStyle = style.fill;
    context.strokeStyle = style.edge;
    if (!badges) {
      context.beginPath();
      context.arc(x, y, 2.5, 0, Math.PI * 2);
      context.fill();
      context.stroke();
      continue;
    }
    const text = boardText(board);
    const width = Math.max(18, context.measureText(text).width + 6);
    roundedRect(context, x - width / 2, y - kBadgeHeight / 2, width, kBadgeHeight, kCorner);
    context.fill();
    context.stroke();
    context.fillStyle = style.text;
    context.fillText(text, x, y + 0.5);
  }
  context.setLineDash([]);
  context.restore();
}
