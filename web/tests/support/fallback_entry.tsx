// A page that fails while drawing, inside the error fallback, for the fallback's browser test.
import { render } from "preact";

import { ErrorFallback } from "../../src/app/page_view";
import { connectHost } from "../../src/host";

let failing = true;

function Failing() {
  if (failing) throw new Error("boom");
  return <p class="drawn">drawn</p>;
}

export async function mount(): Promise<void> {
  await connectHost();
  render(
    <ErrorFallback name="tools page">
      <Failing />
    </ErrorFallback>,
    document.body,
  );
}

export function heal(): void {
  failing = false;
}
