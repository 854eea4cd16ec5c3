// What the probes of the release page do alike: open a page from the navigation as a user
// does, and look through the page's storage for what must never be kept there.
import type { Page } from "puppeteer-core";

import { until } from "./waiting";

// Clicks the page's own navigation button, or "more" while that button is folded away, until
// `ready` (by default the page itself) is shown.
export async function openFromNav(page: Page, id: string, ready = `[data-page="${id}"]`): Promise<void> {
  await until(`the ${id} page`, () =>
    page.evaluate(
      (pageId, shown) => {
        const button = document.querySelector(`[data-tour="nav-${pageId}"]`) as HTMLElement | null;
        if (!document.querySelector(shown)) {
          if (button) button.click();
          else (document.querySelector('[data-tour="nav-more"]') as HTMLElement | null)?.click();
        }
        return document.querySelector(shown) ? true : undefined;
      },
      id,
      ready,
    ),
  );
}

// Whether any key or value of the local or the session storage matches `pattern` (the fake
// online service's tokens are "fake-ID-N").
export function storageMatches(page: Page, pattern: RegExp): Promise<boolean> {
  return page.evaluate(
    (source, flags) => {
      const found = new RegExp(source, flags);
      for (const storage of [localStorage, sessionStorage])
        for (let at = 0; at < storage.length; ++at) {
          const key = storage.key(at) ?? "";
          if (found.test(key) || found.test(storage.getItem(key) ?? "")) return true;
        }
      return false;
    },
    pattern.source,
    pattern.flags,
  );
}

export const kTokenPattern = /fake-\d+-\d+|bearer/i;
