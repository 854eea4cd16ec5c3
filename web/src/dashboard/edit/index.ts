// The dashboard editing operations: pure functions from a document (and a screen position) to
// a new document, the node clipboard, writing the other orientation's edits back, and the
// editor's pointer geometry (./geometry). No DOM, store or host here.
import { editOperations } from "./operations";

export type { AlignEdge } from "./arrange";
export { kCanvasHeight, kCanvasWidth } from "./canvas";
export { copyNodes, kClipboardKind, kOlderClipboardKind, kPasteOffset, type NodeClipboard, type PasteResult, readClipboard } from "./clipboard";
export { customColourCount, hasCustomColours, isColourOptionKey, kColourStyleKeys } from "./colours";
export { kUnknownMinimum, minimumSize } from "./minimum";
export { cloneList, type Clones, type NodePatch, type NodesResult, roundedRect, type StackMove } from "./nodes";
export { type EditOperations, editOperations, kOperations, type OperationName } from "./operations";
export { kScreenNameLimit } from "./screens";
export { boundingBox, type Clock, nextZ, type Rect, withDescendants } from "./selection";

// The operations on the system clock. `applyTheme` here is the document operation; the
// viewer's `applyTheme` (viewer/themes) turns a theme into a palette: import one under an alias
// where both are needed.
export const {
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
} = editOperations(Date.now);
