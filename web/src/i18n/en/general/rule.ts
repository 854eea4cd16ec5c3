// Alert and style rules.
import { family } from "../../table";

export default family("rule", {
  abs: "Compare the absolute value |x|",
  "against.channel": "channel",
  "against.value": "value",
  background: "Background",
  borderColor: "Border colour",
  flash: "Flash",
  hide: "Hide",
  "op.between": "between",
  "op.eq": "equals",
  "op.false": "is false",
  "op.gt": "greater than",
  "op.gte": "greater or equal",
  "op.lt": "less than",
  "op.lte": "less or equal",
  "op.neq": "not equal",
  "op.true": "is true",
  opacity: "Opacity",
  pulse: "Pulse",
  show: "Show",
  textColor: "Text colour",
});
