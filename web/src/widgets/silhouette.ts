// The car silhouette of the four-corner widget, from the car's class or name: the first shape
// whose patterns match, in the order stock, formula, prototype, GT, touring; GT otherwise.
export type CarShape = "stock" | "formula" | "prototype" | "gt" | "touring";
export const kCarShapes: readonly CarShape[] = ["formula", "prototype", "gt", "touring", "stock"];

// Short tokens match whole words only ("fr" is not a part of "ferrari").
const word = (pattern: string) => new RegExp(`(?:^|[^a-z0-9])(?:${pattern})(?![a-z0-9])`);
const part = (pattern: string) => new RegExp(pattern);

const kPatterns: readonly [CarShape, readonly RegExp[]][] = [
  ["stock", [part("nascar"), part("stock car"), part("cup series"), part("xfinity"), part("truck series"), part("supercar"), part("v8 supercar")]],
  [
    "formula",
    [
      part("formula"),
      word("f[1-4]|fr|fe|sf\\d{2}|fw\\d{2}|sf\\d|rb\\d{2}"),
      part("f3000"),
      part("super formula"),
      part("indy"),
      part("dallara"),
      part("single seater"),
      part("open wheel"),
      part("formula e"),
      part("f1500"),
      part("red bull racing"),
      part("mclaren mcl"),
      part("ferrari sf"),
      part("mercedes w\\d{2}"),
    ],
  ],
  [
    "prototype",
    [
      word("lmp\\d?|lmh|lmdh|gtp|dpi|919|ts0\\d0|r18|963|499p|9x8|vgt"),
      part("hypercar"),
      part("prototype"),
      part("gr\\.1(?![0-9])"),
      part("group c"),
      part("gr010"),
      part("v-series"),
      part("vision gran turismo"),
    ],
  ],
  ["gt", [word("gt[1-4]|gte|gtlm|gtd|gt500|gt300|rsr|cup|gt cup|gt|gts"), part("gr\\.[34](?![0-9])"), part("challenge"), part("trofeo")]],
  ["touring", [word("tcr|btcc|wtcr|dtm|wrc|stcc"), part("touring"), part("gr\\.b(?![a-z])"), part("rally")]],
];

export function carShapeOf(carClass: string | undefined, carName: string | undefined): CarShape {
  const text = [carClass, carName].find((value) => typeof value === "string" && value.trim() !== "");
  if (!text) return "gt";
  const lower = text.toLowerCase();
  for (const [shape, patterns] of kPatterns) if (patterns.some((pattern) => pattern.test(lower))) return shape;
  return "gt";
}
