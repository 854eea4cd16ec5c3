import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";

function filesBelow(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory() ? filesBelow(join(dir, entry.name)).map((f) => `${entry.name}/${f}`) : [entry.name]));
}

describe("the build output", () => {
  const dist = distDir();

  it("holds the page, its icon and its modules under assets/, and no source map", () => {
    const files = filesBelow(dist).sort();
    expect(files).toContain("index.html");
    expect(files).toContain("favicon.svg");
    expect(files.filter((f) => f.endsWith(".map"))).toEqual([]);
    for (const file of files.filter((f) => f.endsWith(".js") || f.endsWith(".css"))) expect(file.startsWith("assets/"), file).toBe(true);
  });

  it("loads only module scripts by address: nothing inline, no handler attribute", () => {
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts.length).toBeGreaterThan(0);
    for (const [, attributes, body] of scripts) {
      expect(attributes).toMatch(/\btype="module"/);
      expect(attributes).toMatch(/\bsrc="\/assets\/[^"]+\.js"/);
      expect(body?.trim()).toBe("");
    }
    expect(html).not.toMatch(/<style\b/i);
    expect(html).not.toMatch(/\sstyle\s*=/i);
    expect(html).not.toMatch(/\son[a-z]+\s*=/i);
  });
});
