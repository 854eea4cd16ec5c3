// A response body read under a cap: null when it declares or grows past the cap, or cannot be
// read at all, so an oversized or broken answer never reaches the JSON parser.
export interface BodySource {
  headers?: { get(name: string): string | null };
  body?: ReadableStream<Uint8Array> | null;
  text?: () => Promise<string>;
}

export async function readBodyCapped(response: BodySource, cap: number): Promise<string | null> {
  try {
    const declared = Number(response.headers?.get("content-length") ?? Number.NaN);
    if (Number.isFinite(declared) && declared > cap) return null;
    const body = response.body;
    if (!body) {
      if (!response.text) return "";
      const text = await response.text();
      // A UTF-16 length at most the byte length: the bytes are checked after decoding.
      return new TextEncoder().encode(text).byteLength > cap ? null : text;
    }
    const reader = body.getReader();
    const chunks: Uint8Array[] = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > cap) {
        await reader.cancel().catch(() => undefined);
        return null;
      }
      chunks.push(value);
    }
    const joined = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      joined.set(chunk, at);
      at += chunk.byteLength;
    }
    return new TextDecoder().decode(joined);
  } catch {
    return null;
  }
}
