// What a widget renderer is and what it is handed. A renderer owns the DOM (or canvas) inside
// its widget's box: `create` builds it once per change of the node, the theme or the render
// context; `draw` runs on every tick of the widget's rate and writes only what changed.
import type { RendererDef } from "../dashboard/catalogue/renderers";
import type { WidgetDef } from "../dashboard/catalogue/types";
import type { WidgetNode } from "../dashboard/document/types";
import type { TelemetryStore } from "../host/telemetry";
import type { ValueOptions } from "./format";
import type { Behaviour, ResolvedStyle } from "./style";
import type { AppliedTheme, Palette } from "./themes";
import type { Units } from "./units";

export interface RenderContext {
  units: Units;
  lang: string;
  editor: boolean;
  theme: string;
  bgScale: number;
  // The document's game: fuel unit and channel texts.
  game: string;
  reducedMotion: boolean;
}

// Written by the frame before each draw: the rule's colours and whether the widget shows its
// placeholder instead of live values.
export interface FrameState {
  ruleText: string | undefined;
  unavailable: boolean;
}

export interface RendererProps {
  node: WidgetNode;
  entry: WidgetDef;
  def: RendererDef;
  // The node's `config` over the catalogue entry's `defaultConfig`; the field defaults of
  // `def` apply through `option` in ./renderers/kit.
  config: Readonly<Record<string, unknown>>;
  style: ResolvedStyle;
  value: ValueOptions;
  behaviour: Behaviour;
  theme: AppliedTheme;
  palette: Palette;
  context: RenderContext;
  store: TelemetryStore;
  frame: FrameState;
  // The widget's inner box in canvas pixels (its size less the padding).
  width: number;
  height: number;
}

export interface WidgetView {
  draw(now: number): void;
  dispose?(): void;
}

export type RendererFactory = (root: HTMLElement, props: RendererProps) => WidgetView;
