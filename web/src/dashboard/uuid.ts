// Random ids for screens, nodes, rules and alerts. Only the platform's cryptographic source:
// ids of pasted and imported widgets must not repeat across windows and devices.
export function newId(source: Crypto | undefined = globalThis.crypto): string {
  if (source === undefined) throw new Error("no cryptographic random source");
  if (typeof source.randomUUID === "function") return source.randomUUID();
  const bytes = source.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] as number) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] as number) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
