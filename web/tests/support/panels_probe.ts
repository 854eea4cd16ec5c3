// The editor's panels and dialogs on the release page inside the fake desktop shell: colour
// edits merged into one undo step, a refused screen import, the screen export, a version
// restore overtaken by a game switch, a start over undone, with screenshots of each panel and
// dialog. The fake bridge answers the file and version requests.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import type { DashboardDocument } from "../../src/dashboard/document/types";
import { launchChromium } from "./chromium";
import { editorDocument } from "./editor_documents";
import { openEditor } from "./editor_probe";
import type { FakeBridgeRecord } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface PanelsReport {
  colourEditsUndoSteps: number;
  badImportChanged: boolean;
  badImportToast: string;
  exportKind: string;
  exportName: string;
  restoreAfterSwitchDropped: boolean;
  resetUndone: boolean;
  screenshots: string[];
  consoleErrors: string[];
}

const kSettings = JSON.stringify({ retentionDays: 30, wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false });
const kVersions = [
  { id: "v1", at: Date.UTC(2026, 0, 2, 10, 30), label: "Before the race", bytes: 100 },
  { id: "v2", at: Date.UTC(2026, 0, 3, 9, 15), label: "", bytes: 100 },
];

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const saves = async (page: Page) => (await calls(page)).filter((call) => call.method === "save_document");
const toastTexts = (page: Page) => page.$$eval(".toast > span", (list) => list.map((toast) => toast.textContent ?? ""));

