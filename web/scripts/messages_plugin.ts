// The modules "virtual:varnell-messages" and "virtual:varnell-messages/pt-BR": the
// languages' assembled message tables as JSON texts (src/i18n/assembled.ts), made when the
// build or the test run loads them.
//
// A page build puts only the English table in the main module (every other language falls
// back to it) and the Portuguese one in a chunk of its own, fetched when a window first shows
// Portuguese: the two tables are a third of the script the main page loads before its first
// paint. Node runs (tests, dump scripts) and `eager` builds keep both in the main module, so
// a lookup in either language is ready at once there.
import { createServer, type Plugin } from "vite";

const kId = "virtual:varnell-messages";
const kPortugueseId = `${kId}/pt-BR`;
const resolved = (id: string) => `\0${id}`;

async function assembledTexts(root: string, watch: (file: string) => void): Promise<Record<string, string>> {
  // A server of its own, without this configuration, only to run the table modules.
  const server = await createServer({
    root,
    configFile: false,
    logLevel: "error",
    appType: "custom",
    server: { middlewareMode: true, hmr: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const module = await server.ssrLoadModule("/src/i18n/assembled.ts");
    for (const file of server.moduleGraph.fileToModulesMap.keys()) watch(file);
    return (module.assembledTexts as () => Record<string, string>)();
  } finally {
    await server.close();
  }
}

export function messagesPlugin(root: string, options: { eager?: boolean } = {}): Plugin {
  let texts: Promise<Record<string, string>> | undefined;
  return {
    name: "varnell-messages",
    watchChange() {
      texts = undefined;
    },
    resolveId(id) {
      return id === kId || id === kPortugueseId ? resolved(id) : undefined;
    },
    async load(id, loadOptions) {
      if (id !== resolved(kId) && id !== resolved(kPortugueseId)) return undefined;
      texts ??= assembledTexts(root, (file) => this.addWatchFile(file));
      const all = await texts;
      if (id === resolved(kPortugueseId)) return `export const kTableText = ${JSON.stringify(all["pt-BR"])};\n`;
      if (options.eager === true || loadOptions?.ssr === true) {
        return [`export const kTableTexts = ${JSON.stringify(all)};`, "export const loadTableText = () => Promise.resolve(undefined);", ""].join("\n");
      }
      return [
        `export const kTableTexts = ${JSON.stringify({ en: all.en })};`,
        `export const loadTableText = (lang) => lang === "pt-BR" ? import(${JSON.stringify(kPortugueseId)}).then((module) => module.kTableText) : Promise.resolve(undefined);`,
        "",
      ].join("\n");
    },
  };
}
