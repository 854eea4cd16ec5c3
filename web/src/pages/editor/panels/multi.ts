// The multiple-selection panel's colour tools: the nodes they reach (the selection with its
// descendants, groups left out) and the background text it commits.
import type { NodePatch } from "../../../dashboard/edit";
import { withDescendants } from "../../../dashboard/edit";
import { isColourOptionKey, kColourStyleKeys } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";

export function colourTargets(nodes: readonly WidgetNode[], selection: readonly string[]): WidgetNode[] {
  const reached = withDescendants(nodes, selection);
  return nodes.filter((node) => reached.has(node.id) && node.type !== "group");
}

// The background field commits only an empty text (removing the background) or "#" and six
// hexadecimal digits; anything else is still being typed.
export function multiBackground(text: string): { background: string | undefined } | null {
  const trimmed = text.trim();
  if (trimmed === "") return { background: undefined };
  return /^#[0-9a-fA-F]{6}$/.test(trimmed) ? { background: trimmed } : null;
}

export function patchEach(targets: readonly WidgetNode[], patch: (node: WidgetNode) => NodePatch): Record<string, NodePatch> {
  return Object.fromEntries(targets.map((node) => [node.id, patch(node)]));
}

// "Use the theme colours": every colour style key and colour option key removed.
export function themeColoursPatch(node: WidgetNode): NodePatch {
  const style = Object.fromEntries(kColourStyleKeys.filter((key) => Object.prototype.hasOwnProperty.call(node.style, key)).map((key) => [key, undefined]));
  const config = Object.fromEntries(
    Object.keys(node.config)
      .filter(isColourOptionKey)
      .map((key) => [key, undefined]),
  );
  return { style, config };
}
