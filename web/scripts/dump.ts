// npm run --silent dump KIND [...]: what the web interface holds, as JSON on stdout.
//   registry            the registry copy's games (channel and direct counts) and unavailable ids
//   csp                 the release and development policies built from app/config/app.json
//   policy [--dist DIR] the built page opened in headless Chromium under the release policy
//   host [--dist DIR]   the built page's host link in Chromium: fake desktop bridge, test
//                       WebSocket bridge, closed bridge port
//   hydrate TEXT [LANG] the settings document a window reads from a stored TEXT (LANG: the
//                       browser language, default "en")
//   language [--dist DIR] the built page on the none host in Chromium switching `language`:
//                       texts and `lang` before and after, and the tables' build time at start
//   messages            the two merged message tables, {"en":{…},"pt-BR":{…}}
//   t LANG KEY [VALUES] one translation as a JSON string (VALUES: a JSON object of placeholder
//                       values; `game` defaults to the default settings' game)
import { resolve } from "node:path";

import { kLanguages, readMessageValues, tables, translate } from "../src/i18n";
import { registry } from "../src/registry";
import type { Language } from "../src/settings/defaults";
import { readSettings } from "../src/settings/hydrate";
import { probeHost } from "../tests/support/host_probe";
import { probeLanguage } from "../tests/support/language_probe";
import { cspHeader } from "../tests/support/policy";
import { distDir, probePolicy } from "../tests/support/policy_probe";

const kUsage = "usage: npm run --silent dump registry | csp | policy [--dist DIR] | host [--dist DIR] | hydrate TEXT [LANG] | language [--dist DIR] | messages | t LANG KEY [VALUES-JSON]";

function useDist(args: string[]): void {
  const at = args.indexOf("--dist");
  if (at >= 0 && args[at + 1]) process.env.VARNELL_WEB_DIST = resolve(args[at + 1] as string);
}

async function dump(kind: string | undefined, args: string[]): Promise<unknown> {
  switch (kind) {
    case "registry":
      return {
        generatedBy: registry.generatedBy,
        channelCount: registry.channels.length,
        games: registry.games.map((game) => ({
          id: game.id,
          channels: game.channels.length,
          direct: game.direct.length,
        })),
        unavailable: registry.unavailable.map((value) => value.id),
      };
    case "csp":
      return { csp: cspHeader("release"), devCsp: cspHeader("development") };
    case "policy": {
      useDist(args);
      const { consoleTexts: _texts, ...report } = await probePolicy(distDir());
      return report;
    }
    case "host": {
      useDist(args);
      const report = await probeHost(distDir());
      return {
        subscribe: report.subscribe,
        firstWs: report.firstWs,
        acksFor5Frames: report.acksFor5Frames,
        flushed: report.flushed,
        reconnectMs: report.reconnectMs,
        closedPortHost: report.closedPortHost,
      };
    }
    case "hydrate":
      if (args[0] === undefined) return undefined;
      return readSettings(args[0], args[1] ?? "en");
    case "language": {
      useDist(args);
      const { consoleErrors: _errors, ...report } = await probeLanguage(distDir());
      return report;
    }
    case "messages":
      return { en: { ...tables.en }, "pt-BR": { ...tables["pt-BR"] } };
    case "t": {
      const [lang, key, values] = args;
      if (lang === undefined || key === undefined) return undefined;
      if (!kLanguages.includes(lang as Language)) throw new Error(`unknown language: ${lang}`);
      return translate(lang as Language, key, values === undefined ? undefined : readMessageValues(values));
    }
    default:
      return undefined;
  }
}

const [kind, ...rest] = process.argv.slice(2);
dump(kind, rest).then(
  (value) => {
    if (value === undefined) {
      console.error(kUsage);
      process.exitCode = 2;
      return;
    }
    process.stdout.write(`${JSON.stringify(value)}\n`);
  },
  (error: unknown) => {
    console.error(`error: ${error instanceof Error ? error.message : String(error)}`);
    process.exitCode = 1;
  },
);
