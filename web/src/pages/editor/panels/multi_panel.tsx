// The Properties panel for two or more selected nodes: the layout commands, and colours applied
// with one "edit" commit to every selected node (and descendant) that is not a group.
import { useState } from "preact/hooks";

import { type NodePatch, patchNodes } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import type { AppliedTheme } from "../../../viewer/themes";
import type { CommandId } from "../commands";
import { runCommand } from "../run";
import { commitView } from "./commit";
import { Section, Swatches } from "./controls";
import { paletteSwatches } from "./frame";
import { multiBackgroundKey } from "./merge_keys";
import { colourTargets, multiBackground, patchEach, themeColoursPatch } from "./multi";

const kAlign: readonly (readonly [CommandId, string])[] = [
  ["alignLeft", "menu.alignLeft"],
  ["alignCenter", "menu.alignCenter"],
  ["alignRight", "menu.alignRight"],
  ["alignTop", "menu.alignTop"],
  ["alignMiddle", "menu.alignMiddle"],
  ["alignBottom", "menu.alignBottom"],
];

export function MultiPanel(props: { nodes: readonly WidgetNode[]; selection: readonly string[]; screen: number; theme: AppliedTheme }) {
  const { nodes, selection, screen, theme } = props;
  const [background, setBackground] = useState("");
  const selected = nodes.filter((node) => selection.includes(node.id));
  const targets = colourTargets(nodes, selection);
  const anyLocked = selected.some((node) => node.locked);
  const anyHidden = selected.some((node) => node.hidden);
  const swatches = paletteSwatches(theme);
  const apply = (patch: (node: WidgetNode) => NodePatch, mergeKey?: string) => commitView("edit", (doc) => patchNodes(doc, screen, patchEach(targets, patch)), mergeKey);
  const button = (id: CommandId, key: string, disabled = false) => (
    <button key={id} type="button" data-command={id} disabled={disabled} onClick={() => runCommand(id)}>
      {t(key)}
    </button>
  );
  return (
    <div class="ep-multi" data-panel="multi">
      <p class="ep-title">{t("editor.multi", { n: selection.length })}</p>
      <Section title={t("insp.layout")} open id="multi-layout">
        <div class="ep-buttons">
          {kAlign.map(([id, key]) => button(id, key))}
          {button("distributeH", "menu.distributeH", selection.length < 3)}
          {button("distributeV", "menu.distributeV", selection.length < 3)}
        </div>
        <div class="ep-buttons">
          {button("group", "menu.group")}
          {anyLocked ? button("unlock", "menu.unlock") : button("lock", "menu.lock")}
          {anyHidden ? button("show", "menu.show") : button("hide", "menu.hide")}
          {button("delete", "menu.delete")}
        </div>
      </Section>
      <Section title={t("insp.colors")} open id="multi-colours">
        <span class="ep-label">{t("insp.border")}</span>
        <Swatches colours={swatches} current={undefined} field="multi-border" onPick={(borderColor) => apply(() => ({ style: { borderColor, borderWidth: 2 } }))} />
        <span class="ep-label">{t("insp.valueColor")}</span>
        <Swatches colours={swatches} current={undefined} field="multi-value" onPick={(valueColor) => apply(() => ({ style: { valueColor } }))} />
        <label class="ep-row">
          <span class="ep-label">{t("insp.backgroundColor")}</span>
          <input
            type="text"
            data-field="multi-background"
            value={background}
            placeholder="#rrggbb"
            spellcheck={false}
            onInput={(event) => {
              const text = (event.target as HTMLInputElement).value;
              setBackground(text);
              const chosen = multiBackground(text);
              if (chosen !== null) apply(() => ({ style: { background: chosen.background } }), multiBackgroundKey(selection));
            }}
          />
        </label>
        <button type="button" data-action="no-frame" onClick={() => apply(() => ({ style: { borderWidth: 0, borderColor: undefined } }))}>
          {t("insp.noFrame")}
        </button>
        <button type="button" data-action="multi-theme-colours" onClick={() => apply(themeColoursPatch)}>
          {t("insp.themeColors")}
        </button>
      </Section>
    </div>
  );
}
