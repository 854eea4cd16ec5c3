// Reading one channel for a widget, with the exponential smoothing of its behaviour options.
import { channelById } from "../registry";

export type Smoothing = "off" | "low" | "medium" | "high";

export const kSmoothingFactors: Readonly<Record<Smoothing, number>> = { off: 1, low: 0.5, medium: 0.25, high: 0.1 };

export interface ValueSource {
  readId(id: string): number;
}

export type ChannelReader = () => number;

export function smoothingFactor(smoothing: unknown): number {
  return typeof smoothing === "string" && Object.prototype.hasOwnProperty.call(kSmoothingFactors, smoothing) ? kSmoothingFactors[smoothing as Smoothing] : 1;
}

// The running value lives in the reader: a widget keeps one per channel and smoothing.
export function channelReader(source: ValueSource, id: string, smoothing: unknown = "off"): ChannelReader {
  const channel = channelById(id);
  if (!channel) return () => Number.NaN;
  const k = smoothingFactor(smoothing);
  if (!channel.smoothable || k >= 1) return () => source.readId(id);
  let running = Number.NaN;
  return () => {
    const value = source.readId(id);
    if (!Number.isFinite(value)) {
      running = Number.NaN;
      return value;
    }
    running = Number.isFinite(running) ? running + (value - running) * k : value;
    return running;
  };
}
