// The editor's commands carried out on the window's stores: one commit each, through the
// editing view, with the selection that follows.
import { ui } from "../../app/ui_store";
import { dashboardWiring } from "../../app/window";
import { lookupWidget, newNode } from "../../dashboard/catalogue";
import { dashboardStore } from "../../dashboard/live";
import {
  addNodes,
  alignNodes,
  copyNodes,
  deleteNodes,
  distributeNodes,
  duplicateNodes,
  groupNodes,
  moveNodes,
  pasteNodes,
  patchNodes,
  reorderNodes,
  replaceScreen,
  resizeNode,
  setRects,
  ungroupNode,
} from "../../dashboard/edit";
import { templateScreenFor } from "../../dashboard/templates";
import { toasts } from "../../app/stores";
import { currentLanguage, t } from "../../i18n";
import { pick } from "../../i18n/names";
import { settings } from "../../settings/current";
import { type CommandId, type CommandState, canNudge, isAvailable, kAlignEdges, kStackMoves, nudgeStep, selectedNodes, topLevelIds } from "./commands";
import { type Change, commitEdit, editingView } from "./editing_view";
import type { Outcome } from "./gestures";

export function commandState(): CommandState {
  return {
    doc: editingView(dashboardStore.doc.value, ui.editAlt.value),
    screen: ui.screen.value,
    selection: ui.selection.value,
    clipboard: typeof ui.clipboard.value === "string" ? ui.clipboard.value : null,
    canUndo: dashboardStore.past.length > 0,
    canRedo: dashboardStore.future.length > 0,
  };
}

function commit(label: string, change: Change): void {
  commitEdit(dashboardStore, ui.editAlt.value, label, change);
}

// The system clipboard is only written; a refusal changes nothing.
function offerToSystem(text: string): void {
  try {
    navigator.clipboard?.writeText(text).catch(() => undefined);
  } catch {
    // no clipboard here
  }
}

// Saves now; settles (never fails) once the save has run, so a request that must follow it can.
export function saveNowSettled(): Promise<void> {
  return (
    dashboardWiring()
      ?.sync.saveDocumentNow()
      .catch(() => undefined) ?? Promise.resolve()
  );
}

export function saveNow(): void {
  void saveNowSettled();
}

export function addWidget(type: string, at?: { x: number; y: number }): void {
  const entry = lookupWidget(type);
  const doc = commandState().doc;
  if (!entry || !doc) return;
  const x = at?.x ?? doc.canvas.width / 2 - entry.defaultSize.width / 2;
  const y = at?.y ?? doc.canvas.height / 2 - entry.defaultSize.height / 2;
  const node = newNode(entry, x, y, pick(entry.name, currentLanguage()));
  const screen = ui.screen.value;
  commit("add", (current) => addNodes(current, screen, [node]));
  ui.selection.value = [node.id];
  settings.pushRecent(type);
}

export function nudge(dx: number, dy: number, shift: boolean): void {
  const state = commandState();
  if (!canNudge(state)) return;
  const editor = settings.value.editor;
  const step = nudgeStep(shift, editor.snap, editor.gridSize);
  const ids = selectedNodes(state)
    .filter((node) => !node.locked)
    .map((node) => node.id);
  const screen = state.screen;
  commit("nudge", (doc) => moveNodes(doc, screen, ids, dx * step, dy * step));
}

export function applyOutcome(outcome: Outcome): void {
  const screen = ui.screen.value;
  if (outcome.kind === "move") commit("move", (doc) => moveNodes(doc, screen, outcome.ids, outcome.dx, outcome.dy));
  else if (outcome.kind === "resize") commit("resize", (doc) => resizeNode(doc, screen, outcome.id, outcome.rect));
  else if (outcome.kind === "setRects") commit("resize", (doc) => setRects(doc, screen, outcome.rects));
}

