// Opens the built page on the `none` host (no desktop bridge, and a development bridge port
// where nothing listens) and switches the `language` setting through the page's own choice.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { cspHeader } from "./policy";
import { startStaticServer } from "./static_server";
import { freePort, until } from "./waiting";

export interface PageTexts {
  lang: string;
  title: string;
  status: string;
  games: string;
  language: string;
}

export interface LanguageReport {
  host: string | null;
  before: PageTexts;
  portuguese: PageTexts;
  english: PageTexts;
  reloaded: boolean;
  // A new page after Portuguese was stored: its texts, and the scripts it fetched.
  storedPortuguese: PageTexts;
  portugueseTableFetched: boolean;
  englishPageFetchedPortuguese: boolean;
  storedLanguage: unknown;
  // How long building each table took in the page: English at start, Portuguese on the switch.
  tablesBuildMs: { en: number | null; ptBR: number | null };
  consoleErrors: string[];
}

const texts = (page: Page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.querySelector(".settings-title")?.textContent ?? "",
    status: document.querySelector(".connection-panel .status-badge strong")?.textContent ?? "",
    games: document.querySelector(".conn-game")?.firstChild?.textContent ?? "",
    language: document.querySelector('[data-setting="language"] span')?.textContent ?? "",
  }));

// Whether the page has fetched the Portuguese table's chunk.
const portugueseTableIn = (page: Page) => page.evaluate(() => performance.getEntriesByType("resource").some((entry) => /\/pt-BR-[\w-]+\.js$/.test(entry.name)));

async function switchTo(page: Page, lang: string): Promise<PageTexts> {
  await page.select('[data-setting="language"] select', String(["en", "pt-BR"].indexOf(lang)));
  return until(`lang ${lang}`, async () => {
    const now = await texts(page);
    return now.lang === lang ? now : undefined;
  });
}

export async function probeLanguage(dist: string, screenshot?: string): Promise<LanguageReport> {
  const site = await startStaticServer(dist, cspHeader("development"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    // An English browser, so the first language is "en" whatever the machine's locale.
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, "language", { get: () => "en-US" });
    });
    await page.goto(`${site.origin}/?devbridge=${await freePort()}`);
    const host = await until("the host", () => page.evaluate(() => document.documentElement.dataset.host ?? undefined));
    // The game and language choices live on the settings page.
    await page.waitForSelector('[data-tour="nav-settings"]', { timeout: 10_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement).click());
    await page.waitForSelector(".connection-panel .status-badge", { timeout: 10_000 });
    const before = await texts(page);
    const englishPageFetchedPortuguese = await portugueseTableIn(page);
    // A reload would lose this mark.
    await page.evaluate(() => ((window as unknown as { __sameDocument: boolean }).__sameDocument = true));
    const portuguese = await switchTo(page, "pt-BR");
    const storedLanguage = await until("the saved settings", () =>
      page.evaluate(() => {
        const text = localStorage.getItem("orvane7.settings");
        if (!text) return undefined;
        const language = (JSON.parse(text) as { language?: unknown }).language;
        return language === "pt-BR" ? language : undefined;
      }),
    );
    if (screenshot) {
      await mkdir(dirname(screenshot), { recursive: true });
      await page.screenshot({ path: screenshot });
    }
    const english = await switchTo(page, "en");
    const tablesBuildMs = await page.evaluate(() => {
      const measured = (lang: string) => performance.getEntriesByName(`varnell:messages:${lang}`)[0]?.duration ?? null;
      return { en: measured("en"), ptBR: measured("pt-BR") };
    });
    const reloaded = !(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument === true));
    await switchTo(page, "pt-BR");
    await until("the saved settings", () =>
      page.evaluate(() => (JSON.parse(localStorage.getItem("orvane7.settings") ?? "{}") as { language?: unknown }).language === "pt-BR" || undefined),
    );
    await page.reload();
    await page.waitForSelector('[data-tour="nav-settings"]', { timeout: 10_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement).click());
    const storedPortuguese = await until("the stored language shown", async () => {
      const now = await texts(page);
      return now.lang === "pt-BR" && now.title !== "" ? now : undefined;
    });
    const portugueseTableFetched = await portugueseTableIn(page);
    return {
      host,
      before,
      portuguese,
      english,
      reloaded,
      storedLanguage,
      tablesBuildMs,
      storedPortuguese,
      portugueseTableFetched,
      englishPageFetchedPortuguese,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
