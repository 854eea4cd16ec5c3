// Both languages' assembled tables as JSON texts (scripts/messages_plugin.ts).
declare module "virtual:varnell-messages" {
  export const kTableTexts: { readonly en: string; readonly "pt-BR": string };
}
