// Bare anchor pages: a static page and its own script file with none of our code, served under
// the release policy beside a measured page so a benchmark shows what the same DOM work costs
// on its own. Each kind writes its page into a folder of its own.
import { mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Runs in the page (a plain script file): every frame's main-thread time, from the first input
// event or animation frame of the frame to the first task after its rendering.
export const kFrameMeter = `
window.__inputAt = 0;
window.addEventListener("pointermove", function () { if (!window.__inputAt) window.__inputAt = performance.now(); }, true);
window.__measureFrames = function (count) {
  // An input from before the measurement belongs to no measured frame.
  window.__inputAt = 0;
  return new Promise(function (done) {
    var times = [];
    var start = 0;
    var channel = new MessageChannel();
    channel.port1.onmessage = function () {
      times.push(performance.now() - start);
      if (times.length >= count) { done(times); return; }
      requestAnimationFrame(onFrame);
    };
    function onFrame() {
      var now = performance.now();
      start = window.__inputAt && window.__inputAt < now ? window.__inputAt : now;
      window.__inputAt = 0;
      channel.port2.postMessage(0);
    }
    requestAnimationFrame(onFrame);
  });
};
`;

// The editor drag's anchor: N positioned elements; a press on one of the first three moves
// those three by the pointer's offset on every move.
const kMoveScript = `
var stage = document.getElementById("stage");
var boxes = [];
var count = Number(stage.dataset.count);
for (var at = 0; at < count; ++at) {
  var box = document.createElement("div");
  box.className = "box";
  var x = (at % 8) * 240, y = Math.floor(at / 8) * 135;
  box.style.left = x + "px"; box.style.top = y + "px";
  box.dataset.x = x; box.dataset.y = y;
  box.textContent = "Widget " + at;
  stage.appendChild(box);
  boxes.push(box);
}
var press = null;
stage.addEventListener("pointerdown", function (event) { press = { x: event.clientX, y: event.clientY }; stage.setPointerCapture(event.pointerId); });
stage.addEventListener("pointermove", function (event) {
  if (!press) return;
  var dx = event.clientX - press.x, dy = event.clientY - press.y;
  for (var at = 0; at < 3; ++at) {
    boxes[at].style.left = (Number(boxes[at].dataset.x) + dx) + "px";
    boxes[at].style.top = (Number(boxes[at].dataset.y) + dy) + "px";
  }
});
stage.addEventListener("pointerup", function () { press = null; });
`;

export async function moveAnchorSite(count: number): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><div id="stage" data-count="${count}"></div><script src="meter.js"></script><script src="move.js"></script></body></html>`,
  );
  await writeFile(
    join(dir, "anchor.css"),
    "body{margin:0;background:#111;color:#eee;font:14px sans-serif}#stage{position:relative;width:1920px;height:1080px;transform:scale(0.5);transform-origin:0 0;touch-action:none}.box{position:absolute;width:232px;height:127px;background:#223;border:1px solid #445;box-sizing:border-box}",
  );
  await writeFile(join(dir, "meter.js"), kFrameMeter);
  await writeFile(join(dir, "move.js"), kMoveScript);
  return dir;
}

// Text anchors: `cells` text nodes in a table, of which the first `changes` get a new text
// every `everyMs` (0: every animation frame).
export async function textAnchorSite(cells: number, changes: number, everyMs: number): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><table id="table" data-cells="${cells}" data-changes="${changes}" data-every="${everyMs}"></table><script src="text.js"></script></body></html>`,
  );
  await writeFile(join(dir, "anchor.css"), "body{margin:0;background:#111;color:#eee;font:14px sans-serif}td{padding:2px 6px;white-space:nowrap}");
  await writeFile(
    join(dir, "text.js"),
    `var table = document.getElementById("table");
var cells = [];
var count = Number(table.dataset.cells), changes = Number(table.dataset.changes), every = Number(table.dataset.every);
for (var at = 0; at < count; ++at) {
  if (at % 3 === 0) var row = table.insertRow();
  var cell = row.insertCell();
  cell.textContent = "0";
  cells.push(cell);
}
var last = 0, tick = 0;
function step(now) {
  if (now - last >= every) {
    last = now; tick += 1;
    for (var at = 0; at < changes; ++at) cells[at].textContent = String((tick * 7 + at) % 1000);
  }
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
`,
  );
  return dir;
}

