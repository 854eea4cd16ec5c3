// The node clipboard: copied nodes as a JSON text the window keeps (and offers to the system
// clipboard), read back on paste. The text may come from an imported or remote document, so
// every node is read as a stored one is and the tree repaired before anything is cloned.
import { isRecord } from "../document/fields";
import { readNode, repairTree } from "../document/read_screen";
import type { DashboardDocument, WidgetNode } from "../document/types";
import { cloneNodes } from "./nodes";
import { type Clock, nextZ, screenAt, withDescendants } from "./selection";

export const kClipboardKind = "varnell-dashboard-clipboard";
// Texts copied by the earlier program are pasted too.
export const kOlderClipboardKind = "orvane7-clipboard";
export const kPasteOffset = 24;

export interface NodeClipboard {
  kind: typeof kClipboardKind;
  nodes: WidgetNode[];
}

export interface PasteResult {
  doc: DashboardDocument;
  // The pasted copies that have no pasted parent: the new selection.
  ids: string[];
  // The clipboard text after the paste: the pasted copies, so the next paste cascades.
  clipboard: string;
}

function clipboardText(nodes: WidgetNode[]): string {
  const value: NodeClipboard = { kind: kClipboardKind, nodes };
  return JSON.stringify(value);
}

// The selection with descendants in screen order, or undefined when nothing is selected.
export function copyNodes(doc: DashboardDocument, at: number, ids: readonly string[]): string | undefined {
  const screen = screenAt(doc, at);
  if (screen === undefined) return undefined;
  const selected = withDescendants(screen.nodes, ids);
  const nodes = screen.nodes.filter((node) => selected.has(node.id));
  return nodes.length === 0 ? undefined : clipboardText(nodes);
}

// The nodes of a clipboard text of either kind, or undefined for any other text.
export function readClipboard(text: string): WidgetNode[] | undefined {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isRecord(value) || (value.kind !== kClipboardKind && value.kind !== kOlderClipboardKind) || !Array.isArray(value.nodes)) return undefined;
  const nodes = value.nodes.flatMap((node) => readNode(node) ?? []);
  if (nodes.length === 0) return undefined;
  repairTree(nodes);
  return nodes;
}

// Clones of the clipboard's nodes 24 units right of and below them, numbered from the screen's
// next z. A text that is no clipboard leaves the document as it is, silently.
export function pasteNodes(clock: Clock, doc: DashboardDocument, at: number, text: string): PasteResult {
  const screen = screenAt(doc, at);
  const nodes = screen === undefined ? undefined : readClipboard(text);
  if (screen === undefined || nodes === undefined) return { doc, ids: [], clipboard: text };
  const before = new Set(screen.nodes.map((node) => node.id));
  const result = cloneNodes(
    clock,
    doc,
    at,
    nodes,
    nodes.map((node) => node.id),
    kPasteOffset,
    kPasteOffset,
    nextZ(screen),
  );
  const pasted = (screenAt(result, at)?.nodes ?? []).filter((node) => !before.has(node.id));
  const pastedIds = new Set(pasted.map((node) => node.id));
  return {
    doc: result,
    ids: pasted.filter((node) => node.parentId === null || !pastedIds.has(node.parentId)).map((node) => node.id),
    clipboard: clipboardText(pasted),
  };
}
