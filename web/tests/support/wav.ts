// RIFF WAVE files for the voice tools and tests: 16-bit PCM or 32-bit float read as the first
// channel's samples in −1..1, and 16-bit mono written. Bounded: every chunk is checked against
// the file's length before it is read.
export interface Wav {
  rate: number;
  samples: Float32Array;
}

export function readWav(bytes: Uint8Array): Wav {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || tag(0) !== "RIFF" || tag(8) !== "WAVE") throw new Error("not a WAVE file");
  let format: { code: number; channels: number; rate: number; bits: number } | undefined;
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = tag(at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    // espeak-ng writes 0x7fffffff as the data size of a stream; the file's end bounds it.
    const end = Math.min(bytes.length, body + size);
    if (id === "fmt " && end - body >= 16) {
      format = { code: view.getUint16(body, true), channels: view.getUint16(body + 2, true), rate: view.getUint32(body + 4, true), bits: view.getUint16(body + 14, true) };
    } else if (id === "data") {
      if (!format || format.channels < 1 || format.rate < 1) throw new Error("no format before the data");
      const step = (format.bits / 8) * format.channels;
      const count = Math.floor((end - body) / step);
      const samples = new Float32Array(count);
      for (let i = 0; i < count; i++) {
        const offset = body + i * step;
        if (format.code === 3 && format.bits === 32) samples[i] = view.getFloat32(offset, true);
        else if (format.code === 1 && format.bits === 16) samples[i] = view.getInt16(offset, true) / 32768;
        else throw new Error(`unsupported WAVE format ${format.code}/${format.bits}`);
      }
      return { rate: format.rate, samples };
    }
    at = body + size + (size & 1);
  }
  throw new Error("no data chunk");
}

export function writeWav(samples: Float32Array, rate: number): Uint8Array {
  const bytes = new Uint8Array(44 + samples.length * 2);
  const view = new DataView(bytes.buffer);
  const put = (at: number, text: string) => {
    for (let i = 0; i < 4; i++) bytes[at + i] = text.charCodeAt(i);
  };
  put(0, "RIFF");
  view.setUint32(4, 36 + samples.length * 2, true);
  put(8, "WAVE");
  put(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  put(36, "data");
  view.setUint32(40, samples.length * 2, true);
  for (let i = 0; i < samples.length; i++) view.setInt16(44 + i * 2, Math.max(-32768, Math.min(32767, Math.round((samples[i] as number) * 32767))), true);
  return bytes;
}

// The samples with `seconds` of silence before and after.
export function padWithSilence(wav: Wav, seconds: number): Wav {
  const pad = Math.round(wav.rate * seconds);
  const samples = new Float32Array(wav.samples.length + 2 * pad);
  samples.set(wav.samples, pad);
  return { rate: wav.rate, samples };
}
