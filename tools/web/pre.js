// The web game's start and its saves in the browser, run inside the game's
// module before it starts (emcc --pre-js).
//
// - One game per browser profile: the page takes the Web Lock "pelterwick"
//   before the game starts. A tab that cannot get it (another tab plays)
//   writes "Pelterwick is already running." on the game's standard error,
//   calls Module.onAlreadyRunning (the page shows the words), and waits for
//   the lock: once the other tab is gone, the game starts here by itself.
//   The lock goes with the tab that holds it. A page that gets no Web Locks
//   (not a secure page, or site data blocked) says so and runs unlocked.
// - The saves: the game keeps its files in its save folder under HOME
//   (/home/web_user/.config/Pelterwick) as on the desktop. Every file there
//   is mirrored in the browser's local storage of this site, one item per
//   file, and put back before the game starts, so the game finds its saves
//   where it always does. Items under the same prefix that are not a file of
//   that folder were not written by the page: they are neither put back nor
//   ever changed or removed.
// - Module.pelterwickPersist() writes the save folder through to that
//   storage at once (local storage is written synchronously: a reload right
//   after a save keeps it) and returns 1; when the storage refuses (its
//   quota) it returns 0 and leaves the reason in
//   Module.pelterwickStorageError. The game calls it after every save.
//   Items are written so that the storage never holds more than the folder
//   does: removals first, then the items that shrink, then the rest.
// - Where the browser keeps nothing of the page past this run (site data
//   blocked, a private window), the saves live in the page's memory only:
//   one line on the console says so, and so does the page, once
//   (Module.onStorageNotice).
// - When the page goes away (pagehide), the game's exported
//   pelterwick_page_hide, where there is one, saves the last points.
// - The drawing device: the page asks its WebGL which device draws it
//   (Module.pelterwickWebGL, read by the game to choose its renderer; see
//   platform/asking_process_web.cpp), and ?renderer=software or ?renderer=opengles2
//   in the page's address names SDL's renderer (SDL_RENDER_DRIVER) instead.
// - The download: Module.onDownloadProgress hears the bytes of the game's
//   code (.wasm) and of its pictures and font (.data) as they arrive.
//
// IndexedDB (emscripten's IDBFS) is not used for the saves: its writes take
// several trips through the page's event loop, and a reload within them
// loses the save.

var PELTERWICK_HOME = '/home/web_user';
var PELTERWICK_SAVE_FOLDER = PELTERWICK_HOME + '/.config/Pelterwick';
var PELTERWICK_LOCK = 'pelterwick';
var PELTERWICK_ALREADY_RUNNING = 'Pelterwick is already running.';
var PELTERWICK_RUNS_UNLOCKED =
  'The browser gives this page no Web Locks, so the game runs unlocked: another tab could play at the same time.';
var PELTERWICK_RUN_ONLY = 'Storage: saves are kept for this run only: ';
var PELTERWICK_NO_SITE_DATA = 'the browser keeps no data for this site';
var PELTERWICK_PRIVATE = 'this is a private window, whose data the browser forgets when it closes';
var PELTERWICK_STORAGE_FULL = 'the browser\'s storage for this site is full';
var PELTERWICK_STORAGE_REFUSED = 'the browser\'s storage refused a save';
// Local storage keys of the mirrored files: this prefix and the file's path.
var PELTERWICK_FILE_KEY = 'pelterwick-file:';
// How long the page waits for the browser to say whether it keeps files.
var PELTERWICK_PRIVATE_CHECK_MS = 2000;
// The names of the renderers a page's address may ask for.
var PELTERWICK_RENDERERS = ['software', 'opengles2'];
// Device names of WebGL drawn on the CPU are read by the game; the page only
// reads them from the browser.
var PELTERWICK_DEBUG_RENDERER_INFO = 'WEBGL_debug_renderer_info';

function pelterwickErrorLine(text) {
  (Module['printErr'] || console.error)(text);
}

// --- The browser's storage ---------------------------------------------------

