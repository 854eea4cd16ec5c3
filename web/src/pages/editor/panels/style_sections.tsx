// The node panel's sections over the node's `style`: "Typography", "Colours" and "Appearance".
import type { WidgetDef } from "../../../dashboard/catalogue";
import type { WidgetNode } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import type { ResolvedStyle } from "../../../viewer/style";
import type { AppliedTheme } from "../../../viewer/themes";
import { ButtonGroup, Choice, ColourField, NumberField, Row, Section, Swatches, Switch } from "./controls";
import { borderSwatchPatch, frameOn, frameSwitchPatch, paletteSwatches } from "./frame";
import { nodeColourKey } from "./merge_keys";
import { themeColoursPatch } from "./multi";
import type { NodeEdit } from "./option_fields";

const kFonts = ["Barlow Condensed", "Inter", "Rajdhani", "Oswald", "JetBrains Mono"] as const;
const kWeights = [300, 400, 500, 600, 700, 800] as const;

interface StyleProps {
  node: WidgetNode;
  entry: WidgetDef;
  resolved: ResolvedStyle;
  theme: AppliedTheme;
  edit: NodeEdit;
}

const ownText = (node: WidgetNode, key: string) => (typeof node.style[key] === "string" ? (node.style[key] as string) : "");
const ownNumber = (node: WidgetNode, key: string) => (typeof node.style[key] === "number" && Number.isFinite(node.style[key]) ? (node.style[key] as number) : null);

export function TypographySection({ node, resolved, edit }: StyleProps) {
  const style = (patch: Record<string, unknown>) => edit({ style: patch });
  return (
    <Section title={t("insp.typography")} id="typography">
      <Row label={t("insp.font")}>
        <Choice value={resolved.fontFamily} field="fontFamily" choices={kFonts.map((font) => [font, font] as const)} onChange={(fontFamily) => style({ fontFamily })} />
      </Row>
      <Row label={t("insp.fontSize")}>
        <NumberField
          value={ownNumber(node, "fontSize")}
          bounds={{ min: 6, max: 600 }}
          emptied={null}
          placeholder="Auto"
          field="fontSize"
          onCommit={(fontSize) => style({ fontSize })}
        />
      </Row>
      <Row label={t("insp.fontWeight")}>
        <Choice
          value={Number(resolved.fontWeight)}
          field="fontWeight"
          choices={kWeights.map((weight) => [weight, String(weight)] as const)}
          onChange={(fontWeight) => style({ fontWeight })}
        />
      </Row>
      <Row label={t("insp.letterSpacing")}>
        <NumberField value={resolved.letterSpacing} bounds={{ step: 0.5 }} emptied={0} field="letterSpacing" onCommit={(letterSpacing) => style({ letterSpacing })} />
      </Row>
      <Row label={t("insp.lineHeight")}>
        <NumberField value={resolved.lineHeight} bounds={{ min: 0.5, max: 3, step: 0.05 }} emptied={1} field="lineHeight" onCommit={(lineHeight) => style({ lineHeight })} />
      </Row>
      <Row label={t("insp.align")}>
        <ButtonGroup
          value={resolved.textAlign}
          choices={[
            ["left", "L"],
            ["center", "C"],
            ["right", "R"],
          ]}
          onChange={(textAlign) => style({ textAlign })}
        />
      </Row>
      <Row label={t("insp.transform")}>
        <ButtonGroup
          value={resolved.textTransform}
          choices={[
            ["none", "Aa"],
            ["uppercase", "AA"],
            ["lowercase", "aa"],
          ]}
          onChange={(textTransform) => style({ textTransform })}
        />
      </Row>
    </Section>
  );
}

