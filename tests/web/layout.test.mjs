// The page at every size, and every control from the keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { box, launch, open, passOffer, serve, showing, site, toFirstTurn, typeLine } from "./harness.mjs";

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

const phones = [
  { name: "360x640", width: 360, height: 640, isLandscape: false },
  { name: "390x844", width: 390, height: 844, isLandscape: false },
  { name: "430x932", width: 430, height: 932, isLandscape: false },
  { name: "844x390 on its side", width: 844, height: 390, isLandscape: true },
];

const pngWidth = (png) => png.readUInt32BE(16);

test("on the four phones: as wide as the phone, the screen filling it, keys of 44x44 in view, the name input at the name prompt", async () => {
  for (const phone of phones) {
    const page = await chromium.browser.newPage();
    await page.emulate({
      viewport: { width: phone.width, height: phone.height, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
        isLandscape: phone.isLandscape },
      userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile",
    });
    await page.goto(`${server.origin}/?seed=${phone.width}`);
    await passOffer(page);
    await showing(page, "Grulk");
    const tap = (key) => page.tap(`#touch button[data-key="${key}"]`);
    await tap("N");
    await showing(page, "Instructions?");
    await tap("N");
    await showing(page, "Enter your Command.");
    const widths = await page.evaluate(() => ({ inner: innerWidth, scroll: document.documentElement.scrollWidth }));
    assert.equal(widths.inner, phone.width, `${phone.name}: the layout viewport`);
    assert.ok(widths.scroll <= phone.width, `${phone.name}: ${widths.scroll} px wide`);
    const shot = Buffer.from(await page.screenshot({ fullPage: true }));
    assert.equal(pngWidth(shot), phone.width * 3, `${phone.name}: the screenshot is wider than the phone`);

    const screen = await box(page, "#screen");
    assert.ok(screen.left >= 0 && screen.right <= phone.width && screen.bottom <= phone.height, `${phone.name}: screen`);
    if (!phone.isLandscape) assert.ok(screen.width >= 0.9 * phone.width, `${phone.name}: screen ${screen.width} px`);
    else assert.ok(screen.width >= 0.6 * phone.width, `${phone.name}: screen ${screen.width} px`);

    const keys = await page.$$eval("#touch button", (buttons) => buttons.map((b) => {
      const r = b.getBoundingClientRect();
      return { key: b.dataset.key, left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    }));
    for (const key of keys) {
      assert.ok(key.width >= 44 && key.height >= 44, `${phone.name}: key ${key.key} is ${key.width}x${key.height}`);
      assert.ok(key.left >= 0 && key.right <= phone.width && key.top >= 0 && key.bottom <= phone.height,
        `${phone.name}: key ${key.key} out of view`);
      if (phone.isLandscape) assert.ok(key.left >= screen.right, `${phone.name}: key ${key.key} not beside the screen`);
      else assert.ok(key.top >= screen.bottom, `${phone.name}: key ${key.key} not under the screen`);
    }
    const rows = new Set(keys.map((key) => Math.round(key.top))).size;
    assert.ok(rows > 3, `${phone.name}: the keys do not wrap (${rows} rows)`);
    if (phone.isLandscape) {
      const columns = new Set(keys.map((key) => Math.round(key.left))).size;
      assert.ok(columns >= 2, `${phone.name}: ${columns} columns`);
    }

    await tap("V");
    await showing(page, "Enter filename to save to");
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing", phone.name);
    const input = await box(page, "#typing");
    assert.ok(input.top >= 0 && input.bottom <= phone.height && input.right <= phone.width, `${phone.name}: input out of view`);
    await typeLine(page, `phone-${phone.width}.grk`);
    await showing(page, "Enter your Command.");
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen", phone.name);
    await page.close();
  }
});

test("at 1280x800 the panels stand beside the screen, everything in view; narrower, below it", async () => {
  const page = await open(chromium.browser, `${server.origin}/?seed=1280`);
  await page.setViewport({ width: 1280, height: 800 });
  await toFirstTurn(page);
  await page.evaluate(() => grulkTest.fit());
  const screen = await box(page, "#screen");
  for (const selector of ["#saves-title", "#upload", "#printout", "#best-title", "#download-scores", "#version", "#seed",
    "#seeded button", "#status"]) {
    const element = await box(page, selector);
    assert.ok(element.top >= 0 && element.bottom <= 800 && element.right <= 1280, `${selector} out of view: ${JSON.stringify(element)}`);
  }
  assert.ok((await box(page, "aside")).left >= screen.right, "the panels are not beside the screen");
  assert.ok(screen.bottom <= 800 && screen.width > 800, `the screen: ${JSON.stringify(screen)}`);
  await page.setViewport({ width: 1000, height: 700 });
  assert.ok((await box(page, "aside")).top >= (await box(page, "#screen")).bottom, "the panels are not below the screen");
  await page.close();
});

// The focus ring: an outline that shows.
const ring = (page) => page.evaluate(() => {
  const style = getComputedStyle(document.activeElement);
  return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
});
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (element === document.body) return "";
  return element.id || element.getAttribute("aria-label") || element.outerHTML.slice(0, 80);
});

