"""The program's web page in a real browser (headless Chromium through its
driver): served from a local server, driven with real key events from each key
script, its canvas compared pixel for pixel with truss-play's picture of the
same keys; then a structure saved, the page reloaded and the structure loaded
back; then a file uploaded, opened in the program and downloaded again.

Prints how long the first picture took after the page began to load, how long
each key took to reach the canvas, and the longest the page's timer waited
during the long solve (measured, not asserted).

Usage: web_test.py WEB_DIR TRUSS_PLAY EXAMPLES_DIR KEYS_FILE...
Exit status 0 when every check passes, 1 on a failure (the pictures of a failed
check are kept and named), 77 when the browser, its driver or Selenium is
missing.
"""

import base64
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("skipped: Selenium (python3-selenium) is not installed", file=sys.stderr)
    sys.exit(77)

WIDTH, HEIGHT = 640, 480
# How long the program may take to answer the keys of one script.
ANSWER_SECONDS = 60

NAMED_KEYS = {
    "Esc": Keys.ESCAPE, "Enter": Keys.ENTER, "Backspace": Keys.BACKSPACE, "Space": " ",
    "Up": Keys.ARROW_UP, "Down": Keys.ARROW_DOWN, "Left": Keys.ARROW_LEFT,
    "Right": Keys.ARROW_RIGHT,
    **{"F%d" % n: getattr(Keys, "F%d" % n) for n in range(1, 13)},
}
CTRL_KEYS = {"Ctrl+S": "s", "Ctrl+X": "x", "Ctrl+Y": "y"}


class Failure(Exception):
    pass


def tokens_of(path):
    """The key tokens of a keys file: white space between, '#' starts a comment."""
    tokens = []
    with open(path, encoding="ascii") as keys:
        for line in keys:
            tokens.extend(line.split("#", 1)[0].split())
    return tokens


def find_program(name, setting):
    """A program named by its setting (an environment variable), else on the PATH."""
    path = os.environ.get(setting) or shutil.which(name)
    if not path:
        print("skipped: %s is not installed (or set %s)" % (name, setting), file=sys.stderr)
        sys.exit(77)
    return path


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = find_program("chromium", "TRUSS_CHROMIUM")
    for argument in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1400,1100"):
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        # Chromium refuses to start as root with its sandbox on.
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    driver = find_program("chromedriver", "TRUSS_CHROMEDRIVER")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


