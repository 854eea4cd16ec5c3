// The engineer desk, a chunk of its own (it carries the lap study view): the driver's live
// dashboard and the last-lap analysis.
import { LastLapAnalysis } from "./last_lap";
import { LiveScreen } from "./live_screen";
import "./desk.css";

export default function EngineerDesk() {
  return (
    <>
      <LiveScreen />
      <LastLapAnalysis />
    </>
  );
}
