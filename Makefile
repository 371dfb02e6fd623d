# Set-up, build and test in one place.  `make run` and `make test` install what
# is missing from Debian's packages first.

DEBIAN_PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libsdl2-dev nlohmann-json3-dev libcli11-dev libpng-dev libeigen3-dev clang libclang-rt-dev \
  xvfb xdotool x11-apps imagemagick librsvg2-bin python3 python3-numpy python3-scipy \
  libcairo2-dev fonts-dejavu-core poppler-utils desktop-file-utils man-db \
  pybind11-dev python3-dev python3-pytest libsuitesparse-dev libopenblas0-serial \
  emscripten chromium chromium-driver python3-selenium
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
WEB_BUILD := build-web
WEB_PORT ?= 8640
# Debian's emscripten takes its JavaScript modules (acorn) from Debian's node
# folder, which a node installed elsewhere that comes first on the PATH does not
# search.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run install web web-serve test test-plain test-asan bench bench-2cores fuzz \
  screenshots format clean

deps:
	@missing=""; for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/truss

# The programs stripped, with their manual pages, icon, desktop entry, launcher
# and examples, under PREFIX; DESTDIR stages the tree for a package
# (make install DESTDIR=/tmp/stage PREFIX=/usr).
install: PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The program for the browser: $(WEB_BUILD)/web/ holds the page (index.html)
# with its script and WebAssembly.
web: deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page on this machine only: http://127.0.0.1:$(WEB_PORT)/ (WEB_PORT=N to change).
web-serve: web
	@echo "truss in the browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/web

# The plain build's tests include the page in a real browser.
test-plain: build web
	cmake -S . -B $(BUILD) -DTRUSS_WEB_DIR=$(CURDIR)/$(WEB_BUILD)/web >/dev/null
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTRUSS_SANITIZE=ON -DTRUSS_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

test: test-plain test-asan

bench: build
	./$(BUILD)/bench/truss-bench
	sh bench/idle_cpu.sh ./$(BUILD)/truss

# The same rows on two cores (0 and 1): every process the bench starts inherits
# the affinity, so the solves' threads and the busy loops count two.
bench-2cores: build
	taskset -c 0,1 ./$(BUILD)/bench/truss-bench

# Each fuzz target for FUZZ_SECONDS; new inputs go to build-fuzz/, crashes to
# fuzz/findings/ (turn each into a corpus file and a regression test).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := structure_file line_input key_script json_model
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTRUSS_FUZZ=ON -DTRUSS_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) $(foreach t,$(FUZZ_TARGETS),--target fuzz-$(t))
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus-$$t fuzz/findings/$$t && \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ./build-fuzz/fuzz/fuzz-$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -artifact_prefix=fuzz/findings/$$t/ build-fuzz/corpus-$$t fuzz/corpus/$$t || exit 1; \
	done

# doc/screens/NAME.png from each key script screens/NAME.keys, run in an empty
# folder; a script must leave the program waiting for a key, not ended (a
# failed script leaves the picture it had untouched).
screenshots: build
	mkdir -p doc/screens
	@for keys in screens/*.keys; do \
	  name=$$(basename $$keys .keys); dir=$$(mktemp -d); \
	  end=$$(./$(BUILD)/truss-play --dir $$dir --keys-file $$keys --png $$dir/screen.png | tail -n 1); \
	  if [ "$$end" != "end: keys used up" ]; then echo "$$keys: $$end" >&2; rm -rf $$dir; exit 1; fi; \
	  mv $$dir/screen.png doc/screens/$$name.png && rm -rf $$dir && echo "doc/screens/$$name.png" || exit 1; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
