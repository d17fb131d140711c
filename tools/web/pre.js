// The web game's start and its saves in the browser, run inside the game's
// module before it starts (emcc --pre-js).
//
// - One game per browser profile: the page takes the Web Lock "pelterwick"
//   before the game starts. A tab that cannot get it (another tab plays)
//   writes "Pelterwick is already running." on the game's standard error,
//   calls Module.onAlreadyRunning (the page shows the words) and never
//   starts the game. The lock goes with the tab that holds it.
// - The saves: the game keeps its files under its home folder (HOME,
//   /home/web_user) as on the desktop. Every file there is mirrored in the
//   browser's local storage of this site, one item per file, and put back
//   before the game starts, so the game finds its saves where it always does.
// - Module.pelterwickPersist() writes the home folder through to that
//   storage at once (local storage is written synchronously: a reload right
//   after a save keeps it) and returns 1; when the storage refuses (its quota,
//   some private modes) it returns 0 and leaves the reason in
//   Module.pelterwickStorageError. The game calls it after every save.
// - When the page goes away (pagehide), the game's exported
//   pelterwick_page_hide, where there is one, saves the last points.
//
// IndexedDB (emscripten's IDBFS) is not used for the saves: its writes take
// several trips through the page's event loop, and a reload within them
// loses the save.

var PELTERWICK_HOME = '/home/web_user';
var PELTERWICK_LOCK = 'pelterwick';
var PELTERWICK_ALREADY_RUNNING = 'Pelterwick is already running.';
var PELTERWICK_RUNS_UNLOCKED =
  'The browser gives this page no Web Locks, so the game runs unlocked: another tab could play at the same time.';
// Local storage keys of the mirrored files: this prefix and the file's path.
var PELTERWICK_FILE_KEY = 'pelterwick-file:';

function pelterwickErrorLine(text) {
  (Module['printErr'] || console.error)(text);
}

// Bytes to a string of one character per byte and back: local storage
// keeps strings, and a save that failed to load may hold any bytes.
function pelterwickBytesToText(bytes) {
  var parts = [];
  for (var i = 0; i < bytes.length; i += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
  }
  return parts.join('');
}

function pelterwickTextToBytes(text) {
  var bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

// The paths of the regular files under dir, at any depth.
function pelterwickFilesUnder(dir, found) {
  FS.readdir(dir).forEach(function (name) {
    if (name === '.' || name === '..') return;
    var path = dir + '/' + name;
    var mode = FS.lstat(path).mode;
    if (FS.isDir(mode)) pelterwickFilesUnder(path, found);
    else if (FS.isFile(mode)) found.push(path);
  });
  return found;
}

function pelterwickStoredKeys() {
  var keys = [];
  for (var i = 0; i < localStorage.length; i++) {
    var key = localStorage.key(i);
    if (key.indexOf(PELTERWICK_FILE_KEY) === 0) keys.push(key);
  }
  return keys;
}

// Puts the mirrored files back under the home folder.
function pelterwickRestoreFiles() {
  var keys;
  try {
    keys = pelterwickStoredKeys();
  } catch (error) {
    pelterwickErrorLine('Load failed: the browser storage could not be read (' + error.message + ')');
    return;
  }
  keys.forEach(function (key) {
    var path = key.substring(PELTERWICK_FILE_KEY.length);
    if (path.indexOf(PELTERWICK_HOME + '/') !== 0) return;
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
    FS.writeFile(path, pelterwickTextToBytes(localStorage.getItem(key)));
  });
}

Module['pelterwickStorageError'] = '';

Module['pelterwickPersist'] = function () {
  try {
    var kept = {};
    pelterwickFilesUnder(PELTERWICK_HOME, []).forEach(function (path) {
      var key = PELTERWICK_FILE_KEY + path;
      var text = pelterwickBytesToText(FS.readFile(path));
      kept[key] = true;
      if (localStorage.getItem(key) !== text) localStorage.setItem(key, text);
    });
    pelterwickStoredKeys().forEach(function (key) {
      if (!kept[key]) localStorage.removeItem(key);
    });
    Module['pelterwickStorageError'] = '';
    return 1;
  } catch (error) {
    Module['pelterwickStorageError'] = (error && error.message) || String(error);
    return 0;
  }
};

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  if (!navigator.locks) {
    // Browsers give Web Locks only to secure pages (https, or this computer).
    pelterwickErrorLine(PELTERWICK_RUNS_UNLOCKED);
    pelterwickRestoreFiles();
    return;
  }
  addRunDependency('pelterwick-lock');
  navigator.locks.request(PELTERWICK_LOCK, { ifAvailable: true }, function (lock) {
    if (!lock) {
      pelterwickErrorLine(PELTERWICK_ALREADY_RUNNING);
      if (Module['onAlreadyRunning']) Module['onAlreadyRunning'](PELTERWICK_ALREADY_RUNNING);
      return undefined;  // the game never starts in this tab
    }
    pelterwickRestoreFiles();
    removeRunDependency('pelterwick-lock');
    return new Promise(function () {});  // held for as long as the page lives
  });
});

window.addEventListener('pagehide', function () {
  if (runtimeInitialized && Module['_pelterwick_page_hide']) Module['_pelterwick_page_hide']();
});
