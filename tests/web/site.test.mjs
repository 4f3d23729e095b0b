// The site as the web serves it: every text and WebAssembly file also
// compressed, a first load within 90 KB, and the game offline once visited.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { launch, open, passOffer, serve, showing, site, text, toFirstTurn } from "./harness.mjs";

let chromium;

before(async () => {
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
});

const compressible = [".html", ".css", ".js", ".wasm", ".webmanifest", ".svg", ".txt"];

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ headers: response.headers, body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
}

// The folder of the site's code: the modules, the glue and its WebAssembly, the style and the font.
const codeOf = (folder) => path.join("v", fs.readdirSync(path.join(folder, "v"))[0]);
// A module of the site's code and those it imports statically (not import()).
function staticModules(name, seen = new Set()) {
  if (seen.has(name)) return [...seen];
  seen.add(name);
  const code = fs.readFileSync(path.join(site, codeOf(site), name), "utf8");
  for (const [, imported] of code.matchAll(/(?:\bfrom|\bimport)\s*["']\.\/([^"']+\.js)["']/g))
    if (imported !== "grulk_web.js") staticModules(imported, seen);
  return [...seen];
}
const inSite = (name) => (fs.existsSync(path.join(site, name)) ? name : path.join(codeOf(site), name));

test("every text and WebAssembly file is there as .br and .gz; the first load is at most 90 KB; the server sends them encoded", async () => {
  const files = [...fs.readdirSync(site), ...fs.readdirSync(path.join(site, codeOf(site))),
    ...fs.readdirSync(path.join(site, codeOf(site), "later")).map((name) => path.join("later", name))]
    .filter((name) => compressible.includes(path.extname(name)));
  assert.ok(files.includes("grulk_web.wasm") && files.includes("main.js") && files.includes("index.html"));
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(site, inSite(name)));
    assert.deepEqual(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, `${inSite(name)}.br`))), bytes, `${name}.br`);
    assert.deepEqual(zlib.gunzipSync(fs.readFileSync(path.join(site, `${inSite(name)}.gz`))), bytes, `${name}.gz`);
  }
  // The first load: the page, its style, the main module and what it imports
  // statically, the glue, the WebAssembly and the font. A module imported
  // only once a shared board answers (a chunk of its own) is not in it.
  const first = ["index.html", "grulk.css", ...staticModules("main.js"), "grulk_web.js", "grulk_web.wasm"];
  assert.ok(fs.readdirSync(path.join(site, codeOf(site), "later")).some((n) => /^board-.*\.js$/.test(n)), "the board's chunk");
  assert.ok(!first.some((n) => n.startsWith("later/")), "the board's chunk is not in the first load");
  let total = fs.statSync(path.join(site, inSite("grulk-mono.woff2"))).size;
  for (const name of first) total += fs.statSync(path.join(site, `${inSite(name)}.br`)).size;
  console.log(`the first load: ${total} bytes brotli`);
  assert.ok(total <= 90000, `the first load is ${total} bytes`);

  const server = await serve(site);
  try {
    const wasm = await get(`${server.origin}/${inSite("grulk_web.wasm")}`, { "accept-encoding": "gzip, deflate, br" });
    assert.equal(wasm.headers["content-encoding"], "br");
    assert.equal(wasm.headers["content-type"], "application/wasm");
    assert.deepEqual(wasm.body, fs.readFileSync(path.join(site, `${inSite("grulk_web.wasm")}.br`)));
    const gzip = await get(`${server.origin}/?seed=3`, { "accept-encoding": "gzip" });
    assert.equal(gzip.headers["content-encoding"], "gzip");
    assert.deepEqual(gzip.body, fs.readFileSync(path.join(site, "index.html.gz")));
    const plain = await get(`${server.origin}/${inSite("grulk.css")}`);
    assert.equal(plain.headers["content-encoding"], undefined);
    assert.deepEqual(plain.body, fs.readFileSync(path.join(site, inSite("grulk.css"))));
    assert.equal((await get(`${server.origin}/${inSite("grulk-mono.woff2")}`, { "accept-encoding": "br" })).headers["content-encoding"], undefined);
  } finally {
    await server.stop();
  }
});

const versionOf = (folder) => fs.readFileSync(path.join(folder, "sw.js"), "utf8").match(/const version = "([^"]+)"/)[1];

// A new build of the site: the same files under another version.
function rebuild(folder, version) {
  const old = versionOf(folder);
  fs.renameSync(path.join(folder, "v", old), path.join(folder, "v", version));
  for (const name of ["index.html", "sw.js"]) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, fs.readFileSync(file, "utf8").replaceAll(old, version));
    for (const suffix of [".br", ".gz"]) fs.rmSync(file + suffix, { force: true });
  }
}

test("after one visit the game loads and plays offline; a new site takes over at the next load and the old cache goes", async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-site-"));
  fs.cpSync(site, folder, { recursive: true });
  let server = await serve(folder);
  const port = new URL(server.origin).port;
  const page = await open(chromium.browser, `${server.origin}/?seed=901`);
  try {
    await showing(page, "Grulk");
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const version = versionOf(folder);
    assert.equal(await text(page, "#version"), `Grulk ${version}`);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`grulk-${version}`]);

    await server.stop();
    await page.reload();
    await passOffer(page);
    await toFirstTurn(page);
    await page.keyboard.press("z");
    await showing(page, "Not Valid Input.");
    await page.keyboard.press("Space");
    await showing(page, "Enter your Command.");

    rebuild(folder, "9.9-new");
    server = await serve(folder, port);
    await page.reload();  // still the old site; its worker finds the new one
    await passOffer(page);
    assert.equal(await text(page, "#version"), `Grulk ${version}`);
    await page.waitForFunction(async () => JSON.stringify(await caches.keys()) === '["grulk-9.9-new"]', { timeout: 20000 });
    await page.reload();
    await passOffer(page);
    assert.equal(await text(page, "#version"), "Grulk 9.9-new");
    await showing(page, "Grulk");
  } finally {
    await page.close();
    await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("installable: a manifest with the icons at 192 and 512, and a favicon", async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(site, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.display, "standalone");
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((entry) => entry.sizes === `${size}x${size}`);
    const png = fs.readFileSync(path.join(site, icon.src));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src);
  }
  const server = await serve(site);
  const page = await chromium.browser.newPage();
  const missing = [];
  // The page asks for a shared board (api/daily), which a plain host has not: that is no missing file.
  const boardProbe = (url) => new URL(url).pathname === "/api/daily";
  page.on("response", (response) => { if (response.status() >= 400 && !boardProbe(response.url())) missing.push(response.url()); });
  try {
    await page.goto(`${server.origin}/?seed=902`);
    await passOffer(page);
    await showing(page, "Grulk");
    const icon = await page.$eval("link[rel=icon]", (link) => link.href);
    assert.equal((await get(icon)).headers["content-type"], "image/svg+xml");
    const session = await page.createCDPSession();
    const { errors } = await session.send("Page.getAppManifest");
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
  } finally {
    await page.close();
    await server.stop();
  }
});
