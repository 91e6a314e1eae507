# Quorl: make play | make test | make build | make install | make package | make bench | make fuzz | make soak | make web | make bench-web | make serve-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR := build
DEBUG_DIR := build-debug
FUZZ_DIR := build-fuzz
WEB_DIR := build-web
TIDY_DIR := build-tidy
FUZZ_SECONDS ?= 20
SOAK_MINUTES ?= 2
SOAK_SEEDS ?= 3
# CI builds with WERROR=ON: a warning fails the build there.
WERROR ?= OFF
WEB_PORT ?= 8080
# Where `make install` puts the game (bin/, share/quorl, share/applications, share/icons).
PREFIX ?= /usr/local

.PHONY: all deps configure build test play install uninstall package bench test-debug fuzz soak tidy tidy-configure tidy-changed format format-check web bench-web serve-web clean verify-levels

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset release -DQUORL_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build --preset release -j $(JOBS)

# The level verification's summary line goes into the log whether or not it passed.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@grep -h "^[0-9]* passed, [0-9]* failed" $(BUILD_DIR)/Testing/Temporary/LastTest.log | tail -1 || true

test-debug: deps
	@cmake --preset debug -DQUORL_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@cd $(DEBUG_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	@grep -h "^[0-9]* passed, [0-9]* failed" $(DEBUG_DIR)/Testing/Temporary/LastTest.log | tail -1 || true

play: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset), so no window can open."; \
	  echo "Run the game headless instead:"; \
	  echo "  $(BUILD_DIR)/bin/quorl --headless --frames 600"; \
	  echo "or in a virtual display:"; \
	  echo "  xvfb-run -a $(BUILD_DIR)/bin/quorl --frames 300 --screenshot shot.png"; \
	else \
	  $(BUILD_DIR)/bin/quorl; \
	fi

# The game, its assets, its launcher entry and icons under PREFIX (as root for /usr/local:
# `make build` first, then `sudo make install`). The files installed are listed in
# build/installed-files.txt (CMake's own install_manifest.txt is rewritten by every install,
# the package's included), which `make uninstall` removes, with the emptied share/quorl folder.
INSTALLED := $(BUILD_DIR)/installed-files.txt
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@cp $(BUILD_DIR)/install_manifest.txt $(INSTALLED)

uninstall:
	@[ -f $(INSTALLED) ] || { echo "uninstall: nothing was installed from $(BUILD_DIR) (no $(INSTALLED))"; exit 1; }
	@xargs -d '\n' rm -f < $(INSTALLED)
	@for dir in $$(grep -o '^.*/share/quorl/' $(INSTALLED) | sort -u); do \
	  [ -d "$$dir" ] && find "$$dir" -depth -type d -empty -delete; done; true
	@echo "uninstall: removed the $$(wc -l < $(INSTALLED)) files listed in $(INSTALLED)"; rm -f $(INSTALLED)

# The Debian package: $(BUILD_DIR)/quorl_<version>_amd64.deb (apt install ./build/quorl_...deb).
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# The full proof of every shipped level over the true states: shortest solution, worst distance
# within 3 moves, as each script records them.
verify-levels: build
	@$(BUILD_DIR)/bin/levelgen verify --full --jobs $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

# Every parser under libFuzzer (clang), FUZZ_SECONDS seconds each: one line per harness.
fuzz: deps
	@cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DQUORL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The game played at random (taps, UI taps, restarts, resizes) under the sanitizers.
soak: deps
	@cmake --preset debug -DQUORL_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset debug -j $(JOBS) --target soak
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(DEBUG_DIR)/bin/soak --minutes $(SOAK_MINUTES) --seeds $(SOAK_SEEDS) --assets assets --solutions assets/LevelSolutions

