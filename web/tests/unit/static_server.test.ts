import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { mimeFor } from "../support/mime";
import { resolveRequestPath, startStaticServer, type StaticServer } from "../support/static_server";

const root = mkdtempSync(join(tmpdir(), "varnell-static-"));

describe("resolveRequestPath", () => {
  const cases: Array<[string, string | undefined, string]> = [
    ["/", join(root, "index.html"), "the page"],
    ["/index.html?overlay=1", join(root, "index.html"), "a query is not part of the path"],
    ["/assets/a%20b.js", join(root, "assets", "a b.js"), "escapes are decoded"],
    ["/../etc/passwd", undefined, "a parent part"],
    ["/assets/%2e%2e/%2e%2e/x", undefined, "an escaped parent part"],
    ["/assets//a.js", undefined, "an empty part"],
    ["/assets\\a.js", undefined, "a backslash"],
    ["/a%00.js", undefined, "NUL"],
    ["/%zz", undefined, "a bad escape"],
    ["/.git/config", undefined, "a hidden part"],
    ["index.html", undefined, "not a path"],
  ];
  for (const [url, expected, why] of cases)
    it(why, () => {
      expect(resolveRequestPath(root, url)).toBe(expected);
    });
});

describe("mimeFor", () => {
  it("knows the table's extensions and no other", () => {
    expect(mimeFor("/index.html")).toBe("text/html; charset=utf-8");
    expect(mimeFor("/assets/a.js")).toBe("text/javascript; charset=utf-8");
    expect(mimeFor("/assets/a.css")).toBe("text/css; charset=utf-8");
    expect(mimeFor("/voice/en/a.mp3")).toBe("audio/mpeg");
    expect(mimeFor("/fonts/a.woff2")).toBe("font/woff2");
    expect(mimeFor("/a.jpeg")).toBe("image/jpeg");
    for (const path of ["/a.png", "/a.map", "/a", "/.js", "/dir.js/a"]) expect(mimeFor(path), path).toBeUndefined();
  });
});

describe("the static server", () => {
  let server: StaticServer;
  beforeAll(async () => {
    mkdirSync(join(root, "assets"), { recursive: true });
    writeFileSync(join(root, "index.html"), "<!doctype html><title>t</title>");
    writeFileSync(join(root, "assets", "a.js"), "export {};");
    writeFileSync(join(root, "assets", "a.map"), "{}");
    server = await startStaticServer(root, "default-src 'self'");
  });
  afterAll(async () => {
    await server.close();
  });

  it("listens on 127.0.0.1 and sends the policy and MIME type", async () => {
    expect(server.origin.startsWith("http://127.0.0.1:")).toBe(true);
    const page = await fetch(`${server.origin}/`);
    expect(page.status).toBe(200);
    expect(page.headers.get("content-type")).toBe("text/html; charset=utf-8");
    expect(page.headers.get("content-security-policy")).toBe("default-src 'self'");
    const script = await fetch(`${server.origin}/assets/a.js`);
    expect(script.headers.get("content-type")).toBe("text/javascript; charset=utf-8");
    expect(await script.text()).toBe("export {};");
  });

  it("serves nothing outside the table or the folder", async () => {
    for (const path of ["/assets/a.map", "/missing.js", "/assets", "/%2e%2e/x.js"]) {
      const answer = await fetch(`${server.origin}${path}`);
      expect(answer.status, path).toBe(404);
    }
  });
});
