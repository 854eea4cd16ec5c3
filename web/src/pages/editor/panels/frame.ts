// The node panel's colour section: whether the coloured frame reads on, what switching it
// writes, the border swatch's write and the swatch row of the applied palette.
import { lookupWidget } from "../../../dashboard/catalogue";
import type { NodePatch } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";
import { dataGroup, resolveStyle } from "../../../viewer/style";
import { type AppliedTheme, frameColour } from "../../../viewer/themes";

const ownNumber = (node: WidgetNode, key: string) => (typeof node.style[key] === "number" && Number.isFinite(node.style[key]) ? (node.style[key] as number) : undefined);
const ownText = (node: WidgetNode, key: string) => (typeof node.style[key] === "string" && node.style[key] !== "" ? (node.style[key] as string) : undefined);

// The frame colour the theme gives this node, or undefined.
export function themeFrameColour(node: WidgetNode, theme: AppliedTheme): string | undefined {
  const entry = lookupWidget(node.type);
  return entry === undefined ? undefined : frameColour(theme, entry.category, dataGroup(entry, node));
}

export function frameOn(node: WidgetNode, theme: AppliedTheme): boolean {
  const resolved = resolveStyle(node, lookupWidget(node.type), theme);
  if (!(resolved.borderWidth > 0)) return false;
  return ownText(node, "borderColor") !== undefined || (themeFrameColour(node, theme) !== undefined && ownNumber(node, "borderWidth") !== 0);
}

export function frameSwitchPatch(node: WidgetNode, theme: AppliedTheme, on: boolean): NodePatch {
  const themed = themeFrameColour(node, theme);
  if (on) {
    const own = ownNumber(node, "borderWidth");
    const borderWidth = Math.max(2, own === undefined || own === 0 ? 2 : own);
    const borderColor = ownText(node, "borderColor") ?? themed ?? theme.palette.accent;
    return { style: { borderWidth, borderColor } };
  }
  return { style: { borderWidth: themed !== undefined ? 0 : undefined, borderColor: undefined } };
}

export function borderSwatchPatch(node: WidgetNode, theme: AppliedTheme, colour: string): NodePatch {
  const resolved = resolveStyle(node, lookupWidget(node.type), theme).borderWidth;
  const borderWidth = resolved > 0 ? Math.max(1, resolved) : 2;
  return { style: { borderColor: colour, borderWidth } };
}

const kSwatchKeys = ["accent", "red", "amber", "green", "blue", "purple", "value", "label", "border"] as const;

export function paletteSwatches(theme: AppliedTheme): string[] {
  const out: string[] = [];
  for (const key of kSwatchKeys) {
    const colour = theme.palette[key];
    if (!out.some((seen) => seen.toLowerCase() === colour.toLowerCase())) out.push(colour);
  }
  return out;
}

export function swatchMarked(swatch: string, current: unknown): boolean {
  return typeof current === "string" && swatch.toLowerCase() === current.toLowerCase();
}
