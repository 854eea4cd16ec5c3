// Plausible mid-race values that the dashboard editor shows while no live data flows.
import type { ChannelDef } from "../registry";
import { hasOwn } from "./types";

const kSampleValues: Record<string, number> = {
  "vehicle.speed": 58.3,
  "engine.rpm": 6840,
  "engine.rpmRatio": 0.82,
  "engine.boost": 0.9,
  "engine.waterTemp": 88,
  "engine.oilTemp": 104,
  "transmission.gear": 4,
  "inputs.throttle": 86,
  "inputs.brake": 0,
  "inputs.clutch": 0,
  "inputs.steering": 0.08,
  "fuel.level": 41.6,
  "fuel.capacity": 100,
  "fuel.percent": 41.6,
  "fuel.lapsRemaining": 12.4,
  "timing.lastLap": 101874,
  "timing.bestLap": 101512,
  "timing.currentLapTime": 48210,
  "timing.lapCount": 7,
  "timing.totalLaps": 20,
  "delta.live": -117,
  "connection.state": 3,
  "connection.packetRate": 60,
  "session.source": 1,
  "session.airTemperature": 24,
  "session.trackTemperature": 33,
};

const kSampleTexts: Record<string, string> = {
  "vehicle.carName": "Sample Car GT3 '24",
  "vehicle.manufacturer": "Manufacturer",
  "vehicle.category": "GR3",
  "session.trackName": "Unknown Track",
  "connection.psIp": "192.168.0.10",
};

export function sampleValue(channel: ChannelDef): number {
  const listed = kSampleValues[channel.id];
  if (listed !== undefined && hasOwn(kSampleValues, channel.id)) return listed;
  const id = channel.id;
  switch (channel.kind) {
    case "bool":
      return id.includes("onTrack") || id.includes("inGear") ? 1 : 0;
    case "enum":
      return id.startsWith("surface.") ? 1 : 0;
    case "time":
      return 95432;
    default:
      break;
  }
  if (id.includes("suspension")) return 0.078;
  if (id.includes("slip")) return 0.02;
  if (id.includes("linearSpeed")) return 58.3;
  if (id.includes("radius")) return 0.33;
  if (channel.min !== null && channel.max !== null) return channel.min + 0.6 * (channel.max - channel.min);
  return 0;
}

export function sampleText(channel: ChannelDef): string {
  return hasOwn(kSampleTexts, channel.id) ? (kSampleTexts[channel.id] as string) : channel.label;
}
