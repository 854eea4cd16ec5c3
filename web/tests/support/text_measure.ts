// What a driver sees of the page's texts, measured in the page: every text of the dashboard
// stage (DOM text and canvas text) at its size in screen pixels, and the labels whose box cuts
// their glyphs. `recordCanvasTexts` runs before the page's scripts; the others run in the page
// and may use nothing from outside themselves.
export interface MeasuredText {
  px: number;
  text: string;
  widget: string;
}

// Wraps the canvas text calls so that each text drawn is kept with its size on screen.
export function recordCanvasTexts(): void {
  const texts = new Map<string, { px: number; text: string; widget: string }>();
  Object.defineProperty(window, "__canvasTexts", { value: texts });
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ["fillText", "strokeText"] as const) {
    const original = proto[name];
    proto[name] = function (this: CanvasRenderingContext2D, text: string, x: number, y: number, maxWidth?: number) {
      const canvas = this.canvas;
      const rect = canvas.isConnected ? canvas.getBoundingClientRect() : undefined;
      const size = /(\d+(?:\.\d+)?)px/.exec(this.font);
      if (rect && rect.width > 0 && size && String(text).trim() !== "") {
        const transform = this.getTransform();
        const px = Number(size[1]) * Math.hypot(transform.a, transform.b) * (rect.width / canvas.width);
        const widget = (canvas.closest(".w-frame") as HTMLElement | null)?.dataset.type ?? "";
        texts.set(`${widget}|${String(text)}`, { px, text: String(text), widget });
      }
      return maxWidth === undefined ? original.call(this, text, x, y) : original.call(this, text, x, y, maxWidth);
    };
  }
}

// Forgets the canvas texts seen so far (before a screen is measured).
export function forgetCanvasTexts(): void {
  (window as unknown as { __canvasTexts: Map<string, unknown> }).__canvasTexts.clear();
}

// Every visible text of the stage with its size in screen pixels.
export function measureStageTexts(): MeasuredText[] {
  const found: MeasuredText[] = [];
  const stage = document.querySelector(".viewer-stage") as HTMLElement | null;
  if (!stage) return found;
  const walker = document.createTreeWalker(stage, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.textContent ?? "").trim();
    const parent = node.parentElement;
    if (text === "" || !parent) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) continue;
    const style = getComputedStyle(parent);
    if (style.visibility === "hidden" || style.display === "none") continue;
    // The stage's scale on screen (its 1920 px width makes the ratio exact).
    const scale = stage.getBoundingClientRect().width / stage.offsetWidth;
    const widget = (parent.closest(".w-frame") as HTMLElement | null)?.dataset.type ?? "";
    found.push({ px: Number.parseFloat(style.fontSize) * scale, text, widget });
  }
  const canvas = (window as unknown as { __canvasTexts?: Map<string, MeasuredText> }).__canvasTexts;
  if (canvas) found.push(...canvas.values());
  return found;
}

// The labels whose content is taller than their box (a descender cut off), by text.
export function cutLabels(): string[] {
  return Array.from(document.querySelectorAll(".viewer-stage .r-label"))
    .filter((label) => (label as HTMLElement).scrollHeight > (label as HTMLElement).clientHeight + 0.5)
    .map((label) => (label.textContent ?? "").trim());
}

declare global {
  interface Window {
    __canvasTexts: Map<string, MeasuredText>;
  }
}