async function shoot(page: Page, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

async function tab(page: Page, index: number): Promise<void> {
  await page.evaluate((at) => document.querySelectorAll<HTMLButtonElement>('.ed-tabs [role="tab"]')[at]?.click(), index);
  await sleep(150);
}

async function selectNode(page: Page, id: string): Promise<void> {
  await page.click(`.ed-stage .w-frame[data-node="${id}"]`);
  await page.waitForSelector(`[data-panel="node"][data-node="${id}"]`, { timeout: 5_000 });
}

// Sets a colour picker as a drag of it does, one input event per value.
async function pickColour(page: Page, selector: string, value: string): Promise<void> {
  await page.evaluate(
    (css, colour) => {
      const input = document.querySelector<HTMLInputElement>(css);
      if (!input) throw new Error(`no ${css}`);
      input.value = colour;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    value,
  );
}

async function undo(page: Page): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyZ");
  await page.keyboard.up("Control");
  await sleep(150);
}

const valueColourText = (page: Page) => page.$eval('[data-field="valueColor"] input[type="text"]', (input) => (input as HTMLInputElement).value);

const lastSavedName = async (page: Page) => {
  const last = (await saves(page)).at(-1);
  const json = (last?.params as { json?: string } | undefined)?.json;
  return json === undefined ? undefined : (JSON.parse(json) as DashboardDocument).name;
};

export async function probePanels(dist: string): Promise<PanelsReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const stored = editorDocument();
    const fromVersion = { ...stored, name: "From a version" };
    const answers = {
      load_app_settings: kSettings,
      load_document: JSON.stringify(stored),
      pick_open_path: "/tmp/chosen.gt7screen.json",
      read_text_file: '{"kind":"something else"}',
      save_text_file: { saved: true },
      version_list: kVersions,
      version_load: JSON.stringify(fromVersion),
      version_save: { id: "v3", at: Date.now(), label: "x", bytes: 1 },
      version_delete: null,
      __delayMs: { version_load: 600 },
    };
    const page = await openEditor(chromium.browser, site.origin, answers, consoleErrors);
    await shoot(page, "editor-panels-stream", screenshots);

    // Three quick value-colour edits: one undo step brings the widget's own colour back.
    await selectNode(page, "R");
    await shoot(page, "editor-panels-node", screenshots);
    for (const colour of ["#112233", "#223344", "#334455"]) {
      await pickColour(page, '[data-field="valueColor"] input[type="color"]', colour);
      await sleep(120);
    }
    const afterEdits = await valueColourText(page);
    let colourEditsUndoSteps = 0;
    for (; colourEditsUndoSteps < 5 && (await valueColourText(page)) !== ""; ++colourEditsUndoSteps) await undo(page);
    if (afterEdits !== "#334455") colourEditsUndoSteps = -1;

    // Two selected: the multiple-selection panel.
    await page.keyboard.down("Shift");
    await page.click('.ed-stage .w-frame[data-node="B"]');
    await page.keyboard.up("Shift");
    await page.waitForSelector('[data-panel="multi"]', { timeout: 5_000 });
    await shoot(page, "editor-panels-multi", screenshots);

    await tab(page, 1);
    await shoot(page, "editor-panels-layers", screenshots);

    // A screen file that does not parse: the toast, and nothing saved.
    await tab(page, 2);
    await shoot(page, "editor-panels-screen", screenshots);
    await sleep(1_500);
    const savesBefore = (await saves(page)).length;
    await page.click('[data-action="import-screen"]');
    const badImportToast = await until("the refusal toast", async () => (await toastTexts(page)).find((text) => text.includes("not a valid")));
    await sleep(1_500);
    const badImportChanged = (await saves(page)).length !== savesBefore;

    // The screen export goes through the shell's save dialog.
    await page.click('[data-action="export-screen"]');
    const exported = await until("save_text_file", async () => (await calls(page)).find((call) => call.method === "save_text_file"));
    const exportParams = exported.params as { defaultName: string; content: string };
    const exportKind = (JSON.parse(exportParams.content) as { kind: string }).kind;

    // The colour dialog.
    await page.click('[data-action="colours"]');
    await page.waitForSelector('[data-dialog="colours"]');
    await shoot(page, "editor-panels-colours", screenshots);
    await page.keyboard.press("Escape");
    await page.waitForSelector('[data-dialog="colours"]', { hidden: true });

    // A restore whose answer arrives after a game switch is dropped.
    await page.click('[data-action="versions"]');
    await page.waitForSelector('[data-version="v1"]');
    await shoot(page, "editor-panels-versions", screenshots);
    await page.click('[data-version="v1"] [data-action="restore-version"]');
    await page.select("select.ed-game", "acc");
    await sleep(1_600);
    const restoredToast = (await toastTexts(page)).some((text) => text.startsWith("Dashboard restored"));
    const droppedWhileSwitching = !restoredToast && (await lastSavedName(page)) !== "From a version";
    await page.select("select.ed-game", "gt7");
    await sleep(800);
    // The same restore with no switch goes through, so the drop above is the switch's doing.
    if (!(await page.$('[data-dialog="versions"]'))) await page.click('[data-action="versions"]');
    await page.waitForSelector('[data-version="v1"]');
    await page.click('[data-version="v1"] [data-action="restore-version"]');
    const restoredAlone = await until("the restored toast", async () => ((await toastTexts(page)).some((text) => text.startsWith("Dashboard restored")) ? true : undefined)).catch(
      () => false,
    );
    await until("the restored save", async () => ((await lastSavedName(page)) === "From a version" ? true : undefined)).catch(() => undefined);
    const restoreAfterSwitchDropped = droppedWhileSwitching && restoredAlone && (await lastSavedName(page)) === "From a version";

    // Start over, then undo: the stored document comes back.
    if (!(await page.$('[data-dialog="versions"]'))) await page.click('[data-action="versions"]');
    await page.waitForSelector('[data-action="reset"]');
    await page.click('[data-action="reset"]');
    await page.waitForSelector('[data-action="reset-yes"]');
    await shoot(page, "editor-panels-start-over", screenshots);
    await page.click('[data-action="reset-yes"]');
    await page.waitForSelector('[data-dialog="versions"]', { hidden: true });
    const resetNodes = await page.$$eval(".ed-stage .w-frame[data-node]", (frames) => frames.length);
    const hadR = async () => (await page.$('.ed-stage .w-frame[data-node="R"]')) !== null;
    const goneAfterReset = !(await hadR());
    await undo(page);
    const resetUndone = goneAfterReset && resetNodes > 0 && (await hadR());
    return {
      colourEditsUndoSteps,
      badImportChanged,
      badImportToast,
      exportKind,
      exportName: exportParams.defaultName,
      restoreAfterSwitchDropped,
      resetUndone,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
