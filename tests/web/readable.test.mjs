// The page as a player meets it: a load that does not jump, text that browser
// zoom enlarges, a larger text on a phone held upright, controls a finger's
// size, and every control named for what it does.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { box, launch, passOffer, serve, showing, site, text, toFirstTurn, typeLine } from "./harness.mjs";

let server;
let chromium;

before(async () => {
  server = await serve(site);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.stop();
});

const phone = (width, height) => ({
  viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: width > height },
  userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile",
});

// A page in a browser context of its own (its own storage), set up before it loads.
async function fresh(setUp) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page:", error.message));
  await setUp(page);
  return { page, close: () => context.close() };
}

const fontSize = (page) => page.$eval("#screen", (e) => parseFloat(getComputedStyle(e).fontSize));
// A character's width in device pixels.
const cellDevicePixels = (page) => page.$eval("#screen", (e) => e.scrollWidth / 80 * devicePixelRatio);

test("the load: nothing shifts on a desktop or a phone, the title shows in its font, the modules load at once", async () => {
  for (const [name, setUp] of [["1280x800", (page) => page.setViewport({ width: 1280, height: 800 })],
    ["390x844 phone", (page) => page.emulate(phone(390, 844))],
    // The page may be drawn before its font is in: the screen and its controls stand as they will.
    ["1280x800, the font 300 ms late", async (page) => {
      await page.setViewport({ width: 1280, height: 800 });
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        if (request.url().endsWith(".woff2")) setTimeout(() => request.continue(), 300);
        else request.continue();
      });
    }]]) {
    const { page, close } = await fresh(async (page) => {
      await setUp(page);
      await page.evaluateOnNewDocument(() => {
        window.shifts = 0;
        new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.shifts += entry.value; })
          .observe({ type: "layout-shift", buffered: true });
        document.addEventListener("DOMContentLoaded", () => {
          new MutationObserver(() => {
            if (window.title === undefined && document.getElementById("screen").textContent.includes("Grulk"))
              window.title = { at: performance.now(), font: document.fonts.check('1em "Grulk Mono"') };
          }).observe(document.getElementById("screen"), { childList: true, subtree: true, characterData: true });
        });
      });
    });
    await page.goto(`${server.origin}/?seed=2401`);
    await passOffer(page);
    await showing(page, "Grulk");
    await page.waitForFunction(() => document.getElementById("best").children.length > 0);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const seen = await page.evaluate(() => ({ shifts: window.shifts, title: window.title,
      font: performance.getEntriesByType("resource").find((e) => e.name.endsWith("/grulk-mono.woff2"))?.responseEnd }));
    assert.ok(seen.shifts < 0.01, `${name}: the layout shifted by ${seen.shifts}`);
    assert.ok(seen.title.font && seen.font <= seen.title.at, `${name}: the title showed before its font (${JSON.stringify(seen)})`);
    await close();
  }
  // Every module the page runs is asked for from the page itself, not found one import after another.
  const html = fs.readFileSync(path.join(site, "index.html"), "utf8");
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((match) => match[1]);
  const code = html.match(/<script type="module" src="([^"]*)\/main\.js"/)[1];  // the version's folder
  const modules = fs.readdirSync(path.join(site, code)).filter((file) => file.endsWith(".js"));
  assert.deepEqual([...preloaded].sort(), modules.map((file) => `${code}/${file}`).sort());
  assert.ok(html.includes(`<link rel="preload" href="${code}/grulk-mono.woff2" as="font" type="font/woff2" crossorigin>`));
});

test("browser zoom enlarges the screen: at 200 % a character takes twice the device pixels", async () => {
  const { page, close } = await fresh((page) => page.setViewport({ width: 1280, height: 800 }));
  await page.goto(`${server.origin}/?seed=2402`);
  await passOffer(page);
  await showing(page, "Grulk");
  const atOne = await cellDevicePixels(page);
  // Zoom: the same window, half as many CSS pixels across, each of two device pixels.
  for (const [zoom, least] of [[2, 1.8], [4, 3.6]]) {
    await page.setViewport({ width: 1280 / zoom, height: 800 / zoom, deviceScaleFactor: zoom });
    await page.waitForFunction((z) => devicePixelRatio === z, {}, zoom);
    await page.evaluate(() => grulkTest.fit());
    const zoomed = await cellDevicePixels(page);
    assert.ok(zoomed >= least * atOne, `at ${zoom * 100} % a character is ${zoomed} device pixels, at 100 % ${atOne}`);
    // The whole screen is still reachable: the page scrolls to its right edge.
    const reach = await page.evaluate(() => [document.documentElement.scrollWidth, document.getElementById("screen").getBoundingClientRect().right]);
    assert.ok(reach[0] >= Math.floor(reach[1]), `at ${zoom * 100} % the screen's right edge cannot be scrolled to: ${reach}`);
    assert.ok((await box(page, "#screen")).left >= 0, `at ${zoom * 100} % the screen's left edge is cut off`);
  }
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.evaluate(() => grulkTest.fit());
  assert.equal(await cellDevicePixels(page), atOne, "back at 100 %");
  await close();
});

