// The smallest size a handle may give a node: its catalogue entry's, 8 × 8 for a type the
// catalogue does not know.
import { lookupWidget, type Size } from "../catalogue";

export const kUnknownMinimum: Size = { width: 8, height: 8 };

export function minimumSize(type: string): Size {
  return lookupWidget(type)?.minSize ?? kUnknownMinimum;
}
