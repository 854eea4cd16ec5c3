// The tracks page's body until its own issue builds it.
import { Placeholder } from "./placeholder";

export default function TracksPage() {
  return <Placeholder page="tracks" />;
}