// The session library's anchor: a table whose rows `window.__drawRows(answerText)` replaces
// with one row per item of a `query_sessions` answer, the same cells and button labels the
// sessions page shows, and answers the ms until the first task after the rows were painted.
export async function rowsAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><table id="table"><thead><tr><th>Date</th><th>Duration</th><th>Car</th><th>Track</th><th>Laps</th><th>Best lap</th><th>Recording</th><th></th></tr></thead><tbody id="rows"></tbody></table><script src="rows.js"></script></body></html>`,
  );
  await writeFile(join(dir, "anchor.css"), "body{margin:0;background:#111;color:#eee;font:14px sans-serif}td{padding:4px 8px;vertical-align:top}button{font:inherit}");
  await writeFile(
    join(dir, "rows.js"),
    `var body = document.getElementById("rows");
var format = new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" });
function cell(row, text) { var td = document.createElement("td"); td.textContent = text; row.appendChild(td); return td; }
function lapTime(ms) { var m = Math.floor(ms / 60000), s = Math.floor((ms % 60000) / 1000), r = Math.round(ms % 1000); return m + ":" + (s < 10 ? "0" : "") + s + "." + String(r).padStart(3, "0"); }
window.__drawRows = function (text) {
  var start = performance.now();
  var items = JSON.parse(text).items;
  var next = document.createDocumentFragment();
  for (var at = 0; at < items.length; ++at) {
    var item = items[at];
    var row = document.createElement("tr");
    var date = cell(row, "");
    var open = document.createElement("button"); open.textContent = item.title || format.format(new Date(item.startedMs)); date.appendChild(open);
    var badge = document.createElement("span"); badge.textContent = "Finished"; date.appendChild(badge);
    cell(row, item.endedMs == null ? "—" : Math.round((item.endedMs - item.startedMs) / 60000) + " min");
    cell(row, item.gameId.toUpperCase() + " " + item.carName + " " + item.category);
    cell(row, item.trackName);
    cell(row, String(item.laps));
    cell(row, item.bestLapMs ? lapTime(item.bestLapMs) : "—");
    cell(row, "—");
    var actions = cell(row, "");
    ["☆", "Analyse", "Compare this session", "Export / send to friends", "Delete"].forEach(function (label) { var b = document.createElement("button"); b.textContent = label; actions.appendChild(b); });
    next.appendChild(row);
  }
  body.replaceChildren(next);
  return new Promise(function (done) {
    requestAnimationFrame(function () { var channel = new MessageChannel(); channel.port1.onmessage = function () { done(performance.now() - start); }; channel.port2.postMessage(0); });
  });
};
`,
  );
  return dir;
}

// The editor panels' anchors: `__insertTexts(texts)` builds one element per text into the page
// and answers the time to the first task after its rendering; `__replaceSubtree(count,
// frames)` replaces a subtree of `count` elements and sets one colour on every animation frame,
// answering each frame's time the same way.
const kPanelScript = `
var host = document.getElementById("host");
function afterRender(start, done) {
  var channel = new MessageChannel();
  channel.port1.onmessage = function () { done(performance.now() - start); };
  requestAnimationFrame(function () { channel.port2.postMessage(0); });
}
window.__insertTexts = function (texts) {
  return new Promise(function (done) {
    host.replaceChildren();
    var start = performance.now();
    var box = document.createElement("div");
    for (var at = 0; at < texts.length; ++at) {
      var one = document.createElement("div");
      one.textContent = texts[at];
      box.appendChild(one);
    }
    host.appendChild(box);
    afterRender(start, done);
  });
};
window.__replaceSubtree = function (count, frames) {
  return new Promise(function (done) {
    var times = [];
    var tick = 0;
    function frame() {
      var start = performance.now();
      var box = document.createElement("div");
      box.style.color = "#" + (0x100000 + ((tick * 2654435) & 0xefffff)).toString(16);
      for (var at = 1; at < count; ++at) box.appendChild(document.createElement("span")).textContent = String(at);
      host.replaceChildren(box);
      tick += 1;
      var channel = new MessageChannel();
      channel.port1.onmessage = function () {
        times.push(performance.now() - start);
        if (times.length >= frames) done(times); else requestAnimationFrame(frame);
      };
      channel.port2.postMessage(0);
    }
    requestAnimationFrame(frame);
  });
};
`;

export async function panelAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><div id="host"></div><script src="panel.js"></script></body></html>`,
  );
  await writeFile(join(dir, "anchor.css"), "body{margin:0;background:#111;color:#eee;font:13px sans-serif}#host{width:320px}");
  await writeFile(join(dir, "panel.js"), kPanelScript);
  return dir;
}

// The settings page's anchor: a tree of elements written as [tag, attributes, children or
// text] and the page's style sheet. `__render()` replaces a small placeholder with the tree,
// built element by element with the same texts; `__search(hidden)` reads every section's text
// and sets `hidden` on exactly the groups, sections and section bodies listed (as
// "group:ID", "section:ID", "body:ID"), the DOM work of one search keystroke. Each answers the
// time to the first task after the next frame's rendering.
const kTreeScript = `
var stage = document.getElementById("stage");
var tree = JSON.parse(document.getElementById("tree").textContent);
function build(node) {
  if (typeof node === "string") return document.createTextNode(node);
  var element = document.createElement(node[0]);
  var attrs = node[1];
  for (var name in attrs) element.setAttribute(name, attrs[name]);
  for (var at = 0; at < node[2].length; ++at) element.appendChild(build(node[2][at]));
  return element;
}
function afterFrame(start, done) {
  requestAnimationFrame(function () {
    var channel = new MessageChannel();
    channel.port1.onmessage = function () { done(performance.now() - start); };
    channel.port2.postMessage(0);
  });
}
window.__render = function () {
  return new Promise(function (done) {
    var start = performance.now();
    stage.replaceChildren(build(tree));
    afterFrame(start, done);
  });
};
window.__leave = function () {
  var placeholder = document.createElement("section");
  placeholder.textContent = "Tools";
  stage.replaceChildren(placeholder);
};
window.__search = function (hidden) {
  return new Promise(function (done) {
    var start = performance.now();
    var sections = stage.querySelectorAll("[data-section]");
    var texts = [];
    for (var at = 0; at < sections.length; ++at) texts.push(sections[at].textContent.normalize("NFD").toLowerCase());
    var places = stage.querySelectorAll("[data-group], [data-section], [data-body]");
    for (var at = 0; at < places.length; ++at) {
      var place = places[at];
      var name = place.hasAttribute("data-group") ? "group:" + place.getAttribute("data-group") : place.hasAttribute("data-section") ? "section:" + place.getAttribute("data-section") : "body:" + place.getAttribute("data-body");
      place.hidden = hidden.indexOf(name) >= 0;
    }
    afterFrame(start, done);
  });
};
`;

export async function treeAnchorSite(tree: unknown, css: string): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  const json = JSON.stringify(tree).replace(/</g, "\\u003c");
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><main class="shell"><div id="stage"></div></main><script type="application/json" id="tree">${json}</script><script src="tree.js"></script></body></html>`,
  );
  await writeFile(join(dir, "anchor.css"), css);
  await writeFile(join(dir, "tree.js"), kTreeScript);
  return dir;
}

