// A page build ships only English with the first script and fetches Portuguese when a window
// first shows it: until it is here the window shows English, then every text switches at once.
import { effect } from "@preact/signals";
import { afterEach, describe, expect, it, vi } from "vitest";

const fetched = vi.hoisted(() => ({ calls: 0, fail: false, release: undefined as (() => void) | undefined }));

vi.mock("virtual:varnell-messages", async () => {
  const { assembledTexts } = await import("../../src/i18n/assembled");
  const all = assembledTexts();
  return {
    kTableTexts: { en: all.en },
    loadTableText: (lang: string) => {
      fetched.calls += 1;
      if (lang !== "pt-BR") return Promise.resolve(undefined);
      return new Promise<string>((resolve, reject) => {
        fetched.release = () => (fetched.fail ? reject(new Error("chunk failed")) : resolve(all["pt-BR"]));
      });
    },
  };
});

const { currentLanguage, hasLanguage, loadLanguage, t, translate } = await import("../../src/i18n");
const { settings } = await import("../../src/settings/current");

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the Portuguese table fetched on first use", () => {
  afterEach(() => settings.set({ language: "en" }));

  it("shows English while it is fetched, asks once, then switches every bound text at once", async () => {
    expect(hasLanguage("en")).toBe(true);
    expect(hasLanguage("pt-BR")).toBe(false);
    const seen: string[] = [];
    const stop = effect(() => {
      seen.push(`${currentLanguage()} ${t("common.save")}`);
    });
    // A failed fetch leaves English and can be tried again.
    fetched.fail = true;
    settings.set({ language: "pt-BR" });
    expect(currentLanguage()).toBe("en");
    expect(translate("pt-BR", "common.save")).toBe("Save");
    expect(fetched.calls).toBe(1);
    fetched.release?.();
    await settle();
    expect(hasLanguage("pt-BR")).toBe(false);
    fetched.fail = false;
    const loading = loadLanguage("pt-BR");
    expect(loadLanguage("pt-BR")).toBe(loading);
    fetched.release?.();
    await loading;
    stop();
    expect(fetched.calls).toBe(2);
    expect(hasLanguage("pt-BR")).toBe(true);
    expect(seen.at(-1)).toBe("pt-BR Salvar");
    expect(seen.filter((line) => line.startsWith("pt-BR"))).toHaveLength(1);
    await loadLanguage("pt-BR");
    expect(fetched.calls).toBe(2);
  });
});
