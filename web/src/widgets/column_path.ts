// A line through many more points than the canvas has pixel columns (ten seconds of samples
// across a small graph): stroking costs the same for every vertex, seen or not, so within one
// device-pixel column only the points that change the picture go into the path. A column whose
// points lie within one device pixel of each other, or on the way from the last point drawn to
// its own last, keeps that last point; any other keeps its first, lowest, highest and last
// points in their order, so spikes stay as drawn.
interface PathSink {
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
}

export class ColumnPath {
  private sink: PathSink | undefined;
  private scale = 1;
  private column = Number.NaN;
  private open = false;
  // The column so far: its first, lowest, highest and last points, with the order of the two
  // extremes (the lowest value before the highest).
  private firstX = 0;
  private firstY = 0;
  private lowX = 0;
  private lowY = 0;
  private highX = 0;
  private highY = 0;
  private lastX = 0;
  private lastY = 0;
  private lowFirst = true;
  private emittedX = Number.NaN;
  private emittedY = Number.NaN;

  // `scale` is device pixels per drawing unit.
  begin(sink: PathSink, scale: number): void {
    this.sink = sink;
    this.scale = scale > 0 ? scale : 1;
    this.column = Number.NaN;
    this.open = false;
  }

  point(x: number, y: number): void {
    const column = Math.floor(x * this.scale);
    if (!this.open) {
      this.open = true;
      this.emit(x, y, true);
      this.startColumn(column, x, y);
      return;
    }
    if (column !== this.column) {
      this.flush();
      this.startColumn(column, x, y);
      return;
    }
    if (y < this.lowY) {
      this.lowX = x;
      this.lowY = y;
      this.lowFirst = false;
    }
    if (y > this.highY) {
      this.highX = x;
      this.highY = y;
      this.lowFirst = true;
    }
    this.lastX = x;
    this.lastY = y;
  }

  // The pen lifts: the next point starts a new stretch of line.
  gap(): void {
    if (this.open) this.flush();
    this.open = false;
  }

  finish(): void {
    this.gap();
    this.sink = undefined;
  }

  private startColumn(column: number, x: number, y: number): void {
    this.column = column;
    this.firstX = this.lowX = this.highX = this.lastX = x;
    this.firstY = this.lowY = this.highY = this.lastY = y;
    this.lowFirst = true;
  }

  private flush(): void {
    // A column of one point spans nothing: it keeps that point.
    if ((this.highY - this.lowY) * this.scale >= 1 && !this.straight()) {
      this.emit(this.firstX, this.firstY, false);
      if (this.lowFirst) {
        this.emit(this.lowX, this.lowY, false);
        this.emit(this.highX, this.highY, false);
      } else {
        this.emit(this.highX, this.highY, false);
        this.emit(this.lowX, this.lowY, false);
      }
    }
    this.emit(this.lastX, this.lastY, false);
  }

  // A column that only climbs or only falls, its first point within half a device pixel of
  // the line from the last point drawn to its own last: that line alone draws it.
  private straight(): boolean {
    const climbs = this.lowY === this.firstY && this.highY === this.lastY;
    const falls = this.highY === this.firstY && this.lowY === this.lastY;
    if (!climbs && !falls) return false;
    const run = this.lastX - this.emittedX;
    if (!(Math.abs(run) > 0)) return false;
    const onLine = this.emittedY + ((this.lastY - this.emittedY) * (this.firstX - this.emittedX)) / run;
    return Math.abs(this.firstY - onLine) * this.scale < 0.5;
  }

  private emit(x: number, y: number, move: boolean): void {
    const sink = this.sink;
    if (!sink) return;
    if (move) sink.moveTo(x, y);
    else if (x === this.emittedX && y === this.emittedY) return;
    else sink.lineTo(x, y);
    this.emittedX = x;
    this.emittedY = y;
  }
}
