// The support group's address. This version has none configured; a configured one is used only
// when it is an HTTPS address on one of WhatsApp's hosts without a user name or password.
export const kSupportAddress = "";

const kSupportHosts = new Set(["chat.whatsapp.com", "wa.me", "whatsapp.com", "www.whatsapp.com"]);

export function supportAddressAllowed(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  return url.protocol === "https:" && kSupportHosts.has(url.hostname) && url.port === "" && url.username === "" && url.password === "";
}
