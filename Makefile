# Thin wrapper over CMake: `make play` builds and starts the game, `make test`
# builds and runs every test, `make bench` prints the measurements.
# Ninja's --quiet keeps the build silent except for what the compiler says.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRULK_WERROR=ON

.PHONY: play test web-tests sanitize bench fuzz install uninstall clean web-site web web-bench deb

play:
	@tools/setup.sh play
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF >/dev/null
	@cmake --build $(BUILD) --target grulk -j $(JOBS) -- --quiet
	@./$(BUILD)/grulk

test:
	@tools/setup.sh test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGRULK_TESTS=ON -DGRULK_BENCHMARKS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	tools/check_layers.sh
	$(MAKE) --no-print-directory web-tests

# The page in Debian's chromium, against the terminal build's replays.
web-tests: web-site
	cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error; }
	cd tests/web && GRULK_SITE=$(CURDIR)/build-web/site GRULK_BUILD=$(CURDIR)/$(BUILD) \
	  GRULK_REPLAYS=$(CURDIR)/tests/replays node --test

# The browser version: the static site in build-web/site/; `make web` serves it locally.
web-site:
	@tools/setup.sh web
	@tools/web-site.sh

web: web-site
	@echo "Grulk on http://127.0.0.1:$(or $(PORT),8080)/ (Ctrl-C ends it)"
	@cd build-web/site && python3 -m http.server --bind 127.0.0.1 $(or $(PORT),8080)

web-bench: web-site
	cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error; }
	cd tests/web && GRULK_SITE=$(CURDIR)/build-web/site node bench.mjs

sanitize:
	@tools/setup.sh test
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DGRULK_SANITIZE=ON -DGRULK_TESTS=ON -DGRULK_BENCHMARKS=OFF
	cmake --build $(SANITIZE_BUILD) --target grulk_unit_tests grulk_soak grulk -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

bench:
	@tools/setup.sh test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGRULK_BENCHMARKS=ON
	cmake --build $(BUILD) -j $(JOBS)
	./$(BUILD)/bench/grulk_benchmarks
	./$(BUILD)/bench/grulk_terminal_bench ./$(BUILD)/grulk

fuzz:
	@tools/setup.sh fuzz
	tools/fuzz.sh $(or $(SECONDS_TO_FUZZ),60)

install:
	@tools/setup.sh play
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF
	cmake --build $(BUILD) --target grulk -j $(JOBS)
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "grulk: nothing installed from $(BUILD)" >&2; exit 1; }
	xargs rm -f < $(BUILD)/install_manifest.txt
	rm -f $(BUILD)/install_manifest.txt

# The Debian package, with dpkg-buildflags' flags: build-deb/grulk_VERSION_ARCH.deb.
deb:
	@tools/setup.sh deb
	@packaging/build-deb.sh . build-deb

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz build-web build-deb
