// The decorations: text, rectangle, line, divider, icon, image, spacer and group.
import { h, render } from "preact";

import { imageSource } from "../../dashboard/document/fields";
import type { RendererProps, WidgetView } from "../renderer";
import { iconByName } from "./icons";
import { boolOption, choiceOption, colourOption, element, fontPx, numberOption, out, textOption } from "./kit";
import { registerRenderer } from "./registry";
import { readable } from "../readable";

const kStill: WidgetView = { draw: () => undefined };

function textView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-text");
  const text = out("div", "r-text-body", root);
  text.set(textOption(props, "text", "Text"));
  text.style("font-size", `${fontPx(props, 0.6, 0.2)}px`);
  text.style("text-align", props.style.textAlign);
  return {
    draw() {
      text.colour(props.frame.ruleText ?? props.style.textColor);
    },
  };
}

function lineView(root: HTMLElement, props: RendererProps): WidgetView {
  const vertical = choiceOption(props, "orientation", ["horizontal", "vertical"] as const, "horizontal") === "vertical";
  const thickness = numberOption(props, "thickness", 2, 1, 40);
  root.classList.add("r-line-box");
  const line = element("div", vertical ? "r-line r-line-vertical" : "r-line", root);
  line.style.setProperty(vertical ? "border-left-width" : "border-top-width", `${thickness}px`);
  line.style.setProperty(vertical ? "border-left-style" : "border-top-style", boolOption(props, "dashed", false) ? "dashed" : "solid");
  line.style.setProperty("border-color", colourOption(props, "color", "$border"));
  return kStill;
}

function dividerView(root: HTMLElement, props: RendererProps): WidgetView {
  const colour = colourOption(props, "color", "$border");
  root.classList.add("r-divider-box");
  element("div", "r-divider-line", root).style.setProperty("background-color", colour);
  const label = textOption(props, "label", "");
  if (label !== "") {
    const text = out("span", "r-divider-label", root);
    text.set(label);
    text.colour(colour);
    text.style("font-size", `${readable(props.height * 0.5)}px`);
    element("div", "r-divider-line", root).style.setProperty("background-color", colour);
  }
  return kStill;
}

function iconView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-icon");
  const size = Math.max(4, Math.min(props.width, props.height) * 0.8);
  render(h(iconByName(textOption(props, "icon", "Gauge")), { size, color: colourOption(props, "color", "$text"), strokeWidth: 1.6, absoluteStrokeWidth: true }), root);
  return { draw: () => undefined, dispose: () => render(null, root) };
}

// Only a data URL that passes the document's image-source rule is drawn, through <img>.
function imageView(root: HTMLElement, props: RendererProps): WidgetView {
  root.classList.add("r-image");
  const src = textOption(props, "src", "");
  if (src === "" || imageSource(src) !== src) {
    out("div", "r-image-missing", root).set("IMG");
    return kStill;
  }
  const image = element("img", "r-image-img", root);
  image.alt = "";
  image.style.setProperty("object-fit", choiceOption(props, "fit", ["contain", "cover"] as const, "contain"));
  image.src = src;
  return kStill;
}

function emptyView(root: HTMLElement, props: RendererProps): WidgetView {
  if (props.context.editor && props.entry.renderer === "spacer") root.classList.add("r-spacer-outline");
  return kStill;
}

registerRenderer("text", textView);
registerRenderer("rect", emptyView);
registerRenderer("line", lineView);
registerRenderer("divider", dividerView);
registerRenderer("icon", iconView);
registerRenderer("image", imageView);
registerRenderer("spacer", emptyView);
registerRenderer("group", emptyView);
