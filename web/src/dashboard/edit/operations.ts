// Every document operation by name, each taking a clock first; `editOperations` binds a clock,
// and the module's own set uses the system clock.
import { alignNodes, distributeNodes } from "./arrange";
import { resizeCanvas } from "./canvas";
import { pasteNodes } from "./clipboard";
import { applyTheme } from "./colours";
import { addNodes, cloneNodes, deleteNodes, duplicateNodes, groupNodes, moveNodes, patchNodes, reorderNodes, resizeNode, setRects, ungroupNode } from "./nodes";
import { mergeOrientationEdits } from "./orientation";
import { clearScreen, cloneScreen, dropAlt, renameScreen, replaceScreen, setBackground } from "./screens";
import type { Clock } from "./selection";

export const kOperations = {
  addNodes,
  deleteNodes,
  patchNodes,
  setRects,
  moveNodes,
  resizeNode,
  reorderNodes,
  groupNodes,
  ungroupNode,
  cloneNodes,
  duplicateNodes,
  alignNodes,
  distributeNodes,
  renameScreen,
  replaceScreen,
  clearScreen,
  cloneScreen,
  setBackground,
  applyTheme,
  resizeCanvas,
  dropAlt,
  mergeOrientationEdits,
  pasteNodes,
};

type Operations = typeof kOperations;
export type OperationName = keyof Operations;

type WithoutClock<F> = F extends (clock: Clock, ...rest: infer A) => infer R ? (...rest: A) => R : never;
export type EditOperations = { [K in OperationName]: WithoutClock<Operations[K]> };

export function editOperations(clock: Clock): EditOperations {
  const bound: Record<string, unknown> = {};
  for (const [name, operation] of Object.entries(kOperations)) bound[name] = (...args: unknown[]) => (operation as (clock: Clock, ...rest: unknown[]) => unknown)(clock, ...args);
  return bound as EditOperations;
}
