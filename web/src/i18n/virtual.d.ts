// The assembled tables as JSON texts (scripts/messages_plugin.ts): English always, the other
// languages either bundled beside it or fetched by `loadTableText` (undefined: already here).
declare module "virtual:varnell-messages" {
  export const kTableTexts: { readonly en: string; readonly "pt-BR"?: string };
  export function loadTableText(lang: string): Promise<string | undefined>;
}
