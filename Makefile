# Quorl: make play | make test | make build | make bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR := build
DEBUG_DIR := build-debug

.PHONY: all deps configure build test play bench test-debug clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset release >/dev/null

build: configure
	@cmake --build --preset release -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@cd $(DEBUG_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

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

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD_DIR) $(DEBUG_DIR)
