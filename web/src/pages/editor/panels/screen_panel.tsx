// The Screen panel, on the stored document and the current screen position: the screen's name,
// background, template, clear and clone; the screen file export and import; the canvas size;
// the whole document's export and import; the alerts.
import { useEffect, useState } from "preact/hooks";

import { toasts } from "../../../app/stores";
import { clearScreen, cloneScreen, renameScreen, replaceScreen, resizeCanvas, setBackground } from "../../../dashboard/edit";
import { kCanvasHeight, kCanvasWidth } from "../../../dashboard/edit";
import { documentFileName, documentFileText, screenFileName, screenFileText } from "../../../dashboard/document";
import type { DashboardDocument } from "../../../dashboard/document/types";
import { dashboardStore } from "../../../dashboard/live";
import { defaultScreenNames, templateScreenFor } from "../../../dashboard/templates";
import { currentHost, log, openTextFile, saveTextFile } from "../../../host";
import { currentLanguage, t } from "../../../i18n";
import type { Palette } from "../../../viewer/themes";
import { AlertsSection } from "./alerts_section";
import { commitStored } from "./commit";
import { ColourField, NumberField, Row, Section, TextField } from "./controls";
import { screenBackgroundKey } from "./merge_keys";
import { canvasPresetIndex, cloneTargetStart, importedDashboard, importedScreen, kCanvasPresets } from "./screen_actions";

async function openText(): Promise<string | null> {
  try {
    return await openTextFile(currentHost());
  } catch (failure) {
    log("warn", `could not open a file: ${String(failure)}`);
    return null;
  }
}

async function saveText(name: string, text: string): Promise<void> {
  try {
    await saveTextFile(currentHost(), name, text);
  } catch (failure) {
    log("warn", `could not save ${name}: ${String(failure)}`);
  }
}

export async function importScreenText(position: number, text: string | null): Promise<void> {
  if (text === null) return;
  const doc = dashboardStore.doc.value;
  const current = doc?.screens[position];
  if (!doc || !current) return;
  const screen = importedScreen(text, doc.canvas, current);
  if (screen === null) {
    toasts.push(t("doc.importInvalid"), "error");
    return;
  }
  commitStored("import screen", (now) => replaceScreen(now, position, screen));
  toasts.push(t("doc.imported"), "success");
}

export function importDashboardText(text: string | null): void {
  if (text === null) return;
  const parsed = importedDashboard(text, defaultScreenNames(currentLanguage()));
  if (parsed === null) {
    toasts.push(t("doc.importInvalid"), "error");
    return;
  }
  commitStored("import", () => parsed);
  toasts.push(t("doc.imported"), "success");
}

export function ScreenPanel(props: { doc: DashboardDocument; position: number; palette: Palette }) {
  const { doc, position, palette } = props;
  const screen = doc.screens[position];
  const [target, setTarget] = useState(() => cloneTargetStart(position));
  useEffect(() => setTarget(cloneTargetStart(position)), [position]);
  if (!screen) return null;
  const preset = canvasPresetIndex(doc.canvas);
  const resize = (width: number, height: number) => commitStored("canvas", (now) => resizeCanvas(now, position, width, height));
  return (
    <div class="ep-screen" data-panel="screen">
      <Section title={t("editor.screen")} open id="screen">
        <Row label={t("common.name")}>
          <TextField value={screen.name} field="screen-name" onCommit={(name) => commitStored("rename screen", (now) => renameScreen(now, position, name))} />
        </Row>
        <Row label={t("editor.background")}>
          <ColourField
            value={screen.background}
            palette={palette}
            field="screen-background"
            reset
            onChange={(colour) => commitStored("background", (now) => setBackground(now, position, colour), screenBackgroundKey(position))}
            emptied={() => commitStored("background", (now) => setBackground(now, position, ""), screenBackgroundKey(position))}
          />
        </Row>
        <div class="ep-buttons">
          <button
            type="button"
            data-action="restore-template"
            onClick={() => {
              const template = templateScreenFor(position, currentLanguage(), doc.canvas, dashboardStore.game.value);
              commitStored("restore template", (now) => replaceScreen(now, position, { ...template, id: screen.id, name: screen.name }));
            }}
          >
            {t("screen.restore")}
          </button>
          <button type="button" data-action="clear-screen" onClick={() => commitStored("clear screen", (now) => clearScreen(now, position))}>
            {t("screen.clear")}
          </button>
        </div>
        <Row label={t("screen.clone")}>
          <select data-field="clone-target" value={String(target)} onChange={(event) => setTarget(Number((event.target as HTMLSelectElement).value))}>
            {doc.screens.map((one, at) =>
              at === position ? null : (
                <option key={one.id} value={String(at)}>
                  {`${at + 1} · ${one.name}`}
                </option>
              ),
            )}
          </select>
          <button type="button" data-action="clone-screen" onClick={() => commitStored("clone screen", (now) => cloneScreen(now, position, position, target))}>
            {t("common.apply")}
          </button>
        </Row>
        <div class="ep-buttons">
          <button type="button" data-action="export-screen" onClick={() => void saveText(screenFileName(screen), screenFileText(screen, doc.canvas))}>
            {t("screen.export")}
          </button>
          <button type="button" data-action="import-screen" onClick={() => void openText().then((text) => importScreenText(position, text))}>
            {t("screen.import")}
          </button>
        </div>
      </Section>
      <Section title={t("editor.canvas")} open id="canvas">
        <select
          data-field="canvas-preset"
          value={String(preset)}
          onChange={(event) => {
            const chosen = kCanvasPresets[Number((event.target as HTMLSelectElement).value)];
            if (chosen) resize(chosen.width, chosen.height);
          }}
        >
          {kCanvasPresets.map((one, at) => (
            <option key={one.label} value={String(at)}>
              {one.label}
            </option>
          ))}
          <option value="-1">{t("canvas.custom")}</option>
        </select>
        <Row label="W">
          <NumberField
            value={doc.canvas.width}
            bounds={kCanvasWidth}
            emptied="keep"
            field="canvas-width"
            onCommit={(width) => width !== null && resize(width, doc.canvas.height)}
          />
        </Row>
        <Row label="H">
          <NumberField
            value={doc.canvas.height}
            bounds={kCanvasHeight}
            emptied="keep"
            field="canvas-height"
            onCommit={(height) => height !== null && resize(doc.canvas.width, height)}
          />
        </Row>
      </Section>
      <div class="ep-buttons">
        <button type="button" data-action="export-dashboard" onClick={() => void saveText(documentFileName(doc), documentFileText(doc))}>
          {t("doc.export")}
        </button>
        <button type="button" data-action="import-dashboard" onClick={() => void openText().then(importDashboardText)}>
          {t("doc.import")}
        </button>
      </div>
      <AlertsSection alerts={doc.alerts} />
    </div>
  );
}