# clang-tidy's bug-prone and performance checks (.clang-tidy) over the game's own sources and
# tests; a finding fails. It reads a build without precompiled headers (clang cannot read g++'s),
# which it only configures. The full report stays in $(TIDY_DIR)/tidy.log, one line per finding
# in $(TIDY_DIR)/findings.txt. A clean full run records the commit it proves in .ci/tidy-base.
TIDY_FOLDERS := engine|game|check|levels|persist|menus|coins|util|app|tools|bench|tests
# $(1): the regex of the sources to read (run-clang-tidy matches it against each source's path).
define run_tidy
run-clang-tidy-14 -p $(TIDY_DIR) -quiet -j $(JOBS) "$(1)" > $(TIDY_DIR)/tidy.log 2>&1; rc=$$?; \
  sed 's/\x1b\[[0-9;]*m//g' $(TIDY_DIR)/tidy.log | grep -E ': (warning|error):' | sed 's|$(TIDY_DIR)/modules/[^/]*/||' | sort -u > $(TIDY_DIR)/findings.txt; \
  cat $(TIDY_DIR)/findings.txt; echo "tidy: $$(wc -l < $(TIDY_DIR)/findings.txt) findings"; \
  [ $$rc -eq 0 ] && [ ! -s $(TIDY_DIR)/findings.txt ]
endef

tidy-configure: deps
	@cmake --preset release -B $(TIDY_DIR) -DQUORL_PCH=OFF >/dev/null

tidy: tidy-configure
	@$(call run_tidy,^$(CURDIR)/($(TIDY_FOLDERS))/) && python3 scripts/tidy-changed --record

# The same checks over the sources a change touches (scripts/tidy-changed says which: beyond
# the merge base with the upstream, else beyond .ci/tidy-base), so a finding cannot slip in
# between full runs; CI runs it. TIDY_CHANGED_MAX bounds the sources read (on two cores about
# 1.5 s each, so 120 take some 3 minutes of CI's 30), TIDY_BASE=<commit> names the base instead.
TIDY_CHANGED_MAX ?= 120
TIDY_BASE ?=
tidy-changed: tidy-configure
	@sources=$$(python3 scripts/tidy-changed $(TIDY_DIR) $(TIDY_CHANGED_MAX) $(TIDY_BASE)) || exit 1; \
	  if [ -z "$$sources" ]; then echo "tidy: no C++ source changed"; exit 0; fi; \
	  regex="^($$(echo "$$sources" | sed 's/[.+]/\\&/g' | paste -sd'|'))$$"; \
	  $(call run_tidy,$$regex)

# The house layout (.clang-format) over every C++ file git knows: `format` rewrites them,
# `format-check` lists the files that differ and fails (CI runs it).
CLANG_FORMAT ?= clang-format-14
format: deps
	@git ls-files '*.h' '*.cpp' | xargs $(CLANG_FORMAT) -i

format-check: deps
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format-check: $(CLANG_FORMAT) is not installed"; exit 1; }
	@files=$$(git ls-files '*.h' '*.cpp' | xargs $(CLANG_FORMAT) --dry-run 2>&1 | grep -o '^[^: ]*\.\(h\|cpp\)' | sort -u); \
	  if [ -n "$$files" ]; then echo "format-check: not in the house layout (make format):"; echo "$$files"; exit 1; fi; \
	  echo "format-check: every C++ file in the house layout"

# The browser build: build-web/quorl.html with quorl.js, quorl.wasm, quorl.data and the
# crypto modules.
web: deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake --preset web -DQUORL_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The web build as a phone meets it (first frame, pacing, installability): bench/web_page.mjs.
bench-web: web
	@cmake --build --preset web -j $(JOBS) --target bench_hint
	@node bench/web_page.mjs $(WEB_DIR)
	@node --no-experimental-fetch $(WEB_DIR)/bench_hint.js --assets $(CURDIR)/assets --levels 27-28

serve-web: web
	@echo "Quorl in the browser: http://127.0.0.1:$(WEB_PORT)/quorl.html (Ctrl-C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_DIR)

clean:
	rm -rf $(BUILD_DIR) $(DEBUG_DIR) $(FUZZ_DIR) $(WEB_DIR) $(TIDY_DIR)
