// One widget inside its frame: resolves the node against the catalogue, draws the box, hosts
// the renderer and runs the availability and rule check in the drawing loop.
import { widgetChannels } from "../../dashboard/catalogue/channels";
import { lookupWidget } from "../../dashboard/catalogue/catalogue";
import { rendererById } from "../../dashboard/catalogue/renderers";
import type { WidgetNode } from "../../dashboard/document/types";
import type { TelemetryStore } from "../../host/telemetry";
import { registerDraw } from "../loop";
import type { FrameState, RenderContext, RendererProps, WidgetView } from "../renderer";
import { rendererFactory } from "../renderers/registry";
import { hasEnabledRule } from "../rules";
import { resolveBehaviour, resolveStyle, resolveValueOptions } from "../style";
import { resolveColour, type AppliedTheme } from "../themes";
import { applyBox } from "./box";
import { checkRules, effectiveOpacity, pulseBrightness, unavailable } from "./check";

export interface MountOptions {
  node: WidgetNode;
  context: RenderContext;
  theme: AppliedTheme;
  store: TelemetryStore;
  // The product of the ancestors' opacities (and 25 % for a hidden node in the editor).
  opacity: number;
  message: (key: string, values?: Record<string, string>) => string;
  warn: (text: string) => void;
}

export const kPacketNames: Readonly<Record<string, string>> = {
  "packet.A": "Packet A+",
  "packet.B": "Packet B+",
  "packet.TILDE": "Packet ~ / C",
  "packet.C": "Packet C",
};

function div(parent: HTMLElement, className: string): HTMLDivElement {
  const node = parent.ownerDocument.createElement("div");
  node.className = className;
  parent.appendChild(node);
  return node;
}

// Builds the widget into `root` (the frame element); the returned function takes it down.
export function mountWidget(root: HTMLElement, options: MountOptions): () => void {
  const { node, context, theme, store } = options;
  root.replaceChildren();
  const entry = lookupWidget(node.type);
  if (!entry) {
    options.warn(`layout: unknown widget type "${node.type}" (node ${node.id}) shown as placeholder`);
    const message = div(root, "w-unknown");
    message.textContent = options.message("unknownWidget", { type: node.type });
    return () => root.replaceChildren();
  }
  const style = resolveStyle(node, entry, theme);
  const behaviour = resolveBehaviour(node);
  const def = rendererById(entry.renderer);
  const channels = widgetChannels(entry, node);
  const withRules = hasEnabledRule(node.rules);
  const background = div(root, "w-bg");
  const content = div(root, "w-content");
  applyBox(root, background, style, context.bgScale);
  if (behaviour.animation === "smooth" && !context.reducedMotion) root.classList.add("w-smooth");
  const frame: FrameState = { ruleText: undefined, unavailable: false };
  const inner = { width: Math.max(0, node.width - 2 * style.padding), height: Math.max(0, node.height - 2 * style.padding) };
  let view: WidgetView | undefined;
  const factory = def ? rendererFactory(def.id) : undefined;
  if (def && factory) {
    const props: RendererProps = {
      node,
      entry,
      def,
      config: { ...entry.defaultConfig, ...node.config },
      style,
      value: resolveValueOptions(node),
      behaviour,
      theme,
      palette: theme.palette,
      context,
      store,
      frame,
      ...inner,
    };
    view = factory(content, props);
  }
  let placeholder: HTMLDivElement | undefined;
  let badge: HTMLDivElement | undefined;
  let hidden = false;
  const written = { opacity: "", display: "", background: "", border: "", filter: "", content: "" };
  const write = (key: keyof typeof written, element: HTMLElement, property: string, value: string) => {
    if (written[key] === value) return;
    written[key] = value;
    element.style.setProperty(property, value);
  };
  const ruleContext = { source: store, units: context.units, game: context.game };

  const check = (now: number) => {
    const missing = unavailable(store, channels.requires, channels.provenance);
    frame.unavailable = missing;
    if (context.editor) {
      if (missing && channels.requires !== "packet.A") {
        badge ??= div(root, "w-badge");
        badge.textContent = options.message("editor.requires", { cap: kPacketNames[channels.requires] ?? "" });
      }
      badge?.style.setProperty("display", missing && channels.requires !== "packet.A" ? "" : "none");
    } else if (missing && behaviour.unavailable === "hide") {
      hidden = true;
      write("display", root, "display", "none");
      return;
    }
    const showPlaceholder = !context.editor && missing && behaviour.unavailable === "placeholder";
    if (showPlaceholder && !placeholder) {
      placeholder = div(root, "w-placeholder");
      placeholder.textContent = behaviour.placeholderText || "—";
      placeholder.style.setProperty("color", style.labelColor);
    }
    placeholder?.style.setProperty("display", showPlaceholder ? "" : "none");
    write("content", content, "visibility", showPlaceholder ? "hidden" : "visible");
    if (!withRules) {
      hidden = false;
      write("display", root, "display", "");
      write("opacity", root, "opacity", String(style.opacity * options.opacity));
      return;
    }
    const result = checkRules(node.rules, ruleContext, context.editor);
    hidden = result.hidden;
    write("display", root, "display", hidden ? "none" : "");
    if (hidden) return;
    const actions = result.actions;
    frame.ruleText = actions.textColor ? resolveColour(actions.textColor, theme.palette) : undefined;
    write("background", background, "background-color", actions.background ? resolveColour(actions.background, theme.palette) : style.background);
    write("border", root, "border-color", actions.borderColor ? resolveColour(actions.borderColor, theme.palette) : style.borderColor);
    write("opacity", root, "opacity", String(effectiveOpacity(style.opacity, actions, now) * options.opacity));
    const brightness = pulseBrightness(actions, now);
    write("filter", root, "filter", brightness === 1 ? "none" : `brightness(${brightness.toFixed(3)})`);
  };
  check(typeof performance === "object" ? performance.now() : 0);
  const stopCheck = registerDraw(check, withRules ? 30 : 4);
  const stopDraw = view
    ? registerDraw((now) => {
        if (!hidden) view?.draw(now);
      }, behaviour.refreshHz)
    : () => undefined;
  return () => {
    stopCheck();
    stopDraw();
    view?.dispose?.();
    root.replaceChildren();
  };
}