function copySelection(state: CommandState): void {
  if (!state.doc) return;
  const text = copyNodes(state.doc, state.screen, state.selection);
  if (text === undefined) return;
  ui.clipboard.value = text;
  offerToSystem(text);
}

export function runCommand(id: CommandId): void {
  const state = commandState();
  if (!isAvailable(id, state)) return;
  const screen = state.screen;
  const ids = [...state.selection];
  switch (id) {
    case "undo":
      dashboardStore.undo();
      return;
    case "redo":
      dashboardStore.redo();
      return;
    case "save":
      saveNow();
      return;
    case "selectAll":
      ui.selection.value = topLevelIds(state.doc?.screens[screen]?.nodes ?? []);
      return;
    case "copy":
      copySelection(state);
      return;
    case "cut":
      copySelection(state);
      commit("delete", (doc) => deleteNodes(doc, screen, ids));
      ui.selection.value = [];
      return;
    case "delete":
      commit("delete", (doc) => deleteNodes(doc, screen, ids));
      ui.selection.value = [];
      return;
    case "paste": {
      const text = state.clipboard;
      if (text === null) return;
      let pasted: string[] = [];
      let next: string | undefined;
      commit("paste", (doc) => {
        const result = pasteNodes(doc, screen, text);
        pasted = result.ids;
        next = result.clipboard;
        return result.doc;
      });
      if (pasted.length > 0) {
        ui.selection.value = pasted;
        if (next !== undefined) ui.clipboard.value = next;
      }
      return;
    }
    case "duplicate": {
      let copies: string[] = [];
      commit("duplicate", (doc) => {
        const result = duplicateNodes(doc, screen, ids);
        copies = result.ids;
        return result.doc;
      });
      if (copies.length > 0) ui.selection.value = copies;
      return;
    }
    case "lock":
    case "unlock":
    case "hide":
    case "show": {
      const patch = id === "lock" || id === "unlock" ? { locked: id === "lock" } : { hidden: id === "hide" };
      commit(id, (doc) => patchNodes(doc, screen, Object.fromEntries(ids.map((one) => [one, patch]))));
      return;
    }
    case "group": {
      let group: string[] = [];
      const name = currentLanguage() === "pt-BR" ? "Grupo" : "Group";
      commit("group", (doc) => {
        const result = groupNodes(doc, screen, ids, name);
        group = result.ids;
        return result.doc;
      });
      if (group.length > 0) ui.selection.value = group;
      return;
    }
    case "ungroup": {
      const groups = selectedNodes(state).filter((node) => node.type === "group");
      const groupIds = new Set(groups.map((node) => node.id));
      const children = (state.doc?.screens[screen]?.nodes ?? []).filter((node) => node.parentId !== null && groupIds.has(node.parentId)).map((node) => node.id);
      commit("ungroup", (doc) => groups.reduce((current, one) => ungroupNode(current, screen, one.id), doc));
      ui.selection.value = children;
      return;
    }
    case "distributeH":
    case "distributeV":
      commit("distribute", (doc) => distributeNodes(doc, screen, ids, id === "distributeH" ? "h" : "v"));
      return;
    case "template": {
      const doc = state.doc;
      const own = doc?.screens[screen];
      if (!doc || !own) return;
      const template = templateScreenFor(screen, currentLanguage(), doc.canvas, dashboardStore.game.value);
      commit("template", (current) => replaceScreen(current, screen, { ...template, id: own.id, name: own.name }));
      toasts.push(t("screen.restore"), "success");
      return;
    }
    default: {
      const edge = kAlignEdges[id];
      if (edge !== undefined && state.doc) {
        const canvas = state.doc.canvas;
        commit("align", (doc) => alignNodes(doc, screen, ids, edge, { x: 0, y: 0, width: canvas.width, height: canvas.height }));
        return;
      }
      const where = kStackMoves[id];
      if (where !== undefined) commit("reorder", (doc) => reorderNodes(doc, screen, ids, where));
    }
  }
}
