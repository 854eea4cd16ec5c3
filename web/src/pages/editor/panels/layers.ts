// The Layers panel's rows: the top-level nodes highest z first, each open group followed by its
// children listed the same way, indented by depth (the top level is depth 1).
import type { WidgetNode } from "../../../dashboard/document/types";

export interface LayerRow {
  node: WidgetNode;
  depth: number;
  // Whether the row is a group with children.
  parent: boolean;
}

export function layerIndent(depth: number): number {
  return 8 + 14 * depth;
}

// `closed` holds the ids of groups whose children are hidden; groups start open.
export function layerRows(nodes: readonly WidgetNode[], closed: ReadonlySet<string> = new Set()): LayerRow[] {
  const ids = new Set(nodes.map((node) => node.id));
  const children = new Map<string | null, WidgetNode[]>();
  for (const node of nodes) {
    // A node whose parent is missing is shown at the top level rather than lost.
    const parent = node.parentId !== null && ids.has(node.parentId) ? node.parentId : null;
    const list = children.get(parent);
    if (list) list.push(node);
    else children.set(parent, [node]);
  }
  const rows: LayerRow[] = [];
  const seen = new Set<string>();
  const walk = (parent: string | null, depth: number) => {
    const list = [...(children.get(parent) ?? [])].sort((a, b) => b.zIndex - a.zIndex);
    for (const node of list) {
      if (seen.has(node.id)) continue;
      seen.add(node.id);
      const own = children.get(node.id) ?? [];
      rows.push({ node, depth, parent: own.length > 0 });
      if (own.length > 0 && !closed.has(node.id)) walk(node.id, depth + 1);
    }
  };
  walk(null, 1);
  return rows;
}
