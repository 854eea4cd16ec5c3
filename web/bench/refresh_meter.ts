// Runs in a page: main-thread time of the displayed frames in which the DOM changed, from the
// frame's animation-frame start to the first task after its rendering, and how many nodes each
// such frame changed. The inspector and overlay benchmarks and their anchors share it.
export function measureChangingFrames(count: number, limitMs: number): Promise<{ times: number[]; changes: number[] }> {
  return new Promise((done) => {
    const times: number[] = [];
    const changes: number[] = [];
    let changed = 0;
    const observer = new MutationObserver((records) => {
      changed += records.length;
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    const channel = new MessageChannel();
    let start = 0;
    const end = performance.now() + limitMs;
    channel.port1.onmessage = () => {
      // The observer's records of this frame's work are delivered before this task.
      if (changed > 0) {
        times.push(performance.now() - start);
        changes.push(changed);
      }
      changed = 0;
      if (times.length >= count || performance.now() > end) {
        observer.disconnect();
        done({ times, changes });
        return;
      }
      requestAnimationFrame(onFrame);
    };
    const onFrame = () => {
      start = performance.now();
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(onFrame);
  });
}

// Runs in a page: frames of the registry's value list at `hz` through the fake bridge, every
// value moving, until the returned handle's stop.
export function startMovingFrames(length: number, hz: number): void {
  let seq = 0;
  const values = new Array<number>(length).fill(0);
  const timer = setInterval(() => {
    seq += 1;
    for (let at = 0; at < length; ++at) values[at] = 100 + ((seq * 7 + at * 13) % 900) / 10;
    window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: values } }));
  }, 1000 / hz);
  (window as unknown as { __stopFrames: () => void }).__stopFrames = () => clearInterval(timer);
}
