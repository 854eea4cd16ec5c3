// `WidgetFrame`: one node positioned on the screen's stage, its widget mounted inside.
import { Component } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

import type { WidgetNode } from "../dashboard/document/types";
import type { TelemetryStore } from "../host/telemetry";
import { log } from "../host";
import { t } from "../i18n";
import { mountWidget } from "./frame/mount";
import type { RenderContext } from "./renderer";
import type { AppliedTheme } from "./themes";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface WidgetFrameProps {
  node: WidgetNode;
  context: RenderContext;
  theme: AppliedTheme;
  store: TelemetryStore;
  opacity: number;
  level: number;
  rect?: Rect | undefined;
}

function sameRect(a: Rect | undefined, b: Rect | undefined): boolean {
  return a === b || (a !== undefined && b !== undefined && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height);
}

// The frame's output depends on its props alone, so a frame whose props are the same is not
// drawn again: while the editor drags three of a screen's widgets, the others are skipped.
export class WidgetFrame extends Component<WidgetFrameProps> {
  override shouldComponentUpdate(next: WidgetFrameProps): boolean {
    const props = this.props;
    return (
      next.node !== props.node ||
      next.context !== props.context ||
      next.theme !== props.theme ||
      next.store !== props.store ||
      next.opacity !== props.opacity ||
      next.level !== props.level ||
      !sameRect(next.rect, props.rect)
    );
  }

  override render(props: WidgetFrameProps) {
    return <FrameView {...props} />;
  }
}

function FrameView({ node, context, theme, store, opacity, level, rect }: WidgetFrameProps) {
  const ref = useRef<HTMLDivElement>(null);
  const box = rect ?? node;
  const sized = rect ? { ...node, ...rect } : node;
  useLayoutEffect(() => {
    const root = ref.current;
    if (!root) return undefined;
    return mountWidget(root, { node: sized, context, theme, store, opacity, message: t, warn: (text) => log("warn", text) });
    // A new node value (or size) rebuilds the widget; the node's identity is what changes.
  }, [node, rect?.width, rect?.height, context, theme, store, opacity]);
  return (
    <div
      ref={ref}
      class="w-frame"
      data-node={node.id}
      data-type={node.type}
      style={{
        left: `${box.x}px`,
        top: `${box.y}px`,
        width: `${box.width}px`,
        height: `${box.height}px`,
        zIndex: level,
        transform: node.rotation ? `rotate(${node.rotation}deg)` : undefined,
      }}
    />
  );
}
