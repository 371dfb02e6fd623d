// The structure files' folder /truss, kept in the browser's IndexedDB: read back
// before the program starts, and written back whenever its files change (the
// program asks at each wait for a key, the page after an upload).  Runs inside
// the program's script, before it starts.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/truss');
  FS.mount(IDBFS, {}, '/truss');
  addRunDependency('truss-storage');
  FS.syncfs(true, function (error) {
    if (error) Module.trussPage.storageFailed(error);
    Module.trussStorage.stored = Module.trussStorage.signature();
    removeRunDependency('truss-storage');
  });
});

Module.trussStorage = {
  folder: '/truss',
  stored: '',
  busy: false,
  again: false,
  waiters: [],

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
      if (error) Module.trussPage.storageFailed(error);
      if (storage.again) {
        storage.again = false;
        storage.store();
        return;
      }
      var waiters = storage.waiters;
      storage.waiters = [];
      waiters.forEach(function (resolve) { resolve(); });
    });
  },

  // Resolves when every change so far is in IndexedDB.
  settled: function () {
    var storage = this;
    storage.storeIfChanged();
    if (!storage.busy) return Promise.resolve();
    return new Promise(function (resolve) { storage.waiters.push(resolve); });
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
