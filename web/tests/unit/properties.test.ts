// Property tests of the readers of outside input: stored settings texts, and the messages
// a host receives. A fixed seed makes a failure repeatable; fast-check prints the seed and
// the shrunk counterexample. VARNELL_FC_RUNS sets the number of runs for a long local run.
import fc from "fast-check";
import { describe, expect, it, vi } from "vitest";

import { createLink } from "../../src/host/link";
import { registry } from "../../src/registry";
import type { AppSettings } from "../../src/settings/defaults";
import { isIpv4, readSettings } from "../../src/settings/hydrate";
import { FakeSocket, world } from "../support/fake_world";
import { chunks as chunksFrom, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_217);
const chunks = (runs: number) => chunksFrom(runs, kSeed);
const kTimeoutMs = 300_000;

const kStoredTexts = [
  '{"voice":{"local":false}}',
  '{"fullscreenMonitor":"2"}',
  '{"favorites":["gear.large",3]}',
  '{"retentionDays":1e400}',
  '{"game":"xyz"}',
  '{"overlay":{"phone":"true","phoneKey":"abcde"}}',
  '{"engine":{"engineerLevel":"loud","fuelWindow":5}}',
  '{"uiScale":3}',
  '{"gameConn":{"f1Port":1024,"forzaPort":65535,"acIp":"10.0.0.2"},"psIp":"192.168.1.30"}',
  '{"pitLosses":[{"key":"k","trackName":"T","seconds":20,"stops":2,"sessions":["a"],"at":1}]}',
  '{"floatPos":{"hud.a":{"x":0.5,"y":1}},"trackLayout":[{"id":"map","type":"map","w":6,"h":8}]}',
  '{"shortcuts":{"screens":["1","2","3","4"]},"recent":["a"],"voice":{"max":{"enabled":true}}}',
  JSON.stringify(readSettings(null, "en")),
];

// A stored text: one of the table's, with characters replaced, cut or inserted.
const mutatedText = fc
  .tuple(fc.constantFrom(...kStoredTexts), fc.array(fc.tuple(fc.nat(), fc.nat({ max: 3 }), fc.string({ maxLength: 4 })), { maxLength: 6 }))
  .map(([text, edits]) => {
    let out = text;
    for (const [where, cut, insert] of edits) {
      const at = where % (out.length + 1);
      out = out.slice(0, at) + insert + out.slice(at + cut);
    }
    return out;
  });

const storedValue = fc.oneof(fc.jsonValue(), fc.constantFrom(1e400, -1e400, null, "true", "", "discord", "both", "en", "__proto__", 65535, 1023, 0.5, -1, 5));

// A stored document: a table text whose values at random keys are replaced by any JSON value.
const mutatedDocument = fc
  .tuple(
    fc.constantFrom(...kStoredTexts),
    fc.array(
      fc.tuple(
        fc.constantFrom(...Object.keys(readSettings(null, "en")), "__proto__", "constructor", "extra"),
        fc.option(fc.constantFrom("speed", "phone", "phoneKey", "output", "max", "engineerLevel", "f1Port", "acIp", "screens", "x"), { nil: undefined }),
        storedValue,
      ),
      { maxLength: 6 },
    ),
  )
  .map(([text, edits]) => {
    const doc = JSON.parse(text) as Record<string, unknown>;
    for (const [key, inner, value] of edits) {
      if (inner === undefined) doc[key] = value;
      else doc[key] = { ...(typeof doc[key] === "object" && doc[key] !== null ? doc[key] : {}), [inner]: value };
    }
    // JSON has no infinity: a stored 1e400 is how one reaches the reader.
    const text2 = JSON.stringify(doc, (_key, value: unknown) => (value === Number.POSITIVE_INFINITY ? "__inf__" : value === Number.NEGATIVE_INFINITY ? "__-inf__" : value));
    return text2.replace(/"__inf__"/g, "1e400").replace(/"__-inf__"/g, "-1e400");
  });

const oneOf = (value: unknown, allowed: unknown[]) => expect(allowed, String(value)).toContain(value);
const within = (value: number, min: number, max: number) => {
  expect(value).toBeGreaterThanOrEqual(min);
  expect(value).toBeLessThanOrEqual(max);
};

