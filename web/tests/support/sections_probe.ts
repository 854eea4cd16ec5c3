// The Settings page's overlay and backup sections on the release page in Chromium with the
// fake desktop bridge: the overlay on and off with its addresses copied, a failed start, a
// taken shortcut, the Discord block hidden while its status fails and the bot set up through
// the wizard's four steps, a preview cancelled, a preview left behind by leaving the page and
// a restore.
import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { shootElement } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface SectionsReport {
  consoleErrors: string[];
  shortcutToast: string;
  obsAddress: string;
  copied: string[];
  overlayStopped: boolean;
  overlayFailedToast: string;
  discardOnCancel: boolean;
  discardOnLeave: boolean;
  previewText: string;
  restoreText: string;
  keyLogged: boolean;
  // The Discord block with discord_status refused, then answered; the enable rule's request.
  discordHiddenOnFailure: boolean;
  discordShownLine: string;
  discordEnable: unknown;
  wizard: WizardReport;
  tokenLogged: boolean;
  screenshots: string[];
}

const kKey = "abcdefghijABCDEFGHIJ";
// A bot token as Discord hands it out; the walk types it with blanks around it.
const kToken = "MTE5ODc2NTQzMjEwOTg3NjU0.GhT2xq.Zk3pL9wQvR7sYb1nE4cU8aM0dF6jH5";
const kBotStatus = { configured: true, enabled: true, volume: 0.8, botName: "Pit Bot", bot: { state: "waiting", servers: 0, error: "voice" } };

export interface WizardReport {
  // The steps the dialog went through, by its data-step.
  steps: number[];
  // Connect with 29 characters between blanks, and with the whole token.
  disabledShort: boolean;
  enabledFull: boolean;
  refusedToast: string;
  // After the refusal: still on step 2 with the token in the field.
  keptAfterRefusal: boolean;
  // The tokens discord_save carried, in order.
  saved: unknown[];
  opened: unknown[];
  stepThreeText: string;
  closedOnFinish: boolean;
  botLine: string;
}
const kPreview = {
  token: "tok-1",
  preview: {
    manifest: { counts: { sessions: 1, laps: 3, references: 0, events: 2, recordings: 1, dashboards: 1, tracks: 0, versions: 0, settings: 1, setups: 0 } },
    conflictingSessions: 0,
    warnings: ["Settings can contain local connection addresses.", "Kept the local asset at /x/y."],
  },
};

function answers(): Record<string, unknown> {
  return {
    app_info: { platform: "windows", version: "0.7.0" },
    overlay_status: { port: null, lanIp: null },
    overlay_start: { port: 37850, lanIp: "192.168.0.5" },
    overlay_stop: null,
    overlay_shortcuts: { failed: ["edit"] },
    backup_preview: kPreview,
    backup_discard: null,
    backup_restore: { sessionsAdded: 1, lapsAdded: 3, referencesAdded: 0, eventsAdded: 2, filesAdded: 4, skipped: 0, setupsAdded: 0, warnings: ["Kept the local asset at /x/y."] },
  };
}

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const click = (page: Page, selector: string) =>
  page.evaluate((s) => {
    const element = document.querySelector<HTMLElement>(s);
    if (!element) throw new Error(`no ${s}`);
    element.click();
  }, selector);
const toastWith = (page: Page, part: string) =>
  until(`a toast with ${part}`, () =>
    page.evaluate(
      (p) =>
        Array.from(document.querySelectorAll(".toast > span"))
          .map((toast) => toast.textContent ?? "")
          .find((text) => text.includes(p)),
      part,
    ),
  );
const discards = async (page: Page) => (await calls(page)).filter((c) => c.method === "backup_discard").map((c) => (c.params as { token?: string }).token);

const wizardStep = (page: Page) => page.$eval('[data-dialog="discord-wizard"]', (element) => Number(element.getAttribute("data-step")));
const inWizard = (action: string) => `[data-dialog="discord-wizard"] [data-action="${action}"]`;

async function typeToken(page: Page, text: string): Promise<void> {
  const field = '[data-dialog="discord-wizard"] [data-field="token"]';
  await page.focus(field);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.type(field, text);
}

const connectDisabled = (page: Page) => page.$eval(inWizard("connect"), (element) => (element as HTMLButtonElement).disabled);

