// The structure files' folder /truss, kept in the browser's IndexedDB: read back
// before the program starts, and written back whenever its files change (the
// program asks each time it has handled the keys typed so far, the page after
// an upload).  Runs inside the program's script, before it starts.
//
// A store makes IndexedDB a copy of this page's folder, so two pages of the
// program open at once would undo each other's files: the first page holds a
// lock for its lifetime, and another one does not start while it does.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/truss');
  FS.mount(IDBFS, {}, '/truss');
  addRunDependency('truss-storage');
  function readBack() {
    FS.syncfs(true, function (error) {
      if (error) Module.trussPage.storageFailed(error);
      Module.trussStorage.stored = Module.trussStorage.signature();
      removeRunDependency('truss-storage');
    });
  }
  if (!navigator.locks) {
    // Without the lock (a page not served from a secure address) the page
    // cannot tell whether another one is open.
    readBack();
    return;
  }
  navigator.locks.request('truss-storage', { ifAvailable: true }, function (lock) {
    if (lock === null) {
      Module.trussPage.openElsewhere();
      return undefined;  // the program does not start here
    }
    readBack();
    return new Promise(function () {});  // held until the page goes
  });
});

Module.trussStorage = {
  folder: '/truss',
  stored: '',
  busy: false,
  again: false,
  waiters: [],
  failure: null,  // why the last store failed, until one succeeds

  // The names, sizes and times of the folder's files: what a store must match.
  signature: function () {
    var folder = this.folder;
    return FS.readdir(folder).filter(function (name) {
      return name !== '.' && name !== '..';
    }).sort().map(function (name) {
      var info = FS.stat(folder + '/' + name);
      return name + ' ' + info.size + ' ' + info.mtime.getTime();
    }).join('\n');
  },

  storeIfChanged: function () {
    var now = this.signature();
    if (now === this.stored) return;
    this.stored = now;
    this.store();
    Module.trussPage.filesChanged();
  },

  store: function () {
    var storage = this;
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    FS.syncfs(false, function (error) {
      storage.busy = false;
      if (error) {
        // Tried again at the next change, or by settled().
        storage.stored = '';
        storage.failure = error;
        Module.trussPage.storageFailed(error);
      } else {
        storage.failure = null;
      }
      if (storage.again) {
        storage.again = false;
        storage.store();
        return;
      }
      var waiters = storage.waiters;
      storage.waiters = [];
      waiters.forEach(function (settle) { settle(storage.failure); });
    });
  },

  // Resolves when every change so far is in IndexedDB, with null, or with the
  // error of a store that failed.
  settled: function () {
    var storage = this;
    storage.storeIfChanged();
    if (!storage.busy) return Promise.resolve(storage.failure);
    return new Promise(function (settle) { storage.waiters.push(settle); });
  },

  // The structure files, by name.
  structures: function () {
    return FS.readdir(this.folder).filter(function (name) {
      return /\.kce$/.test(name);
    }).sort();
  },

  read: function (name) {
    return FS.readFile(this.folder + '/' + name);
  },

  write: function (name, bytes) {
    FS.writeFile(this.folder + '/' + name, bytes);
    this.storeIfChanged();
  }
};
