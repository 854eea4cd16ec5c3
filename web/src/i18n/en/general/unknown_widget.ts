// A widget of a type this version does not know.
import { family } from "../../table";

export default family("unknownWidget", {
  "": "Unknown widget ({type})",
});
