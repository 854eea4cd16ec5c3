// The order a screen's nodes are drawn in and what each inherits from its groups.
import type { WidgetNode } from "../dashboard/document/types";

export const kMaxStackDepth = 64;

export interface DrawItem {
  node: WidgetNode;
  path: number[];
  hidden: boolean;
  opacity: number;
}

function clampOpacity(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1;
}

function comparePaths(a: readonly number[], b: readonly number[]): number {
  const length = Math.min(a.length, b.length);
  for (let at = 0; at < length; ++at) {
    const difference = (a[at] as number) - (b[at] as number);
    if (difference !== 0) return difference;
  }
  return a.length - b.length;
}

// Groups are not drawn. Each other node is listed in the order of its stacking path (the
// zIndex values from its outermost group down to itself), with the hidden flag of any
// ancestor and the product of the ancestors' opacities.
export function drawOrder(nodes: readonly WidgetNode[]): DrawItem[] {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const items: DrawItem[] = [];
  for (const node of nodes) {
    if (node.type === "group") continue;
    const path = [node.zIndex];
    let hidden = node.hidden;
    let opacity = 1;
    let parent = node.parentId === null ? undefined : byId.get(node.parentId);
    const seen = new Set<string>([node.id]);
    while (parent && path.length < kMaxStackDepth && !seen.has(parent.id)) {
      seen.add(parent.id);
      path.unshift(parent.zIndex);
      hidden ||= parent.hidden;
      opacity *= clampOpacity(parent.style.opacity);
      parent = parent.parentId === null ? undefined : byId.get(parent.parentId);
    }
    items.push({ node, path, hidden, opacity });
  }
  // Stable: equal paths keep the document's order.
  return items
    .map((item, at) => ({ item, at }))
    .sort((a, b) => comparePaths(a.item.path, b.item.path) || a.at - b.at)
    .map(({ item }) => item);
}
