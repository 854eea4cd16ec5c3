// A 2-D context that records what is drawn: every call with its arguments and the style in
// force at each fill and stroke, so drawing tests can count strokes, dashes and texts.
export interface DrawCall {
  op: string;
  args: unknown[];
  style?: { fill: unknown; stroke: unknown; lineWidth: number; lineCap: string; dash: number[]; alpha: number; font: string };
}

export class RecordingContext {
  calls: DrawCall[] = [];
  fillStyle: unknown = "#000";
  strokeStyle: unknown = "#000";
  lineWidth = 1;
  lineCap = "butt";
  lineJoin = "miter";
  globalAlpha = 1;
  font = "10px sans-serif";
  textAlign = "start";
  textBaseline = "alphabetic";
  imageSmoothingEnabled = true;
  imageSmoothingQuality = "low";
  private dash: number[] = [];
  private saved: unknown[][] = [];

  private record(op: string, args: unknown[], styled = false): void {
    const call: DrawCall = { op, args };
    if (styled)
      call.style = {
        fill: this.fillStyle,
        stroke: this.strokeStyle,
        lineWidth: this.lineWidth,
        lineCap: this.lineCap,
        dash: [...this.dash],
        alpha: this.globalAlpha,
        font: this.font,
      };
    this.calls.push(call);
  }

  save(): void {
    this.saved.push([this.fillStyle, this.strokeStyle, this.lineWidth, this.lineCap, this.lineJoin, this.globalAlpha, this.font, this.dash]);
  }
  restore(): void {
    const state = this.saved.pop();
    if (!state) return;
    [this.fillStyle, this.strokeStyle, this.lineWidth, this.lineCap, this.lineJoin, this.globalAlpha, this.font, this.dash] = state as [
      unknown,
      unknown,
      number,
      string,
      string,
      number,
      string,
      number[],
    ];
  }
  beginPath(): void {
    this.record("beginPath", []);
  }
  closePath(): void {
    this.record("closePath", []);
  }
  moveTo(...args: number[]): void {
    this.record("moveTo", args);
  }
  lineTo(...args: number[]): void {
    this.record("lineTo", args);
  }
  arc(...args: unknown[]): void {
    this.record("arc", args);
  }
  arcTo(...args: unknown[]): void {
    this.record("arcTo", args);
  }
  rect(...args: unknown[]): void {
    this.record("rect", args);
  }
  fillRect(...args: unknown[]): void {
    this.record("fillRect", args, true);
  }
  strokeRect(...args: unknown[]): void {
    this.record("strokeRect", args, true);
  }
  clearRect(...args: unknown[]): void {
    this.record("clearRect", args);
  }
  fill(...args: unknown[]): void {
    this.record("fill", args, true);
  }
  stroke(...args: unknown[]): void {
    this.record("stroke", args, true);
  }
  fillText(...args: unknown[]): void {
    this.record("fillText", args, true);
  }
  measureText(text: string): { width: number } {
    return { width: text.length * 5 };
  }
  setLineDash(dash: number[]): void {
    this.dash = [...dash];
  }
  getLineDash(): number[] {
    return [...this.dash];
  }
  transform(...args: number[]): void {
    this.record("transform", args);
  }
  setTransform(...args: unknown[]): void {
    this.record("setTransform", args);
  }
  createImageData(width: number, height: number): { data: Uint8ClampedArray; width: number; height: number } {
    return { data: new Uint8ClampedArray(width * height * 4), width, height };
  }
  // A canvas copies the pixels it is given: so does the recording.
  putImageData(...args: unknown[]): void {
    const [image, ...rest] = args as [{ data: Uint8ClampedArray; width: number; height: number }, ...unknown[]];
    this.record("putImageData", [{ ...image, data: image.data.slice() }, ...rest]);
  }
  drawImage(...args: unknown[]): void {
    this.record("drawImage", args, true);
  }

  count(op: string): number {
    return this.calls.filter((call) => call.op === op).length;
  }
  styled(op: string): DrawCall[] {
    return this.calls.filter((call) => call.op === op);
  }
}

// An off-screen surface whose context records.
export function recordingSurface(made: RecordingContext[]) {
  return (_width: number, _height: number) => {
    const context = new RecordingContext();
    made.push(context);
    return { getContext: () => context as never };
  };
}
