// The inspector page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function InspectorPage() {
  return <Placeholder page="inspector" />;
}