// The Tools page edit's anchor: a number field and a table of `rows` × `cols` cells; Enter in the
// field rewrites every cell's text from the field's value, as the planner's result table does.
const kCellsScript = `
var table = document.getElementById("cells");
var rows = Number(table.dataset.rows), cols = Number(table.dataset.cols);
var cells = [];
for (var r = 0; r < rows; ++r) {
  var tr = document.createElement("tr");
  for (var c = 0; c < cols; ++c) { var td = document.createElement("td"); td.textContent = "—"; tr.appendChild(td); cells.push(td); }
  table.appendChild(tr);
}
document.getElementById("field").addEventListener("keydown", function (event) {
  if (event.key !== "Enter") return;
  var value = Number(event.target.value);
  for (var at = 0; at < cells.length; ++at) cells[at].textContent = (value * (at + 1)).toFixed(1) + " s";
});
`;

export async function cellsAnchorSite(rows: number, cols: number): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-cells-"));
  await writeFile(join(dir, "meter.js"), kFrameMeter);
  await writeFile(join(dir, "cells.js"), kCellsScript);
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"></head><body><input id="field" type="number" value="25"><table id="cells" data-rows="${rows}" data-cols="${cols}"></table><script src="meter.js"></script><script src="cells.js"></script></body></html>`,
  );
  return dir;
}

