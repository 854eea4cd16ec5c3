// The editor's commands: which are available for the current screen, selection and clipboard,
// and the change each makes. The page runs them through one commit each.
import type { DashboardDocument, WidgetNode } from "../../dashboard/document/types";
import type { AlignEdge } from "../../dashboard/edit";
import type { StackMove } from "../../dashboard/edit/nodes";

export type CommandId =
  | "undo"
  | "redo"
  | "copy"
  | "cut"
  | "paste"
  | "duplicate"
  | "delete"
  | "lock"
  | "unlock"
  | "hide"
  | "show"
  | "front"
  | "forward"
  | "backward"
  | "back"
  | "group"
  | "ungroup"
  | "alignLeft"
  | "alignCenter"
  | "alignRight"
  | "alignTop"
  | "alignMiddle"
  | "alignBottom"
  | "distributeH"
  | "distributeV"
  | "selectAll"
  | "save"
  | "template";

export interface CommandState {
  doc: DashboardDocument | null;
  screen: number;
  selection: readonly string[];
  clipboard: string | null;
  canUndo: boolean;
  canRedo: boolean;
}

export const kAlignEdges: Readonly<Partial<Record<CommandId, AlignEdge>>> = {
  alignLeft: "left",
  alignCenter: "center",
  alignRight: "right",
  alignTop: "top",
  alignMiddle: "middle",
  alignBottom: "bottom",
};

export const kStackMoves: Readonly<Partial<Record<CommandId, StackMove>>> = { front: "front", forward: "forward", backward: "backward", back: "back" };

export function screenNodes(state: Pick<CommandState, "doc" | "screen">): readonly WidgetNode[] {
  return state.doc?.screens[state.screen]?.nodes ?? [];
}

export function selectedNodes(state: Pick<CommandState, "doc" | "screen" | "selection">): WidgetNode[] {
  const wanted = new Set(state.selection);
  return screenNodes(state).filter((node) => wanted.has(node.id));
}

export function isAvailable(id: CommandId, state: CommandState): boolean {
  const selected = selectedNodes(state);
  switch (id) {
    case "undo":
      return state.canUndo;
    case "redo":
      return state.canRedo;
    case "paste":
      return state.clipboard !== null;
    case "group":
      return selected.length >= 2;
    case "ungroup":
      return selected.some((node) => node.type === "group");
    case "distributeH":
    case "distributeV":
      return selected.length >= 3;
    case "selectAll":
    case "save":
      return true;
    case "template":
      return state.doc?.screens[state.screen] !== undefined && screenNodes(state).length === 0;
    default:
      return selected.length > 0;
  }
}

// A nudge needs an unlocked node among the selected.
export function canNudge(state: CommandState): boolean {
  return selectedNodes(state).some((node) => !node.locked);
}

// Shift+arrow: two grid steps while snapping is on, else ten units.
export function nudgeStep(shift: boolean, snapOn: boolean, gridSize: number): number {
  if (!shift) return 1;
  return snapOn ? 2 * gridSize : 10;
}

export function topLevelIds(nodes: readonly WidgetNode[]): string[] {
  return nodes.filter((node) => node.parentId === null).map((node) => node.id);
}
