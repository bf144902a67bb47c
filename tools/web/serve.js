#!/usr/bin/env node
// A small static server for the web client's page folder, for a player on this machine and for
// the browser tests: files only, no listing, nothing outside the folder. Any web server can host
// the same folder instead.
// Usage: node tools/web/serve.js DIR [--bind ADDR] [--port PORT]   (default 127.0.0.1, port 0:
// a free one). Prints "serving DIR on http://ADDR:PORT/" once it listens.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Starts serving `root`; resolves with the server once it listens.
function serve(root, bind = '127.0.0.1', port = 0) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://page').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    // A request never leaves the folder, whatever its dots or links say.
    const file = path.resolve(base, '.' + name);
    fs.realpath(file, (err, real) => {
      if (err || (real !== base && !real.startsWith(base + path.sep))) {
        res.writeHead(404).end();
        return;
      }
      fs.stat(real, (statErr, st) => {
        if (statErr || !st.isFile()) {
          res.writeHead(404).end();
          return;
        }
        res.writeHead(200, {
          'Content-Type': kTypes[path.extname(real)] || 'application/octet-stream',
          'Content-Length': st.size,
          // A rebuilt page is picked up on reload.
          'Cache-Control': 'no-cache',
        });
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(real).pipe(res);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, bind, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  let dir = null;
  let bind = '127.0.0.1';
  let port = 0;
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--bind' && i + 1 < args.length) bind = args[++i];
    else if (args[i] === '--port' && i + 1 < args.length) port = Number(args[++i]);
    else if (!dir && !args[i].startsWith('--')) dir = args[i];
    else {
      console.error('usage: serve.js DIR [--bind ADDR] [--port PORT]');
      process.exit(2);
    }
  }
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: serve.js DIR [--bind ADDR] [--port PORT]');
    process.exit(2);
  }
  serve(dir, bind, port).then(
      (server) => {
        const a = server.address();
        console.log(`serving ${dir} on http://${a.address}:${a.port}/`);
      },
      (err) => {
        console.error(`serve.js: cannot listen on ${bind}:${port}: ${err.message}`);
        process.exit(1);
      });
}