// The lap study's playback anchor: the same four canvases at the same sizes, each frame the
// map's two paths and cars, 601 chart points a lap, the g-g dots of both laps, the minimap's
// two paths, and the same read-out texts changed. Sizes and counts come from the measured page.
export interface StudyAnchorShape {
  canvases: { map: [number, number]; chart: [number, number]; minimap: [number, number]; gg: [number, number] };
  pathPoints: number;
  chartPoints: number;
  ggDots: number;
  texts: number;
}

const kStudyScript = `
var shape = JSON.parse(document.body.dataset.shape);
var ratio = Math.min(2, window.devicePixelRatio || 1);
function canvas(name) {
  var c = document.createElement("canvas");
  var size = shape.canvases[name];
  c.style.width = size[0] + "px"; c.style.height = size[1] + "px";
  c.width = Math.round(size[0] * ratio); c.height = Math.round(size[1] * ratio);
  document.body.appendChild(c);
  var g = c.getContext("2d"); return { g: g, w: size[0], h: size[1] };
}
var map = canvas("map"), chart = canvas("chart"), mini = canvas("minimap"), gg = canvas("gg");
var texts = [];
for (var i = 0; i < shape.texts; ++i) { var s = document.createElement("span"); document.body.appendChild(s); texts.push(s); }
function path(c, n, phase, width) {
  c.g.lineWidth = width; c.g.beginPath();
  for (var i = 0; i < n; ++i) { var a = (i / n) * Math.PI * 2; var x = c.w / 2 + Math.cos(a + phase) * c.w * 0.4, y = c.h / 2 + Math.sin(a) * c.h * 0.4; if (i) c.g.lineTo(x, y); else c.g.moveTo(x, y); }
  c.g.stroke();
}
var frame = 0;
function draw() {
  frame++;
  [map, chart, mini, gg].forEach(function (c) { c.g.setTransform(ratio, 0, 0, ratio, 0, 0); c.g.clearRect(0, 0, c.w, c.h); });
  map.g.strokeStyle = "#ff453a"; path(map, shape.pathPoints, 0, 1.6); map.g.strokeStyle = "#3d8bff"; path(map, shape.pathPoints, 0.01, 1.6);
  map.g.beginPath(); map.g.arc(map.w / 2 + (frame % 50), map.h / 2, 8, 0, Math.PI * 2); map.g.fill();
  for (var lap = 0; lap < 2; ++lap) {
    chart.g.strokeStyle = lap ? "#3d8bff" : "#ff453a"; chart.g.lineWidth = 1.6; chart.g.beginPath();
    for (var i = 0; i < shape.chartPoints; ++i) { var x = 16 + (chart.w - 22) * i / (shape.chartPoints - 1), y = chart.h / 2 + Math.sin(i / 30 + frame / 20 + lap) * chart.h * 0.3; if (i) chart.g.lineTo(x, y); else chart.g.moveTo(x, y); }
    chart.g.stroke();
  }
  chart.g.beginPath(); chart.g.moveTo(frame % chart.w, 0); chart.g.lineTo(frame % chart.w, chart.h); chart.g.stroke();
  mini.g.strokeStyle = "#ff453a"; path(mini, shape.pathPoints, 0, 1.5); mini.g.strokeStyle = "#3d8bff"; path(mini, shape.pathPoints, 0.01, 1.5);
  gg.g.globalAlpha = 0.35;
  for (var d = 0; d < shape.ggDots; ++d) { gg.g.fillRect(gg.w / 2 + Math.cos(d) * gg.w * 0.4 - 1, gg.h / 2 + Math.sin(d * 1.3) * gg.h * 0.4 - 1, 2, 2); }
  gg.g.globalAlpha = 1;
  for (var t = 0; t < texts.length; ++t) texts[t].textContent = (frame * 16.7 / 1000 + t).toFixed(3);
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
`;