export function ColoursSection({ node, resolved, theme, edit }: StyleProps) {
  const on = frameOn(node, theme);
  const swatches = paletteSwatches(theme);
  return (
    <Section title={t("insp.colors")} open id="colours">
      <Switch label={t("insp.colorFrame")} checked={on} field="colorFrame" onChange={(next) => edit(frameSwitchPatch(node, theme, next))} />
      {on && (
        <Swatches
          colours={swatches}
          current={node.style.borderColor}
          field="border"
          onPick={(colour) => edit(borderSwatchPatch(node, theme, colour), nodeColourKey(node.id, "border"))}
        />
      )}
      <Row label={t("insp.valueColor")}>
        <ColourField
          value={ownText(node, "valueColor")}
          palette={theme.palette}
          field="valueColor"
          shown={resolved.valueColor}
          reset
          onChange={(valueColor) => edit({ style: { valueColor } }, nodeColourKey(node.id, "valueColor"))}
        />
      </Row>
      <Swatches
        colours={swatches}
        current={node.style.valueColor}
        field="valueColor"
        onPick={(valueColor) => edit({ style: { valueColor } }, nodeColourKey(node.id, "valueColor"))}
      />
      <Row label={t("insp.backgroundColor")}>
        <ColourField
          value={ownText(node, "background")}
          palette={theme.palette}
          field="background"
          shown={resolved.background}
          reset
          onChange={(background) => edit({ style: { background } }, nodeColourKey(node.id, "bg"))}
        />
      </Row>
      <button type="button" data-action="theme-colours" onClick={() => edit(themeColoursPatch(node))}>
        {t("insp.themeColors")}
      </button>
    </Section>
  );
}

// 0..100 % in steps of 5, stored 0..1; a missing or non-finite value shows 100 %.
function opacityPercent(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.round(Math.min(1, Math.max(0, value)) * 100) : 100;
}

export function AppearanceSection({ node, resolved, theme, edit }: StyleProps) {
  const style = (patch: Record<string, unknown>, key?: string) => edit({ style: patch }, key);
  const numbers = [
    ["borderWidth", "insp.borderWidth", 40],
    ["borderRadius", "insp.radius", 500],
    ["shadow", "insp.shadow", 100],
    ["padding", "insp.padding", 200],
    ["glow", "insp.glow", 100],
  ] as const;
  const percent = opacityPercent(node.style.backgroundOpacity);
  return (
    <Section title={t("insp.appearance")} id="appearance">
      <Row label={t("insp.textColor")}>
        <ColourField
          value={ownText(node, "textColor")}
          palette={theme.palette}
          field="textColor"
          shown={resolved.textColor}
          reset
          onChange={(textColor) => style({ textColor }, nodeColourKey(node.id, "textColor"))}
        />
      </Row>
      <Row label={t("insp.labelColor")}>
        <ColourField
          value={ownText(node, "labelColor")}
          palette={theme.palette}
          field="labelColor"
          shown={resolved.labelColor}
          reset
          onChange={(labelColor) => style({ labelColor }, nodeColourKey(node.id, "labelColor"))}
        />
      </Row>
      <Row label={t("insp.backgroundOpacity")} unit={`${percent} %`}>
        <input
          type="range"
          min={0}
          max={100}
          step={5}
          value={percent}
          data-field="backgroundOpacity"
          onChange={(event) => style({ backgroundOpacity: Number((event.target as HTMLInputElement).value) / 100 })}
        />
      </Row>
      <Row label={t("insp.opacity")}>
        <NumberField value={resolved.opacity} bounds={{ min: 0, max: 1, step: 0.05 }} emptied={1} field="opacity" onCommit={(opacity) => style({ opacity })} />
      </Row>
      <Row label={t("insp.border")}>
        <ColourField
          value={ownText(node, "borderColor")}
          palette={theme.palette}
          field="borderColor"
          shown={resolved.borderColor}
          reset
          onChange={(borderColor) => style({ borderColor }, nodeColourKey(node.id, "border"))}
        />
      </Row>
      {numbers.map(([key, label, max]) => (
        <Row key={key} label={t(label)}>
          <NumberField value={resolved[key]} bounds={{ min: 0, max }} emptied={0} field={key} onCommit={(value) => style({ [key]: value })} />
        </Row>
      ))}
      <Row label={t("insp.glowColor")}>
        <ColourField
          value={ownText(node, "glowColor")}
          palette={theme.palette}
          field="glowColor"
          shown={resolved.glowColor}
          reset
          onChange={(glowColor) => style({ glowColor }, nodeColourKey(node.id, "glowColor"))}
        />
      </Row>
      <button type="button" data-action="style-reset" onClick={() => edit({ style: Object.fromEntries(Object.keys(node.style).map((key) => [key, undefined])) })}>
        {t("common.reset")}
      </button>
    </Section>
  );
}
