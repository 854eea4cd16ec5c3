// The voice-activity detector: cuts a stream of microphone blocks into utterances. Pure: blocks
// in, whole utterances out through the callback. One per capture, on the page's event loop.

export const kMinLoudness = 0.012;
export const kHighPassHz = 180;
export const kMinSpeechMs = 400;
export const kMaxUtteranceMs = 8_000;
export const kEndQuietMs = 700;
export const kBreathMs = 250;
export const kPrerollBlocks = 8;
export const kLoudBlocksToStart = 2;
export const kFloorKeep = 0.95;
export const kLoudFactor = 3.5;

export class VoiceActivityDetector {
  floor = 0.01;
  speaking = false;
  loudFrames = 0;
  quietMs = 0;
  buf: Float32Array[] = [];
  preroll: Float32Array[] = [];
  lengthMs = 0;
  // The part of lengthMs that is pre-roll before the loud blocks that started the utterance:
  // kept for the sound, not counted as speech (else up to 6 quiet blocks, 256 ms at 48 kHz,
  // would turn a 300 ms click into 400 ms of "speech").
  leadMs = 0;
  hadBreath = false;
  rmsSum = 0;
  rmsFrames = 0;
  lastLevel = 0;
  private prevIn = 0;
  private prevOut = 0;
  private readonly hp: number;

  // rate: input samples per second; onUtterance gets the samples of each utterance that counts;
  // onCut, for tools, hears of every utterance that ended, counted or not.
  constructor(
    private readonly rate: number,
    private readonly onUtterance: (samples: Float32Array) => void,
    private readonly onCut?: (cut: { samples: number; lengthMs: number; counted: boolean }) => void,
  ) {
    this.hp = Math.exp((-2 * Math.PI * kHighPassHz) / rate);
  }

  // Forgets the utterance in progress; the floor, the level and the filter state stay.
  reset(): void {
    this.speaking = false;
    this.loudFrames = 0;
    this.quietMs = 0;
    this.buf = [];
    this.preroll = [];
    this.lengthMs = 0;
    this.leadMs = 0;
    this.hadBreath = false;
    this.rmsSum = 0;
    this.rmsFrames = 0;
  }

  // The block's RMS after the high-pass filter, which carries its state from block to block.
  // A non-finite sample counts as 0 so that one bad value cannot poison the filter for good;
  // the check runs only when the fast pass found one (a block costs tens of µs).
  private filteredRms(block: Float32Array): number {
    let rms = this.filterPass(block, false);
    if (!Number.isFinite(rms) || !Number.isFinite(this.prevOut)) rms = this.filterPass(block, true);
    return rms;
  }

  // output = hp × (previous output + input − previous input), two samples a step: the second
  // output comes from the one before the first (hp² × it plus both differences), so the
  // dependency between steps is one multiply and add per two samples rather than per sample.
  private filterPass(block: Float32Array, sanitize: boolean): number {
    const hp = this.hp;
    const hp2 = hp * hp;
    let prevIn = this.prevIn;
    let prevOut = this.prevOut;
    let sum = 0;
    const n = block.length;
    let i = 0;
    if (!sanitize) {
      for (; i + 1 < n; i += 2) {
        const a = block[i] as number;
        const b = block[i + 1] as number;
        const da = hp * (a - prevIn);
        const first = hp * prevOut + da;
        const second = hp2 * prevOut + hp * da + hp * (b - a);
        sum += first * first + second * second;
        prevIn = b;
        prevOut = second;
      }
    }
    for (; i < n; i++) {
      let input = block[i] as number;
      if (sanitize && !Number.isFinite(input)) input = 0;
      const output = hp * (prevOut + input - prevIn);
      prevIn = input;
      prevOut = output;
      sum += output * output;
    }
    if (!sanitize && !Number.isFinite(sum)) return Number.NaN;
    this.prevIn = prevIn;
    this.prevOut = Number.isFinite(prevOut) ? prevOut : 0;
    const rms = n > 0 ? Math.sqrt(sum / n) : 0;
    return Number.isFinite(rms) ? rms : 0;
  }

  // A copy of the block, in the array the pre-roll just let go of when it has the same length.
  private copyOf(block: Float32Array, spare: Float32Array | undefined): Float32Array {
    if (spare && spare.length === block.length) {
      spare.set(block);
      return spare;
    }
    return block.slice();
  }

  push(block: Float32Array): void {
    const blockMs = (block.length / this.rate) * 1000;
    const rms = this.filteredRms(block);
    this.lastLevel = rms;
    const loud = rms > Math.max(kMinLoudness, kLoudFactor * this.floor);
    if (!this.speaking) {
      if (!loud) this.floor = kFloorKeep * this.floor + (1 - kFloorKeep) * rms;
      const spare = this.preroll.length >= kPrerollBlocks ? this.preroll.shift() : undefined;
      this.preroll.push(this.copyOf(block, spare));
      this.loudFrames = loud ? this.loudFrames + 1 : 0;
      if (this.loudFrames >= kLoudBlocksToStart) {
        this.speaking = true;
        this.buf = this.preroll;
        this.preroll = [];
        const msOf = (frame: Float32Array) => (frame.length / this.rate) * 1000;
        this.lengthMs = this.buf.reduce((ms, frame) => ms + msOf(frame), 0);
        this.leadMs = this.buf.slice(0, -kLoudBlocksToStart).reduce((ms, frame) => ms + msOf(frame), 0);
        this.quietMs = 0;
        this.hadBreath = false;
      }
      return;
    }
    this.buf.push(block.slice());
    this.lengthMs += blockMs;
    this.rmsSum += rms;
    this.rmsFrames++;
    this.quietMs = loud ? 0 : this.quietMs + blockMs;
    if (this.quietMs >= kBreathMs) this.hadBreath = true;
    const tooLong = this.lengthMs >= kMaxUtteranceMs;
    if (this.quietMs < kEndQuietMs && !tooLong) return;
    const samples = joinBlocks(this.buf);
    const speech = this.lengthMs - this.leadMs - this.quietMs >= kMinSpeechMs && (!tooLong || this.hadBreath);
    if (tooLong && !this.hadBreath && this.rmsFrames > 0) this.floor = Math.max(this.floor, this.rmsSum / this.rmsFrames / 2);
    const lengthMs = this.lengthMs;
    this.reset();
    this.onCut?.({ samples: samples.length, lengthMs, counted: speech });
    if (speech) this.onUtterance(samples);
  }
}

export function joinBlocks(blocks: Float32Array[]): Float32Array {
  let length = 0;
  for (const block of blocks) length += block.length;
  const joined = new Float32Array(length);
  let at = 0;
  for (const block of blocks) {
    joined.set(block, at);
    at += block.length;
  }
  return joined;
}