test("a phone upright: a larger text of 12 px or more, panned to the messages, the status panel a tap away, kept; on its side 11 px beside the keys", async () => {
  const { page, close } = await fresh((page) => page.emulate(phone(390, 844)));
  await page.goto(`${server.origin}/?seed=2403`);
  await passOffer(page);
  await showing(page, "Grulk");
  assert.ok(await page.$eval("#pan", (e) => e.hidden), "the pan button shows without the larger text");
  const fitted = await fontSize(page);
  await page.tap("#larger");
  assert.equal(await page.$eval("#larger", (e) => e.getAttribute("aria-pressed")), "true");
  await page.tap(`#touch button[data-key="N"]`);
  await showing(page, "Instructions?");
  await page.tap(`#touch button[data-key="N"]`);
  await showing(page, "Enter your Command.");
  const larger = await fontSize(page);
  assert.ok(larger >= 12 && larger > fitted, `the larger text is ${larger} px (fitted ${fitted})`);
  // The message area and the Command box in view inside the screen, which pans under a finger.
  const inView = (row, column) => page.$eval("#screen", (e, cell) => {
    const width = e.scrollWidth / 80;
    const height = e.scrollHeight / 25;
    const x = (cell.column - 0.5) * width - e.scrollLeft;
    const y = (cell.row - 0.5) * height - e.scrollTop;
    return x >= 0 && x <= e.clientWidth && y >= 0 && y <= e.clientHeight;
  }, { row, column });
  const messages = await page.evaluate(() => {
    const screen = document.getElementById("screen");
    return { scrolls: screen.scrollWidth > screen.clientWidth, overflow: getComputedStyle(screen).overflowX };
  });
  assert.deepEqual(messages, { scrolls: true, overflow: "auto" });
  assert.ok(await inView(18, 31) && await inView(18, 50), "the message line is not in view");
  assert.ok(await inView(21, 16), "the Command box is not in view");
  assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= 390, "the page is wider than the phone");
  await page.tap("#pan");
  await page.waitForFunction(() => document.getElementById("screen").scrollLeft === 0);
  assert.ok(await inView(2, 2) && await inView(2, 30), "the status panel is not in view");
  assert.equal(await text(page, "#pan"), "Messages");
  // Kept at the next visit.
  await page.reload();
  await passOffer(page);
  await showing(page, "Grulk");
  assert.equal(await fontSize(page), larger);
  // On its side, the fitted text is 11 px or more, the keys beside it.
  await page.emulate(phone(844, 390));
  await page.evaluate(() => grulkTest.fit());
  assert.ok((await fontSize(page)) >= 11, `on its side the text is ${await fontSize(page)} px`);
  assert.ok((await box(page, "#touch")).left >= (await box(page, "#screen")).right, "the keys are not beside the screen");
  await page.emulate(phone(390, 844));
  await page.evaluate(() => grulkTest.fit());
  await page.tap("#larger");
  assert.ok((await fontSize(page)) < 12, "the larger text does not go back");
  await close();
});

test("names: every control a finger's size on a phone, touch keys named by their command, a labelled input, a heading", async () => {
  const { page, close } = await fresh((page) => page.emulate(phone(390, 844)));
  await page.goto(`${server.origin}/?seed=2404`);
  await passOffer(page);
  await showing(page, "Grulk");
  const small = await page.$$eval("button, input", (controls) => controls
    .filter((control) => control.getClientRects().length > 0)
    .map((control) => ({ name: control.id || control.textContent, height: control.getBoundingClientRect().height }))
    .filter((control) => control.height < 44));
  assert.deepEqual(small, []);
  const keys = await page.$$eval("#touch button[data-key]", (buttons) =>
    Object.fromEntries(buttons.map((b) => [b.dataset.key, b.getAttribute("aria-label") ?? b.textContent])));
  for (const [key, name] of [["M", "M, move"], ["F", "F, fight"], ["V", "V, save"], ["L", "L, load"], ["1", "1"]])
    assert.equal(keys[key], name);
  for (const key of "MFRSWPTQVLHYNX") assert.match(keys[key], new RegExp(`^${key}, \\w`), `key ${key}`);
  const label = await page.$eval("label[for=typing]", (e) => ({ text: e.textContent, width: e.getBoundingClientRect().width }));
  assert.ok(label.text.length > 0 && label.width > 0, "the name input has no visible label");
  assert.deepEqual(await page.$$eval("h1", (headings) => headings.map((h) => h.textContent)), ["Grulk"]);
  await close();
});

