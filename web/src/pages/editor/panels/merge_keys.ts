// The merge keys of the edits that change continuously: a run of commits with one key within
// the store's merge window is one undo step.

export type NodeColourField = "bg" | "valueColor" | "textColor" | "labelColor" | "border" | "glowColor";

export function nodeColourKey(nodeId: string, field: NodeColourField): string {
  return `${nodeId}:${field}`;
}

// A `color` or `colors` option of the node's renderer.
export function optionColourKey(nodeId: string, option: string): string {
  return `${nodeId}:cfg.${option}`;
}

export function multiBackgroundKey(ids: readonly string[]): string {
  return `multi:${ids.join(",")}:bg`;
}

export function screenBackgroundKey(position: number): string {
  return `bg-${position}`;
}

export const kThemeFrameKey = "theme-frame";
