// Minifies the page's ES modules and emscripten's glue in place with
// Debian's node-terser (run with NODE_PATH=/usr/share/nodejs): a third off
// what they weigh in the first load.
// Usage: node tools/minify-modules.cjs FILE.js...
"use strict";
const fs = require("fs");
const { minify } = require("terser");

(async () => {
  for (const file of process.argv.slice(2)) {
    const result = await minify(fs.readFileSync(file, "utf8"), { module: true, compress: true, mangle: true });
    fs.writeFileSync(file, result.code);
  }
})().catch((error) => {
  console.error(`minify-modules: ${error.message}`);
  process.exit(1);
});
