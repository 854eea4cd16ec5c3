// The node a widget starts as when it is added to a screen.
import type { WidgetNode } from "../document/types";
import { newId } from "../uuid";
import { defaultRules } from "./rules";
import type { WidgetDef } from "./types";

export function newNode(entry: WidgetDef, x: number, y: number, name: string): WidgetNode {
  return {
    id: newId(),
    type: entry.type,
    name,
    x: Math.round(x),
    y: Math.round(y),
    width: entry.defaultSize.width,
    height: entry.defaultSize.height,
    rotation: 0,
    zIndex: 0,
    locked: false,
    hidden: false,
    parentId: null,
    config: structuredClone(entry.defaultConfig) as Record<string, unknown>,
    style: {},
    value: {},
    behavior: {},
    rules: defaultRules(entry.type),
  };
}