function checkSettings(s: AppSettings): void {
  oneOf(s.language, ["en", "pt-BR"]);
  oneOf(s.units.speed, ["kmh", "mph", "ms"]);
  oneOf(s.units.temperature, ["c", "f"]);
  oneOf(s.units.pressure, ["psi", "bar", "kpa"]);
  oneOf(s.packetMode, ["AUTO", "C", "TILDE", "B", "A"]);
  oneOf(s.uiScale, [0.85, 0.9, 1, 1.1, 1.25]);
  oneOf(s.theme, ["dark", "oled", "contrast"]);
  oneOf(s.viewerFps, [120, 60, 30]);
  oneOf(s.viewerFit, ["fill", "fit"]);
  oneOf(s.viewerRotate, ["adapt", "keep"]);
  oneOf(s.viewerNav, ["always", "auto", "hidden"]);
  oneOf(s.fullscreenStyle, ["fullscreen", "borderless"]);
  oneOf(s.overlay.screen, [-1, 0, 1, 2, 3, 5]);
  oneOf(s.voice.output, ["app", "discord"]);
  oneOf(s.voice.lang, ["en", "pt-BR"]);
  oneOf(s.engine.engineerLevel, ["normal", "essential"]);
  oneOf(typeof s.voice.max.enabled, ["boolean"]);
  oneOf(typeof s.voice.max.comments, ["boolean"]);
  oneOf(typeof s.overlay.phone, ["boolean"]);
  within(s.retentionDays, 0, 3650);
  within(s.gameConn.f1Port, 1024, 65535);
  within(s.gameConn.forzaPort, 1024, 65535);
  within(s.overlay.bgOpacity, 0, 1);
  within(s.overlay.gameOpacity, 0, 1);
  within(s.voice.volume, 0, 1);
  expect(s.recent.length).toBeLessThanOrEqual(8);
  expect(s.shortcuts.screens).toHaveLength(4);
  expect(s.psIp === "" || isIpv4(s.psIp)).toBe(true);
  expect(s.gameConn.acIp === "" || isIpv4(s.gameConn.acIp)).toBe(true);
  expect(s.overlay.phoneKey).toMatch(/^(|[A-Za-z0-9]{16,64})$/);
  expect(registry.games.map((g) => g.id)).toContain(s.game);
  expect(s.fullscreenMonitor === null || Number.isFinite(s.fullscreenMonitor)).toBe(true);
  expect(s.pitLosses.length).toBeLessThanOrEqual(400);
  expect(Object.keys(s.floatPos).length).toBeLessThanOrEqual(20);
  expect(Object.getPrototypeOf(s)).toBe(Object.prototype);
}

describe("reading any stored settings text", () => {
  it.each(chunks(kRuns))(
    "never throws and keeps every value within its choices and ranges ($at)",
    async ({ options }) => {
      await yieldToRunner();
      fc.assert(
        fc.property(fc.oneof(mutatedText, mutatedDocument, fc.string()), fc.constantFrom("en", "pt-BR", "pt", "fr", ""), (text, language) => {
          const settings = readSettings(text, language);
          checkSettings(settings);
          // A saved document reads back as itself.
          expect(readSettings(JSON.stringify(settings), "en")).toEqual(settings);
        }),
        options,
      );
    },
    kTimeoutMs,
  );
});

const envelopeKinds = [
  "frame",
  "status",
  "session",
  "meta",
  "tracks",
  "standings",
  "update",
  "notice",
  "overlay",
  "engineer",
  "remote",
  "driverState",
  "synced",
  "flush",
  "reply",
  "x",
];
const message = fc.oneof(
  fc.string(),
  fc.jsonValue().map((value) => JSON.stringify(value) ?? ""),
  fc
    .record({ t: fc.constantFrom(...envelopeKinds), d: fc.jsonValue(), id: fc.option(fc.nat({ max: 4 })), ok: fc.jsonValue() }, { requiredKeys: ["t"] })
    .map((value) => JSON.stringify(value)),
  fc
    .tuple(fc.constantFrom('{"t":"frame","d":{"seq":1,"cap":2,"v":[1,null,3]}}', '{"t":"reply","id":1,"ok":true,"result":1}'), fc.nat(), fc.string({ maxLength: 3 }))
    .map(([text, at, insert]) => text.slice(0, at % text.length) + insert + text.slice(at % text.length)),
);

function isJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

describe("a host's incoming messages", () => {
  it.each(chunks(Math.ceil(kRuns / 4)))(
    "never throw; a message that is not JSON reaches nobody ($at)",
    async ({ options }) => {
      const sockets: FakeSocket[] = [];
      const link = createLink(world({ openSocket: (url) => (sockets.push(new FakeSocket(url)), sockets.at(-1)!) }));
      const connecting = link.connectHost();
      sockets[0]!.open();
      const host = await connecting;
      const reached: unknown[] = [];
      for (const add of [link.onUpdate, link.onNotice, link.onOverlay, link.onEngineer, link.onRemote, link.onSynced]) add((...args: unknown[]) => reached.push(args));
      for (const topic of ["frame", "status", "session", "meta", "tracks", "standings"] as const) link.telemetry.subscribe(topic, () => reached.push(topic));
      // Calls waiting for replies that the generated messages may answer.
      for (let i = 0; i < 4; ++i) host.call("app_info").catch(() => undefined);
      const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
      fc.assert(
        fc.property(message, (text) => {
          reached.length = 0;
          sockets.at(-1)!.receive(text);
          link.route(text);
          if (!isJson(text)) expect(reached).toEqual([]);
          expect(link.telemetry.values).toHaveLength(registry.channelCount);
        }),
        options,
      );
      error.mockRestore();
      sockets.at(-1)!.close();
    },
    kTimeoutMs,
  );
});