export async function studyAnchorSite(shape: StudyAnchorShape): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><script src="meter.js"></script></head><body data-shape='${JSON.stringify(shape)}' style="margin:0;background:#111;color:#eee;font:12px sans-serif"><script src="study.js"></script></body></html>`,
  );
  await writeFile(join(dir, "meter.js"), kFrameMeter);
  await writeFile(join(dir, "study.js"), kStudyScript);
  return dir;
}

// The tracks page's anchor: a search field over `window.__setNames(list)`'s names whose input
// keeps the names that `includes` the lower-cased text and replaces the chips with them, and
// `window.__fetchAll(urls)`, which downloads each address as text, one after another, and
// answers the ms it took.
export async function tracksAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-tracks-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><input id="search" type="search"><div id="chips"></div><script src="tracks.js"></script></body></html>`,
  );
  await writeFile(
    join(dir, "anchor.css"),
    "body{margin:0;background:#111;color:#eee;font:14px sans-serif}#chips span{display:inline-block;margin:2px;padding:2px 8px;border:1px solid #444;border-radius:10px}",
  );
  await writeFile(
    join(dir, "tracks.js"),
    `var names = [];
var search = document.getElementById("search");
var chips = document.getElementById("chips");
window.__setNames = function (list) { names = list; };
search.addEventListener("input", function () {
  var wanted = search.value.toLowerCase();
  var kept = [];
  for (var at = 0; at < names.length; ++at) if (names[at].toLowerCase().includes(wanted)) {
    var chip = document.createElement("span"); chip.textContent = names[at]; kept.push(chip);
  }
  chips.replaceChildren.apply(chips, kept);
});
window.__fetchAll = async function (urls) {
  var start = performance.now();
  for (var at = 0; at < urls.length; ++at) await (await fetch(urls[at], { cache: "no-store", credentials: "omit" })).text();
  return performance.now() - start;
};
`,
  );
  return dir;
}

// The Online page's anchors. `__choose(token, teamId, local)` fetches the team's shared
// sessions from the same online service and fills two choices with the shared and the local
// rows; `__board(token, challengeId)` fetches a challenge's board and fills its head and its
// results table. Each settles with the time to the end of the frame that shows them.
export async function onlineAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><link rel="stylesheet" href="anchor.css"></head><body><div id="lists"></div><script src="online.js"></script></body></html>`,
  );
  await writeFile(join(dir, "anchor.css"), "body{margin:0;background:#111;color:#eee;font:14px sans-serif}select{display:block;margin:8px}");
  await writeFile(
    join(dir, "online.js"),
    `var format = new Intl.DateTimeFormat("en-US", { dateStyle: "short", timeStyle: "short" });
