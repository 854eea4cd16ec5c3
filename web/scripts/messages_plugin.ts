// The module "virtual:varnell-messages": both languages' assembled message tables as JSON
// texts (src/i18n/assembled.ts), made when the build or the test run loads it.
import { createServer, type Plugin } from "vite";

const kId = "virtual:varnell-messages";
const kResolved = `\0${kId}`;

export function messagesPlugin(root: string): Plugin {
  return {
    name: "varnell-messages",
    resolveId(id) {
      return id === kId ? kResolved : undefined;
    },
    async load(id) {
      if (id !== kResolved) return undefined;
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
        for (const file of server.moduleGraph.fileToModulesMap.keys()) this.addWatchFile(file);
        const texts = (module.assembledTexts as () => Record<string, string>)();
        return `export const kTableTexts = ${JSON.stringify(texts)};\n`;
      } finally {
        await server.close();
      }
    },
  };
}