// The site's local storage, or null where the browser refuses it (site data
// blocked: reading window.localStorage throws). Module.pelterwickNoStorage
// holds the browser's words then.
Module['pelterwickNoStorage'] = '';
function pelterwickLocalStorage() {
  try {
    var storage = window.localStorage;
    storage.getItem(PELTERWICK_FILE_KEY);
    return storage;
  } catch (error) {
    Module['pelterwickNoStorage'] = String((error && error.message) || error);
    return null;
  }
}
var pelterwickStorage = null;
// 'kept' (the browser keeps the saves), 'run' (for this run only: no
// storage, or a private window's).
Module['pelterwickStorageMode'] = 'kept';

// Bytes to a string of one character per byte and back: local storage
// keeps strings, and a save that failed to load may hold any bytes. A text
// with wider characters was not written by the page: it comes back as its
// UTF-8 bytes, unchanged, for the game to find unreadable and keep aside.
function pelterwickBytesToText(bytes) {
  var parts = [];
  for (var i = 0; i < bytes.length; i += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
  }
  return parts.join('');
}

function pelterwickTextToBytes(text) {
  if (/[^\x00-\xff]/.test(text)) return new TextEncoder().encode(text);
  var bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The file of the save folder that a storage key stands for, or null for a
// key that the page never writes: another prefix, or anything but a plain
// name right in the save folder (a deeper path, "..", an empty name).
function pelterwickFileOfKey(key) {
  if (key.indexOf(PELTERWICK_FILE_KEY) !== 0) return null;
  var path = key.substring(PELTERWICK_FILE_KEY.length);
  var folder = PELTERWICK_SAVE_FOLDER + '/';
  if (path.indexOf(folder) !== 0) return null;
  var name = path.substring(folder.length);
  if (!name || name === '.' || name === '..' || name.indexOf('/') !== -1 || name.indexOf('\0') !== -1) return null;
  return path;
}

// What the storage holds, as the page last wrote or read it: key -> the
// file's identity (node, size, time) when it was, so that an unchanged file
// is not written again.
var pelterwickMirrored = {};

function pelterwickIdentity(stat) {
  return stat.ino + ':' + stat.size + ':' + (stat.mtime && stat.mtime.getTime ? stat.mtime.getTime() : stat.mtime);
}

// The regular files of the save folder: path -> identity.
function pelterwickFolderFiles() {
  var found = {};
  var names;
  try {
    names = FS.readdir(PELTERWICK_SAVE_FOLDER);
  } catch (error) {
    return found;  // no folder yet
  }
  names.forEach(function (name) {
    if (name === '.' || name === '..') return;
    var path = PELTERWICK_SAVE_FOLDER + '/' + name;
    var stat = FS.lstat(path);
    if (FS.isFile(stat.mode)) found[path] = pelterwickIdentity(stat);
  });
  return found;
}

// Puts the mirrored files back into the save folder.
function pelterwickRestoreFiles() {
  if (!pelterwickStorage) return;
  var keys = [];
  try {
    for (var i = 0; i < pelterwickStorage.length; i++) {
      var key = pelterwickStorage.key(i);
      if (pelterwickFileOfKey(key)) keys.push(key);
    }
  } catch (error) {
    pelterwickErrorLine('Load failed: the browser storage could not be read (' + error.message + ')');
    return;
  }
  if (!keys.length) return;
  FS.mkdirTree(PELTERWICK_SAVE_FOLDER);
  keys.sort().forEach(function (key) {
    var path = pelterwickFileOfKey(key);
    var text = pelterwickStorage.getItem(key);
    if (text === null) return;
    FS.writeFile(path, pelterwickTextToBytes(text));
    pelterwickMirrored[key] = pelterwickIdentity(FS.lstat(path));
  });
}

Module['pelterwickStorageError'] = '';

// Tells the page, once, that the saves last for this run only, and why.
var pelterwickNoticeGiven = false;
function pelterwickNotice(reason) {
  if (pelterwickNoticeGiven) return;
  pelterwickNoticeGiven = true;
  if (Module['onStorageNotice']) Module['onStorageNotice'](reason);
}

Module['pelterwickPersist'] = function () {
  // Kept for this run only, as said at the start: the page's own files
  // hold the saves.
  if (!pelterwickStorage) return 1;
  try {
    var files = pelterwickFolderFiles();
    var removals = [];
    var writes = [];
    Object.keys(pelterwickMirrored).forEach(function (key) {
      if (!files[pelterwickFileOfKey(key)]) removals.push(key);
    });
    Object.keys(files).forEach(function (path) {
      var key = PELTERWICK_FILE_KEY + path;
      if (pelterwickMirrored[key] === files[path]) return;
      var text = pelterwickBytesToText(FS.readFile(path));
      var stored = pelterwickStorage.getItem(key);
      writes.push({ key: key, text: text, identity: files[path], growth: text.length - (stored === null ? 0 : stored.length) });
    });
    removals.forEach(function (key) {
      pelterwickStorage.removeItem(key);
      delete pelterwickMirrored[key];
    });
    writes.sort(function (a, b) { return a.growth - b.growth; });
    writes.forEach(function (write) {
      if (pelterwickStorage.getItem(write.key) !== write.text) pelterwickStorage.setItem(write.key, write.text);
      pelterwickMirrored[write.key] = write.identity;
    });
    Module['pelterwickStorageError'] = '';
    return 1;
  } catch (error) {
    Module['pelterwickStorageError'] = (error && error.message) || String(error);
    pelterwickNotice(error && error.name === 'QuotaExceededError'
      ? PELTERWICK_STORAGE_FULL : PELTERWICK_STORAGE_REFUSED + ' (' + Module['pelterwickStorageError'] + ')');
    return 0;
  }
};

// Whether this is a private window, whose storage the browser forgets when
// it closes: the browser says so by refusing the page its private files
// (the origin's file system) while local storage works. Browsers that hide
// it answer false.
function pelterwickIsPrivate() {
  if (!navigator.storage || typeof navigator.storage.getDirectory !== 'function') return Promise.resolve(false);
  var answer;
  try {
    answer = navigator.storage.getDirectory().then(
      function () { return false; },
      function (error) { return !!error && error.name === 'SecurityError'; });
  } catch (error) {
    return Promise.resolve(!!error && error.name === 'SecurityError');
  }
  var late = new Promise(function (resolve) { setTimeout(resolve, PELTERWICK_PRIVATE_CHECK_MS, false); });
  return Promise.race([answer, late]);
}

// Finds out what the storage does, says so when the saves last for this run
// only, and resolves once it is known.
function pelterwickCheckStorage() {
  pelterwickStorage = pelterwickLocalStorage();
  if (!pelterwickStorage) {
    Module['pelterwickStorageMode'] = 'run';
    pelterwickErrorLine(PELTERWICK_RUN_ONLY + PELTERWICK_NO_SITE_DATA + ' (' + Module['pelterwickNoStorage'] + ')');
    pelterwickNotice(PELTERWICK_NO_SITE_DATA);
    return Promise.resolve();
  }
  return pelterwickIsPrivate().then(function (isPrivate) {
    if (!isPrivate) return;
    Module['pelterwickStorageMode'] = 'run';
    pelterwickErrorLine(PELTERWICK_RUN_ONLY + PELTERWICK_PRIVATE);
    pelterwickNotice(PELTERWICK_PRIVATE);
  });
}

// --- The drawing device --------------------------------------------------------

// The device the browser names for its WebGL ({vendor, renderer}), or null
// where the page has none. Asked on a canvas of its own, let go at once.
function pelterwickAskWebGL() {
  try {
    var canvas = document.createElement('canvas');
    var gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    if (!gl) return null;
    var info = gl.getExtension(PELTERWICK_DEBUG_RENDERER_INFO);
    var device = info
      ? { vendor: String(gl.getParameter(info.UNMASKED_VENDOR_WEBGL)),
          renderer: String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) }
      : { vendor: String(gl.getParameter(gl.VENDOR)), renderer: String(gl.getParameter(gl.RENDERER)) };
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return device;
  } catch (error) {
    return null;
  }
}