test("a saved game's Load loads it at the command prompt; an upload the game would not load is refused with its reason", async () => {
  const { page, close } = await fresh((page) => page.setViewport({ width: 1280, height: 800 }));
  await page.goto(`${server.origin}/?seed=2405`);
  await passOffer(page);
  await toFirstTurn(page);
  await page.keyboard.press("v");
  await showing(page, "Enter filename to save to");
  await typeLine(page, "listed.grk");
  await showing(page, "Enter your Command.");
  await page.waitForFunction(() => document.querySelector(`#saves button[aria-label="Load listed.grk"]`));
  const status = () => text(page, "#status");
  await page.click(`#saves button[aria-label="Load listed.grk"]`);
  await page.waitForFunction(() => document.getElementById("status").textContent === "Loaded listed.grk");
  await showing(page, "Enter your Command.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  // Away from the command prompt, Load says where it works and types nothing.
  await page.keyboard.press("z");
  await showing(page, "Not Valid Input.");
  await page.click(`#saves button[aria-label="Load listed.grk"]`);
  assert.match(await status(), /^listed\.grk loads at the command prompt/);
  await page.focus("#screen");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  assert.ok(!(await page.$eval("#screen", (e) => e.textContent)).includes("Enter filename"), "Load typed at a pause");

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-upload-"));
  const saved = await page.evaluate(async () => [...await grulkTest.storage.get("saves", "listed.grk")]);
  const savedText = Buffer.from(saved).toString("latin1");
  // The file with one item of its first line (strength, speed, room...) replaced.
  const withItem = (index, item) => {
    const [first, ...rest] = savedText.split("\r\n");
    const items = first.split(",");
    items[index] = item;
    return Buffer.from([items.join(","), ...rest].join("\r\n"), "latin1");
  };
  // Each file, and the game's reason for not loading it ("" when it loads).
  const uploads = [
    ["notes.txt", Buffer.from("not a game\n"), "Not a valid saved game"],
    ["empty.grk", Buffer.alloc(0), "Input past end of file"],
    ["short.grk", Buffer.from(saved.slice(0, saved.length - 10)), "Input past end of file"],
    ["no-room.grk", withItem(2, "0"), "Not a valid saved game"],
    ["lettered.grk", withItem(0, "x7"), "Not a valid saved game"],
    ["copy.grk", Buffer.from(saved), ""],
    // The game reads lines ended by LF alone as well.
    ["unix.grk", Buffer.from(savedText.replaceAll("\r\n", "\n"), "latin1"), ""],
  ];
  for (const [name, bytes, reason] of uploads) {
    fs.writeFileSync(path.join(folder, name), bytes);
    await (await page.$("#upload")).uploadFile(path.join(folder, name));
    await page.waitForFunction((n) => document.getElementById("status").textContent.startsWith(n), {}, name);
    const kept = await page.evaluate(async (n) => {
      const bytes = await grulkTest.storage.get("saves", n);
      return bytes && [...bytes];
    }, name);
    if (reason) {
      assert.equal(await status(), `${name} is not a saved game: ${reason}.`);
      assert.equal(kept, undefined, `${name} was kept`);
    } else {
      assert.equal(await status(), `${name} is saved here; L and its name load it.`);
      assert.deepEqual(kept, [...bytes], name);
    }
  }
  await page.waitForFunction(() => document.getElementById("saves").textContent.includes("unix.grk"));
  await page.click(`#saves button[aria-label="Load unix.grk"]`);
  await page.waitForFunction(() => document.getElementById("status").textContent === "Loaded unix.grk");
  fs.rmSync(folder, { recursive: true, force: true });
  await close();
});

test("a watched recording shows its speed and pause, and a way back to play", async () => {
  const recording = fs.readFileSync(path.join(process.env.GRULK_REPLAYS, "death.rec"), "utf8");
  const { page, close } = await fresh((page) => page.setViewport({ width: 1280, height: 800 }));
  await page.goto(`${server.origin}/?watch=none`);
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("no recording none"));
  await page.evaluate((text) => grulkTest.storage.put("recordings", "death.rec", text), recording);
  await page.goto(`${server.origin}/?watch=death.rec`);
  await page.waitForSelector("#watch:not([hidden])");
  assert.equal(await text(page, "#watch-speed"), "Watching at 1x");
  await page.click(`#watch button[data-speed="4"]`);
  assert.equal(await text(page, "#watch-speed"), "Watching at 4x");
  await page.click("#watch-pause");
  assert.equal(await text(page, "#watch-speed"), "Paused");
  await page.click("#watch-pause");
  assert.equal(await text(page, "#watch-speed"), "Watching at 4x");
  await Promise.all([page.waitForNavigation(), page.click("#watch-back")]);
  assert.equal(new URL(page.url()).search, "");
  await passOffer(page);
  await showing(page, "Grulk");
  await close();
});
