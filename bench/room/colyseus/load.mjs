// Bots on a Colyseus server, played as arena-load plays them on arena-room: rooms of four,
// a state 30 times a second, twice a second a timed call to itself and one to the others.
// The last lines read as arena-load's, so bench/room/compare_transports.sh puts them in the
// same table.
//
//   node load.mjs --port PORT --clients N --seconds S [--processes P] [--server-pid PID]
import { fork } from "node:child_process";
import { readFileSync } from "node:fs";
import { Client } from "@colyseus/sdk";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const port = Number(args.port);
const clients = Number(args.clients ?? 8);
const seconds = Number(args.seconds ?? 10);
const warmup = 2;
const rate = 30;
const callsPerSecond = 2;

// Round trips in 10 µs buckets up to 2 s, as arena-load keeps them.
const bucketUs = 10;
const buckets = 200000;

function percentile(h, count, p) {
  if (count === 0) return 0;
  const want = Math.floor(p * count);
  let seen = 0;
  for (let i = 0; i < h.length; ++i) {
    seen += h[i];
    if (seen > want) return ((i + 1) * bucketUs) / 1000;
  }
  return 0;
}

async function worker(index, processes) {
  // The channel to the parent does not keep a child alive by itself, nor do the sockets.
  setInterval(() => {}, 1000);
  const mine = [];
  for (let i = index; i < clients; i += processes) mine.push(i);
  const hist = new Uint32Array(buckets);
  let count = 0, max = 0, measuring = false, playing = false;
  const bots = [];
  for (const i of mine) {
    const bot = { i, seq: 0, pending: new Map(), sent: 0, got: 0, roomSize: 1, nextSync: 0, nextCall: 0 };
    const client = new Client(`ws://127.0.0.1:${port}`);
    bot.room = await client.joinOrCreate("battle");
    bot.room.onMessage("n", (n) => { bot.roomSize = n; });
    bot.room.onMessage("s", () => { if (playing) ++bot.got; });
    bot.room.onMessage("c", (call) => {
      if (call[0] !== 1) return;
      const at = bot.pending.get(call[1]);
      if (at === undefined) return;
      bot.pending.delete(call[1]);
      const us = Number(process.hrtime.bigint() - at) / 1000;
      if (!measuring) return;
      ++hist[Math.min(buckets - 1, Math.floor(us / bucketUs))];
      ++count;
      max = Math.max(max, us);
    });
    bots.push(bot);
  }
  process.send({ joined: bots.length });
  await new Promise((resolve) => process.once("message", resolve));  // everybody is in
  playing = true;
  const start = performance.now();
  setTimeout(() => { measuring = true; }, warmup * 1000);
  const syncGap = 1000 / rate, callGap = 1000 / callsPerSecond;
  for (const b of bots) {
    b.nextSync = start + ((b.i * 7919) % 33333) / 1000;
    b.nextCall = start + (callGap * (b.i % 1000)) / 1000;
  }
  const state = { x: 0, y: 0, s: 1 };
  await new Promise((resolve) => {
    const tick = setInterval(() => {
      const now = performance.now();
      if (now - start > (warmup + seconds) * 1000) {
        clearInterval(tick);
        return resolve();
      }
      for (const b of bots) {
        if (now >= b.nextSync) {
          b.nextSync += syncGap * (Math.floor((now - b.nextSync) / syncGap) + 1);
          state.x = b.i % 17;
          state.y += 0.01;
          b.room.send("s", state);
          ++b.sent;
        }
        if (now >= b.nextCall) {
          b.nextCall += callGap * (Math.floor((now - b.nextCall) / callGap) + 1);
          const seq = ++b.seq;
          b.pending.set(seq, process.hrtime.bigint());
          b.room.send("c", [1, seq]);
          b.room.send("c", [0, seq]);
        }
      }
    }, 1);
  });
  playing = false;
  await new Promise((r) => setTimeout(r, 2000));  // what is under way arrives
  let due = 0, got = 0, lost = 0;
  for (const b of bots) {
    due += b.sent * (b.roomSize - 1);
    got += b.got;
    lost += b.pending.size;
  }
  process.send({ hist: Array.from(hist), count, max, due, got, lost }, () => process.exit(0));
}

function sample(pid) {
  if (!pid) return { cpu: 0, rss: 0 };
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const rss = Number((status.match(/VmRSS:\s+(\d+)/) ?? [0, 0])[1]);
  return { cpu: (Number(f[11]) + Number(f[12])) / 100, rss };
}

if (args.worker !== undefined) {
  await worker(Number(args.worker), Number(args.processes));
} else {
  const processes = Math.max(1, Number(args.processes ?? 1));
  const alive = setInterval(() => {}, 1000);  // the children's channels do not hold the parent
  const pid = Number(args["server-pid"] ?? 0);
  const before = sample(pid);
  const children = [];
  for (let k = 0; k < processes; ++k)
    children.push(fork(process.argv[1], [...process.argv.slice(2), "--worker", String(k)]));
  const joinStart = performance.now();
  await Promise.all(children.map((c) => new Promise((r) => c.once("message", r))));
  const joinSeconds = (performance.now() - joinStart) / 1000;
  for (const c of children) c.send("go");
  await new Promise((r) => setTimeout(r, warmup * 1000));
  const atStart = sample(pid);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const atEnd = sample(pid);
  const results = await Promise.all(children.map((c) => new Promise((r) => c.once("message", r))));
  const hist = new Uint32Array(buckets);
  let count = 0, max = 0, due = 0, got = 0, lost = 0;
  for (const r of results) {
    r.hist.forEach((v, i) => { hist[i] += v; });
    count += r.count;
    max = Math.max(max, r.max);
    due += r.due;
    got += r.got;
    lost += r.lost;
  }
  if (pid)
    console.log(`server cpu ${((atEnd.cpu - atStart.cpu) / seconds).toFixed(2)} cores rss before ${before.rss} kB after ${atEnd.rss} kB (${Math.round(((atEnd.rss - before.rss) * 1024) / clients)} B per client)`);
  clearInterval(alive);
  for (const c of children) c.kill();
  console.log(`arena-load: clients ${clients} transport colyseus join ${joinSeconds.toFixed(1)} s rtt p50 ${percentile(hist, count, 0.5).toFixed(2)} ms p99 ${percentile(hist, count, 0.99).toFixed(2)} ms max ${(max / 1000).toFixed(2)} ms samples ${count} lost ${lost} states delivered ${(due > 0 ? (100 * got) / due : 100).toFixed(1)} %`);
}
