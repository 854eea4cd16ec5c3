// The sessions page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function SessionsPage() {
  return <Placeholder page="sessions" />;
}