function choice(texts) { var select = document.createElement("select"); for (var at = 0; at < texts.length; ++at) { var option = document.createElement("option"); option.textContent = texts[at]; select.appendChild(option); } return select; }
window.__choose = function (token, teamId, local) {
  var start = performance.now();
  return fetch("/api/online", { method: "POST", headers: { "content-type": "application/json", authorization: "Bearer " + token }, body: JSON.stringify({ version: 1, method: "session.list", params: { teamId: teamId, offset: 0 } }), credentials: "omit" })
    .then(function (response) { return response.json(); })
    .then(function (answer) {
      var items = answer.data.items;
      var lists = document.getElementById("lists");
      lists.textContent = "";
      lists.appendChild(choice(items.map(function (s) { return s.driver + " · " + s.summary.trackName + " · " + s.summary.carName + " · " + format.format(s.summary.startedMs); })));
      lists.appendChild(choice(local.map(function (r) { return r.trackName + " · " + r.carName + " · " + format.format(r.startedMs); })));
      return frameEnd(start);
    });
};
function frameEnd(start) { return new Promise(function (done) { requestAnimationFrame(function () { var channel = new MessageChannel(); channel.port1.onmessage = function () { done(performance.now() - start); }; channel.port2.postMessage(0); }); }); }
function lapTime(ms) { var minutes = Math.floor(ms / 60000); return minutes + ":" + ((ms - minutes * 60000) / 1000).toFixed(3).padStart(6, "0"); }
function line(tag, text) { var node = document.createElement(tag); node.textContent = text; return node; }
window.__board = function (token, challengeId) {
  var start = performance.now();
  return fetch("/api/online", { method: "POST", headers: { "content-type": "application/json", authorization: "Bearer " + token }, body: JSON.stringify({ version: 1, method: "challenge.get", params: { challengeId: challengeId, offset: 0 } }), credentials: "omit" })
    .then(function (response) { return response.json(); })
    .then(function (answer) {
      var board = answer.data, head = board.challenge;
      var box = document.createElement("div");
      box.appendChild(line("h4", head.title));
      box.appendChild(line("p", head.scope + " · " + head.metric + " · " + head.gameId));
      box.appendChild(line("p", head.carName + " · " + head.trackName));
      box.appendChild(line("p", "Period: " + format.format(head.startsAt) + " — " + format.format(head.endsAt)));
      box.appendChild(line("p", "Time zone: " + Intl.DateTimeFormat().resolvedOptions().timeZone));
      var table = document.createElement("table"), body = document.createElement("tbody");
      table.appendChild(document.createElement("thead")).appendChild(document.createElement("tr")).append(line("th", "Rank"), line("th", "Driver"), line("th", "Score"), line("th", "Mean"), line("th", "Laps"));
      for (var at = 0; at < board.items.length; ++at) {
        var item = board.items[at], row = document.createElement("tr"), driver = line("td", item.name);
        driver.append(document.createElement("br"), "@" + item.username);
        row.append(line("td", String(item.rank)), driver, line("td", lapTime(item.score)), line("td", lapTime(item.meanMs)), line("td", String(item.laps)));
        body.appendChild(row);
      }
      table.appendChild(body);
      box.appendChild(table);
      document.getElementById("lists").replaceChildren(box);
      return frameEnd(start);
    });
};`,
  );
  return dir;
}

// The multi-lap tab's anchor. `__draw(answerText)` reads a `multilap_compare` answer and builds
// one 800 × 135 plot per channel (three grid lines, the two range labels, one path per lap with
// its dash pattern, steps for the gear, the cursor line) and the value table of every lap's
// elapsed time, difference and channel values, answering the ms to the first task after the
// frame that shows them. `__play()` then advances a clock every 50 ms, moving the six cursor
// lines and rewriting the table's texts, as the replay does.
const kMultilapScript = `
var kDashes = ["", "8 4", "3 3", "10 3 2 3"], kColors = ["#ff453a", "#3d8bff", "#30d158", "#ffd60a"];
var svgNs = "http://www.w3.org/2000/svg";
var report = null, cursors = [], cells = [];
function el(ns, tag, attrs) { var e = ns ? document.createElementNS(ns, tag) : document.createElement(tag); for (var k in attrs) e.setAttribute(k, attrs[k]); return e; }
function range(series) { var lo = Infinity, hi = -Infinity; series.forEach(function (s) { s.forEach(function (v) { if (v !== null) { if (v < lo) lo = v; if (v > hi) hi = v; } }); }); var pad = Math.max(0.05 * (hi - lo), 0.01); return [lo - pad, hi + pad]; }
function path(values, lo, hi, steps) {
  var n = values.length, d = "", prev = null;
  for (var i = 0; i < n; ++i) { var v = values[i]; if (v === null) { prev = null; continue; }
    var x = (30 + (n > 1 ? i / (n - 1) : 0) * 740).toFixed(1), y = (15 + (hi - v) / (hi - lo) * 95).toFixed(1);
    d += prev === null ? "M" + x + " " + y : steps ? "H" + x + "V" + y : "L" + x + " " + y; prev = v; }
  return d;
}
function texts(at) {
  var out = [];
  report.laps.forEach(function (l) { var e = l.elapsedMs[at]; out.push(e === null ? "—" : (e / 1000).toFixed(3)); });
  report.laps.forEach(function (l) { var e = l.elapsedMs[at], a = report.laps[0].elapsedMs[at]; out.push(e === null || a === null ? "—" : ((e - a) / 1000).toFixed(3) + " s"); });
  report.channels.forEach(function (c) { report.laps.forEach(function (l) { var v = l.values[c][at]; out.push(v === null ? "—" : String(Number(v.toFixed(3)))); }); });
  return out;
}
window.__draw = function (text) {
  var start = performance.now();
  report = JSON.parse(text);
  var root = document.getElementById("plots");
  root.textContent = ""; cursors = []; cells = [];
  report.channels.forEach(function (c) {
    var figure = el(null, "figure", {}); var caption = el(null, "figcaption", {}); caption.textContent = c; figure.appendChild(caption);
    var svg = el(svgNs, "svg", { viewBox: "0 0 800 135", preserveAspectRatio: "none" });
    [15, 62, 110].forEach(function (y) { svg.appendChild(el(svgNs, "line", { x1: 30, x2: 770, y1: y, y2: y, stroke: "#888", "stroke-dasharray": "4 3" })); });
    var series = report.laps.map(function (l) { return l.values[c]; }), r = range(series);
    var top = el(svgNs, "text", { x: 774, y: 19, fill: "#eee" }); top.textContent = r[1].toFixed(2); svg.appendChild(top);
    var bottom = el(svgNs, "text", { x: 774, y: 114, fill: "#eee" }); bottom.textContent = r[0].toFixed(2); svg.appendChild(bottom);
    series.forEach(function (s, at) { svg.appendChild(el(svgNs, "path", { d: path(s, r[0], r[1], c === "transmission.gear"), fill: "none", stroke: kColors[at], "stroke-width": 1.5, "stroke-dasharray": kDashes[at], "vector-effect": "non-scaling-stroke" })); });
    var cursor = el(svgNs, "line", { x1: 30, x2: 30, y1: 10, y2: 115, stroke: "#888", "stroke-dasharray": "4 3" }); svg.appendChild(cursor); cursors.push(cursor);
    figure.appendChild(svg); root.appendChild(figure);
  });
  var table = el(null, "table", {}), rows = 2 + report.channels.length, shown = texts(0);
  for (var r = 0; r < rows; ++r) { var tr = el(null, "tr", {}); var head = el(null, "td", {}); head.textContent = r < 2 ? (r ? "Time difference against A" : "Recorded elapsed time") : report.channels[r - 2]; tr.appendChild(head);
    for (var l = 0; l < report.laps.length; ++l) { var td = el(null, "td", {}); td.textContent = shown[r * report.laps.length + l]; tr.appendChild(td); cells.push(td); } table.appendChild(tr); }
  root.appendChild(table);
  return new Promise(function (done) { requestAnimationFrame(function () { var channel = new MessageChannel(); channel.port1.onmessage = function () { done(performance.now() - start); }; channel.port2.postMessage(0); }); });
};
window.__play = function () {
  var clock = report.laps[0].elapsedMs, time = 0, last = performance.now(), n = clock.length;
  setInterval(function () {
    var now = performance.now(); time += Math.min(250, now - last); last = now;
    var at = 0; for (var i = 0; i < n; ++i) if (clock[i] !== null && clock[i] <= time) at = i;
    var x = 30 + (n > 1 ? at / (n - 1) : 0) * 740;
    cursors.forEach(function (c) { c.setAttribute("x1", x); c.setAttribute("x2", x); });
    var shown = texts(at); cells.forEach(function (td, k) { td.textContent = shown[k]; });
  }, 50);
};
`;

export async function multilapAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-"));
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><title>anchor</title><script src="meter.js"></script></head><body style="margin:0;padding:24px;background:#111;color:#eee;font:14px sans-serif"><div id="plots"></div><script src="multilap.js"></script></body></html>`,
  );
  await writeFile(join(dir, "meter.js"), kFrameMeter);
  await writeFile(join(dir, "multilap.js"), kMultilapScript);
  return dir;
}