test("every control from the keyboard: Tab reaches each with a ring, Escape returns to the screen, keys reach the game only from the screen", async () => {
  const page = await open(chromium.browser, `${server.origin}/?seed=1500`);
  await page.setViewport({ width: 1280, height: 800 });
  await toFirstTurn(page);
  await page.keyboard.press("v");  // a save, so that the list has buttons
  await showing(page, "Enter filename to save to");
  await typeLine(page, "tabbed.grk");
  await showing(page, "Enter your Command.");
  await page.waitForFunction(() => document.getElementById("saves").textContent.includes("tabbed.grk"));
  assert.equal(await focused(page), "screen");

  const reached = [];
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press("Tab");
    const name = await focused(page);
    if (name === "screen" || name === "") break;
    assert.ok(await ring(page), `no focus ring on ${name}`);
    reached.push(name);
  }
  for (const control of ["copy-link", "seed-choice", "<button>Start it</button>", "Download tabbed.grk", "Delete tabbed.grk", "upload",
    "printout", "download-scores"])
    assert.ok(reached.includes(control), `Tab never reaches ${control}: ${reached.join(", ")}`);
  // A focused control keeps its keys; Escape gives the screen the focus back.
  await page.focus("#printout");
  await page.keyboard.press("v");
  await page.keyboard.press("Escape");
  assert.equal(await focused(page), "screen");
  assert.ok(!(await page.$eval("#screen", (e) => e.textContent)).includes("Enter filename"), "a key typed at a button reached the game");
  await page.keyboard.press("z");  // from the screen, keys reach the game
  await showing(page, "Not Valid Input.");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");

  // Enter in the seed's field starts that game; the kept game is offered first, and the offer takes the keys.
  await page.focus("#seed-choice");
  await page.keyboard.type("77");
  await Promise.all([page.waitForNavigation(), page.keyboard.press("Enter")]);
  await page.waitForFunction(() => document.body.dataset.start === "offer");
  assert.equal(await focused(page), "continue");
  await page.keyboard.press("n");
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "decline");
  assert.ok(await ring(page));
  await page.keyboard.press("Enter");
  await showing(page, "Grulk");
  assert.equal(await page.$eval("#seed", (e) => e.textContent), "Seed 77");
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement !== null);
  // The button's word follows the fullscreenchange event, which comes just after.
  await page.waitForFunction(() => document.getElementById("fullscreen").textContent !== "Fullscreen",
    { timeout: 2000 }).catch(() => {});
  assert.equal(await page.$eval("#fullscreen", (e) => e.textContent), "Leave fullscreen");
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.focus("#screen");
  assert.equal(await focused(page), "screen");
  await page.keyboard.press("Space");
  await showing(page, "Instructions?");  // the "n" typed at the offer did not reach the game
  await page.close();
});
