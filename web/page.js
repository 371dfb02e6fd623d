// The page around the program: the canvas scaled by a whole number to fit the
// window, the buttons that upload and download structure files, and what the
// page says when the program has ended.  Defines the Module that the program's
// script (truss.js, loaded after this one) starts with.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var context = canvas.getContext('2d', { alpha: false });
  var statusText = document.getElementById('status');
  var structures = document.getElementById('structures');
  var kLargestFile = 16 * 1024 * 1024;  // the largest structure file the program reads
  // The longest name the program's line input takes after its prompt
  // "zadej jmeno souboru (bez pripony):" (34 columns of 80).
  var kLongestName = 46;

  function say(text) {
    statusText.textContent = text;
  }

  // The largest whole-number scale at which the picture fits below the bar.
  function fit() {
    var bar = document.getElementById('bar').offsetHeight;
    var scale = Math.max(1, Math.floor(Math.min(window.innerWidth / 640,
                                                (window.innerHeight - bar) / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  // When the page's keys turn into pictures, for the page's own measurements:
  // the time of the latest key, and for each picture that followed a key the
  // milliseconds from that key to the picture on the canvas.
  var timing = { firstPicture: null, lastKey: null, keyToPicture: [] };
  window.addEventListener('keydown', function (event) {
    timing.lastKey = event.timeStamp;
  }, true);

  var image = null;
  var page = {
    timing: timing,
    // The program's key counts, for a test that types and waits for the answer.
    keys: { queued: 0, taken: 0, waiting: false },

    show: function (rgba, width, height) {
      if (image === null) image = context.createImageData(width, height);
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      var now = performance.now();
      if (timing.firstPicture === null) timing.firstPicture = now;
      if (timing.lastKey !== null) {
        // The latest thousands only: a long session keeps no growing list.
        if (timing.keyToPicture.length >= 10000) timing.keyToPicture.shift();
        timing.keyToPicture.push(now - timing.lastKey);
        timing.lastKey = null;
      }
    },

    ended: function (message) {
      document.getElementById('ended-text').textContent =
          message ? 'The program has ended: ' + message : 'The program has ended.';
      document.getElementById('ended').hidden = false;
      page.finished = true;
    },

    storageFailed: function (error) {
      say('The browser does not keep the files: ' + error);
    },

    openElsewhere: function () {
      say('The program is open in another tab or window of this browser: close it, then reload ' +
          'this page (two open at once would undo each other\'s files).');
    },

    // Whether a key belongs to the program: not while one of the page's own
    // controls has the keyboard.
    keysForProgram: function () {
      var focused = document.activeElement;
      return !(focused && focused.closest && focused.closest('#bar, #ended'));
    },

    filesChanged: function () {
      listStructures();
    }
  };

  function listStructures() {
    var chosen = structures.value;
    var names = Module.trussStorage.structures();
    structures.textContent = '';
    names.forEach(function (name) {
      var option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      structures.appendChild(option);
    });
    if (names.indexOf(chosen) >= 0) structures.value = chosen;
  }

  // The name under which an uploaded file is kept, or null with the reason
  // said: NAME.kce, NAME being what can be typed in the program's line input
  // (printable ASCII without a comma, which ends an item, without a blank at
  // either end, which the input drops, and no longer than its row leaves room
  // for).
  function structureName(fileName) {
    var match = /^(.*)\.kce$/i.exec(fileName);
    if (match === null) {
      say(fileName + ': only structure files NAME.kce can be uploaded');
      return null;
    }
    if (!/^[!-~]([ -~]*[!-~])?$/.test(match[1]) || /[,\/]/.test(match[1]) ||
        match[1].length > kLongestName) {
      say(fileName + ': the program could not open this name; rename the file ' +
          '(letters without accents, digits, blanks inside, no comma, at most ' + kLongestName +
          ' characters before .kce)');
      return null;
    }
    return match[1] + '.kce';
  }

  document.getElementById('upload').addEventListener('change', function (event) {
    var input = event.target;
    var file = input.files[0];
    input.value = '';
    canvas.focus();
    if (!file) return;
    var name = structureName(file.name);
    if (name === null) return;
    if (file.size > kLargestFile) {
      say(file.name + ': larger than 16 MiB, which the program cannot read');
      return;
    }
    if (Module.trussStorage.structures().indexOf(name) >= 0 &&
        !window.confirm(name + ' is already there. Replace it?')) {
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      Module.trussStorage.write(name, new Uint8Array(buffer));
      listStructures();
      structures.value = name;
      say(name + ' uploaded: F4 and its name (' + name.slice(0, -4) + ') open it');
    }, function (error) {
      say(file.name + ': ' + error);
    });
  });

  // A chooser closed without a file gives the keyboard back to the program.
  document.getElementById('upload').addEventListener('cancel', function () { canvas.focus(); });

  document.getElementById('download').addEventListener('click', function () {
    canvas.focus();
    var name = structures.value;
    if (!name) {
      say('No structure file to download');
      return;
    }
    var url = URL.createObjectURL(new Blob([Module.trussStorage.read(name)],
                                           { type: 'application/octet-stream' }));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  });

  structures.addEventListener('focus', listStructures);
  structures.addEventListener('change', function () { canvas.focus(); });
  document.getElementById('again').addEventListener('click', function () {
    Module.trussStorage.settled().then(function (failure) {
      if (failure) {
        say('The files could not be stored (' + failure + '): download them before you reload');
        return;
      }
      window.location.reload();
    });
  });

  window.Module = {
    canvas: canvas,
    trussPage: page,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    // The folder is there (read back from storage) from here on: until then
    // the buttons wait.
    onRuntimeInitialized: function () {
      ['upload', 'download', 'structures'].forEach(function (id) {
        document.getElementById(id).disabled = false;
      });
      document.getElementById('upload-label').classList.remove('disabled');
      listStructures();
      canvas.focus();
    }
  };
})();
