import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

const webDir = fileURLToPath(new URL("../..", import.meta.url));

describe("the page's source", () => {
  const html = readFileSync(`${webDir}/index.html`, "utf8");

  it("has no inline script, no inline style and no event handler attribute", () => {
    for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
      expect(match[1]).toMatch(/\bsrc="/);
      expect(match[2]?.trim()).toBe("");
    }
    expect(html).not.toMatch(/<style\b/i);
    expect(html).not.toMatch(/\sstyle\s*=/i);
    expect(html).not.toMatch(/\son[a-z]+\s*=/i);
  });

  it("pins every package to one exact version and Node to 18.19 or later", () => {
    const pkg = JSON.parse(readFileSync(`${webDir}/package.json`, "utf8"));
    expect(pkg.engines.node).toBe(">=18.19");
    const all = { ...pkg.dependencies, ...pkg.devDependencies } as Record<string, string>;
    for (const [name, version] of Object.entries(all)) expect(version, name).toMatch(/^\d+\.\d+\.\d+$/);
    expect(all).toEqual({
      "@biomejs/biome": "2.6.8",
      "@fontsource/barlow-condensed": "5.3.1",
      "@fontsource/inter": "5.3.1",
      "@fontsource/jetbrains-mono": "5.3.1",
      "@fontsource/oswald": "5.3.0",
      "@fontsource/rajdhani": "5.3.0",
      "@preact/signals": "2.11.4",
      "fast-check": "4.11.0",
      "lucide-preact": "1.74.0",
      preact: "10.29.8",
      "puppeteer-core": "24.43.1",
      typescript: "5.9.3",
      vite: "6.4.6",
      "vite-node": "3.2.4",
      vitest: "3.2.7",
      ws: "8.23.3",
    });
  });

  it("never turns a text into markup or code", () => {
    const sources = (dir: string): string[] =>
      readdirSync(dir, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory() ? sources(join(dir, entry.name)) : [join(dir, entry.name)]));
    for (const file of sources(`${webDir}/src`).filter((f) => /\.tsx?$/.test(f))) {
      const text = readFileSync(file, "utf8");
      expect(text, file).not.toMatch(/innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML|document\.write/);
      expect(text, file).not.toMatch(/\beval\s*\(|\bnew\s+Function\b|\bFunction\s*\(/);
    }
  });
});