def serve(folder):
    """A web server on 127.0.0.1 for the page's folder, in a thread."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Page:
    def __init__(self, browser, address):
        self.browser = browser
        self.address = address
        self.first_pictures = []
        self.key_to_picture = []

    def load(self, fresh):
        """Opens the page; `fresh` forgets the files the browser keeps first."""
        if fresh:
            self.browser.get(self.address + "/page.css")  # the same origin, no program
            self.browser.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const request = indexedDB.deleteDatabase('/truss');
                request.onsuccess = request.onerror = request.onblocked = () => done();""")
        self.browser.get(self.address + "/index.html")
        self.wait_until_answered(0)
        first = self.browser.execute_script("return Module.trussPage.timing.firstPicture")
        self.first_pictures.append(first)

    def wait_until_answered(self, keys):
        """Until the program has taken `keys` keys and waits for the next."""
        deadline = time.monotonic() + ANSWER_SECONDS
        while True:
            state = self.browser.execute_script(
                "return window.Module && Module.trussPage && Module.trussPage.keys")
            if state and state["waiting"] and state["taken"] >= keys:
                if state["taken"] > keys:
                    raise Failure("the program took %d keys, %d were typed" % (state["taken"], keys))
                return
            if time.monotonic() > deadline:
                raise Failure("the page did not answer: %s after %d keys" % (state, keys))
            time.sleep(0.01)

    def type(self, tokens, taken_before=0):
        """Types the tokens as real key events; the keys the program has taken."""
        keys = taken_before
        for token in tokens:
            actions = ActionChains(self.browser)
            if token in CTRL_KEYS:
                actions.key_down(Keys.CONTROL).send_keys(CTRL_KEYS[token]).key_up(Keys.CONTROL)
                keys += 1
            elif token in NAMED_KEYS:
                actions.send_keys(NAMED_KEYS[token])
                keys += 1
            else:
                actions.send_keys(token)
                keys += len(token)
            actions.perform()
            # Each token answered before the next: the program's stages poll,
            # as they do in the window.
            self.wait_until_answered(keys)
        times = self.browser.execute_script(
            "const t = Module.trussPage.timing.keyToPicture; return t.splice(0, t.length)")
        self.key_to_picture.extend(times)
        return keys

    def wait_for_structure(self, name):
        """Until an uploaded file is in the program's folder."""
        deadline = time.monotonic() + ANSWER_SECONDS
        while name not in self.browser.execute_script("return Module.trussStorage.structures()"):
            if time.monotonic() > deadline:
                raise Failure("the upload of %s did not arrive: %s" % (
                    name, self.browser.find_element(By.ID, "status").text))
            time.sleep(0.05)

    def canvas_rgb(self):
        """The canvas's 640 x 480 pixels as RGB bytes."""
        data = self.browser.execute_script("""
            const canvas = document.getElementById('canvas');
            const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
            let text = '';
            for (let i = 0; i < pixels.length; i += 4) {
              text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
            }
            return btoa(text);""")
        return base64.b64decode(data)

    def stored(self):
        """Until every file the program wrote is in the browser's storage."""
        self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Module.trussStorage.settled().then(() => done());""")


def play_rgb(truss_play, folder, tokens, work, name):
    """truss-play's final picture of the keys, run in `folder`, as RGB bytes."""
    png = os.path.join(work, name + "-truss-play.png")
    run = subprocess.run([truss_play, "--dir", folder, "--png", png, "--", *tokens],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0 or run.stdout.strip().splitlines()[-1] != "end: keys used up":
        raise Failure("truss-play: %s %s" % (run.stdout.strip(), run.stderr.strip()))
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    if len(rgb) != WIDTH * HEIGHT * 3:
        raise Failure("truss-play's picture is not 640 x 480")
    return rgb


def compare(page, expected, work, name):
    actual = page.canvas_rgb()
    if actual == expected:
        return
    differing = sum(1 for i in range(0, len(actual), 3) if actual[i:i + 3] != expected[i:i + 3])
    shot = os.path.join(work, name + "-page.png")
    page.browser.save_screenshot(shot)
    raise Failure("%s: %d pixels differ from truss-play's (kept: %s)" % (name, differing, work))


def examples_copy(examples, work, name):
    """A folder with the example structures, as the page's first start has them."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for entry in sorted(os.listdir(examples)):
        if entry.endswith(".kce"):
            shutil.copy(os.path.join(examples, entry), folder)
    return folder


def check_scripts(page, truss_play, examples, keys_files, work):
    for keys_file in keys_files:
        name = os.path.splitext(os.path.basename(keys_file))[0]
        tokens = tokens_of(keys_file)
        expected = play_rgb(truss_play, examples_copy(examples, work, name), tokens, work, name)
        page.load(fresh=True)
        page.type(tokens)
        compare(page, expected, work, name)
        print("same pixels: %s" % name)


def check_page(page, examples):
    """The first start has the examples; the picture is scaled by the largest
    whole number that fits; F12 ends the program, the page says so and starts
    it again."""
    page.load(fresh=True)
    given = page.browser.execute_script("return Module.trussStorage.structures()")
    wanted = sorted(name for name in os.listdir(examples) if name.endswith(".kce"))
    if given != wanted:
        raise Failure("the first start gave %s, not the examples %s" % (given, wanted))
    for width, height, scale in ((700, 760, 1), (1400, 1300, 2)):
        page.browser.set_window_size(width, height)
        # The page lays itself out again when the browser tells it of the new
        # size, which on a busy machine comes a little later.
        deadline = time.monotonic() + 10
        while True:
            shown = page.browser.execute_script("""
                const canvas = document.getElementById('canvas');
                return [innerWidth, innerHeight, canvas.clientWidth, canvas.clientHeight];""")
            if shown[2:] == [640 * scale, 480 * scale] or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if shown[2:] != [640 * scale, 480 * scale]:
            raise Failure("a %d x %d page shows the picture %d x %d, not scaled by %d" % (
                shown[0], shown[1], shown[2], shown[3], scale))
    page.browser.set_window_size(1400, 1100)

    # A second page of the program in the same browser does not start: the two
    # would undo each other's files.
    first = page.browser.current_window_handle
    page.browser.switch_to.new_window("tab")
    page.browser.get(page.address + "/index.html")
    time.sleep(1)
    second = page.browser.execute_script(
        "return [Module.trussPage.timing.firstPicture, document.getElementById('status').textContent]")
    page.browser.close()
    page.browser.switch_to.window(first)
    if second[0] is not None or "open in another tab" not in second[1]:
        raise Failure("a second page started beside the first: %s" % second)

    ActionChains(page.browser).send_keys(Keys.F12).perform()
    deadline = time.monotonic() + ANSWER_SECONDS
    while not page.browser.execute_script("return Module.trussPage.finished === true"):
        if time.monotonic() > deadline:
            raise Failure("F12 did not end the program")
        time.sleep(0.05)
    text = page.browser.find_element(By.ID, "ended-text").text
    if text != "The program has ended.":
        raise Failure("after F12 the page says %r" % text)
    page.browser.find_element(By.ID, "again").click()
    deadline = time.monotonic() + ANSWER_SECONDS
    while page.browser.execute_script(
            "return !window.Module || !Module.trussPage || Module.trussPage.finished === true "
            "|| !Module.trussPage.keys.waiting"):
        if time.monotonic() > deadline:
            raise Failure("Start again did not start the program again")
        time.sleep(0.05)
    print("examples given, picture scaled by 1 and 2, a second page refused, ended by F12 and "
          "started again")


def check_save_and_reload(page, truss_play, work):
    """A structure saved in the page is there after a reload, and loads back."""
    build = ["F3", "9", "Enter", "4", "Enter", "Enter", ".001", "Enter",
             "F2", "Right", "Right", "Enter", "2", "Enter", "Right", "Enter", "3", "Enter", "F4",
             "F2", "Right", "Right", "Enter", "4", "Enter", "F4",
             "Ctrl+S", "kept", "Enter"]
    load = ["F4", "kept", "Enter"]
    folder = os.path.join(work, "saved")
    os.makedirs(folder)
    play_rgb(truss_play, folder, build, work, "save")
    expected = play_rgb(truss_play, folder, load, work, "reload")
    page.load(fresh=True)
    page.type(build)
    page.stored()
    page.load(fresh=False)
    page.type(load)
    compare(page, expected, work, "reload")
    kept = bytes(page.browser.execute_script(
        "return Array.from(Module.trussStorage.read('kept.kce'))"))
    with open(os.path.join(folder, "kept.kce"), "rb") as written:
        if kept != written.read():
            raise Failure("the page's kept.kce differs from truss-play's")
    print("saved, reloaded and loaded back: kept.kce")


def check_upload_and_download(page, truss_play, examples, work, downloads):
    """A file uploaded by the page's button opens in the program; the Download
    button gives it back byte for byte."""
    source = os.path.join(examples, "howe.kce")
    upload = os.path.join(work, "Uploaded.kce")
    shutil.copy(source, upload)
    folder = examples_copy(examples, work, "upload")
    shutil.copy(source, os.path.join(folder, "Uploaded.kce"))
    load = ["F4", "Uploaded", "Enter"]
    expected = play_rgb(truss_play, folder, load, work, "upload")

    page.load(fresh=True)
    # Names the program's line input cannot take are refused, and say why.
    for name in ("a,b.kce", "n" * 47 + ".kce"):
        refused = os.path.join(work, name)
        shutil.copy(source, refused)
        page.browser.find_element(By.ID, "upload").send_keys(refused)
        status = page.browser.find_element(By.ID, "status").text
        if "could not open this name" not in status or name in page.browser.execute_script(
                "return Module.trussStorage.structures()"):
            raise Failure("%s was not refused: %r" % (name, status))
    page.browser.find_element(By.ID, "upload").send_keys(upload)
    page.wait_for_structure("Uploaded.kce")
    page.type(load)
    compare(page, expected, work, "upload")

    page.browser.find_element(By.CSS_SELECTOR, "#structures option[value='Uploaded.kce']").click()
    page.browser.find_element(By.ID, "download").click()
    target = os.path.join(downloads, "Uploaded.kce")
    deadline = time.monotonic() + ANSWER_SECONDS
    while not os.path.exists(target):
        if time.monotonic() > deadline:
            raise Failure("the download did not arrive in %s" % downloads)
        time.sleep(0.05)
    with open(target, "rb") as got, open(source, "rb") as sent:
        if got.read() != sent.read():
            raise Failure("the downloaded file differs from the uploaded one")
    print("uploaded, opened and downloaded: Uploaded.kce")


def lattice_file(columns, rows):
    """A structure file of a lattice of columns x rows square panels of 1 m with
    one diagonal each, its bars column by column (the nodes numbered as their
    places first appear); the left edge fixed, -1000 N down at the right edge."""
    bars = []
    for i in range(columns + 1):
        bars += [(i, j, i, j + 1) for j in range(rows)]
        if i < columns:
            bars += [(i, j, i + 1, j) for j in range(rows + 1)]
            bars += [(i, j, i + 1, j + 1) for j in range(rows)]
    number = {}
    for x1, y1, x2, y2 in bars:
        for place in ((x1, y1), (x2, y2)):
            number.setdefault(place, len(number) + 1)
    left = [number[(0, j)] for j in range(rows + 1)]
    right = [number[(columns, j)] for j in range(rows + 1)]
    lines = [" 2.1E+11 ", " .001 ", " %d " % len(bars)]
    lines += [" %d , %d , %d , %d , 2.1E+11 , .001 " % bar for bar in bars]
    lines += [" 1 ", " %d " % len(left)] + [" %d " % n for n in left]
    lines += [" %d " % len(left)] + [" %d " % n for n in left]
    lines += [" 0 ", " %d " % len(right)] + ["y, %d ,-1000 " % n for n in right]
    return "\r\n".join(lines) + "\r\n"


def check_long_solve(page, truss_play, work):
    """The page keeps answering while the program solves a large structure: its
    own timer fires throughout, and the results are truss-play's."""
    folder = os.path.join(work, "lattice")
    os.makedirs(folder)
    path = os.path.join(folder, "lattice.kce")
    with open(path, "w", encoding="ascii", newline="") as structure:
        structure.write(lattice_file(194, 26))
    keys = ["F4", "lattice", "Enter", "F10", "F10", "Up"]
    expected = play_rgb(truss_play, folder, keys, work, "lattice")

    page.load(fresh=True)
    page.browser.find_element(By.ID, "upload").send_keys(path)
    page.wait_for_structure("lattice.kce")
    typed = page.type(keys[:4])
    page.browser.execute_script("""
        window.ticks = [performance.now()];
        window.tickTimer = setInterval(() => ticks.push(performance.now()), 50);""")
    typed = page.type(keys[4:5], typed)
    ticks = page.browser.execute_script("clearInterval(tickTimer); return ticks")
    page.type(keys[5:], typed)
    compare(page, expected, work, "lattice")
    took = ticks[-1] - ticks[0]
    gaps = [b - a for a, b in zip(ticks, ticks[1:])] or [took]
    print("solved 15,352 bars in about %.0f ms; the page's timer waited %.0f ms at most"
          % (took, max(gaps)))
    # A page that froze during the solve has one gap as long as the solve; one
    # that answers has gaps of a few turns of its 50 ms timer, and one longer
    # while the dense matrix of 10,500 equations is cleared (a third of the
    # solve here).  A machine that solves it in a few turns shows nothing
    # either way.
    if took >= 400 and max(gaps) > 0.75 * took:
        raise Failure("the page did not answer for %.0f ms of a %.0f ms solve" % (
            max(gaps), took))


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    web_dir, truss_play, examples = argv[1:4]
    keys_files = argv[4:]
    for part in ("index.html", "page.js", "truss.js", "truss.wasm"):
        if not os.path.isfile(os.path.join(web_dir, part)):
            print("FAILED: %s has no %s: build the page first (make web)" % (web_dir, part),
                  file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="web-test-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    server = serve(web_dir)
    try:
        browser = start_browser(downloads)
    except WebDriverException as error:
        print("the browser did not start: %s" % error, file=sys.stderr)
        return 1
    page = Page(browser, "http://127.0.0.1:%d" % server.server_port)
    try:
        check_page(page, examples)
        check_scripts(page, truss_play, examples, keys_files, work)
        check_save_and_reload(page, truss_play, work)
        check_upload_and_download(page, truss_play, examples, work, downloads)
        check_long_solve(page, truss_play, work)
        # Nothing the page asked for failed to load, and the program wrote no
        # error.  (The test's own visits to page.css, to clear the storage, make
        # the browser look for /favicon.ico.)
        problems = [entry["message"] for entry in browser.get_log("browser")
                    if entry["level"] == "SEVERE" and "/favicon.ico" not in entry["message"]]
        if problems:
            raise Failure("the browser reported: %s" % "; ".join(problems))
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        browser.quit()
        server.shutdown()
    latencies = sorted(page.key_to_picture)
    print("first picture after the page began to load: %.0f ms at most (%s)" % (
        max(page.first_pictures), ", ".join("%.0f" % t for t in page.first_pictures)))
    if latencies:
        print("key to picture over %d pictures: median %.1f ms, 95th percentile %.1f ms, "
              "largest %.1f ms" % (len(latencies), statistics.median(latencies),
                                   latencies[int(0.95 * (len(latencies) - 1))], latencies[-1]))
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
