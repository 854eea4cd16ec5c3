// The online page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function OnlinePage() {
  return <Placeholder page="online" />;
}
