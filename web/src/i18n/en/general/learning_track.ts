// Learning a new track.
import type { Table } from "../../table";

export default (): Table => ({
  "learningTrack": "LEARNING TRACK",
  "learningTrack.help": "Drive one complete clean lap",
});