// The renderer the page's address names (?renderer=...), for SDL.
function pelterwickNamedRenderer() {
  var named = new URLSearchParams(window.location.search).get('renderer');
  if (!named) return;
  if (PELTERWICK_RENDERERS.indexOf(named) === -1) {
    pelterwickErrorLine('Unknown renderer "' + named + '" in the address (' + PELTERWICK_RENDERERS.join(' or ') +
                        '): the game chooses its own.');
    return;
  }
  ENV['SDL_RENDER_DRIVER'] = named;
}

// --- The download ----------------------------------------------------------------

// Bytes so far and in all ({loaded, total}; total 0 while unknown) of the
// game's code and of its data, for Module.onDownloadProgress.
var pelterwickDownload = { code: { loaded: 0, total: 0 }, data: { loaded: 0, total: 0 } };
function pelterwickTellProgress() {
  if (Module['onDownloadProgress']) Module['onDownloadProgress'](pelterwickDownload);
}

// The size a response will have once read: its length, unless the server
// compresses it (then the length counts the compressed bytes).
function pelterwickResponseSize(response) {
  if (response.headers.get('Content-Encoding')) return 0;
  return Number(response.headers.get('Content-Length')) || 0;
}

// The data package's download reports through setStatus; its bytes are in
// Module.dataFileDownloads.
var pelterwickPageSetStatus = Module['setStatus'];
Module['setStatus'] = function (text) {
  var downloads = Module['dataFileDownloads'];
  if (downloads) {
    var loaded = 0;
    var total = 0;
    Object.keys(downloads).forEach(function (url) {
      loaded += downloads[url].loaded;
      total += downloads[url].total;
    });
    pelterwickDownload.data = { loaded: loaded, total: total };
    pelterwickTellProgress();
  }
  if (pelterwickPageSetStatus) pelterwickPageSetStatus(text);
};

