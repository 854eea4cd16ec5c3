// An utterance as `max_audio` takes it: 16 kHz mono, signed 16-bit little-endian, base64. Pure.

export const kSpeechRate = 16_000;
const kBase64Chunk = 32_768; // bytes per String.fromCharCode call, below the argument limit

// The inputs [from, to) that down-sampled output i averages (ratio = rate / 16,000 above 1).
export function inputSpan(i: number, inputLength: number, ratio: number): [number, number] {
  const from = Math.floor(i * ratio);
  return [from, Math.min(inputLength, Math.max(from + 1, Math.floor((i + 1) * ratio)))];
}

// Down-sampling averages the inputs each output covers; up-sampling interpolates linearly.
export function resampleTo16k(input: Float32Array, rate: number): Float32Array {
  const length = Math.floor((input.length * kSpeechRate) / rate);
  const output = new Float32Array(Math.max(0, length));
  const ratio = rate / kSpeechRate;
  if (ratio > 1) {
    for (let i = 0; i < output.length; i++) {
      const [from, to] = inputSpan(i, input.length, ratio);
      let sum = 0;
      for (let j = from; j < to; j++) sum += input[j] as number;
      output[i] = to > from ? sum / (to - from) : 0;
    }
  } else {
    for (let i = 0; i < output.length; i++) {
      const at = i * ratio;
      const base = Math.floor(at);
      const a = input[base] ?? 0;
      const b = input[base + 1] ?? a;
      output[i] = a + (b - a) * (at - base);
    }
  }
  return output;
}

// round(value × 32,767) clamped to the 16-bit range, little-endian; a non-finite value is 0.
export function toPcm16(samples: Float32Array): Uint8Array {
  const bytes = new Uint8Array(samples.length * 2);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < samples.length; i++) {
    const raw = samples[i] as number;
    const value = Number.isFinite(raw) ? Math.round(raw * 32767) : 0;
    view.setInt16(i * 2, Math.min(32767, Math.max(-32768, value)), true);
  }
  return bytes;
}

export function base64Bytes(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += kBase64Chunk) {
    binary += String.fromCharCode(...bytes.subarray(at, at + kBase64Chunk));
  }
  return btoa(binary);
}

export function utterancePcm(samples: Float32Array, rate: number): string {
  return base64Bytes(toPcm16(resampleTo16k(samples, rate)));
}
