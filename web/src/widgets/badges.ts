// The other cars' badges on a track map (a ringed disc with the car's number), each drawn once
// into a small image and copied on every frame: a field of thirty cars would otherwise fill,
// stroke and set text sixty times a frame.
export interface BadgeStyle {
  radius: number;
  font: string;
  ratio: number; // device pixels per canvas pixel
}

type BadgeImage = CanvasImageSource & { width: number; height: number };
export type MakeBadge = (width: number, height: number) => { image: BadgeImage; context: CanvasRenderingContext2D } | null;

// A car's field of a few hundred badges at most: beyond this the images are dropped and made again.
const kMaxBadges = 256;
const kRing = 1.5;

function browserBadge(width: number, height: number): ReturnType<MakeBadge> {
  if (typeof OffscreenCanvas === "function") {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext("2d") as unknown as CanvasRenderingContext2D | null;
    return context ? { image: canvas as unknown as BadgeImage, context } : null;
  }
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  return context ? { image: canvas, context } : null;
}

// Paints one badge centred on (x, y): the same calls the images are made of.
export function paintBadge(context: CanvasRenderingContext2D, x: number, y: number, text: string, fill: string, style: BadgeStyle): void {
  context.beginPath();
  context.arc(x, y, style.radius, 0, Math.PI * 2);
  context.fillStyle = fill;
  context.fill();
  context.lineWidth = kRing;
  context.strokeStyle = "#111";
  context.stroke();
  context.font = style.font;
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.fillStyle = "#000";
  context.fillText(text, x, y + 0.5);
}

export class BadgeSprites {
  private readonly images = new Map<string, BadgeImage | null>();
  private style = "";

  constructor(private readonly make: MakeBadge = browserBadge) {}

  draw(context: CanvasRenderingContext2D, x: number, y: number, text: string, fill: string, style: BadgeStyle): void {
    const styleKey = `${style.radius}|${style.font}|${style.ratio}`;
    if (styleKey !== this.style || this.images.size >= kMaxBadges) {
      this.images.clear();
      this.style = styleKey;
    }
    const key = `${fill}|${text}`;
    let image = this.images.get(key);
    if (image === undefined) {
      image = this.render(text, fill, style);
      this.images.set(key, image);
    }
    if (!image) {
      paintBadge(context, x, y, text, fill, style);
      return;
    }
    // Placed on whole device pixels, so the copy is not resampled.
    const half = image.width / style.ratio / 2;
    const left = Math.round((x - half) * style.ratio) / style.ratio;
    const top = Math.round((y - half) * style.ratio) / style.ratio;
    context.drawImage(image, left, top, image.width / style.ratio, image.height / style.ratio);
  }

  private render(text: string, fill: string, style: BadgeStyle): BadgeImage | null {
    const side = Math.ceil((style.radius + kRing) * 2 * style.ratio) + 2;
    const made = this.make(side, side);
    if (!made) return null;
    made.context.setTransform(style.ratio, 0, 0, style.ratio, 0, 0);
    const centre = side / style.ratio / 2;
    paintBadge(made.context, centre, centre, text, fill, style);
    return made.image;
  }
}