// Where the game's code is: emscripten 3.1.6 names the file before it
// asks for the code's instance, later ones find it when they need it.
var PELTERWICK_CODE_FILE = 'pelterwick.wasm';
function pelterwickCodeFile() {
  if (typeof wasmBinaryFile === 'string' && wasmBinaryFile) return wasmBinaryFile;
  if (typeof findWasmBinary === 'function') return findWasmBinary();
  return locateFile(PELTERWICK_CODE_FILE);
}

// The game's code is compiled while it downloads, as emscripten does,
// through a stream that counts its bytes.
if (!Module['instantiateWasm'] && typeof ReadableStream === 'function' &&
    typeof WebAssembly.instantiateStreaming === 'function') {
  Module['instantiateWasm'] = function (imports, receiveInstance) {
    var file = pelterwickCodeFile();
    fetch(file, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error(file + ': ' + response.status + ' ' + response.statusText);
      pelterwickDownload.code.total = pelterwickResponseSize(response);
      var reader = response.body.getReader();
      var counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) {
              if (!pelterwickDownload.code.total) pelterwickDownload.code.total = pelterwickDownload.code.loaded;
              pelterwickTellProgress();
              controller.close();
              return;
            }
            pelterwickDownload.code.loaded += part.value.byteLength;
            pelterwickTellProgress();
            controller.enqueue(part.value);
          });
        }
      });
      return WebAssembly.instantiateStreaming(
        new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
    }).then(function (result) {
      receiveInstance(result['instance'], result['module']);
    }, function (error) {
      pelterwickErrorLine('The game\'s code could not be loaded: ' + error);
      abort(error);
    });
    return {};  // the exports come with receiveInstance
  };
}

// --- The picture -----------------------------------------------------------------

// With SDL's software renderer the game gives the canvas only the bands of
// rows that changed since its last frame (platform/frames_web.cpp), straight
// from the page's memory. Whatever clears the canvas (a new width or height,
// even the same one, or a lost context) has the next frame put whole.
var pelterwickCanvasClears = 1;  // counts what cleared the canvas
var pelterwickClearsShown = 0;   // ... when the last whole frame was put
var pelterwickContext = null;
function pelterwickWatchCanvas(canvas) {
  ['width', 'height'].forEach(function (name) {
    var size = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, name);
    Object.defineProperty(canvas, name, {
      configurable: true,
      enumerable: true,
      get: function () { return size.get.call(this); },
      set: function (value) {
        pelterwickCanvasClears++;
        size.set.call(this, value);
      }
    });
  });
  ['contextlost', 'contextrestored'].forEach(function (name) {
    canvas.addEventListener(name, function () { pelterwickCanvasClears++; });
  });
}
if (Module['canvas']) pelterwickWatchCanvas(Module['canvas']);

