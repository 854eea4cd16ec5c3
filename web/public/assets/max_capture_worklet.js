// Max's microphone capture on the audio thread: gathers the 128-frame quanta of the first input
// channel into 2,048-sample blocks for the page's voice-activity detector, and writes silence.
const kBlock = 2048;

class MaxCaptureProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(kBlock);
    this.filled = 0;
  }

  process(inputs, outputs) {
    const input = inputs[0]?.[0];
    if (input) {
      let at = 0;
      while (at < input.length) {
        const take = Math.min(kBlock - this.filled, input.length - at);
        this.block.set(input.subarray(at, at + take), this.filled);
        this.filled += take;
        at += take;
        if (this.filled === kBlock) {
          this.port.postMessage(this.block, [this.block.buffer]);
          this.block = new Float32Array(kBlock);
          this.filled = 0;
        }
      }
    }
    for (const output of outputs) for (const channel of output) channel.fill(0);
    return true;
  }
}

registerProcessor("max-capture", MaxCaptureProcessor);
