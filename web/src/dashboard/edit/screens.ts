// The operations on a whole screen: its name, its nodes at once, its background and its
// arrangement for the other orientation.
import { layoutScreen } from "../document/layout";
import type { DashboardDocument, DashboardScreen } from "../document/types";
import { cloneList } from "./nodes";
import { type Clock, screenAt, withNodes, withScreen } from "./selection";

export const kScreenNameLimit = 40;

export function renameScreen(clock: Clock, doc: DashboardDocument, at: number, name: string): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined || typeof name !== "string") return doc;
  const cut = Array.from(name).slice(0, kScreenNameLimit).join("");
  return cut === screen.name ? doc : withScreen(doc, at, { ...screen, name: cut }, clock);
}

export function replaceScreen(clock: Clock, doc: DashboardDocument, at: number, screen: DashboardScreen): DashboardDocument {
  const current = screenAt(doc, at);
  if (current === undefined || current === screen) return doc;
  return withScreen(doc, at, layoutScreen({ ...screen, nodes: screen.nodes.slice() }, doc.canvas), clock);
}

export function clearScreen(clock: Clock, doc: DashboardDocument, at: number): DashboardDocument {
  return withNodes(doc, at, [], clock);
}

// The target's nodes become copies of the source's (no offset, z from 1) and its background the
// source's; the target keeps its id, name, template id and arrangement.
export function cloneScreen(clock: Clock, doc: DashboardDocument, _at: number, source: number, target: number): DashboardDocument {
  const from = screenAt(doc, source);
  const to = screenAt(doc, target);
  if (from === undefined || to === undefined || source === target) return doc;
  const copies = cloneList(
    from.nodes,
    from.nodes.map((node) => node.id),
    0,
    0,
    1,
  ).nodes;
  const withBackground = from.background === to.background ? doc : withScreen(doc, target, { ...to, background: from.background }, clock);
  return withNodes(withBackground, target, copies, clock);
}

export function setBackground(clock: Clock, doc: DashboardDocument, at: number, colour: string): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined || screen.background === colour) return doc;
  return withScreen(doc, at, { ...screen, background: colour }, clock);
}

// The other orientation goes back to the automatic arrangement.
export function dropAlt(clock: Clock, doc: DashboardDocument, at: number): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined || screen.alt === undefined) return doc;
  const { alt: _alt, ...rest } = screen;
  return withScreen(doc, at, rest, clock);
}