// The bot not yet set up: the wizard from the setup button to Finish, with a refused token
// first; the block then shows the status the save answered.
async function walkDiscordWizard(page: Page, shots: string[]): Promise<WizardReport> {
  await page.evaluate(() => window.__fakeBridge.answer("discord_status", { configured: false, enabled: true, volume: 1, botName: "", bot: { state: "off", servers: 0 } }));
  await page.waitForSelector('[data-block="discord"] [data-action="discordSetup"]', { timeout: 5000 });
  await page.click('[data-action="discordSetup"]');
  await page.waitForSelector('[data-dialog="discord-wizard"]');
  const steps = [await wizardStep(page)];
  await shootElement(page, '[data-dialog="discord-wizard"]', "settings-discord-wizard-1", shots);
  await page.click(inWizard("openPortal"));
  await page.click(inWizard("next"));
  steps.push(await wizardStep(page));
  await typeToken(page, `  ${kToken.slice(0, 29)}  `);
  const disabledShort = await connectDisabled(page);
  await typeToken(page, `  ${kToken}  `);
  const enabledFull = !(await connectDisabled(page));
  await shootElement(page, '[data-dialog="discord-wizard"]', "settings-discord-wizard-2", shots);
  await page.evaluate(() => window.__fakeBridge.answer("__refuse", { discord_save: { code: "discord", message: "invalidToken: 401 Unauthorized" } }));
  await page.click(inWizard("connect"));
  const refusedToast = await toastWith(page, "didn't accept this token");
  await until("Connect again", async () => ((await connectDisabled(page)) ? undefined : true));
  const field = await page.$eval('[data-dialog="discord-wizard"] [data-field="token"]', (element) => (element as HTMLInputElement).value);
  const keptAfterRefusal = (await wizardStep(page)) === 2 && field === `  ${kToken}  `;
  await page.evaluate((status) => {
    window.__fakeBridge.answer("__refuse", {});
    window.__fakeBridge.answer("discord_save", status);
    window.__fakeBridge.answer("discord_status", status);
  }, kBotStatus);
  await page.click(inWizard("connect"));
  await until("step 3", async () => ((await wizardStep(page)) === 3 ? true : undefined));
  steps.push(3);
  const stepThreeText = await page.$eval('[data-dialog="discord-wizard"]', (element) => element.textContent ?? "");
  await shootElement(page, '[data-dialog="discord-wizard"]', "settings-discord-wizard-3", shots);
  await page.click(inWizard("invite"));
  await page.click(inWizard("next"));
  steps.push(await wizardStep(page));
  await shootElement(page, '[data-dialog="discord-wizard"]', "settings-discord-wizard-4", shots);
  await page.click(inWizard("finish"));
  const closedOnFinish = await until("the closed wizard", async () => ((await page.$('[data-dialog="discord-wizard"]')) === null ? true : undefined));
  const botLine = await page.$eval('[data-block="discord"]', (element) => element.textContent ?? "");
  const all = await calls(page);
  return {
    steps,
    disabledShort,
    enabledFull,
    refusedToast,
    keptAfterRefusal,
    saved: all.filter((c) => c.method === "discord_save").map((c) => (c.params as { token?: unknown }).token),
    opened: all.filter((c) => c.method === "discord_open").map((c) => (c.params as { page?: unknown }).page),
    stepThreeText,
    closedOnFinish,
    botLine,
  };
}

async function openSettings(page: Page): Promise<void> {
  await click(page, '[data-tour="nav-settings"]');
  await page.waitForSelector('.settings-page [data-section="backup"]', { timeout: 10_000 });
  await page.evaluate(() => {
    const head = document.querySelector<HTMLButtonElement>('[data-section="overlay"] h4 button');
    if (head?.getAttribute("aria-expanded") === "false") head.click();
  });
}

