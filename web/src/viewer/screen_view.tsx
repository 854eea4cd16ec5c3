// `ScreenView`: the nodes of one screen at canvas coordinates, in stacking order.
import { useMemo } from "preact/hooks";

import type { DashboardScreen } from "../dashboard/document/types";
import type { TelemetryStore } from "../host/telemetry";
import type { RenderContext } from "./renderer";
import { drawOrder } from "./stacking";
import type { AppliedTheme } from "./themes";
import { WidgetFrame, type Rect } from "./widget_frame";

export interface ScreenViewProps {
  screen: DashboardScreen;
  context: RenderContext;
  theme: AppliedTheme;
  store: TelemetryStore;
  preview?: ReadonlyMap<string, Rect> | undefined;
}

export function ScreenView({ screen, context, theme, store, preview }: ScreenViewProps) {
  const items = useMemo(() => drawOrder(screen.nodes), [screen.nodes]);
  return (
    <>
      {items.map((item, level) => {
        if (item.hidden && !context.editor) return null;
        const opacity = item.hidden ? item.opacity * 0.25 : item.opacity;
        return (
          <WidgetFrame key={item.node.id} node={item.node} context={context} theme={theme} store={store} opacity={opacity} level={level + 1} rect={preview?.get(item.node.id)} />
        );
      })}
    </>
  );
}
