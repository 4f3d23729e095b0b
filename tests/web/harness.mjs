// What the site's tests share: the built site served by tools/serve-site.py
// (as `make web` serves it, precompressed files and all), Debian's chromium,
// and the steps of a game.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const site = process.env.GRULK_SITE;
export const build = process.env.GRULK_BUILD;
const server = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "..", "tools", "serve-site.py");

// Serves folder on a free port; resolves with the child process and the origin.
export async function serve(folder, port = 0) {
  const child = spawn("python3", [server, folder, String(port)], { stdio: ["ignore", "pipe", "inherit"] });
  const origin = await new Promise((resolve, reject) => {
    child.once("error", reject);
    child.stdout.once("data", (data) => resolve(String(data).match(/http:\/\/[0-9.:]+/)[0]));
  });
  return { child, origin, stop: () => new Promise((resolve) => { child.once("exit", resolve); child.kill(); }) };
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-chromium-"));
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // chromium refuses root without it
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

export const screenText = (page) => page.$eval("#screen", (element) => element.textContent);
export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

export async function showing(page, wanted, timeout = 10000) {
  await page.waitForFunction((t) => document.getElementById("screen").textContent.includes(t), { timeout }, wanted);
}

// Waits until the page has chosen how to start; takes the offer's second choice when asked.
export async function passOffer(page) {
  await page.waitForFunction(() => document.body.dataset.start);
  if (await page.evaluate(() => document.body.dataset.start === "offer")) await page.click("#decline");
}

export async function open(browser, url, { pass = true } = {}) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page:", error.message));
  await page.goto(url);
  if (pass) await passOffer(page);
  return page;
}

export async function toFirstTurn(page) {
  await showing(page, "Grulk");
  await page.keyboard.press("Space");
  await showing(page, "Instructions?");
  await page.keyboard.press("n");
  await showing(page, "Enter your Command.");
}

export const panel = async (page) => (await screenText(page)).split("\n").slice(0, 10).join("\n");

export async function typeLine(page, line) {
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

export const box = (page, selector) => page.$eval(selector, (element) => {
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