// The engineer tower's anchor: a bare table of the same cars and columns; each standings message
// rewrites every cell's text, as the page's tower does, measured from the message to the end of
// the next frame. `window.__tower(variants, count, everyMs)` sends `count` messages.
const kTowerScript = `
var table = document.getElementById("tower");
var rows = [];
function gapText(ms) { return ms === null ? "—" : "+" + (ms / 1000).toFixed(ms < 60000 ? 3 : 1); }
function lapText(ms) { if (ms === null || ms <= 0) return "—"; var m = Math.floor(ms / 60000); var s = (ms - m * 60000) / 1000; return m + ":" + (s < 10 ? "0" : "") + s.toFixed(3); }
function show(cars) {
  var best = Infinity;
  for (var i = 0; i < cars.length; ++i) if (cars[i].bestLapMs > 0 && cars[i].bestLapMs < best) best = cars[i].bestLapMs;
  while (rows.length < cars.length) {
    var tr = document.createElement("tr"); var cells = [];
    for (var c = 0; c < 9; ++c) { var td = document.createElement("td"); tr.appendChild(td); cells.push(td); }
    table.appendChild(tr); rows.push(cells);
  }
  for (var at = 0; at < cars.length; ++at) {
    var car = cars[at], cells = rows[at];
    cells[0].textContent = String(car.position);
    cells[1].textContent = car.number || "";
    cells[2].textContent = car.name;
    cells[3].textContent = String(car.laps);
    cells[4].textContent = car.position === 1 ? "Leader" : car.lapsDown > 0 ? "+" + car.lapsDown + " L" : gapText(car.gapMs);
    cells[5].textContent = car.position === 1 ? "" : gapText(car.intervalMs);
    cells[6].textContent = lapText(car.lastLapMs);
    cells[7].textContent = lapText(car.bestLapMs);
    cells[7].dataset.best = car.bestLapMs === best ? "1" : "";
    cells[8].textContent = car.out ? "OUT" : car.inPit ? "PIT" : "";
  }
}
window.__tower = function (variants, count, everyMs) {
  return new Promise(function (done) {
    var times = []; var sent = 0;
    var timer = setInterval(function () {
      var start = performance.now();
      show(JSON.parse(variants[sent % variants.length]).d);
      sent += 1;
      requestAnimationFrame(function () {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () { times.push(performance.now() - start); if (times.length >= count) done(times); };
        channel.port2.postMessage(0);
      });
      if (sent >= count) clearInterval(timer);
    }, everyMs);
  });
};
`;

export async function towerAnchorSite(): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), "varnell-anchor-tower-"));
  await writeFile(join(dir, "tower.js"), kTowerScript);
  await writeFile(
    join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"></head><body><table id="tower"></table><script src="tower.js"></script></body></html>`,
  );
  return dir;
}