// Whether the frame the game puts now (width x height pixels) must be put
// whole: the canvas was cleared since, or has another size.
Module['pelterwickCanvasCleared'] = function (width, height) {
  var canvas = Module['canvas'];
  var cleared = pelterwickClearsShown !== pelterwickCanvasClears || canvas.width !== width ||
                canvas.height !== height;
  pelterwickClearsShown = pelterwickCanvasClears;
  return cleared;
};

// Puts rows top to bottom (bottom excluded), columns left to right (right
// excluded), of the frame at pixels (width pixels a row, four bytes each in
// the canvas's order) into the canvas.
Module['pelterwickShowBand'] = function (pixels, width, top, bottom, left, right) {
  var canvas = Module['canvas'];
  if (!pelterwickContext || pelterwickContext.canvas !== canvas) pelterwickContext = canvas.getContext('2d');
  var rows = bottom - top;
  var band = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels + top * width * 4, rows * width * 4),
                           width, rows);
  pelterwickContext.putImageData(band, 0, top, left, 0, right - left, rows);
};

// --- The start ---------------------------------------------------------------------

// Dispatches a resize to the page whenever the device pixel ratio has
// changed (zoom, a move to a screen of another ratio), looked at before
// each of the game's frames: SDL follows the canvas's size and the ratio on
// resizes, and a ratio can change without one (nor does every browser tell
// a media query of it).
var pelterwickPixelRatio = window.devicePixelRatio;
var pelterwickPagePreMainLoop = Module['preMainLoop'];
Module['preMainLoop'] = function () {
  if (window.devicePixelRatio !== pelterwickPixelRatio) {
    pelterwickPixelRatio = window.devicePixelRatio;
    window.dispatchEvent(new Event('resize'));
  }
  if (pelterwickPagePreMainLoop) return pelterwickPagePreMainLoop();
};

// Starts the game in this tab, once: the saves put back, then main.
var pelterwickStarted = false;
function pelterwickStart() {
  if (pelterwickStarted) return;
  pelterwickStarted = true;
  pelterwickRestoreFiles();
  removeRunDependency('pelterwick-start');
}

// Takes the lock when it is free, or waits for it after saying that another
// tab plays; runs unlocked where the browser gives the page no locks.
function pelterwickTakeLock() {
  var runUnlocked = function () {
    pelterwickErrorLine(PELTERWICK_RUNS_UNLOCKED);
    pelterwickStart();
  };
  // Browsers give Web Locks only to secure pages (https, or this computer),
  // and refuse them where the site's data is blocked.
  if (!navigator.locks) return runUnlocked();
  var held = function (lock) {
    pelterwickStart();
    return new Promise(function () {});  // held for as long as the page lives
  };
  try {
    navigator.locks.request(PELTERWICK_LOCK, { ifAvailable: true }, function (lock) {
      if (lock) return held(lock);
      pelterwickErrorLine(PELTERWICK_ALREADY_RUNNING);
      if (Module['onAlreadyRunning']) Module['onAlreadyRunning'](PELTERWICK_ALREADY_RUNNING);
      // Once the other tab is gone, the game starts here.
      navigator.locks.request(PELTERWICK_LOCK, held).catch(runUnlocked);
      return undefined;
    }).catch(runUnlocked);
  } catch (error) {
    runUnlocked();
  }
}

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  Module['pelterwickWebGL'] = pelterwickAskWebGL();
  pelterwickNamedRenderer();
  addRunDependency('pelterwick-start');
  pelterwickCheckStorage().then(pelterwickTakeLock, pelterwickTakeLock);
});

window.addEventListener('pagehide', function () {
  if (runtimeInitialized && Module['_pelterwick_page_hide']) Module['_pelterwick_page_hide']();
});
