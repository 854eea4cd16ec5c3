// The node panel's sections over the node's rectangle, `value` and `behavior`: "Layout",
// "Value" and "Behavior".
import type { WidgetDef } from "../../../dashboard/catalogue";
import { resizeNode } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";
import { currentLanguage, pick, t } from "../../../i18n";
import { channelById } from "../../../registry";
import { channelLabel } from "../../../viewer/channel_text";
import { resolveBehaviour, resolveValueOptions } from "../../../viewer/style";
import { commitView } from "./commit";
import { Choice, NumberField, Row, Section, Switch, TextField } from "./controls";
import type { NodeEdit } from "./option_fields";
import { unitChoices } from "./option_rules";

export function LayoutSection(props: { node: WidgetNode; screen: number; edit: NodeEdit }) {
  const { node, screen, edit } = props;
  const rect = { x: node.x, y: node.y, width: node.width, height: node.height };
  const resize = (patch: Partial<typeof rect>) => commitView("resize", (doc) => resizeNode(doc, screen, node.id, { ...rect, ...patch }));
  const round = (value: number) => Math.round(value * 100) / 100;
  return (
    <Section title={t("insp.layout")} open id="layout">
      <Row label={t("insp.x")}>
        <NumberField value={round(node.x)} emptied={0} field="x" onCommit={(x) => resize({ x: x ?? 0 })} />
      </Row>
      <Row label={t("insp.y")}>
        <NumberField value={round(node.y)} emptied={0} field="y" onCommit={(y) => resize({ y: y ?? 0 })} />
      </Row>
      <Row label={t("insp.w")}>
        <NumberField value={round(node.width)} bounds={{ min: 4 }} emptied="keep" field="width" onCommit={(width) => resize({ width: width ?? node.width })} />
      </Row>
      <Row label={t("insp.h")}>
        <NumberField value={round(node.height)} bounds={{ min: 4 }} emptied="keep" field="height" onCommit={(height) => resize({ height: height ?? node.height })} />
      </Row>
      <Row label={t("insp.rotation")} unit="°">
        <NumberField value={node.rotation} bounds={{ min: -360, max: 360 }} emptied={0} field="rotation" onCommit={(rotation) => edit({ rotation: rotation ?? 0 })} />
      </Row>
      <Row label={t("insp.z")}>
        <NumberField value={node.zIndex} emptied={0} field="zIndex" onCommit={(zIndex) => edit({ zIndex: zIndex ?? 0 })} />
      </Row>
      <Switch label={t("insp.locked")} checked={node.locked} field="locked" onChange={(locked) => edit({ locked })} />
      <Switch label={t("insp.hidden")} checked={node.hidden} field="hidden" onChange={(hidden) => edit({ hidden })} />
    </Section>
  );
}

export function ValueSection(props: { node: WidgetNode; entry: WidgetDef; mainChannel: string | undefined; edit: NodeEdit }) {
  const { node, mainChannel, edit } = props;
  const options = resolveValueOptions(node);
  const value = (patch: Record<string, unknown>) => edit({ value: patch });
  const channel = mainChannel === undefined ? undefined : channelById(mainChannel);
  const units: (readonly [string, string])[] = [["", t("common.default")], ...unitChoices(mainChannel)];
  return (
    <Section title={t("insp.value")} id="value">
      <Row label={t("insp.unit")}>
        <Choice value={units.some(([id]) => id === options.unit) ? options.unit : ""} field="unit" choices={units} onChange={(unit) => value({ unit })} />
      </Row>
      <Row label={t("insp.decimals")}>
        <NumberField
          value={options.decimals}
          bounds={{ min: 0, max: 6 }}
          emptied={null}
          placeholder={t("insp.auto")}
          field="decimals"
          onCommit={(decimals) => value({ decimals })}
        />
      </Row>
      <Row label={t("insp.prefix")}>
        <TextField value={options.prefix} field="prefix" onCommit={(prefix) => value({ prefix })} />
      </Row>
      <Row label={t("insp.suffix")}>
        <TextField value={options.suffix} field="suffix" onCommit={(suffix) => value({ suffix })} />
      </Row>
      <Row label={t("insp.customLabel")}>
        <TextField value={options.label} field="label" placeholder={channel ? channelLabel(channel, currentLanguage()) : ""} onCommit={(label) => value({ label })} />
      </Row>
      <Switch label={t("insp.hideLabel")} checked={options.hideLabel} field="hideLabel" onChange={(hideLabel) => value({ hideLabel })} />
      <Switch label={t("insp.hideUnit")} checked={options.hideUnit} field="hideUnit" onChange={(hideUnit) => value({ hideUnit })} />
    </Section>
  );
}

const kSmoothing = [
  ["off", { en: "Off", pt: "Desligada" }],
  ["low", { en: "Low", pt: "Baixa" }],
  ["medium", { en: "Medium", pt: "Média" }],
  ["high", { en: "High", pt: "Alta" }],
] as const;
const kRefresh = [60, 30, 15, 10, 4, 1] as const;

export function BehaviourSection(props: { node: WidgetNode; edit: NodeEdit }) {
  const { node, edit } = props;
  const lang = currentLanguage();
  const behaviour = resolveBehaviour(node);
  const set = (patch: Record<string, unknown>) => edit({ behavior: patch });
  return (
    <Section title={t("insp.behavior")} id="behavior">
      <Row label={t("insp.smoothing")}>
        <Choice
          value={behaviour.smoothing}
          field="smoothing"
          choices={kSmoothing.map(([id, label]) => [id, pick(label, lang)] as const)}
          onChange={(smoothing) => set({ smoothing })}
        />
      </Row>
      <Row label={t("insp.animation")}>
        <Choice
          value={behaviour.animation}
          field="animation"
          choices={[
            ["none", t("insp.animation.none")],
            ["smooth", t("insp.animation.smooth")],
          ]}
          onChange={(animation) => set({ animation })}
        />
      </Row>
      <Row label={t("insp.refresh")}>
        <Choice value={behaviour.refreshHz} field="refreshHz" choices={kRefresh.map((hz) => [hz, `${hz} Hz`] as const)} onChange={(refreshHz) => set({ refreshHz })} />
      </Row>
      <Row label={t("insp.unavailable")}>
        <Choice
          value={behaviour.unavailable}
          field="unavailable"
          choices={[
            ["dash", t("insp.unavailable.dash")],
            ["hide", t("insp.unavailable.hide")],
            ["placeholder", t("insp.unavailable.placeholder")],
          ]}
          onChange={(unavailable) => set({ unavailable })}
        />
      </Row>
      {behaviour.unavailable === "placeholder" && (
        <Row label={t("insp.placeholderText")}>
          <TextField value={behaviour.placeholderText} field="placeholderText" onCommit={(placeholderText) => set({ placeholderText })} />
        </Row>
      )}
    </Section>
  );
}
