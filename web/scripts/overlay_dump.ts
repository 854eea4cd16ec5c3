// The inspector's and the overlay's dump kinds: the "Updated" text, the overlay's target choice
// and a widget's crop.
import { readFileSync } from "node:fs";

import { parseDashboard } from "../src/dashboard/document";
import { defaultScreenNames } from "../src/dashboard/templates";
import { sinceText } from "../src/pages/inspector/model";
import { widgetCrop } from "../src/pages/overlay/crop";
import { overlayTarget } from "../src/pages/overlay/target";
import { defaultSettings } from "../src/settings/defaults";

function number(text: string | undefined, what: string): number {
  const value = Number(text);
  if (text === undefined || text.trim() === "" || !Number.isFinite(value)) throw new Error(`${what}: not a number`);
  return value;
}

export function dumpSince(args: string[]): string {
  return sinceText(number(args[0], "MS"));
}

export function dumpOverlayTarget(args: string[]): unknown {
  const [query = "", lastScreen = "0", marker = "false"] = args;
  const settings = defaultSettings("en");
  return overlayTarget(query, marker === "true", { lastScreen: number(lastScreen, "LAST-SCREEN"), overlay: settings.overlay });
}

export function dumpWidgetCrop(args: string[]): unknown {
  const [file, position, id] = args;
  if (file === undefined || id === undefined) throw new Error("widget-crop FILE POSITION ID");
  const read = parseDashboard(readFileSync(file, "utf8"), defaultScreenNames("en"));
  if (!read.ok) throw new Error(`${file}: ${read.error}`);
  const drawn = widgetCrop(read.value, number(position, "POSITION"), id);
  if (!drawn) return null;
  return {
    position: drawn.position,
    canvas: drawn.canvas,
    rects: Object.fromEntries(drawn.screen.nodes.map((node) => [node.id, { x: node.x, y: node.y, width: node.width, height: node.height }])),
  };
}
