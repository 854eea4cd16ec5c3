// One place of a template layout: the widget types in order of preference and the box on the
// 1920 × 1080 canvas, with option, style and value overrides.
export interface TemplatePlace {
  types: readonly string[];
  x: number;
  y: number;
  width: number;
  height: number;
  config?: Readonly<Record<string, unknown>>;
  style?: Readonly<Record<string, unknown>>;
  value?: Readonly<Record<string, unknown>>;
}