export async function probeSettingsSections(dist: string): Promise<SectionsReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const shots: string[] = [];
  const logged: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    page.on("console", (message) => {
      logged.push(message.text());
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, answers());
    // The clipboard as the page sees it: every copied text is kept.
    await page.evaluateOnNewDocument(() => {
      const copied: string[] = [];
      (window as unknown as { __copied: string[] }).__copied = copied;
      Object.defineProperty(navigator, "clipboard", { value: { writeText: async (text: string) => void copied.push(text) } });
    });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector("html[data-ready='1']", { timeout: 15_000 });
    const shortcutToast = await toastWith(page, "Ctrl+Shift+E");

    await openSettings(page);
    await click(page, '[data-setting="overlayEnabled"] input');
    await page.waitForSelector('[data-address="obs"] code');
    await click(page, '[data-setting="overlayPhone"] input');
    await page.waitForSelector('[data-address="phone"] code');
    const obsAddress = await page.$eval('[data-address="obs"] code', (element) => element.textContent ?? "");
    await click(page, '[data-address="obs"] button');
    await click(page, '[data-address="phone"] button');
    await toastWith(page, "Address copied");
    await shootElement(page, '[data-section="overlay"]', "settings-overlay-on", shots);
    const copied = await until("two copies", () =>
      page.evaluate(() => ((window as unknown as { __copied: string[] }).__copied.length >= 2 ? (window as unknown as { __copied: string[] }).__copied : undefined)),
    );
    await click(page, '[data-setting="overlayEnabled"] input');
    const overlayStopped = await until("the stopped server", async () => ((await page.$('[data-address="obs"]')) === null ? true : undefined));

    await page.evaluate(() => window.__fakeBridge.answer("__refuse", { overlay_start: { code: "overlay", message: "overlay server unavailable" } }));
    await click(page, '[data-setting="overlayEnabled"] input');
    const overlayFailedToast = await toastWith(page, "could not be started");
    await shootElement(page, '[data-section="overlay"]', "settings-overlay-failed", shots);

    await click(page, '[data-setting="engineerEnabled"] input');
    await page.waitForSelector('[data-setting="voiceOutput"] select');
    await page.select('[data-setting="voiceOutput"] select', "1");
    const discordEnable = await until("the enable rule", async () => (await calls(page)).filter((c) => c.method === "discord_enable").at(-1)?.params);
    await until("a Discord poll", async () => ((await calls(page)).some((c) => c.method === "discord_status") ? true : undefined));
    await sleep(200);
    const discordHiddenOnFailure = (await page.$('[data-block="discord"]')) === null;
    const wizard = await walkDiscordWizard(page, shots);
    await page.waitForSelector('[data-block="discord"] [data-discord-line]', { timeout: 5000 });
    const discordShownLine = await page.$eval('[data-block="discord"] [data-discord-line]', (element) => element.textContent ?? "");
    await shootElement(page, '[data-section="engineer"]', "settings-voice-discord", shots);

    await click(page, '[data-section="backup"] [data-action="choose"]');
    await page.waitForSelector("[data-preview]");
    const previewText = await page.$eval("[data-preview]", (element) => element.textContent ?? "");
    await shootElement(page, '[data-section="backup"]', "settings-backup-preview", shots);
    await click(page, '[data-preview] [data-action="cancel"]');
    const discardOnCancel = await until("the discard on Cancel", async () => ((await discards(page)).includes("tok-1") ? true : undefined));

    await page.evaluate(() => window.__fakeBridge.answer("backup_preview", { token: "tok-2", preview: { manifest: { counts: {} } } }));
    await click(page, '[data-section="backup"] [data-action="choose"]');
    await page.waitForSelector("[data-preview]");
    await click(page, '[data-tour="nav-dashboard"]');
    const discardOnLeave = await until("the discard on leaving", async () => ((await discards(page)).includes("tok-2") ? true : undefined));

    await page.evaluate(() => window.__fakeBridge.answer("backup_preview", { ...{ token: "tok-3" }, preview: { manifest: { counts: { sessions: 1, settings: 1 } } } }));
    await openSettings(page);
    await click(page, '[data-section="backup"] [data-action="choose"]');
    await page.waitForSelector("[data-preview]");
    await click(page, '[data-preview] [data-action="restore"]');
    const restoreText = await until("the restore message", () => page.evaluate(() => document.querySelector(".backup-message")?.textContent || undefined));
    await sleep(100);
    await shootElement(page, '[data-section="backup"]', "settings-backup-restored", shots);
    const restore = (await calls(page)).find((c) => c.method === "backup_restore");
    if (JSON.stringify(restore?.params) !== JSON.stringify({ token: "tok-3", options: { settings: false, dashboards: false } }))
      throw new Error(`restore sent ${JSON.stringify(restore?.params)}`);
    await page.close();
    return {
      consoleErrors,
      shortcutToast,
      obsAddress,
      copied,
      overlayStopped,
      overlayFailedToast,
      discardOnCancel,
      discardOnLeave,
      previewText,
      restoreText,
      discordHiddenOnFailure,
      discordShownLine,
      discordEnable,
      wizard,
      tokenLogged: logged.some((text) => text.includes(kToken.slice(0, 12)) || text.includes(kToken.slice(-12))),
      keyLogged: logged.some((text) => text.includes(kKey) || /key=[A-Za-z0-9]{16}/.test(text)),
      screenshots: shots,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
