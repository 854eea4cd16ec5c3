// Learning a new track.
import { family } from "../../table";

export default family("learningTrack", {
  "": "LEARNING TRACK",
  help: "Drive one complete clean lap",
});
