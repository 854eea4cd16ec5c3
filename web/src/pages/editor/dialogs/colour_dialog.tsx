// "Dashboard colours": a card per theme preset (choosing one applies it, with the widgets' own
// colours cleared while the checkbox is on) and the coloured frame's settings. Commits go on
// the editing view.
import { useState } from "preact/hooks";

import { applyTheme as applyDocumentTheme, customColourCount } from "../../../dashboard/edit";
import type { DashboardDocument, DashboardTheme } from "../../../dashboard/document/types";
import { currentLanguage, pick, t } from "../../../i18n";
import { kThemePresets } from "../../../viewer/themes";
import { commitView } from "../panels/commit";
import { Choice, ColourField, NumberField, Row } from "../panels/controls";
import { kThemeFrameKey } from "../panels/merge_keys";
import { Dialog } from "./dialog";
import { ThemePreview } from "./theme_preview";
import { currentTheme, frameWidthFrom, markedPreset, presetTheme } from "./theme_choice";

export function ColourDialog(props: { doc: DashboardDocument; onClose: () => void }) {
  const { doc } = props;
  const lang = currentLanguage();
  const theme = currentTheme(doc);
  const marked = markedPreset(theme);
  const custom = customColourCount(doc);
  const [clear, setClear] = useState(true);
  const frame = (patch: Partial<DashboardTheme>) =>
    commitView("theme frame", (now) => ({ ...now, theme: { ...currentTheme(now), ...patch }, updatedAt: Date.now() }), kThemeFrameKey);
  const palette = { ...marked.colours, white: marked.colours.fg, muted: marked.colours.label };
  return (
    <Dialog title={t("theme.title")} width={920} name="colours" onClose={props.onClose}>
      <p class="ep-muted">{t("theme.help")}</p>
      <div class="ep-cards">
        {kThemePresets.map((preset) => {
          const isMarked = preset.id === marked.id;
          const shownFrame = isMarked ? theme : { border: preset.frame, borderColor: "", borderWidth: preset.frameWidth };
          return (
            <button
              key={preset.id}
              type="button"
              class="ep-card"
              data-preset={preset.id}
              aria-pressed={isMarked}
              onClick={() => commitView("theme", (now) => applyDocumentTheme(now, 0, presetTheme(currentTheme(now), preset), clear && custom > 0))}
            >
              <ThemePreview preset={preset} frame={shownFrame} />
              <b>{pick(preset.name, lang)}</b>
              <small>{pick(preset.description, lang)}</small>
            </button>
          );
        })}
      </div>
      {custom > 0 && (
        <label class="ep-check">
          <input type="checkbox" data-field="clear-custom" checked={clear} onChange={(event) => setClear((event.target as HTMLInputElement).checked)} />
          {t("theme.clearCustom", { n: custom })}
        </label>
      )}
      <Row label={t("theme.frame")}>
        <Choice
          value={theme.border}
          field="theme-frame"
          choices={[
            ["off", t("theme.frame.off")],
            ["accent", t("theme.frame.accent")],
            ["category", t("theme.frame.category")],
          ]}
          onChange={(border) => frame({ border })}
        />
      </Row>
      {theme.border === "accent" && (
        <Row label={t("theme.frame.color")}>
          <ColourField
            value={theme.borderColor !== "" ? theme.borderColor : marked.colours.accent}
            palette={palette}
            field="theme-frame-colour"
            onChange={(borderColor) => frame({ borderColor })}
            emptied={() => frame({ borderColor: "" })}
          />
        </Row>
      )}
      {theme.border !== "off" && (
        <Row label={t("theme.frame.width")} unit="px">
          <NumberField
            value={theme.borderWidth}
            bounds={{ min: 1, max: 12 }}
            emptied={2}
            field="theme-frame-width"
            onCommit={(width) => frame({ borderWidth: frameWidthFrom(width) })}
          />
        </Row>
      )}
      {theme.border !== "off" && <p class="ep-muted">{t(theme.border === "category" ? "theme.frame.categoryHelp" : "theme.frame.help")}</p>}
    </Dialog>
  );
}
