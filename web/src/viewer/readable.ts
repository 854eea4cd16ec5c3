// The smallest text a driver must read at a glance: 14 screen px at the default window
// (1440 × 900, where the 1920 × 1080 canvas is shown at 0.75), so 19 canvas px. Sizes that
// follow a widget's box never go below it; the stylesheet has it as `--text-floor`.
export const kTextFloorPx = 19;

export const readable = (px: number): number => Math.max(kTextFloorPx, px);
