import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { appConfigPath, cspHeader } from "../support/policy";

const kRelease =
  "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'; " +
  "form-action 'none'";

describe("the test server's policy", () => {
  it("is the program's, built from the application configuration", () => {
    expect(cspHeader("release")).toBe(kRelease);
    expect(cspHeader("development")).toBe(kRelease.replace("connect-src 'self'", "connect-src 'self' ws: http:"));
  });

  it("adds the deployment hosts to connect-src as https origins, before the development sources", () => {
    expect(cspHeader("development", ["data.example", "maker.example"])).toContain("connect-src 'self' https://data.example https://maker.example ws: http:; object-src");
  });

  it("follows the configuration file's order", () => {
    const config = JSON.parse(readFileSync(appConfigPath, "utf8"));
    config.security.csp.reverse();
    const path = join(mkdtempSync(join(tmpdir(), "varnell-policy-")), "app.json");
    writeFileSync(path, JSON.stringify(config));
    expect(cspHeader("release", [], path).startsWith("form-action 'none'; frame-src 'none'")).toBe(true);
  });
});
