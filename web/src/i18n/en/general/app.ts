// The product name.
import { family } from "../../table";

export default family("app", {
  name: "Varnell",
});
