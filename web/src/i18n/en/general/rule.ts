// Alert and style rules.
import type { Table } from "../../table";

export default (): Table => ({
  "rule.abs": "Compare the absolute value |x|",
  "rule.against.channel": "channel",
  "rule.against.value": "value",
  "rule.background": "Background",
  "rule.borderColor": "Border colour",
  "rule.flash": "Flash",
  "rule.hide": "Hide",
  "rule.op.between": "between",
  "rule.op.eq": "equals",
  "rule.op.false": "is false",
  "rule.op.gt": "greater than",
  "rule.op.gte": "greater or equal",
  "rule.op.lt": "less than",
  "rule.op.lte": "less or equal",
  "rule.op.neq": "not equal",
  "rule.op.true": "is true",
  "rule.opacity": "Opacity",
  "rule.pulse": "Pulse",
  "rule.show": "Show",
  "rule.textColor": "Text colour",
});
