// The Properties panel for one selected node: its name and badges, then the sections in order
// (Data, Layout, Typography, Value, Colours, Appearance, Behavior, Conditional styling,
// Documentation). Every change is an "edit" commit of `patchNodes` on the editing view, with a
// merge key for the colours that change continuously.
import { lookupWidget, rendererById, widgetChannels } from "../../../dashboard/catalogue";
import { patchNodes } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";
import { gameFeatures } from "../../../dashboard/templates";
import { currentLanguage, pick, t } from "../../../i18n";
import { channelText } from "../../../viewer/channel_text";
import { kPacketNames } from "../../../viewer/frame/mount";
import { resolveStyle } from "../../../viewer/style";
import type { AppliedTheme } from "../../../viewer/themes";
import { commitView } from "./commit";
import { Section, TextField } from "./controls";
import { DocsSection } from "./docs_section";
import { BehaviourSection, LayoutSection, ValueSection } from "./node_sections";
import { type NodeEdit, OptionFields } from "./option_fields";
import { mainChannelOf } from "./option_rules";
import { RuleEditor } from "./rule_editor";
import { AppearanceSection, ColoursSection, TypographySection } from "./style_sections";

export function NodePanel(props: { node: WidgetNode; screen: number; theme: AppliedTheme; game: string }) {
  const { node, screen, theme, game } = props;
  const lang = currentLanguage();
  const entry = lookupWidget(node.type);
  const edit: NodeEdit = (patch, mergeKey) => commitView("edit", (doc) => patchNodes(doc, screen, { [node.id]: patch }), mergeKey);
  const name = <TextField value={node.name} field="name" placeholder={t("insp.nodeName")} onCommit={(text) => edit({ name: text })} />;
  if (entry === undefined)
    return (
      <div class="ep-node" data-panel="node">
        {name}
        <p class="ep-muted">{node.type}</p>
      </div>
    );
  const renderer = rendererById(entry.renderer);
  const channels = widgetChannels(entry, node);
  const resolved = resolveStyle(node, entry, theme);
  const main = mainChannelOf(node, entry);
  const level = gameFeatures(game).packets && channels.requires !== "packet.A" ? kPacketNames[channels.requires] : undefined;
  const styleProps = { node, entry, resolved, theme, edit };
  return (
    <div class="ep-node" data-panel="node" data-node={node.id}>
      <div class="ep-head">
        {name}
        <div class="ep-badges">
          <span class="ep-badge">{channelText(pick(entry.name, lang))}</span>
          <span class={`ep-badge ep-src-${channels.provenance.toLowerCase()}`}>{t(`source.${channels.provenance}`)}</span>
          {level !== undefined && <span class="ep-badge">{level}</span>}
          {channels.singleSource && (
            <span class="ep-badge" title={t("source.singleSource.help")}>
              {`◐ ${t("source.singleSource")}`}
            </span>
          )}
        </div>
      </div>
      {renderer !== undefined && renderer.fields.length > 0 && (
        <Section title={t("insp.data")} open id="data">
          <OptionFields fields={renderer.fields} node={node} entry={entry} palette={theme.palette} edit={edit} />
        </Section>
      )}
      <LayoutSection node={node} screen={screen} edit={edit} />
      {renderer?.typography && <TypographySection {...styleProps} />}
      {renderer?.valueSection && <ValueSection node={node} entry={entry} mainChannel={main} edit={edit} />}
      <ColoursSection {...styleProps} />
      <AppearanceSection {...styleProps} />
      <BehaviourSection node={node} edit={edit} />
      <Section title={t("insp.rules")} open={node.rules.length > 0} id="rules">
        <RuleEditor rules={node.rules} defaultChannel={main} game={game} palette={theme.palette} onChange={(rules) => edit({ rules })} />
      </Section>
      <DocsSection node={node} entry={entry} game={game} />
    </div>
  );
}
