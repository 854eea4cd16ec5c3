// Saving files.
import { family } from "../../table";

export default family("files", {
  savedToFiles: "Saved to your Files app: {name}",
});
