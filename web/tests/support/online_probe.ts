// The Online page on the release page in the fake desktop shell, with the fake online service
// on the page's own origin: signed out, a wrong password's banner, a sign-in (the password
// leaves its field), a new team and its library (only the closed own session offered for
// upload) and challenges. The service's requests
// are checked for cookies and bearer headers, the storage for a token.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { createFakeOnline } from "./fake_online";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { until } from "./waiting";

export interface OnlinePageReport {
  cookieHeaders: number;
  bearerBeforeSignIn: number;
  tokenInStorage: boolean;
  wrongPasswordBanner: string;
  passwordCleared: boolean;
  profile: string;
  teamChoice: string;
  uploadChoices: string[];
  libraryShown: boolean;
  challengesShown: boolean;
  methods: string[];
  screenshots: string[];
  consoleErrors: string[];
}

function answers(): Record<string, unknown> {
  return {
    load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false, language: "en" }),
    deployment_info: { gt7Dataset: "", worldDataset: "", makerHost: "varnell.test", onlineEndpoint: "/api/online", version: "0.7.0" },
    query_sessions: {
      items: [
        { id: "s1", source: "live", status: "closed", startedMs: 1_766_900_000_000, endedMs: 1_766_901_000_000, laps: 12, trackName: "Suzuka", carName: "GT-R" },
        { id: "s2", source: "live", status: "open", startedMs: 1_766_902_000_000, laps: 3, trackName: "Monza", carName: "911" },
        { id: "s3", source: "live", status: "closed", endedMs: 1_766_903_000_000, laps: 4, driver: "Bea", trackName: "Spa", carName: "M4" },
      ],
      total: 3,
    },
  };
}

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

const textOf = (page: Page, selector: string) => page.evaluate((s) => document.querySelector(s)?.textContent ?? "", selector);

async function type(page: Page, selector: string, text: string): Promise<void> {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.type(selector, text);
}

export async function probeOnlinePage(dist: string): Promise<OnlinePageReport> {
  const online = createFakeOnline("/api/online");
  const site = await startStaticServer(dist, cspHeader("release"), {}, undefined, online);
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    await chromium.browser.setCookie({ name: "session", value: "page-cookie", domain: "127.0.0.1", path: "/" });
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().includes("Failed to load resource")) consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, answers());
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
    await until("the online page", () =>
      page.evaluate(() => {
        const button = document.querySelector('[data-tour="nav-online"]') as HTMLElement | null;
        if (!document.querySelector('[data-page="online"]')) {
          if (button) button.click();
          else (document.querySelector('[data-tour="nav-more"]') as HTMLElement).click();
        }
        return document.querySelector('[data-part="signin"]') ? true : undefined;
      }),
    );
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });
    await shoot(page, "online-signed-out", screenshots);

    await type(page, 'input[name="username"]', "ana");
    await type(page, 'input[name="password"]', "wrong");
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-error="invalidCredentials"]', { timeout: 10_000 });
    const wrongPasswordBanner = await textOf(page, ".online-banner span");
    await page.click('[data-action="dismiss"]');

    await type(page, 'input[name="password"]', "pit-lane-7");
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-part="profile"]', { timeout: 10_000 });
    const bearerBeforeSignIn = online.seen.filter((entry) => entry.method === "account.login" && entry.authorization !== undefined).length;
    const profile = await textOf(page, '[data-part="profile"]');
    await shoot(page, "online-profile", screenshots);

    await type(page, 'input[name="team-name"]', "Apex Motor Sport");
    await page.click('[data-action="create-team"]');
    await page.waitForSelector('[data-part="library"]', { timeout: 10_000 });
    await until("the library's lists", async () => (online.seen.some((entry) => entry.method === "session.list") ? true : undefined));
    await until("the challenges", async () => (online.seen.some((entry) => entry.method === "challenge.sources") ? true : undefined));
    await page.waitForFunction(() => !document.querySelector('[data-state="working"]'), { timeout: 10_000 });
    const teamChoice = await page.evaluate(() => (document.querySelector('select[name="team"]') as HTMLSelectElement | null)?.selectedOptions[0]?.textContent ?? "");
    const uploadChoices = await page.evaluate(() => Array.from(document.querySelectorAll('select[name="local"] option'), (option) => option.textContent ?? ""));
    await shoot(page, "online-team-library", screenshots);

    const passwordCleared = await page.evaluate(() => !document.body.innerHTML.includes("pit-lane-7"));
    const tokenInStorage = await page.evaluate(() => {
      const texts: string[] = [];
      for (const storage of [localStorage, sessionStorage])
        for (let at = 0; at < storage.length; ++at) {
          const key = storage.key(at) ?? "";
          texts.push(key, storage.getItem(key) ?? "");
        }
      return texts.some((text) => /fake-\d+-\d+|bearer/i.test(text));
    });
    return {
      cookieHeaders: online.seen.filter((entry) => entry.cookie !== undefined).length,
      bearerBeforeSignIn,
      tokenInStorage,
      wrongPasswordBanner,
      passwordCleared,
      profile,
      teamChoice,
      uploadChoices,
      libraryShown: (await page.$('[data-part="library"]')) !== null,
      challengesShown: (await page.$('[data-part="challenges"]')) !== null,
      methods: online.seen.map((entry) => entry.method),
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
