// The page's side of the web client: hands the canvas to the game, keeps the game's data
// folder in the browser's storage (IndexedDB), and says on the title when it cannot.
'use strict';

// The game's data folder (preferences with the encrypted account, the embedded database).
const kDataDir = '/data';
const kMaxFailedSyncs = 5;
const kNoSuchFile = 44;  // Emscripten's ENOENT

const pageState = {
  persistent: false,  // the data folder lives in IndexedDB
  syncs: 0,           // writes copied to IndexedDB so far
  syncing: false,
  pending: false,
  failures: 0,        // copies failed in a row
  lastError: '',
};
window.paStorage = pageState;

function showStorageProblem(why) {
  pageState.persistent = false;
  pageState.lastError = String(why);
  const banner = document.getElementById('storage');
  banner.textContent = 'このブラウザーではデータを保存できません。ページを閉じるとアカウントが消えます。' +
                       ' (This browser cannot keep the game\'s data: the account is lost when the page closes.)';
  banner.style.display = 'block';
  console.warn('page: cannot keep the data folder: ' + why);
}

// Copies the data folder to IndexedDB, one copy at a time; writes during a copy get another.
function syncData() {
  if (!pageState.persistent) return;
  if (pageState.syncing) {
    pageState.pending = true;
    return;
  }
  pageState.syncing = true;
  pageState.pending = false;
  FS.syncfs(false, (err) => {
    pageState.syncing = false;
    if (err) {
      // A file the game removed while the copy was under way (a database journal at its
      // commit, a replaced file) fails that copy; the next one sees the folder as it is now, so
      // that is no fault of the storage. Only a copy that keeps failing otherwise means none.
      if (err.errno !== kNoSuchFile && ++pageState.failures >= kMaxFailedSyncs) {
        showStorageProblem(err);
        return;
      }
      setTimeout(syncData, 100);
      return;
    }
    pageState.failures = 0;
    pageState.syncs++;
    if (pageState.pending) syncData();
  });
}

function inDataDir(path) {
  return typeof path === 'string' && (path === kDataDir || path.startsWith(kDataDir + '/'));
}

// A write is finished when its file is closed (the preferences), renamed into place (their
// atomic replace) or when a journal is deleted (the database's commit): copy then, once the
// game's step is over. Listed inside the call, the folder would still hold what the step is
// about to remove (the database closes its journal just before deleting it).
function watchDataWrites() {
  let scheduled = false;
  const syncSoon = () => {
    if (scheduled) return;
    scheduled = true;
    setTimeout(() => {
      scheduled = false;
      syncData();
    }, 0);
  };
  const close = FS.close;
  FS.close = function (stream) {
    const wrote = stream && inDataDir(stream.path) && (stream.flags & 3) !== 0;
    const result = close.apply(this, arguments);
    if (wrote) syncSoon();
    return result;
  };
  for (const name of ['rename', 'unlink']) {
    const inner = FS[name];
    FS[name] = function (path) {
      const result = inner.apply(this, arguments);
      if (inDataDir(path)) syncSoon();
      return result;
    };
  }
}

// Tools driving the page (the benchmarks) may give the game settings from its environment
// before the page loads, e.g. window.paEnvironment = {SDL_RENDER_DRIVER: 'software'}.
function applyEnvironment() {
  if (window.paEnvironment) Object.assign(Module.ENV, window.paEnvironment);
}

function mountData() {
  FS.mkdir(kDataDir);
  if (typeof indexedDB === 'undefined') {
    showStorageProblem('no IndexedDB');
    return;
  }
  try {
    FS.mount(FS.filesystems.IDBFS, {}, kDataDir);
  } catch (e) {
    showStorageProblem(e);
    return;
  }
  // The game starts only once the stored folder has been read back.
  Module.addRunDependency('data');
  FS.syncfs(true, (err) => {
    if (err) {
      showStorageProblem(err);
    } else {
      pageState.persistent = true;
      watchDataWrites();
    }
    Module.removeRunDependency('data');
  });
  // Ask the browser not to evict the folder under storage pressure; refusals are fine.
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
}

// A phone puts the page in the background without warning: copy what is pending first.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') syncData();
});

// The page's address may name a room server: ?room=wss://play.example.org/room (or ws:// on
// loopback). Without it the page plays against a room of its own, in memory.
function roomArguments() {
  const room = new URLSearchParams(location.search).get('room');
  return room && /^wss?:\/\/./.test(room) ? ['--room', room] : [];
}

// And a Parse Server for the accounts and records: ?parse=https://api.example.org/parse&app-id=ID
// (its CORS setting must allow the page's origin: docs/cloud.md). Without it the page keeps
// them in its own embedded backend.
function parseArguments() {
  const query = new URLSearchParams(location.search);
  const url = query.get('parse');
  const id = query.get('app-id');
  return url && id && /^https?:\/\/./.test(url) ? ['--parse', url, '--app-id', id] : [];
}

var Module = {
  canvas: document.getElementById('canvas'),
  arguments: ['--data-dir', kDataDir].concat(roomArguments(), parseArguments()),
  preRun: [applyEnvironment, mountData],
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  setStatus: (text) => {
    const status = document.getElementById('status');
    if (status) status.textContent = text ? text.replace(/\(.*\)/, '') : '';
  },
  onRuntimeInitialized: () => {
    const status = document.getElementById('status');
    if (status) status.remove();
  },
  onAbort: (what) => {
    const status = document.getElementById('status') || document.body.appendChild(document.createElement('div'));
    status.id = 'status';
    status.textContent = 'ゲームが止まりました (the game stopped): ' + what;
  },
};
