// Reading one stored screen: its nodes one by one, unique ids, parents that exist and do not
// loop, and the other orientation's arrangement.
import { colourName, finite, flag, hasOwn, idText, imageSource, isRecord, record, ruleOp, text } from "./fields";
import type { AltRect, Condition, DashboardScreen, RuleActions, StyleRule, WidgetNode } from "./types";
import { newId } from "../uuid";

// Deeper chains are cut: group boxes, stacking and inherited visibility walk them.
export const kMaxDepth = 64;
const kMaxValueChannel = 80;

function readActions(value: unknown): RuleActions {
  if (!isRecord(value)) return {};
  const actions: RuleActions = {};
  for (const key of ["textColor", "background", "borderColor"] as const) if (typeof value[key] === "string") actions[key] = colourName(value[key]) as string;
  if (typeof value.opacity === "number" && Number.isFinite(value.opacity)) actions.opacity = value.opacity;
  for (const key of ["flash", "pulse", "hide", "show"] as const) if (typeof value[key] === "boolean") actions[key] = value[key];
  return actions;
}

// The fields rules and alerts share: the condition.
export function readCondition(value: Record<string, unknown>, op: StyleRule["op"]) {
  const condition: Condition = {
    channel: text(value.channel, ""),
    op: ruleOp(value.op, op),
    value: finite(value.value, 0),
    value2: finite(value.value2, 0),
  };
  if (typeof value.valueChannel === "string" && value.valueChannel.length <= kMaxValueChannel) condition.valueChannel = value.valueChannel;
  if (typeof value.abs === "boolean") condition.abs = value.abs;
  return condition;
}

function readRule(value: unknown): StyleRule | undefined {
  if (!isRecord(value)) return undefined;
  const condition = readCondition(value, ">");
  return { id: idText(value.id), enabled: flag(value.enabled, true), ...condition, actions: readActions(value.actions) };
}

function readConfig(value: unknown): Record<string, unknown> {
  const config = record(value);
  for (const key of Object.keys(config)) config[key] = colourName(config[key]);
  if (hasOwn(config, "src")) config.src = imageSource(config.src);
  return config;
}

export function readNode(value: unknown): WidgetNode | undefined {
  if (!isRecord(value)) return undefined;
  const type = value.type;
  if (typeof type !== "string" || type.length < 1 || type.length > 100) return undefined;
  const parentId = typeof value.parentId === "string" && value.parentId !== "" && value.parentId.length <= 20_000 ? value.parentId : null;
  return {
    id: idText(value.id),
    type,
    name: text(value.name, ""),
    x: finite(value.x, 0),
    y: finite(value.y, 0),
    width: Math.max(4, finite(value.width, 200)),
    height: Math.max(4, finite(value.height, 100)),
    rotation: finite(value.rotation, 0),
    zIndex: finite(value.zIndex, 0),
    locked: flag(value.locked, false),
    hidden: flag(value.hidden, false),
    parentId,
    config: readConfig(value.config),
    style: record(value.style),
    value: record(value.value),
    behavior: record(value.behavior),
    rules: Array.isArray(value.rules) ? value.rules.flatMap((rule) => readRule(rule) ?? []) : [],
  };
}

// Later duplicates get new ids; a parent that names no node, closes a loop or lies deeper than
// the limit is dropped, and the node becomes top-level.
export function repairTree(nodes: WidgetNode[]): void {
  const byId = new Map<string, WidgetNode>();
  for (const node of nodes) {
    while (byId.has(node.id)) node.id = newId();
    byId.set(node.id, node);
  }
  for (const node of nodes) if (node.parentId !== null && !byId.has(node.parentId)) node.parentId = null;
  for (const node of nodes) {
    if (node.parentId === null) continue;
    const path = new Set<WidgetNode>([node]);
    let current = node;
    while (current.parentId !== null) {
      const parent = byId.get(current.parentId) as WidgetNode;
      if (path.has(parent) || path.size > kMaxDepth) {
        current.parentId = null;
        break;
      }
      path.add(parent);
      current = parent;
    }
  }
}

function readAltRect(value: unknown): AltRect | undefined {
  if (!isRecord(value)) return undefined;
  const { x, y, width, height } = value;
  const numbers = [x, y, width, height];
  if (!numbers.every((n) => typeof n === "number" && Number.isFinite(n))) return undefined;
  if ((width as number) < 4 || (height as number) < 4) return undefined;
  const rect: AltRect = { x: x as number, y: y as number, width: width as number, height: height as number };
  if (value.hidden === true) rect.hidden = true;
  return rect;
}

// Keeps the entries of nodes the screen has; an empty map is removed.
export function filterAlt(screen: DashboardScreen): void {
  const alt = screen.alt;
  if (alt === undefined) return;
  const ids = new Set(screen.nodes.map((node) => node.id));
  const kept = Object.entries(alt).filter(([id]) => ids.has(id));
  if (kept.length === 0) delete screen.alt;
  else if (kept.length !== Object.keys(alt).length) screen.alt = Object.fromEntries(kept);
}

export function readScreen(value: unknown, defaultName: string): DashboardScreen {
  const stored = isRecord(value) ? value : {};
  const nodes = Array.isArray(stored.nodes) ? stored.nodes.flatMap((node) => readNode(node) ?? []) : [];
  repairTree(nodes);
  const name = text(stored.name, "");
  const screen: DashboardScreen = {
    id: idText(stored.id),
    name: name === "" ? defaultName : name,
    nodes,
    background: text(stored.background, ""),
    templateId: text(stored.templateId, ""),
  };
  if (isRecord(stored.alt)) {
    const entries = Object.entries(stored.alt).flatMap(([id, rect]) => {
      const read = readAltRect(rect);
      return read ? [[id, read] as const] : [];
    });
    screen.alt = Object.fromEntries(entries);
    filterAlt(screen);
  }
  return screen;
}
