// The Screen panel's changes that are more than one operation call: a screen file brought into
// the current canvas, the canvas presets and the clone target the panel starts with.
import { parseDashboard, parseScreenFile } from "../../../dashboard/document";
import type { Canvas, DashboardDocument, DashboardScreen } from "../../../dashboard/document/types";

export interface CanvasPreset {
  label: string;
  width: number;
  height: number;
}

export const kCanvasPresets: readonly CanvasPreset[] = [
  { label: "1920 × 1080 (16:9)", width: 1920, height: 1080 },
  { label: "2560 × 1440 (16:9)", width: 2560, height: 1440 },
  { label: "1920 × 1200 (16:10)", width: 1920, height: 1200 },
  { label: "2560 × 1600 (16:10)", width: 2560, height: 1600 },
  { label: "1280 × 720 (16:9)", width: 1280, height: 720 },
  { label: "2400 × 1080 (20:9 · Android)", width: 2400, height: 1080 },
  { label: "2340 × 1080 (19.5:9 · iPhone)", width: 2340, height: 1080 },
  { label: "2048 × 1536 (4:3 · iPad)", width: 2048, height: 1536 },
];

// The preset the canvas matches, or -1 for "Custom".
export function canvasPresetIndex(canvas: Canvas): number {
  return kCanvasPresets.findIndex((preset) => preset.width === canvas.width && preset.height === canvas.height);
}

export function cloneTargetStart(position: number): number {
  return position === 0 ? 1 : 0;
}

// The file's screen with every node scaled into `canvas` and the current screen's id, or null
// when the text is not a screen file. Only what the parser read is used.
export function importedScreen(text: string, canvas: Canvas, current: Pick<DashboardScreen, "id">): DashboardScreen | null {
  const parsed = parseScreenFile(text);
  if (!parsed.ok) return null;
  const file = parsed.value;
  const across = canvas.width / file.canvas.width;
  const down = canvas.height / file.canvas.height;
  const nodes = file.screen.nodes.map((node) => ({ ...node, x: node.x * across, width: node.width * across, y: node.y * down, height: node.height * down }));
  return { ...file.screen, id: current.id, nodes };
}

export function importedDashboard(text: string, names: readonly string[]): DashboardDocument | null {
  const parsed = parseDashboard(text, names);
  return parsed.ok ? parsed.value : null;
}
