// The platform the page runs on, as the root element shows it, and shortcut texts for it.
import { hasOwn } from "./types";

export type Platform = "macos" | "windows" | "linux" | "ios" | "android" | "web";

const kPlatforms = new Set<string>(["macos", "windows", "linux", "ios", "android"]);

export function normalizePlatform(name: unknown): Platform {
  return typeof name === "string" && kPlatforms.has(name) ? (name as Platform) : "web";
}

export function isApple(platform: Platform, navigatorPlatform = ""): boolean {
  if (platform === "macos" || platform === "ios") return true;
  return platform === "web" && /Mac|iPhone|iPad/.test(navigatorPlatform);
}

const kAppleSymbols: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Enter: "↵" };

// "Mod+Shift+O" as the platform writes it: ⌘⇧O on Apple systems, Ctrl+Shift+O elsewhere.
export function shortcutText(combo: string, platform: Platform, navigatorPlatform = ""): string {
  const parts = combo.split("+");
  if (isApple(platform, navigatorPlatform)) return parts.map((part) => (hasOwn(kAppleSymbols, part) ? kAppleSymbols[part] : part)).join("");
  return parts.map((part) => (part === "Mod" ? "Ctrl" : part)).join("+");
}

let current: Platform = "web";

export function currentPlatform(): Platform {
  return current;
}

// Sets the platform and marks the root: `data-platform`, `is-mobile` for phones and tablets,
// `is-touch` while the primary pointer is coarse.
export function applyPlatform(name: unknown, root: HTMLElement = document.documentElement): Platform {
  current = normalizePlatform(name);
  root.dataset.platform = current;
  root.classList.toggle("is-mobile", current === "ios" || current === "android");
  if (typeof matchMedia === "function") {
    const coarse = matchMedia("(pointer: coarse)");
    const mark = () => root.classList.toggle("is-touch", coarse.matches);
    mark();
    coarse.addEventListener?.("change", mark);
  }
  return current;
}
