// O nome do produto.
import { family } from "../../table";

export default family("app", {
  name: "Varnell",
});
