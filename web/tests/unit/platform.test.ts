import { describe, expect, it } from "vitest";

import { errorCode, errorText } from "../../src/host/errors";
import { normalizePlatform, shortcutText } from "../../src/host/platform";

describe("the platform", () => {
  it.each([
    ["macos", "macos"],
    ["windows", "windows"],
    ["linux", "linux"],
    ["ios", "ios"],
    ["android", "android"],
    ["Windows", "web"],
    ["", "web"],
    [undefined, "web"],
    [3, "web"],
  ])("%j is %s", (name, platform) => {
    expect(normalizePlatform(name)).toBe(platform);
  });

  it.each([
    ["Mod+Shift+O", "windows", "", "Ctrl+Shift+O"],
    ["Mod+Enter", "linux", "", "Ctrl+Enter"],
    ["Mod+Shift+O", "macos", "", "⌘⇧O"],
    ["Alt+Enter", "ios", "", "⌥↵"],
    ["Mod+K", "web", "MacIntel", "⌘K"],
    ["Mod+K", "web", "iPad", "⌘K"],
    ["Mod+K", "web", "Linux x86_64", "Ctrl+K"],
    ["Ctrl+Shift+E", "macos", "", "Ctrl⇧E"],
  ] as const)("%s on %s (%s) reads %s", (combo, platform, nav, text) => {
    expect(shortcutText(combo, platform, nav)).toBe(text);
  });
});

describe("failure texts and codes", () => {
  it("reads an error's message, any other failure's text form, and only a text code", () => {
    expect(errorText(new Error("bridge disconnected"))).toBe("bridge disconnected");
    expect(errorText("document is too large")).toBe("document is too large");
    expect(errorText(42)).toBe("42");
    expect(errorCode(Object.assign(new Error("x"), { code: "auth" }))).toBe("auth");
    expect(errorCode({ code: 401 })).toBeUndefined();
    expect(errorCode("auth")).toBeUndefined();
    expect(errorCode(null)).toBeUndefined();
  });
});

describe("marking the root", () => {
  it("sets the platform attribute and the mobile class", async () => {
    const { applyPlatform, currentPlatform } = await import("../../src/host/platform");
    const classes = new Set<string>();
    const root = {
      dataset: {} as Record<string, string>,
      classList: { toggle: (name: string, on: boolean) => (on ? classes.add(name) : classes.delete(name)) },
    } as unknown as HTMLElement;
    expect(applyPlatform("android", root)).toBe("android");
    expect([root.dataset.platform, [...classes], currentPlatform()]).toEqual(["android", ["is-mobile"], "android"]);
    applyPlatform("beos", root);
    expect([root.dataset.platform, [...classes]]).toEqual(["web", []]);
  });
});
